/*
 * Edits the profile's name and disabled flag. CanLeavePage only warns about a blank name, but
 * CommitPage throws PelError for it, which stops the editor's Ok before anything is saved.
 */
#include "settings/profile_options_page.h"

#include "platform/dialog_service.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "settings/profile.h"
#include "ui_profile_options_page.h"

namespace {
const QString kBlankName = QStringLiteral("Profile name is blank!");
}

TfProfile_Options::TfProfile_Options(QWidget *owner, const SettingsPageContext &context, TPelProfile *profile)
    : TfBaseProfileSettings(owner, context, profile), ui(std::make_unique<Ui::TfProfile_Options>())
{
    ui->setupUi(this);
    ui->eProfileName->setText(PageProfile().ProfileName());
    ui->cbDisabled->setChecked(PageProfile().ProfileDisabled());
    m_edited.watch({ui->eProfileName});
}

TfProfile_Options::~TfProfile_Options() = default;

bool TfProfile_Options::CanLeavePage()
{
    if (ui->eProfileName->text().isEmpty())
        Platform::dialogs().error(kBlankName);
    return true;
}

void TfProfile_Options::CommitPage()
{
    if (ui->eProfileName->text().isEmpty())
        throw PelError(kBlankName);
    // A blank field never gets here; m_edited keeps the stored name unless the field was edited.
    PageProfile().SetProfileName(m_edited.text(ui->eProfileName, PageProfile().ProfileName()));
    PageProfile().SetProfileDisabled(ui->cbDisabled->isChecked());
}
