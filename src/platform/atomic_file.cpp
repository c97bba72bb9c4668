/*
 * Replaces files using POSIX calls. AtomicFileWriter creates a uniquely named hidden temporary
 * beside the target and writes to it; commit fsyncs it, closes it, renames it over the target and
 * fsyncs the folder. A failure on the way unlinks the temporary and throws PelIoError built from
 * errno. The backup variant first gives the old file a second name through a hard link, or copies
 * it where links are refused.
 */
#include "platform/atomic_file.h"

#include "platform/data_permissions.h"
#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

PelIoError systemError(const QString &what, const QString &path, int err)
{
    return PelIoError(QStringLiteral("%1 \"%2\": %3")
                          .arg(what, QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(err))));
}

constexpr qsizetype kStartWritingBytes = 256 * 1024;

} // namespace

void syncFolder(const QString &folder)
{
    const QByteArray native = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened and a failing fsync are both ignored.
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

AtomicFileWriter::AtomicFileWriter(const QString &path) : m_path(path)
{
    const QFileInfo info(path);
    m_folder = info.absolutePath();
    m_finalName = QFile::encodeName(info.absoluteFilePath());
    // mkostemp fills in the six X's in place, so m_tempName afterwards holds the real temporary
    // name used to unlink or rename it.
    m_tempName = QFile::encodeName(m_folder + u'/' + u'.' + info.fileName()) + ".XXXXXX";
    m_fd = ::mkostemp(m_tempName.data(), O_CLOEXEC);
    if (m_fd < 0)
        throw systemError(QStringLiteral("Cannot create file"), path, errno);
    // Owner only, or the group's too in a folder the group shares.
    if (::fchmod(m_fd, mode_t(dataFileMode(m_folder))) != 0)
        fail(QStringLiteral("Cannot set permissions of"));
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(m_tempName.constData());
    }
}

// errno is saved before close and unlink can change it; m_fd is set to -1 so the destructor does
// nothing more, which also covers the constructor's fchmod failure, where no destructor runs.
void AtomicFileWriter::fail(const QString &what)
{
    const int err = errno;
    ::close(m_fd);
    m_fd = -1;
    ::unlink(m_tempName.constData());
    throw systemError(what, m_path, err);
}

void AtomicFileWriter::write(QByteArrayView data)
{
    const char *p = data.data();
    qsizetype left = data.size();
    while (left > 0) {
        // write may take only part of the data, so the loop goes on from where it stopped; EINTR
        // retries the same piece.
        const ssize_t n = ::write(m_fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(QStringLiteral("Cannot write file"));
        }
        p += n;
        left -= n;
    }
    // A large file starts on its way to disk while the rest is made, so
    // that commit has less to wait for.
    if (data.size() >= kStartWritingBytes)
        ::sync_file_range(m_fd, m_written, data.size(), SYNC_FILE_RANGE_WRITE);
    // m_written is the file offset where the next piece begins, giving sync_file_range the start
    // of each large piece.
    m_written += data.size();
}

void AtomicFileWriter::commit()
{
    if (::fsync(m_fd) != 0)
        fail(QStringLiteral("Cannot write file"));
    // m_fd is cleared before close, so whatever close returns the destructor never closes it
    // again; the temporary is unlinked by hand instead.
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(m_tempName.constData());
        throw systemError(QStringLiteral("Cannot write file"), m_path, err);
    }
    if (::rename(m_tempName.constData(), m_finalName.constData()) != 0) {
        const int err = errno;
        ::unlink(m_tempName.constData());
        throw systemError(QStringLiteral("Cannot replace file"), m_path, err);
    }
    syncFolder(m_folder);
}

void writeFileAtomically(const QString &path, const QByteArray &data)
{
    AtomicFileWriter writer(path);
    writer.write(data);
    writer.commit();
}

void writeFileAtomicallyKeepingBackup(const QString &path, const QByteArray &data, const QString &backup)
{
    const QFileInfo info(path);
    if (info.exists()) {
        const QFileInfo backupInfo(backup);
        const QByteArray from = QFile::encodeName(info.absoluteFilePath());
        const QByteArray to = QFile::encodeName(backupInfo.absoluteFilePath());
        const QByteArray link = QFile::encodeName(backupInfo.absolutePath() + QStringLiteral("/.")
                                                  + backupInfo.fileName() + QStringLiteral(".link"));
        ::unlink(link.constData());
        // A stale link name left from an earlier attempt is removed first; the current file then
        // gets a second name that is renamed over the backup, swapping the backup in one step
        // without copying data.
        if (::link(from.constData(), link.constData()) == 0) {
            if (::rename(link.constData(), to.constData()) != 0) {
                const int err = errno;
                ::unlink(link.constData());
                throw systemError(QStringLiteral("Cannot keep the backup"), backup, err);
            }
            syncFolder(backupInfo.absolutePath());
        } else if (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK || errno == EXDEV) {
            // Where the file system refuses hard links, the backup becomes a full atomic copy
            // instead.
            writeFileAtomically(backup, readWholeFile(path));
        } else {
            throw systemError(QStringLiteral("Cannot keep the backup"), backup, errno);
        }
    }
    writeFileAtomically(path, data);
}

QByteArray readWholeFile(const QString &path, bool *exists)
{
    QFile file(path);
    if (!file.exists()) {
        if (exists)
            *exists = false;
        return {};
    }
    if (exists)
        *exists = true;
    if (!file.open(QIODevice::ReadOnly))
        throw PelIoError(QStringLiteral("Cannot open file \"%1\": %2")
                             .arg(QDir::toNativeSeparators(path), file.errorString()));
    QByteArray data = file.readAll();
    // readAll reports failure only through error(), so it is checked afterwards.
    if (file.error() != QFileDevice::NoError)
        throw PelIoError(QStringLiteral("Cannot read file \"%1\": %2")
                             .arg(QDir::toNativeSeparators(path), file.errorString()));
    return data;
}
