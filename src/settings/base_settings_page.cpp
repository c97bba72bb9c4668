#include "settings/base_settings_page.h"

#include "platform/errors.h"

#include <QLinearGradient>
#include <QPainter>

TfBaseSettings::TfBaseSettings(QWidget *owner, const SettingsPageContext &context)
    : QWidget(owner), m_context(context)
{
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
    // White to light grey, top to bottom, behind every page.
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, QColor(242, 240, 227));
    painter.fillRect(rect(), gradient);
}
