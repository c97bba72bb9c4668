#pragma once

#include "settings/base_settings_page.h"

#include <QList>
#include <QString>

#include <functional>

class QStackedLayout;
class TPelProfile;

// The pages of one settings window: created on first display from their
// class names, kept until the window goes, one of them in front.
class SettingsPageStack
{
public:
    // `area` receives the pages; `onPageCreated` lets the window listen to
    // a new page (e.g. its busy signal).
    SettingsPageStack(QWidget *area, const SettingsPageContext &context,
                      std::function<void(TfBaseSettings *)> onPageCreated = {});

    // Shows the page of that class, creating it with `profile` when new.
    // Nothing happens when the current page refuses to be left or the
    // name is not registered; answers whether the page is now in front.
    bool ShowPage(const QString &className, TPelProfile *profile = nullptr);

    TfBaseSettings *CurrentPage() const { return m_current; }
    const QList<TfBaseSettings *> &Pages() const { return m_pages; }

    // When there is a current page that may be left: commits every page in
    // creation order and answers true. A page's error propagates.
    bool CommitAll();

    // Forgets the pages (their widgets stay with the window).
    void Clear();

private:
    QWidget *m_area;
    QStackedLayout *m_layout;
    SettingsPageContext m_context;
    std::function<void(TfBaseSettings *)> m_onPageCreated;
    QList<TfBaseSettings *> m_pages;
    TfBaseSettings *m_current = nullptr;
};
