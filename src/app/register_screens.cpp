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
#include "server/logging_page.h"
#include "settings/app_settings.h"
#include "settings/profile_agent_page.h"
#include "settings/profile_invoices_page.h"
#include "settings/profile_options_page.h"
#include "settings/profile_services_page.h"
#include "settings/settings_page_registry.h"
#include "settings/settings_profiles_page.h"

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

// Every page of the settings window and of the profile editor, by the class
// names their buttons carry.
void RegisterSettingsPages(SettingsPageRegistry &registry)
{
    registry.Register<TfSettings_Profiles>(QStringLiteral("TfSettings_Profiles"));
    registry.Register<TfSettings_Logging>(QStringLiteral("TfSettings_Logging"));
    registry.Register<TfProfile_Options>(QStringLiteral("TfProfile_Options"));
    registry.Register<TfProfile_AgentInfo>(QStringLiteral("TfProfile_AgentInfo"));
    registry.Register<TfProfile_Services>(QStringLiteral("TfProfile_Services"));
    registry.Register<TfProfile_Invoices>(QStringLiteral("TfProfile_Invoices"));
}
