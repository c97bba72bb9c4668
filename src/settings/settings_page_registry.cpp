#include "settings/settings_page_registry.h"

#include "server/logging_page.h"
#include "settings/profile_agent_page.h"
#include "settings/profile_invoices_page.h"
#include "settings/profile_options_page.h"
#include "settings/profile_services_page.h"
#include "settings/settings_profiles_page.h"

TfBaseSettings *SettingsPageRegistry::Create(const QString &className, QWidget *owner,
                                             const SettingsPageContext &context, TPelProfile *profile) const
{
    const auto it = m_factories.constFind(className);
    return it == m_factories.constEnd() ? nullptr : (*it)(owner, context, profile);
}

SettingsPageRegistry &settingsPageRegistry()
{
    static SettingsPageRegistry registry = [] {
        SettingsPageRegistry r;
        r.Register<TfSettings_Profiles>(QStringLiteral("TfSettings_Profiles"));
        r.Register<TfSettings_Logging>(QStringLiteral("TfSettings_Logging"));
        r.Register<TfProfile_Options>(QStringLiteral("TfProfile_Options"));
        r.Register<TfProfile_AgentInfo>(QStringLiteral("TfProfile_AgentInfo"));
        r.Register<TfProfile_Services>(QStringLiteral("TfProfile_Services"));
        r.Register<TfProfile_Invoices>(QStringLiteral("TfProfile_Invoices"));
        return r;
    }();
    return registry;
}
