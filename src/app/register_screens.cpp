#include "app/screen_registry.h"

#include "app/data_module.h"
#include "app/first_step_screen.h"
#include "app/welcome_screen.h"
#include "invoices/import_screen.h"
#include "invoices/invoice_date_screen.h"
#include "payments/invoice_finished_screen.h"
#include "payments/payscape_results.h"
#include "report/build_report_screen.h"
#include "report/report_date_screen.h"
#include "report/report_finished_screen.h"
#include "settings/app_settings.h"

// Every wizard screen of the screen tree and every window the main window
// opens by name. A name missing here makes its button say that the part is
// not available yet.
void RegisterScreens(ScreenRegistry &registry)
{
    registry.Register<TfWelcome>(QStringLiteral("TfWelcome"));
    registry.Register<TfFirstStep>(QStringLiteral("TfFirstStep"));

    registry.Register<TfGetReportInfo>(QStringLiteral("TfGetReportInfo"));
    registry.Register<TfBuildReport>(QStringLiteral("TfBuildReport"));
    registry.Register<TfReportFinished>(QStringLiteral("TfReportFinished"));

    registry.Register<TfGetInvoiceInfo>(QStringLiteral("TfGetInvoiceInfo"));
    registry.Register<TfImportBilling>(QStringLiteral("TfImportBilling"));
    registry.Register<TfInvoiceFinished>(QStringLiteral("TfInvoiceFinished"));

    // Past transactions of the profile current when the window opens.
    registry.RegisterWindow(QStringLiteral("TfPayscapeResults"), [](QWidget *parent) -> QDialog * {
        TdmPellucan *dm = dmPellucan();
        return new TfPayscapeResults(dm ? dm->Settings().CurrentProfile() : nullptr, parent);
    });
}
