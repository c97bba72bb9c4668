/*
 * Deletes the page profile's stored invoice data, either for the date picked in the date edit or
 * all of it, each after a yes/no question. The date edit shows the regional short date format,
 * while deletion keys on a fixed month/day/year text. Every PelError ends in an error box.
 */
#include "settings/profile_invoices_page.h"

#include "invoices/profile_invoices.h"
#include "platform/dialog_service.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "platform/clock.h"
#include "platform/regional_settings.h"
#include "settings/profile.h"
#include "ui_profile_invoices_page.h"

TfProfile_Invoices::TfProfile_Invoices(QWidget *owner, const SettingsPageContext &context, TPelProfile *profile)
    : TfBaseProfileSettings(owner, context, profile), ui(std::make_unique<Ui::TfProfile_Invoices>())
{
    ui->setupUi(this);
    const RegionalSettings &regional = Platform::regional();
    QString format = regional.shortDateFormat();
    // The regional format's slashes become the regional separator, so "MM/dd/yyyy" with "." shows
    // as "MM.dd.yyyy".
    format.replace(u'/', regional.dateSeparator());
    ui->edInvoiceDate->setDisplayFormat(format);
    ui->edInvoiceDate->setDate(Platform::clock().today());
    connect(ui->LMDButton1, &QAbstractButton::clicked, this, &TfProfile_Invoices::LMDButton1Click);
    connect(ui->bClearAll, &QAbstractButton::clicked, this, &TfProfile_Invoices::bClearAllClick);
}

TfProfile_Invoices::~TfProfile_Invoices() = default;

// The question quotes the date as displayed, which may differ in order and separator from the key
// sent to DeleteDate.
void TfProfile_Invoices::LMDButton1Click()
{
    const QString question = QStringLiteral("Delete all invoice data for: ") + ui->edInvoiceDate->text() +
                             QStringLiteral(" from Pellucan?");
    if (!Platform::dialogs().askYesNo(question))
        return;
    try {
        // The table's dates are "mm/dd/yyyy", whatever the regional format.
        PageProfile().Invoices().DeleteDate(ui->edInvoiceDate->date().toString(QStringLiteral("MM/dd/yyyy")));
        Platform::dialogs().information(QStringLiteral("Done"));
    } catch (const PelError &e) {
        Platform::dialogs().error(e.message());
    }
}

void TfProfile_Invoices::bClearAllClick()
{
    if (!Platform::dialogs().askYesNo(QStringLiteral("Delete ALL invoice data from Pellucan?")))
        return;
    try {
        PageProfile().Invoices().ClearAll();
        Platform::dialogs().information(QStringLiteral("Done"));
    } catch (const PelError &e) {
        Platform::dialogs().error(e.message());
    }
}
