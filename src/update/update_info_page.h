#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// Items of an update information page, by tag name ("mxVersion", ...).
using UpdatePageItems = QMap<QString, QString>;

namespace UpdateTags {
inline const QString Version = QStringLiteral("mxVersion");
inline const QString Product = QStringLiteral("mxProduct");
inline const QString Download = QStringLiteral("mxDownload");
inline const QString ClientSideName = QStringLiteral("mxClientSideName");
inline const QString RunParameters = QStringLiteral("mxRunParameters");
inline const QString Redirection = QStringLiteral("mxRedirection");
inline const QString Author = QStringLiteral("mxAuthor");
inline const QString Email = QStringLiteral("mxEmail");
// Our own items: the installer's SHA-256 as 64 hex digits, and its
// Ed25519 signature by the release key in base64.
inline const QString Sha256 = QStringLiteral("mxSHA256");
inline const QString Signature = QStringLiteral("mxSignature");
} // namespace UpdateTags

// Reads the page line by line. A line holding META NAME="tag" names an
// item; its value is the quoted text right after CONTENT= (any letter
// case). The first value of a tag wins; an item without a quoted value is
// left out.
UpdatePageItems readUpdatePage(const QByteArray &page);

// Compares two versions of four dotted parts as whole numbers, left to
// right; a missing part or one that is not a number counts as 0.
// Negative, 0 or positive like strcmp.
int compareVersions(const QString &a, const QString &b);

// True only when the published version is greater than the running one.
inline bool isNewerVersion(const QString &published, const QString &running)
{
    return compareVersions(published, running) > 0;
}
