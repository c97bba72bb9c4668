/*
 * Carries out an update check in fixed steps: read the information page, following one
 * redirection; compare versions; build a download plan that checks the page's address, file name,
 * SHA-256 and signature; ask the window; download to a .part file, verify it and start it.
 * CheckForUpdate owns one UpdateTransfer for the whole check, so busy() is true while it exists
 * and cancel() forwards to it. The helpers throw PelError types, which CheckForUpdate turns into a
 * false result in one place: a cancel stays quiet, while any other error goes through fail() and
 * OnDownloadError.
 */
#include "update/web_update.h"

#include "update/release_signature.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// A page over 1 MiB, or one not read within 60 seconds, is an error.
constexpr qint64 kMaxPageBytes = 1024 * 1024;
constexpr int kPageTimeoutSecs = 60;

// Owner-only modes for the download folder, the partial file and the finished installer.
const QFileDevice::Permissions kOwnerRw = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
const QFileDevice::Permissions kOwnerRwx = kOwnerRw | QFileDevice::ExeOwner;

// Only a plain file name: the page must not choose where we write.
QString safeFileName(QString name)
{
    // Example: "..\x\setup.exe" becomes "../x/setup.exe" and then its last part "setup.exe"; a
    // name ending in a slash yields an empty part and is refused.
    name.replace(u'\\', u'/');
    name = name.section(u'/', -1).trimmed();
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return {};
    return name;
}

QString ensureOwnerFolder(const QString &folder)
{
    const QString path = folder.endsWith(u'/') ? folder : folder + u'/';
    if (!QFileInfo(path).isDir()) {
        if (!QDir().mkpath(path))
            throw PelIoError(QStringLiteral("The folder %1 could not be created.").arg(path));
        // Only a newly made folder gets owner-only rights; parents that mkpath also created keep
        // the default mode.
        QFile::setPermissions(path, kOwnerRwx);
    }
    return path;
}

} // namespace

TPelWebUpdate::TPelWebUpdate()
    : m_downloadFolder(defaultDownloadFolder()), m_releaseKey(ReleaseKey::configured())
{
}

TPelWebUpdate::~TPelWebUpdate() = default;

QString TPelWebUpdate::defaultDownloadFolder()
{
    // Per user and not shared like /tmp, which may also forbid running files.
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
           + QStringLiteral("/pellucan4/updates/");
}

void TPelWebUpdate::cancel()
{
    // The flag also covers the steps between transfers, such as the open question; m_transfer is
    // null when no check runs.
    m_cancelled = true;
    if (m_transfer)
        m_transfer->cancel();
}

bool TPelWebUpdate::fail(const QString &reason)
{
    m_lastError = reason;
    if (OnDownloadError)
        OnDownloadError();
    return false;
}

bool TPelWebUpdate::CheckForUpdate()
{
    m_lastError.clear();
    m_startedFile.clear();
    // A new transfer for each check, since an UpdateTransfer's cancel flag is never cleared.
    m_cancelled = false;
    m_transfer = std::make_unique<UpdateTransfer>(m_transferSettings);
    // Done resets m_transfer on every return or exception, so busy() turns false once the check
    // ends.
    struct Done
    {
        std::unique_ptr<UpdateTransfer> &transfer;
        ~Done() { transfer.reset(); }
    } done{m_transfer};

    try {
        if (OnBeforeGetInfo)
            OnBeforeGetInfo();
        UpdatePageItems items = readInfo();
        if (OnAfterGetInfo)
            OnAfterGetInfo(items);
        // Checked after OnAfterGetInfo, so a handler's changes count here.
        if (items.value(UpdateTags::Product).trimmed().isEmpty())
            return fail(QStringLiteral("The information page names no product."));
        const QString published = items.value(UpdateTags::Version).trimmed();
        if (published.isEmpty())
            return fail(QStringLiteral("The information page names no version."));
        if (!isNewerVersion(published, m_runningVersion)) {
            if (OnNoUpdateFound)
                OnNoUpdateFound();
            return false;
        }
        // Checked before asking: never offer an update that cannot be installed.
        const Download plan = downloadPlan(items);
        // A missing handler declines the update; m_cancelled catches an Esc pressed while the
        // question was open.
        if (!OnUpdateAvailable || !OnUpdateAvailable(m_runningVersion, published) || m_cancelled)
            return false;
        const QString path = ensureOwnerFolder(m_downloadFolder) + plan.fileName;
        // Without a handler an existing file is simply replaced.
        if (QFileInfo::exists(path) && OnClientFileExists && !OnClientFileExists(path))
            return false;
        if (OnBeforeDownload)
            OnBeforeDownload(plan.fileName);
        fetchInstaller(plan, path);
        if (OnAfterDownload)
            OnAfterDownload();
        // A cancel during OnAfterDownload's message still stops before the installer starts.
        if (m_cancelled)
            return false;
        return startInstaller(plan, path);
    } catch (const PelCancelledError &) {
        // Closed by the user or the program is ending: nothing to report.
        m_lastError = QStringLiteral("Cancelled.");
        return false;
    } catch (const PelError &e) {
        // fail records the message as lastError and reports it through OnDownloadError.
        return fail(e.message());
    }
}

