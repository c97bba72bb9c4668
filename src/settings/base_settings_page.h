#pragma once

#include <QWidget>

class TPelAppSettings;
class TPelSW21Conversation;

// What the settings pages work on: the settings object and, for the pages
// that talk to the SW21 server, the program's conversation with it (null
// where there is none, e.g. when no server client exists).
struct SettingsPageContext
{
    TPelAppSettings *settings = nullptr;
    TPelSW21Conversation *conversation = nullptr;
};

// Base of every settings page: a borderless form that its window embeds in
// the page area. A window commits its pages only when the current page lets
// itself be left.
class TfBaseSettings : public QWidget
{
    Q_OBJECT

public:
    TfBaseSettings(QWidget *owner, const SettingsPageContext &context);

    // Stores the page's control values into the objects they edit.
    virtual void CommitPage();
    // Whether the page may be left; a page that answers false tells why.
    virtual bool CanLeavePage();

    // Throws PelError when the page was made without a settings object.
    TPelAppSettings &Settings() const;
    const SettingsPageContext &Context() const { return m_context; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SettingsPageContext m_context;
};
