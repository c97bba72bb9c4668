#pragma once

#include "platform/first_show.h"
#include "update/update_info_page.h"
#include "update/web_update.h"

#include <QDialog>
#include <QTimer>

#include <memory>

namespace Ui {
class TfUpdater;
}

// The update check window. exec() returns Accepted when an update was
// downloaded, verified and started (the caller then closes the main
// window), else Rejected.
class TfUpdater : public QDialog
{
    Q_OBJECT

public:
    // Reads the information page address from the settings when the data
    // module exists, else from the system configuration. Without an
    // address the window only says that none is configured.
    explicit TfUpdater(QWidget *parent = nullptr);
    ~TfUpdater() override;

    // Forced: the published version is offered even when it is not newer.
    void SetForceUpdate(bool value) { m_forceUpdate = value; }
    bool ForceUpdate() const { return m_forceUpdate; }

    TPelWebUpdate &mxWebUpdate() { return m_webUpdate; }

    // How long "No update found." stays before the window closes.
    void setNoUpdateDelay(int ms) { m_noUpdateDelayMs = ms; }

public slots:
    // While checking: stops the check; the window closes when it has ended.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void Timer1Timer();
    void NoUpdateAddress();

    void mxWebUpdateBeforeGetInfo();
    void mxWebUpdateAfterGetInfo(UpdatePageItems &items);
    void mxWebUpdateNoUpdateFound();
    bool mxWebUpdateUpdateAvailable(const QString &running, const QString &published);
    bool mxWebUpdateClientFileExists(const QString &path);
    void mxWebUpdateBeforeDownload(const QString &fileName);
    void mxWebUpdateDownload(qint64 total, qint64 received);
    void mxWebUpdateAfterDownload();
    void mxWebUpdateDownloadError();
    void mxWebUpdateStartError(const QString &reason);

    std::unique_ptr<Ui::TfUpdater> ui;
    TPelWebUpdate m_webUpdate;
    QTimer Timer1;
    bool m_forceUpdate = false;
    FirstShow m_firstShow;
    bool m_noUpdate = false;
    int m_noUpdateDelayMs = 1500;
};
