/*
 * Builds settings pages by class name through registered factories, and owns the single registry
 * the whole program shares.
 */
#include "settings/settings_page_registry.h"

TfBaseSettings *SettingsPageRegistry::Create(const QString &className, QWidget *owner,
                                             const SettingsPageContext &context, TPelProfile *profile) const
{
    const auto it = m_factories.constFind(className);
    return it == m_factories.constEnd() ? nullptr : (*it)(owner, context, profile);
}

SettingsPageRegistry &settingsPageRegistry()
{
    // Initialised once, on the first call, and the lambda fills it before any caller can see it.
    static SettingsPageRegistry registry = [] {
        SettingsPageRegistry r;
        RegisterSettingsPages(r);
        return r;
    }();
    return registry;
}
