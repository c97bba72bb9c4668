#pragma once

#include "platform/first_show.h"
#include "settings/settings_dialog.h"

#include <memory>

namespace Ui { class TfSettings; }

// The settings window: the profiles and logging pages, Ok and Cancel.
class TfSettings : public TPelSettingsDialog
{
    Q_OBJECT

public:
    TfSettings(QWidget *parent, const SettingsPageContext &context);
    ~TfSettings() override;

    void sbOkClick();
    void sbCancelClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TfSettings> ui;
    FirstShow m_firstShow;
};
