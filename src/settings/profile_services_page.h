#pragma once

#include "settings/base_profile_settings_page.h"
#include "settings/edited_fields.h"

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
    // Asks the gateway's vault about an id no customer has, offering to
    // trust a certificate the gateway presents that nothing vouches for.
    // Returns the gateway's refusal text, empty when it answered.
    QString RunGatewayTest();
    void bTestGatewayClick();

    std::unique_ptr<Ui::TfProfile_Services> ui;
    EditedFields m_edited;
};
