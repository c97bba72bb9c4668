#pragma once

#include "platform/first_show.h"
#include "settings/settings_dialog.h"

#include <memory>

class TPelProfile;
namespace Ui { class TfProfileSettings; }

// The profile editor: four pages on one profile, saved by Ok.
class TfProfileSettings : public TPelSettingsDialog
{
    Q_OBJECT

public:
    TfProfileSettings(QWidget *parent, const SettingsPageContext &context);
    ~TfProfileSettings() override;

    // Throws PelError "Profile not loaded" before SetProfile.
    TPelProfile &Profile() const;
    void SetProfile(TPelProfile *profile) { m_profile = profile; }

    void sbOkClick();
    void sbCancelClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showProfilePage(QAbstractButton *button, const QString &className);

    std::unique_ptr<Ui::TfProfileSettings> ui;
    TPelProfile *m_profile = nullptr;
    FirstShow m_firstShow;
};
