// Every control of every screen, window and settings page carries a name
// for assistive technology (its own text, a label's buddy or an accessible
// name), so screen readers and automated checks find it by what the user
// sees.

#include "shell_fixture.h"

#include "app/base_screen.h"
#include "app/screen_registry.h"
#include "invoices/error_list.h"
#include "payments/data_export_payscape.h"
#include "settings/base_settings_page.h"
#include "settings/profile_settings_window.h"
#include "settings/settings_page_registry.h"
#include "settings/settings_window.h"
#include "update/updater.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <memory>

namespace {

bool isControl(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w)
           || qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
           || qobject_cast<const QAbstractItemView *>(w) || qobject_cast<const QPlainTextEdit *>(w)
           || qobject_cast<const QTextEdit *>(w);
}

// Our own controls (named in the forms or the code) without a name; the
// parts Qt builds inside a control (a combo box's editor, a view's
// scroll bars) are named through the control.
int g_checked = 0;

QStringList unnamedControls(const QWidget *root)
{
    QStringList unnamed;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!isControl(w) || w->objectName().isEmpty() || w->objectName().startsWith(QStringLiteral("qt_")))
            continue;
        bool inner = false;
        for (const QWidget *p = w->parentWidget(); p && p != root; p = p->parentWidget())
            inner = inner || isControl(p);
        if (inner)
            continue;
        ++g_checked;
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QString::fromLatin1(root->metaObject()->className()) + u"::" + w->objectName();
    }
    return unnamed;
}

} // namespace

TEST_F(ShellFixture, EveryControlHasANameForAssistiveTechnology)
{
    prepare([](TPelAppSettings &) {});
    start();
    g_checked = 0;
    QStringList unnamed = unnamedControls(window.get());

    for (const QString &name : screenRegistry().ScreenNames()) {
        std::unique_ptr<TfBase> screen(screenRegistry().Create(name, nullptr));
        ASSERT_TRUE(screen) << name.toStdString();
        unnamed += unnamedControls(screen.get());
    }
    for (const QString &name : screenRegistry().WindowNames()) {
        std::unique_ptr<QDialog> w(screenRegistry().CreateWindow(name, nullptr));
        ASSERT_TRUE(w) << name.toStdString();
        unnamed += unnamedControls(w.get());
    }

    const SettingsPageContext context{&settings(), nullptr};
    for (const QString &name : settingsPageRegistry().Names()) {
        std::unique_ptr<TfBaseSettings> page(
            settingsPageRegistry().Create(name, nullptr, context, settings().CurrentProfile()));
        ASSERT_TRUE(page) << name.toStdString();
        unnamed += unnamedControls(page.get());
    }
    unnamed += unnamedControls(std::make_unique<TfSettings>(nullptr, context).get());
    unnamed += unnamedControls(std::make_unique<TfProfileSettings>(nullptr, context).get());
    unnamed += unnamedControls(std::make_unique<TfErrorList>().get());
    unnamed += unnamedControls(std::make_unique<TfDataExportPayscape>().get());
    unnamed += unnamedControls(std::make_unique<TfUpdater>().get());

    // The walk reached the forms' controls, not just a few frames.
    EXPECT_GT(g_checked, 60);
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QStringLiteral(", ")).toStdString();
}
