#pragma once

#include <QByteArray>
#include <QString>

// Text that earlier versions of the program wrote in the Windows code page:
// the bytes as UTF-8 when they are valid UTF-8, otherwise as Windows-1252.
// The five bytes Windows-1252 leaves undefined become the C1 control
// characters of the same number, as Windows reads them.
QString textFromLegacyBytes(const QByteArray &bytes);

// Windows-1252 alone.
QString textFromWindows1252(const QByteArray &bytes);
