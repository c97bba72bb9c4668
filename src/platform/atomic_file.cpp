#include "platform/atomic_file.h"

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

} // namespace

void syncFolder(const QString &folder)
{
    const QByteArray native = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void writeFileAtomically(const QString &path, const QByteArray &data)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    const QByteArray finalName = QFile::encodeName(info.absoluteFilePath());
    QByteArray tempName = QFile::encodeName(folder + u'/' + u'.' + info.fileName()) + ".XXXXXX";

    const int fd = ::mkostemp(tempName.data(), O_CLOEXEC);
    if (fd < 0)
        throw systemError(QStringLiteral("Cannot create file"), path, errno);
    const auto failWith = [&](const QString &what) {
        const int err = errno;
        ::close(fd);
        ::unlink(tempName.constData());
        return systemError(what, path, err);
    };
    // mkostemp already gives 0600; make it explicit for the owner-only rule.
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
        throw failWith(QStringLiteral("Cannot set permissions of"));
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw failWith(QStringLiteral("Cannot write file"));
        }
        p += n;
        left -= n;
    }
    if (::fsync(fd) != 0)
        throw failWith(QStringLiteral("Cannot write file"));
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tempName.constData());
        throw systemError(QStringLiteral("Cannot write file"), path, err);
    }
    if (::rename(tempName.constData(), finalName.constData()) != 0) {
        const int err = errno;
        ::unlink(tempName.constData());
        throw systemError(QStringLiteral("Cannot replace file"), path, err);
    }
    syncFolder(folder);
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
    if (file.error() != QFileDevice::NoError)
        throw PelIoError(QStringLiteral("Cannot read file \"%1\": %2")
                             .arg(QDir::toNativeSeparators(path), file.errorString()));
    return data;
}
