#include "payments/invoice_finished_screen.h"

#include "payments/data_export_payscape.h"
#include "platform/crash_reporter.h"
#include "platform/dialog_service.h"
#include "platform/platform.h"
#include "settings/profile.h"
#include "ui_invoice_finished_screen.h"

#include <QPointer>

TfInvoiceFinished::TfInvoiceFinished(QWidget *parent)
    : TfBase(parent), ui(std::make_unique<Ui::TfInvoiceFinished>())
{
    ui->setupUi(this);
    connect(ui->sbPayscape, &QPushButton::clicked, this, &TfInvoiceFinished::sbPayscapeClick);
}

TfInvoiceFinished::~TfInvoiceFinished() = default;

void TfInvoiceFinished::FormShow()
{
    TfBase::FormShow();
    // The path ends here; the shortcut column leads on.
    DisableNavigation();
    // The one thing to do here: Space or Enter does it.
    ui->sbPayscape->setFocus();
}

void TfInvoiceFinished::sbPayscapeClick()
{
    TPelProfile *profile = CurrentProfile();
    QPointer<TfDataExportPayscape> window = new TfDataExportPayscape(this->window());
    try {
        window->OpenInvoices(profile, profile ? profile->InvoiceDate() : QString());
    } catch (const std::exception &e) {
        delete window;
        Platform::dialogs().error(CrashReporter::MessageOf(e));
        return;
    }
    window->exec();
    // No handler of the window is running any more.
    delete window;
}
