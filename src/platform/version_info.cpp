/*
 * Reports the version compiled into the program and marks builds without NDEBUG as debug builds.
 */
#include "platform/version_info.h"

QString BuiltInVersion::fileVersion() const
{
    return QStringLiteral(PELLUCAN_VERSION);
}

VersionFlags BuiltInVersion::flags() const
{
    VersionFlags f;
#ifndef NDEBUG
    f.debug = true;
#endif
    return f;
}
