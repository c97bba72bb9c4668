#pragma once

#include "settings/app_settings.h"
#include "settings/base_settings_page.h"
#include "settings/profile.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// A settings object in a fresh data folder, and helpers to reach the
// controls of a window by their names.
struct SettingsUiFixture : ::testing::Test
{
    TestPlatform platform;
    std::unique_ptr<TPelAppSettings> settings = std::make_unique<TPelAppSettings>();
    SettingsPageContext context() { return {settings.get(), nullptr}; }

    template <class T>
    static T *child(QWidget *parent, const char *name)
    {
        T *w = parent->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            ADD_FAILURE() << "no control " << name;
        return w;
    }

    // Runs `action` on the next modal window once it is up (for exec()).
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

    QStringList messages() const { return platform.dialogs->texts(); }
};
