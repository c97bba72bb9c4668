/*
 * Keeps one settings window's pages in a stacked layout. ShowPage reuses a page already made for
 * that class or asks the registry for a new one. CommitAll commits them all once the current page
 * agrees to be left.
 */
#include "settings/settings_page_stack.h"

#include "settings/settings_page_registry.h"

#include <QStackedLayout>

SettingsPageStack::SettingsPageStack(QWidget *area, const SettingsPageContext &context,
                                     std::function<void(TfBaseSettings *)> onPageCreated)
    : m_area(area), m_layout(new QStackedLayout(area)), m_context(context),
      m_onPageCreated(std::move(onPageCreated))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
}

bool SettingsPageStack::ShowPage(const QString &className, TPelProfile *profile)
{
    // The current page is asked before any lookup, so a refusal also blocks re-showing that same
    // page.
    if (m_current && !m_current->CanLeavePage())
        return false;
    TfBaseSettings *page = nullptr;
    for (TfBaseSettings *p : std::as_const(m_pages)) {
        // Pages are matched by their Qt class name, so a registered name that differs from the
        // class name makes a new copy on every call.
        if (QString::fromLatin1(p->metaObject()->className()) == className) {
            page = p;
            break;
        }
    }
    if (!page) {
        page = settingsPageRegistry().Create(className, m_area, m_context, profile);
        if (!page)
            return false;
        page->setObjectName(className);
        m_layout->addWidget(page);
        m_pages.append(page);
        if (m_onPageCreated)
            m_onPageCreated(page);
    }
    m_current = page;
    m_layout->setCurrentWidget(page);
    return true;
}

bool SettingsPageStack::CommitAll()
{
    if (!m_current || !m_current->CanLeavePage())
        return false;
    for (TfBaseSettings *p : std::as_const(m_pages))
        p->CommitPage();
    return true;
}

void SettingsPageStack::Clear()
{
    m_pages.clear();
    m_current = nullptr;
}
