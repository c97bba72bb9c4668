#include "platform/version_info.h"

QString BuiltInVersion::fileVersion() const
{
    return QStringLiteral(PELLUCAN_VERSION);
}
