#pragma once

#include "platform/first_show.h"
#include "settings/base_settings_page.h"

#include <QColor>
#include <QString>

#include <memory>

class TPelProfile;
namespace Ui { class TfSettings_Profiles; }

// How the profile list shows one profile: its text and, when it is not
// selected, its background (invalid for the list's normal colours).
struct ProfileEntryLook
{
    QString text;
    QColor background;
};
ProfileEntryLook profileEntryLook(const TPelProfile &profile);

// The profiles page: add, edit, remove and choose the default profile.
class TfSettings_Profiles : public TfBaseSettings
{
    Q_OBJECT

public:
    TfSettings_Profiles(QWidget *owner, const SettingsPageContext &context);
    ~TfSettings_Profiles() override;

    void FormShow();
    void lbProfilesClick();
    void sbAddProfileClick();
    void sbEditProfileClick();
    void sbRemoveProfileClick();
    void sbMakeDefaultProfileClick();

    // The profile of the selected entry, or null.
    TPelProfile *SelectedProfile() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FillList();
    void SelectDefaultProfile();
    void SetButtonsEnabled(bool enabled);
    int SelectedRow() const;

    std::unique_ptr<Ui::TfSettings_Profiles> ui;
    FirstShow m_firstShow;
};
