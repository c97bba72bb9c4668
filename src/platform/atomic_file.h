#pragma once

#include <QByteArray>
#include <QString>

// Replaces `path` with `data` so that the file holds either its old or its
// new content at every instant: a temporary file beside it is written,
// flushed to disk and renamed over it, then the folder is flushed. The file
// is readable by its owner only. Throws PelIoError with the system's text.
void writeFileAtomically(const QString &path, const QByteArray &data);

// Reads the whole file; an absent file gives an empty array and sets
// *exists to false. Throws PelIoError when the file exists but cannot be read.
QByteArray readWholeFile(const QString &path, bool *exists = nullptr);

// Flushes a folder's entries (after a rename in it) to disk.
void syncFolder(const QString &folder);
