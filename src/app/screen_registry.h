#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QWidget;
class TfBase;

// Creates wizard screens, and the modal windows the main window opens,
// from their class names.
class ScreenRegistry
{
public:
    using ScreenFactory = std::function<TfBase *(QWidget *parent)>;
    using WindowFactory = std::function<QDialog *(QWidget *parent)>;

    void Register(const QString &className, ScreenFactory factory);
    template <class Screen>
    void Register(const QString &className)
    {
        Register(className, [](QWidget *parent) -> TfBase * { return new Screen(parent); });
    }
    bool IsRegistered(const QString &className) const { return m_screens.contains(className); }
    QStringList ScreenNames() const { return m_screens.keys(); }
    // Null for a name that is not registered.
    TfBase *Create(const QString &className, QWidget *parent) const;

    void RegisterWindow(const QString &className, WindowFactory factory);
    template <class Window>
    void RegisterWindow(const QString &className)
    {
        RegisterWindow(className, [](QWidget *parent) -> QDialog * { return new Window(parent); });
    }
    bool IsWindowRegistered(const QString &className) const { return m_windows.contains(className); }
    QStringList WindowNames() const { return m_windows.keys(); }
    QDialog *CreateWindow(const QString &className, QWidget *parent) const;

private:
    QHash<QString, ScreenFactory> m_screens;
    QHash<QString, WindowFactory> m_windows;
};

// The program's screens and windows, registered by RegisterScreens() on
// first use.
ScreenRegistry &screenRegistry();

// Fills the registry with every screen and window the program has
// (register_screens.cpp).
void RegisterScreens(ScreenRegistry &registry);

// Shown when a screen or window of the program is not in the registry.
inline QString NotAvailableText()
{
    return QStringLiteral("This part of Pellucan is not available yet.");
}
