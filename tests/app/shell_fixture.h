#pragma once

#include "app/data_module.h"
#include "app/main_window.h"
#include "settings/app_settings.h"
#include "settings/profile.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// The real main window on a data module in a fresh data folder. Tests
// prepare the folder with prepare(), then start() the window.
struct ShellFixture : ::testing::Test
{
    TestPlatform platform;
    std::unique_ptr<TdmPellucan> dm;
    std::unique_ptr<TfMain> window;

    // Edits the data folder through a settings object of its own, as an
    // earlier run would have; profiles are saved, pellucan.ini written.
    void prepare(const std::function<void(TPelAppSettings &)> &edit)
    {
        TPelAppSettings settings;
        edit(settings);
        for (int i = 0; i < settings.ProfileCount(); ++i)
            settings.ProfileAt(i)->Save();
    }

    // Shows the window as the program does and waits for the start-up
    // timer; no update check runs (AutoUpdate off).
    void start(qreal dpi = 96.0)
    {
        dm = std::make_unique<TdmPellucan>();
        dm->Settings().SetAutoUpdate(false);
        window = std::make_unique<TfMain>();
        window->SetSplashDelay(0);
        window->SetDpiSource([dpi] { return dpi; });
        bool fired = false;
        QObject::connect(&window->Timer1(), &QTimer::timeout, window.get(), [&fired] { fired = true; });
        window->show();
        ASSERT_TRUE(waitFor([&] { return fired; }));
    }

    void TearDown() override
    {
        window.reset();
        dm.reset();
    }

    static bool waitFor(const std::function<bool()> &done, int ms = 5000)
    {
        for (int waited = 0; waited < ms; waited += 10) {
            if (done())
                return true;
            QTest::qWait(10);
        }
        return done();
    }

    template <class T = QWidget>
    T *child(const char *name) const
    {
        T *w = window->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            ADD_FAILURE() << "no control " << name;
        return w;
    }
    QAbstractButton *button(const char *name) const { return child<QAbstractButton>(name); }
    QString screenName() const
    {
        return window->CurrentScreen() ? window->CurrentScreen()->objectName() : QString();
    }
    TPelAppSettings &settings() const { return dm->Settings(); }
    QStringList messages() const { return platform.dialogs->texts(); }

    // Runs `action` on the next modal window once it is up.
    static void onModal(std::function<void(QWidget *)> action)
    {
        auto *timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                timer->stop();
                timer->deleteLater();
                action(w);
            }
        });
        timer->start();
    }
};
