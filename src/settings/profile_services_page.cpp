/*
 * Edits the page profile's payment gateway settings and two number checks, and lets the user test
 * the gateway. The constructor loads the fields and registers the text edits with m_edited.
 * CommitPage writes them back, keeping the stored text of untouched edits. The test button commits
 * first, so the test runs on what is typed, then reports success, the gateway's refusal text or a
 * PelError.
 */
#include "settings/profile_services_page.h"

#include "payments/gateway_client.h"
#include "payments/payscape.h"
#include "platform/busy_state.h"
#include "platform/busy_window_guard.h"
#include "platform/dialog_service.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "platform/tls_trust.h"
#include "platform/wait_cursor.h"
#include "settings/profile.h"
#include "ui_profile_services_page.h"

TfProfile_Services::TfProfile_Services(QWidget *owner, const SettingsPageContext &context, TPelProfile *profile)
    : TfBaseProfileSettings(owner, context, profile), ui(std::make_unique<Ui::TfProfile_Services>())
{
    ui->setupUi(this);
    // The index equals the method number: 0 is "Undefined" and 1 to 20 are the numbers, so the
    // stored number maps straight to an index.
    ui->cbPSPaymentMethod->addItem(QStringLiteral("Undefined"));
    for (int i = 1; i <= 20; ++i)
        ui->cbPSPaymentMethod->addItem(QString::number(i));

    const TPelPayscape &ps = PageProfile().Payscape();
    ui->cbPSTestMode->setChecked(ps.TestMode());
    ui->ePSUsername->setText(ps.Username());
    ui->ePSPassword->setText(ps.Password());
    ui->ePSCustomerNumber->setText(ps.CustomerNumber());
    ui->ePSPrefix->setText(ps.Prefix());
    ui->ePSBillingDesc->setText(ps.BillingDesc());
    bool ok = false;
    // Non-numeric text selects Undefined; a number outside 0 to 20, such as "25" or "-3", leaves
    // no item selected.
    int method = ps.mdfPaymentMethod().toInt(&ok, 10);
    if (!ok)
        method = 0;
    ui->cbPSPaymentMethod->setCurrentIndex(method >= 0 && method <= 20 ? method : -1);
    ui->ePSGatewayHost->setText(ps.GatewayHost());
    ui->cbNoRetryHardDeclines->setChecked(ps.NoRetryHardDeclines());
    // Also locks the test button and the checkboxes while the gateway test waits.
    new BusyWindowGuard(this, {ui->cbPSTestMode, ui->ePSUsername, ui->ePSPassword, ui->ePSCustomerNumber,
                               ui->ePSPrefix, ui->ePSBillingDesc, ui->cbPSPaymentMethod, ui->ePSGatewayHost,
                               ui->bTestGateway, ui->cbNoRetryHardDeclines, ui->cbCheckCardNumbers,
                               ui->cbCheckRoutingNumbers});
    connect(ui->bTestGateway, &QAbstractButton::clicked, this, &TfProfile_Services::bTestGatewayClick);
    ui->cbCheckCardNumbers->setChecked(PageProfile().ForceValidCreditCardNumbers());
    ui->cbCheckRoutingNumbers->setChecked(PageProfile().ForceValidRoutingNumbers());
    // The gateway host is not watched; CommitPage always writes its trimmed text.
    m_edited.watch({ui->ePSUsername, ui->ePSPassword, ui->ePSCustomerNumber, ui->ePSPrefix, ui->ePSBillingDesc});
}

TfProfile_Services::~TfProfile_Services() = default;

bool TfProfile_Services::CanLeavePage()
{
    // Both checks only warn or fill in a default; true is returned in every case.
    if (ui->ePSUsername->text().isEmpty() || ui->ePSPassword->text().isEmpty())
        Platform::dialogs().error(
            QStringLiteral("Before processing invoices you'll need to fill in your Payscape login settings."));
    if (ui->ePSPrefix->text().isEmpty()) {
        // The default is written straight into the profile and then shown in the field.
        PageProfile().Payscape().SetPrefix(QStringLiteral("AR_"));
        ui->ePSPrefix->setText(PageProfile().Payscape().Prefix());
        Platform::dialogs().error(QStringLiteral("Prefix was empty, it will be defaulted to \"AR_\"."));
    }
    return true;
}

void TfProfile_Services::CommitPage()
{
    TPelPayscape &ps = PageProfile().Payscape();
    // A stored text longer than its field stays as it is unless the user
    // changed it.
    ps.SetUsername(m_edited.text(ui->ePSUsername, ps.Username()));
    ps.SetPassword(m_edited.text(ui->ePSPassword, ps.Password()));
    ps.SetBillingDesc(m_edited.text(ui->ePSBillingDesc, ps.BillingDesc()));
    ps.SetTestMode(ui->cbPSTestMode->isChecked());
    ps.SetPrefix(m_edited.text(ui->ePSPrefix, ps.Prefix()));
    // No selection stores an empty string; index 0 stores the item text "Undefined", and any other
    // index stores its number text, so index 7 stores "7".
    ps.SetmdfPaymentMethod(ui->cbPSPaymentMethod->currentIndex() < 0 ? QString()
                                                                      : ui->cbPSPaymentMethod->currentText());
    ps.SetCustomerNumber(m_edited.text(ui->ePSCustomerNumber, ps.CustomerNumber()));
    // Written on every commit, trimmed, whether or not the field was edited.
    ps.SetGatewayHost(ui->ePSGatewayHost->text().trimmed());
    ps.SetNoRetryHardDeclines(ui->cbNoRetryHardDeclines->isChecked());
    PageProfile().SetForceValidCreditCardNumbers(ui->cbCheckCardNumbers->isChecked());
    PageProfile().SetForceValidRoutingNumbers(ui->cbCheckRoutingNumbers->isChecked());
}

QString TfProfile_Services::RunGatewayTest()
{
    TPelPayscape &ps = PageProfile().Payscape();
    // Built from the settings CommitPage has just written.
    TPelGatewayClient client(ps);
    // The window and this page's fields wait with the program.
    const BusyScope busy;
    const WaitCursor cursor;
    try {
        return client.TestGateway();
    } catch (const TPelUntrustedCertificateError &e) {
        const QString question =
            QStringLiteral("The payment gateway \"%1\" presented a certificate that is not trusted:\r\n%2\r\n\r\n"
                           "SHA-256 fingerprint:\r\n%3\r\n\r\n"
                           "Trust this certificate for this profile only if the fingerprint matches the "
                           "certificate of your payment gateway. Trust it?")
                .arg(ps.GatewayHost(), e.reason(), e.fingerprint());
        // No rethrows the original certificate error. Yes stores the fingerprint in the gateway
        // settings and the same client tries once more, letting a second failure propagate.
        if (!Platform::dialogs().askYesNo(question, MsgIcon::Warning))
            throw;
        ps.SetGatewayTrustedCertSHA256(e.fingerprint());
        return client.TestGateway();
    }
}

// Commits the whole page first, without the checks of CanLeavePage; an empty result from
// RunGatewayTest means success.
void TfProfile_Services::bTestGatewayClick()
{
    try {
        CommitPage();
        const QString refusal = RunGatewayTest();
        if (refusal.isEmpty())
            Platform::dialogs().information(QStringLiteral("Success!"));
        else
            Platform::dialogs().error(QStringLiteral("The payment gateway answered: ") + refusal);
    } catch (const PelError &e) {
        Platform::dialogs().error(e.message());
    }
}
