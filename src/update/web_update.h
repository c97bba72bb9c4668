#pragma once

#include "update/update_info_page.h"
#include "update/update_transfer.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

// The update check: reads the information page, compares the published
// version with the running one, downloads the installer, verifies its
// SHA-256 against the page and its signature with the release key, and
// starts it. The window that runs the check
// handles the events below; each is optional.
class TPelWebUpdate
{
public:
    TPelWebUpdate();
    ~TPelWebUpdate();
    TPelWebUpdate(const TPelWebUpdate &) = delete;
    TPelWebUpdate &operator=(const TPelWebUpdate &) = delete;

    std::function<void()> OnBeforeGetInfo;
    // The items read; the handler may change them.
    std::function<void(UpdatePageItems &items)> OnAfterGetInfo;
    std::function<void()> OnNoUpdateFound;
    // True: download and install it.
    std::function<bool(const QString &running, const QString &published)> OnUpdateAvailable;
    // True: replace the earlier download.
    std::function<bool(const QString &path)> OnClientFileExists;
    std::function<void(const QString &fileName)> OnBeforeDownload;
    std::function<void(qint64 total, qint64 received)> OnDownload;
    std::function<void()> OnAfterDownload;
    // The page could not be read or is incomplete, or the download failed
    // or did not match its published digest and signature.
    std::function<void()> OnDownloadError;
    // The verified installer could not be started.
    std::function<void(const QString &reason)> OnStartError;

    void setInfoUrl(const QUrl &url) { m_infoUrl = url; }
    const QUrl &infoUrl() const { return m_infoUrl; }
    void setRunningVersion(const QString &version) { m_runningVersion = version; }
    const QString &runningVersion() const { return m_runningVersion; }
    void setTransferSettings(const UpdateTransferSettings &s) { m_transferSettings = s; }
    // Where the installer is saved; created owner-only when missing.
    void setDownloadFolder(const QString &folder) { m_downloadFolder = folder; }
    const QString &downloadFolder() const { return m_downloadFolder; }
    // The release key (base64, see ReleaseKey); ReleaseKey::configured()
    // unless set.
    void setReleaseKey(const QString &base64) { m_releaseKey = base64; }

    // True when an update was downloaded, verified and started.
    bool CheckForUpdate();
    // Stops a check in progress quietly (the window was closed).
    void cancel();
    bool busy() const { return m_transfer != nullptr; }

    // Why the last check failed, for the log and for tests.
    const QString &lastError() const { return m_lastError; }
    // The installer started by the last check.
    const QString &startedFile() const { return m_startedFile; }

    static QString defaultDownloadFolder();

private:
    struct Download
    {
        QUrl url;
        QString fileName;
        QByteArray sha256;
        QByteArray signature;
        QString runParameters;
    };

    UpdatePageItems readInfo();
    UpdatePageItems readPage(const QUrl &url);
    Download downloadPlan(const UpdatePageItems &items) const;
    void fetchInstaller(const Download &plan, const QString &path);
    bool startInstaller(const Download &plan, const QString &path);
    bool fail(const QString &reason);

    QUrl m_infoUrl;
    QUrl m_pageUrl; // the page actually read, after a redirection
    QString m_runningVersion;
    UpdateTransferSettings m_transferSettings;
    QString m_downloadFolder;
    QString m_releaseKey;
    std::unique_ptr<UpdateTransfer> m_transfer;
    bool m_cancelled = false;
    QString m_lastError;
    QString m_startedFile;
};
