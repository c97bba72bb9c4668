#pragma once

#include "settings/base_profile_settings_page.h"

#include <memory>

namespace Ui { class TfProfile_Services; }

// The profile's Payscape gateway settings and the import's number checks.
class TfProfile_Services : public TfBaseProfileSettings
{
    Q_OBJECT

public:
    TfProfile_Services(QWidget *owner, const SettingsPageContext &context, TPelProfile *profile);
    ~TfProfile_Services() override;

    void CommitPage() override;
    bool CanLeavePage() override;

private:
    std::unique_ptr<Ui::TfProfile_Services> ui;
};