UpdatePageItems TPelWebUpdate::readInfo()
{
    // m_pageUrl holds the page actually read, so a relative download address resolves against it.
    m_pageUrl = m_infoUrl;
    UpdatePageItems items = readPage(m_pageUrl);
    // Followed once: the page it leads to is read as it is.
    const QString redirection = items.value(UpdateTags::Redirection).trimmed();
    if (!redirection.isEmpty()) {
        // A relative redirection resolves against the first page; a Redirection item on the second
        // page is ignored.
        m_pageUrl = m_pageUrl.resolved(QUrl(redirection));
        items = readPage(m_pageUrl);
    }
    return items;
}

UpdatePageItems TPelWebUpdate::readPage(const QUrl &url)
{
    if (!url.isValid() || url.scheme() != QStringLiteral("https"))
        throw PelFormatError(QStringLiteral("The information page address is not an https address: %1")
                                 .arg(url.toDisplayString()));
    // Uses the transfer that CheckForUpdate created, so a cancel reaches this fetch too.
    return readUpdatePage(m_transfer->fetch(url, kMaxPageBytes, kPageTimeoutSecs));
}

TPelWebUpdate::Download TPelWebUpdate::downloadPlan(const UpdatePageItems &items) const
{
    Download plan;
    const QString address = items.value(UpdateTags::Download).trimmed();
    if (address.isEmpty())
        throw PelFormatError(QStringLiteral("The information page names no download."));
    plan.url = m_pageUrl.resolved(QUrl(address));
    if (!plan.url.isValid() || plan.url.scheme() != QStringLiteral("https"))
        throw PelFormatError(QStringLiteral("The download is not an https address: %1").arg(address));

    QString name = items.value(UpdateTags::ClientSideName);
    // Without a client-side name, the last part of the download address's path names the file.
    if (name.trimmed().isEmpty())
        name = plan.url.path();
    plan.fileName = safeFileName(name);
    if (plan.fileName.isEmpty())
        throw PelFormatError(QStringLiteral("The information page names no usable file name."));

    static const QRegularExpression hex64(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    const QString digest = items.value(UpdateTags::Sha256).trimmed();
    if (!hex64.match(digest).hasMatch())
        throw PelFormatError(QStringLiteral("The information page publishes no SHA-256 of the download."));
    // 64 hex digits decode to the 32 bytes that QCryptographicHash yields for SHA-256, which
    // fetchInstaller compares.
    plan.sha256 = QByteArray::fromHex(digest.toLatin1());
    const auto signature = QByteArray::fromBase64Encoding(items.value(UpdateTags::Signature).trimmed().toLatin1(),
                                                          QByteArray::AbortOnBase64DecodingErrors);
    // An Ed25519 signature is 64 bytes; invalid base64 or any other length is refused.
    if (!signature || signature.decoded.size() != 64)
        throw PelFormatError(QStringLiteral("The information page publishes no signature of the download."));
    plan.signature = signature.decoded;
    ReleaseKey key(m_releaseKey); // a key that cannot check the download: nothing to offer
    plan.runParameters = items.value(UpdateTags::RunParameters);
    return plan;
}

void TPelWebUpdate::fetchInstaller(const Download &plan, const QString &path)
{
    const QString part = path + QStringLiteral(".part");
    // A leftover .part from an earlier try is removed so that NewOnly can create the file
    // owner-only.
    QFile::remove(part);
    QFile out(part);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerRw))
        throw PelIoError(QStringLiteral("%1: %2").arg(part, out.errorString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    try {
        m_transfer->download(
            plan.url,
            [&](const char *data, size_t size) {
                hash.addData(QByteArrayView(data, qsizetype(size)));
                // A short write refuses the block, which ends the transfer with an error.
                return out.write(data, qint64(size)) == qint64(size);
            },
            [&](qint64 total, qint64 received) {
                if (OnDownload)
                    OnDownload(total, received);
            });
        if (!out.flush())
            throw PelIoError(QStringLiteral("%1: %2").arg(part, out.errorString()));
        out.close();
    } catch (...) {
        out.close();
        QFile::remove(part);
        throw;
    }
    // Digest first, then signature, both over the finished .part before it takes the installer's
    // name.
    if (hash.result() != plan.sha256) {
        QFile::remove(part);
        throw PelFormatError(QStringLiteral("The downloaded file does not match its published SHA-256."));
    }
    // Only a file made by whoever holds the release key may run.
    if (!ReleaseKey(m_releaseKey).verifyFile(part, plan.signature)) {
        QFile::remove(part);
        throw PelFormatError(QStringLiteral("The downloaded file is not signed with the release key."));
    }
    // QFile::rename does not overwrite, so the earlier download is removed first.
    QFile::remove(path);
    if (!QFile::rename(part, path)) {
        QFile::remove(part);
        throw PelIoError(QStringLiteral("The download could not be saved as %1.").arg(path));
    }
    QFile::setPermissions(path, kOwnerRwx);
}

bool TPelWebUpdate::startInstaller(const Download &plan, const QString &path)
{
    // No shell: the page's parameters become a plain argument list.
    QProcess installer;
    installer.setProgram(path);
    // Example: the parameters /S "/D=my dir" give two arguments, /S and /D=my dir.
    installer.setArguments(QProcess::splitCommand(plan.runParameters));
    installer.setWorkingDirectory(QFileInfo(path).absolutePath());
    // Detached, so the installer keeps running after this program closes.
    if (!installer.startDetached()) {
        m_lastError = QStringLiteral("%1 could not be started.").arg(path);
        if (OnStartError)
            OnStartError(m_lastError);
        return false;
    }
    m_startedFile = path;
    return true;
}
