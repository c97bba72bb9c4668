#pragma once

#include "settings/base_settings_page.h"

#include <memory>

class QProgressDialog;
namespace Ui { class TfSettings_Logging; }

// The logging page: the traffic logging switch, sending the logs and
// settings to support, deleting the traffic logs.
class TfSettings_Logging : public TfBaseSettings
{
    Q_OBJECT

public:
    TfSettings_Logging(QWidget *owner, const SettingsPageContext &context);
    ~TfSettings_Logging() override;

    void CommitPage() override;

    void bEmailVostrelClick();
    void bDeleteLogsClick();

private:
    void SMTPWorkBegin(qint64 maximum);
    void SMTPWork(qint64 sent);
    void SMTPWorkEnd();

    std::unique_ptr<Ui::TfSettings_Logging> ui;
    QProgressDialog *m_progress = nullptr;
    qint64 m_progressMax = 0;
};
