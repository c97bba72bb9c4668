#pragma once

#include "settings/base_profile_settings_page.h"

#include <memory>

namespace Ui { class TfProfile_Invoices; }

// Deleting the profile's stored invoices, for one date or all of them.
// Both act at once, whatever button later closes the editor.
class TfProfile_Invoices : public TfBaseProfileSettings
{
    Q_OBJECT

public:
    TfProfile_Invoices(QWidget *owner, const SettingsPageContext &context, TPelProfile *profile);
    ~TfProfile_Invoices() override;

    void LMDButton1Click();
    void bClearAllClick();

private:
    std::unique_ptr<Ui::TfProfile_Invoices> ui;
};
