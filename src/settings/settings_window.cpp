/*
 * A two-page settings dialog whose side buttons switch the shown page by class name; Ok commits
 * every page, saves the settings and closes.
 */
#include "settings/settings_window.h"

#include "settings/app_settings.h"
#include "ui_settings_window.h"

TfSettings::TfSettings(QWidget *parent, const SettingsPageContext &context)
    : TPelSettingsDialog(parent, context), ui(std::make_unique<Ui::TfSettings>())
{
    ui->setupUi(this);
    setUpPages(ui->pSettings, {ui->sbProfiles, ui->sbLogging, ui->sbOk, ui->sbCancel});
    connect(ui->sbProfiles, &QAbstractButton::clicked, this,
            [this] { showPage(ui->sbProfiles, QStringLiteral("TfSettings_Profiles")); });
    connect(ui->sbLogging, &QAbstractButton::clicked, this,
            [this] { showPage(ui->sbLogging, QStringLiteral("TfSettings_Logging")); });
    connect(ui->sbOk, &QAbstractButton::clicked, this, &TfSettings::sbOkClick);
    connect(ui->sbCancel, &QAbstractButton::clicked, this, &TfSettings::sbCancelClick);
}

TfSettings::~TfSettings() = default;

void TfSettings::showEvent(QShowEvent *event)
{
    TPelSettingsDialog::showEvent(event);
    if (m_firstShow(event))
        showPage(ui->sbProfiles, QStringLiteral("TfSettings_Profiles"));
}

void TfSettings::sbOkClick()
{
    if (Busy())
        return;
    // Anything thrown by a page commit or by saving goes to reportErrors, and accept is never
    // reached, so the dialog stays open.
    reportErrors([this] {
        // A current page that refuses to be left stops everything here, with nothing saved.
        if (!Pages().CommitAll())
            return;
        // Saved only when the context carries settings.
        if (Context().settings)
            Context().settings->SaveSettings();
        accept();
    });
}

void TfSettings::sbCancelClick()
{
    reject();
}
