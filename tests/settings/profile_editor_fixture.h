/*
 * Shared fixture for the profile editor tests: it targets the first profile of the base fixture's
 * settings, builds a fresh, visible editor for it on each open(), and finds widgets and buttons by
 * object name.
 */
#pragma once

#include "settings_ui_fixture.h"

#include "payments/payscape.h"
#include "platform/errors.h"
#include "settings/profile_settings_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

struct ProfileEditorTest : SettingsUiFixture
{
    TPelProfile *profile = settings->ProfileAt(0);
    std::unique_ptr<TfProfileSettings> editor;

    /* Each call replaces the previous editor, so a test can reopen to see what the last Ok
       committed. */
    void open()
    {
        settings->SetCurrentProfile(profile);
        editor = std::make_unique<TfProfileSettings>(nullptr, context());
        editor->SetProfile(profile);
        editor->show();
    }
    void click(const char *name) { child<QAbstractButton>(editor.get(), name)->click(); }
    QLineEdit *edit(const char *name) { return child<QLineEdit>(editor.get(), name); }
    QString fileText() { return decryptedText(profile->FileName()); }
};

