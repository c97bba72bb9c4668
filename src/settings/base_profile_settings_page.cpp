/*
 * Base for the pages that edit a single profile; it keeps the profile pointer it is given and
 * hands it out through PageProfile.
 */
#include "settings/base_profile_settings_page.h"

#include "platform/errors.h"

TfBaseProfileSettings::TfBaseProfileSettings(QWidget *owner, const SettingsPageContext &context,
                                             TPelProfile *profile)
    : TfBaseSettings(owner, context), m_profile(profile)
{
}

TPelProfile &TfBaseProfileSettings::PageProfile() const
{
    if (!m_profile)
        throw PelError(QStringLiteral("Profile not loaded"));
    return *m_profile;
}
