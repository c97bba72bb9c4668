#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <sys/types.h>

// Replaces `path` with `data` so that the file holds either its old or its
// new content at every instant: a temporary file beside it is written,
// flushed to disk and renamed over it, then the folder is flushed. The file
// is readable by its owner only (see data_permissions.h for a folder that a
// group shares). Throws PelIoError with the system's text.
void writeFileAtomically(const QString &path, const QByteArray &data);

// The same replacement for content written piece by piece, so that a
// large file needs no buffer of its own size: a temporary file beside
// `path` takes the pieces, commit() flushes it to disk and renames it over
// `path`. Without commit() (an error on the way) the temporary file goes
// and `path` keeps its old content. Throws PelIoError with the system's text.
class AtomicFileWriter
{
public:
    explicit AtomicFileWriter(const QString &path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter &) = delete;
    AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

    void write(QByteArrayView data);
    void commit();

private:
    [[noreturn]] void fail(const QString &what);

    QString m_path;
    QString m_folder;
    QByteArray m_finalName;
    QByteArray m_tempName;
    int m_fd = -1;
    off_t m_written = 0;
};

// writeFileAtomically that first makes `backup` hold what `path` held (when
// it existed): a second name for the same file where the file system
// allows it, else a flushed copy, in place of the old backup at once. At
// every instant `path` holds its old or its new content, and `backup` its
// old one or the content `path` had.
void writeFileAtomicallyKeepingBackup(const QString &path, const QByteArray &data, const QString &backup);

// Reads the whole file; an absent file gives an empty array and sets
// *exists to false. Throws PelIoError when the file exists but cannot be read.
QByteArray readWholeFile(const QString &path, bool *exists = nullptr);

// Flushes a folder's entries (after a rename in it) to disk.
void syncFolder(const QString &folder);
