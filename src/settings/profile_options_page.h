/*
 * Declares the page for the profile's name and disabled state. CommitPage refuses a blank name,
 * CanLeavePage only warns, and m_edited tracks whether the name was typed.
 */
#pragma once

#include "settings/base_profile_settings_page.h"
#include "settings/edited_fields.h"

#include <memory>

namespace Ui { class TfProfile_Options; }

// The profile's name and disabled state.
class TfProfile_Options : public TfBaseProfileSettings
{
    Q_OBJECT

public:
    TfProfile_Options(QWidget *owner, const SettingsPageContext &context, TPelProfile *profile);
    ~TfProfile_Options() override;

    void CommitPage() override;
    bool CanLeavePage() override;

private:
    std::unique_ptr<Ui::TfProfile_Options> ui;
    EditedFields m_edited;
};
