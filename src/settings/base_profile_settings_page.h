#pragma once

#include "settings/base_settings_page.h"

class TPelProfile;

// Base of the profile editor's pages: each edits one profile, known before
// the page's controls are filled.
class TfBaseProfileSettings : public TfBaseSettings
{
    Q_OBJECT

public:
    TfBaseProfileSettings(QWidget *owner, const SettingsPageContext &context, TPelProfile *profile);

    // The edited profile; throws PelError "Profile not loaded" without one.
    TPelProfile &PageProfile() const;

private:
    TPelProfile *m_profile;
};
