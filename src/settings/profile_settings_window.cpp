/*
 * Hosts the profile editor: four page buttons each open a page class by name on the profile set
 * through SetProfile, and Ok commits every page and saves. Page switches and Ok run through
 * reportErrors, so a missing profile or a failing commit appears as an error box instead of
 * escaping. The Options page opens on the first show.
 */
#include "settings/profile_settings_window.h"

#include "platform/errors.h"
#include "settings/profile.h"
#include "ui_profile_settings_window.h"

TfProfileSettings::TfProfileSettings(QWidget *parent, const SettingsPageContext &context)
    : TPelSettingsDialog(parent, context), ui(std::make_unique<Ui::TfProfileSettings>())
{
    ui->setupUi(this);
    // Covers the four page buttons plus Ok and Cancel, so all six are disabled while busy.
    setUpPages(ui->pSettings, {ui->sbProfileOptions, ui->sbAgentSetup, ui->sbServices, ui->LMDSpeedButton1,
                               ui->sbOk, ui->sbCancel});
    const std::pair<QAbstractButton *, QString> buttons[] = {
        {ui->sbProfileOptions, QStringLiteral("TfProfile_Options")},
        {ui->sbAgentSetup, QStringLiteral("TfProfile_AgentInfo")},
        {ui->sbServices, QStringLiteral("TfProfile_Services")},
        {ui->LMDSpeedButton1, QStringLiteral("TfProfile_Invoices")},
    };
    // Each lambda copies its button and name, since the array ends with the constructor.
    for (const auto &[button, className] : buttons) {
        connect(button, &QAbstractButton::clicked, this,
                [this, b = button, name = className] { showProfilePage(b, name); });
    }
    connect(ui->sbOk, &QAbstractButton::clicked, this, &TfProfileSettings::sbOkClick);
    connect(ui->sbCancel, &QAbstractButton::clicked, this, &TfProfileSettings::sbCancelClick);
}

TfProfileSettings::~TfProfileSettings() = default;

TPelProfile &TfProfileSettings::Profile() const
{
    if (!m_profile)
        throw PelError(QStringLiteral("Profile not loaded"));
    return *m_profile;
}

void TfProfileSettings::showEvent(QShowEvent *event)
{
    TPelSettingsDialog::showEvent(event);
    // Opens the Options page only on the first show, so showing the window again keeps the current
    // page.
    if (m_firstShow(event))
        showProfilePage(ui->sbProfileOptions, QStringLiteral("TfProfile_Options"));
}

void TfProfileSettings::showProfilePage(QAbstractButton *button, const QString &className)
{
    reportErrors([&] { showPage(button, className, &Profile()); });
}

void TfProfileSettings::sbOkClick()
{
    if (Busy())
        return;
    // An empty profile name stops the commit at the first page: the message
    // is shown and the editor stays open with nothing saved.
    reportErrors([this] {
        if (!Pages().CommitAll())
            return;
        // Saved only after every page has committed; accept runs only if Save did not throw.
        Profile().Save();
        accept();
    });
}

void TfProfileSettings::sbCancelClick()
{
    reject();
}
