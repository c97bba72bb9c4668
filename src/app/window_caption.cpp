/*
 * Builds the main window's title from the file version, the build flags and the current profile's
 * name.
 */
#include "app/window_caption.h"

#include "platform/version_info.h"
#include "settings/profile.h"

#include <QStringList>

QString MainWindowCaption(const VersionInfo &version, const TPelProfile *profile)
{
    const QStringList parts = version.fileVersion().split(u'.');
    auto number = [&](int i) { return i < parts.size() ? parts[i].trimmed().toInt() : 0; };
    QString caption = QStringLiteral("Pellucan - %1.%2.%3").arg(number(0)).arg(number(1)).arg(number(2));
    const VersionFlags flags = version.flags();
    // The flags are always appended in this fixed order, whichever are set.
    if (flags.preRelease)
        caption += QStringLiteral(" (Pre-release)");
    if (flags.debug)
        caption += QStringLiteral(" (Debug)");
    if (flags.specialBuild)
        caption += QStringLiteral(" (Special Build)");
    if (flags.privateBuild)
        caption += QStringLiteral(" (Private Build)");
    caption += QStringLiteral(" | Profile Name: ");
    caption += profile ? profile->ProfileName() : QStringLiteral("NOT VALID");
    return caption;
}
