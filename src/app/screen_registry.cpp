/*
 * Keeps two tables that map class names to factories, one for wizard screens and one for modal
 * windows, and builds objects from them on request. screenRegistry() fills one shared instance on
 * its first call.
 */
#include "app/screen_registry.h"

void ScreenRegistry::Register(const QString &className, ScreenFactory factory)
{
    // QHash::insert replaces any factory already stored under the same name, so the last
    // registration wins.
    m_screens.insert(className, std::move(factory));
}

TfBase *ScreenRegistry::Create(const QString &className, QWidget *parent) const
{
    const auto it = m_screens.constFind(className);
    return it == m_screens.constEnd() ? nullptr : (*it)(parent);
}

void ScreenRegistry::RegisterWindow(const QString &className, WindowFactory factory)
{
    m_windows.insert(className, std::move(factory));
}

QDialog *ScreenRegistry::CreateWindow(const QString &className, QWidget *parent) const
{
    const auto it = m_windows.constFind(className);
    return it == m_windows.constEnd() ? nullptr : (*it)(parent);
}

ScreenRegistry &screenRegistry()
{
    // A function-local static is initialised once, on the first call, so RegisterScreens runs only
    // then.
    static ScreenRegistry registry = [] {
        ScreenRegistry r;
        RegisterScreens(r);
        return r;
    }();
    return registry;
}
