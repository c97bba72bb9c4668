#include "settings/profile_services_page.h"

#include "payments/payscape.h"
#include "platform/dialog_service.h"
#include "platform/platform.h"
#include "settings/profile.h"
#include "ui_profile_services_page.h"

TfProfile_Services::TfProfile_Services(QWidget *owner, const SettingsPageContext &context, TPelProfile *profile)
    : TfBaseProfileSettings(owner, context, profile), ui(std::make_unique<Ui::TfProfile_Services>())
{
    ui->setupUi(this);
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
    int method = ps.mdfPaymentMethod().toInt(&ok, 10);
    if (!ok)
        method = 0;
    ui->cbPSPaymentMethod->setCurrentIndex(method >= 0 && method <= 20 ? method : -1);
    ui->cbCheckCardNumbers->setChecked(PageProfile().ForceValidCreditCardNumbers());
    ui->cbCheckRoutingNumbers->setChecked(PageProfile().ForceValidRoutingNumbers());
}

TfProfile_Services::~TfProfile_Services() = default;

bool TfProfile_Services::CanLeavePage()
{
    if (ui->ePSUsername->text().isEmpty() || ui->ePSPassword->text().isEmpty())
        Platform::dialogs().error(
            QStringLiteral("Before processing invoices you'll need to fill in your Payscape login settings."));
    if (ui->ePSPrefix->text().isEmpty()) {
        PageProfile().Payscape().SetPrefix(QStringLiteral("AR_"));
        ui->ePSPrefix->setText(PageProfile().Payscape().Prefix());
        Platform::dialogs().error(QStringLiteral("Prefix was empty, it will be defaulted to \"AR_\"."));
    }
    return true;
}

void TfProfile_Services::CommitPage()
{
    TPelPayscape &ps = PageProfile().Payscape();
    ps.SetUsername(ui->ePSUsername->text());
    ps.SetPassword(ui->ePSPassword->text());
    ps.SetBillingDesc(ui->ePSBillingDesc->text());
    ps.SetTestMode(ui->cbPSTestMode->isChecked());
    ps.SetPrefix(ui->ePSPrefix->text());
    ps.SetmdfPaymentMethod(ui->cbPSPaymentMethod->currentIndex() < 0 ? QString()
                                                                      : ui->cbPSPaymentMethod->currentText());
    ps.SetCustomerNumber(ui->ePSCustomerNumber->text());
    PageProfile().SetForceValidCreditCardNumbers(ui->cbCheckCardNumbers->isChecked());
    PageProfile().SetForceValidRoutingNumbers(ui->cbCheckRoutingNumbers->isChecked());
}
