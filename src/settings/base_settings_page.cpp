/*
 * Defaults shared by every settings page: nothing to commit, always free to leave, a gradient
 * background, and a checked accessor for the shared settings object.
 */
#include "settings/base_settings_page.h"

#include "platform/errors.h"
#include "platform/page_gradient.h"

TfBaseSettings::TfBaseSettings(QWidget *owner, const SettingsPageContext &context)
    : QWidget(owner), m_context(context)
{
    // The background is not filled automatically because paintEvent draws the gradient over the
    // whole page.
    setAutoFillBackground(false);
}

void TfBaseSettings::CommitPage() {}

bool TfBaseSettings::CanLeavePage()
{
    return true;
}

TPelAppSettings &TfBaseSettings::Settings() const
{
    if (!m_context.settings)
        throw PelError(QStringLiteral("Settings not loaded"));
    return *m_context.settings;
}

void TfBaseSettings::paintEvent(QPaintEvent *)
{
    paintPageGradient(*this);
}
