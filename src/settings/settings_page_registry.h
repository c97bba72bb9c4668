#pragma once

#include "settings/base_profile_settings_page.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <type_traits>

// Creates settings pages from their class names, so that a window knows
// its pages only by the names its buttons carry.
class SettingsPageRegistry
{
public:
    using Factory = std::function<TfBaseSettings *(QWidget *owner, const SettingsPageContext &context,
                                                   TPelProfile *profile)>;

    void Register(const QString &className, Factory factory) { m_factories.insert(className, std::move(factory)); }

    template <class Page>
    void Register(const QString &className)
    {
        if constexpr (std::is_base_of_v<TfBaseProfileSettings, Page>) {
            Register(className, [](QWidget *owner, const SettingsPageContext &context, TPelProfile *profile) {
                return new Page(owner, context, profile);
            });
        } else {
            Register(className, [](QWidget *owner, const SettingsPageContext &context, TPelProfile *) {
                return new Page(owner, context);
            });
        }
    }

    bool IsRegistered(const QString &className) const { return m_factories.contains(className); }
    QStringList Names() const { return m_factories.keys(); }
    // Null for a name that is not registered.
    TfBaseSettings *Create(const QString &className, QWidget *owner, const SettingsPageContext &context,
                           TPelProfile *profile) const;

private:
    QHash<QString, Factory> m_factories;
};

// The program's settings pages, registered by RegisterSettingsPages() on
// first use.
SettingsPageRegistry &settingsPageRegistry();

// Fills the registry with every settings page the program has; beside
// RegisterScreens (app/register_screens.cpp), as the pages come from every
// part of the program.
void RegisterSettingsPages(SettingsPageRegistry &registry);
