/*
 * Lists the profiles, marking the default and disabled ones with a suffix and a colour, and drives
 * adding, editing, removing and choosing the default. Each list item holds a pointer to its
 * profile in a custom role, so a selection maps straight back to a profile. Every action changes
 * the settings first, then rebuilds the whole list and sets a selection with signals blocked, so
 * the rebuild never runs the selection handler.
 */
#include "settings/settings_profiles_page.h"

#include "platform/dialog_service.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "settings/app_settings.h"
#include "settings/profile.h"
#include "settings/profile_settings_window.h"
#include "ui_settings_profiles_page.h"

#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Item data role for each entry's profile pointer, kept as a quintptr because QVariant stores it
// as a plain integer.
constexpr int kProfileRole = Qt::UserRole + 1;
const QColor kDisabledColour(255, 189, 162);
const QColor kDefaultColour(204, 216, 247);

// Turns the stored integer back into a pointer; an index without that role gives 0, and so null.
TPelProfile *profileOf(const QModelIndex &index)
{
    return reinterpret_cast<TPelProfile *>(index.data(kProfileRole).value<quintptr>());
}

// Draws an entry: its own background unless selected, then the text one
// pixel from the left edge.
class ProfileEntryDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The selection highlight takes precedence over an entry's own background, and the
        // palette's base colour fills entries that have none.
        const bool selected = option.state & QStyle::State_Selected;
        const QVariant background = index.data(Qt::BackgroundRole);
        painter->save();
        if (selected)
            painter->fillRect(option.rect, option.palette.brush(QPalette::Highlight));
        else if (background.isValid())
            painter->fillRect(option.rect, background.value<QColor>());
        else
            painter->fillRect(option.rect, option.palette.brush(QPalette::Base));
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(option.font);
        painter->drawText(option.rect.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(Qt::DisplayRole).toString());
        if (option.state & QStyle::State_HasFocus) {
            QPen pen(option.palette.color(QPalette::Text), 1, Qt::DotLine);
            painter->setPen(pen);
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // A fixed height of 13 pixels, or the font's height where it is taller.
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Text height plus two pixels, never under 13: a 16-pixel font gives 18, and an 11-pixel
        // font gives 13.
        size.setHeight(std::max(13, option.fontMetrics.height() + 2));
        return size;
    }
};

} // namespace

ProfileEntryLook profileEntryLook(const TPelProfile &profile)
{
    ProfileEntryLook look{profile.ProfileName(), {}};
    // Default is tested first, so a profile that is both default and disabled shows only "
    // (Default)" with the default colour.
    if (profile.ProfileDefault()) {
        look.text += QStringLiteral(" (Default)");
        look.background = kDefaultColour;
    } else if (profile.ProfileDisabled()) {
        look.text += QStringLiteral(" (Disabled)");
        look.background = kDisabledColour;
    }
    return look;
}

TfSettings_Profiles::TfSettings_Profiles(QWidget *owner, const SettingsPageContext &context)
    : TfBaseSettings(owner, context), ui(std::make_unique<Ui::TfSettings_Profiles>())
{
    ui->setupUi(this);
    ui->lbProfiles->setItemDelegate(new ProfileEntryDelegate(ui->lbProfiles));
    ui->lbProfiles->setUniformItemSizes(true);
    connect(ui->lbProfiles, &QListWidget::itemSelectionChanged, this, &TfSettings_Profiles::lbProfilesClick);
    connect(ui->lbProfiles, &QListWidget::itemDoubleClicked, this, &TfSettings_Profiles::sbEditProfileClick);
    connect(ui->sbAddProfile, &QAbstractButton::clicked, this, &TfSettings_Profiles::sbAddProfileClick);
    connect(ui->sbEditProfile, &QAbstractButton::clicked, this, &TfSettings_Profiles::sbEditProfileClick);
    connect(ui->sbRemoveProfile, &QAbstractButton::clicked, this, &TfSettings_Profiles::sbRemoveProfileClick);
    connect(ui->sbMakeDefaultProfile, &QAbstractButton::clicked, this,
            &TfSettings_Profiles::sbMakeDefaultProfileClick);
}

TfSettings_Profiles::~TfSettings_Profiles() = default;

void TfSettings_Profiles::showEvent(QShowEvent *event)
{
    TfBaseSettings::showEvent(event);
    if (m_firstShow(event))
        FormShow();
}

void TfSettings_Profiles::FormShow()
{
    FillList();
    // Buttons are switched off first and come back only if the default profile was found and
    // selected; with no default, nothing is selected and all four stay disabled, Add included.
    SetButtonsEnabled(false);
    SelectDefaultProfile();
    if (SelectedRow() >= 0)
        SetButtonsEnabled(true);
}

void TfSettings_Profiles::FillList()
{
    // Blocked so that clearing and refilling does not call lbProfilesClick for each change.
    QSignalBlocker block(ui->lbProfiles);
    ui->lbProfiles->clear();
    TPelAppSettings &settings = Settings();
    for (int i = 0; i < settings.ProfileCount(); ++i) {
        TPelProfile *profile = settings.ProfileAt(i);
        // Profiles whose file name contains "Removed" are skipped here, though they still count in
        // the settings.
        if (profile->FileName().contains(QStringLiteral("Removed")))
            continue;
        const ProfileEntryLook look = profileEntryLook(*profile);
        auto *item = new QListWidgetItem(look.text, ui->lbProfiles);
        // The raw pointer stays valid only while the settings keep that profile, so the list must
        // be refilled after any change to the profiles.
        item->setData(kProfileRole, QVariant::fromValue(reinterpret_cast<quintptr>(profile)));
        if (look.background.isValid())
            item->setData(Qt::BackgroundRole, look.background);
    }
    ui->lbProfiles->setCurrentRow(-1);
    ui->lbProfiles->clearSelection();
}

void TfSettings_Profiles::SelectDefaultProfile()
{
    TPelAppSettings &settings = Settings();
    TPelProfile *def = nullptr;
    for (int i = 0; i < settings.ProfileCount() && !def; ++i)
        if (settings.ProfileAt(i)->ProfileDefault())
            def = settings.ProfileAt(i);
    if (!def)
        return;
    QSignalBlocker block(ui->lbProfiles);
    for (int row = 0; row < ui->lbProfiles->count(); ++row) {
        // Matched by pointer, so a default profile hidden by the "Removed" filter leaves the list
        // unselected.
        if (profileOf(ui->lbProfiles->model()->index(row, 0)) == def) {
            ui->lbProfiles->setCurrentRow(row);
            return;
        }
    }
}

void TfSettings_Profiles::SetButtonsEnabled(bool enabled)
{
    ui->sbAddProfile->setEnabled(enabled);
    ui->sbEditProfile->setEnabled(enabled);
    ui->sbRemoveProfile->setEnabled(enabled);
    ui->sbMakeDefaultProfile->setEnabled(enabled);
}

int TfSettings_Profiles::SelectedRow() const
{
    const auto selected = ui->lbProfiles->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

TPelProfile *TfSettings_Profiles::SelectedProfile() const
{
    const int row = SelectedRow();
    return row < 0 ? nullptr : profileOf(ui->lbProfiles->model()->index(row, 0));
}

void TfSettings_Profiles::lbProfilesClick()
{
    SetButtonsEnabled(SelectedRow() >= 0);
}

void TfSettings_Profiles::sbAddProfileClick()
{
    TPelAppSettings &settings = Settings();
    // Every name containing "New Profile" is counted, and the count becomes the suffix: with no
    // such name the result is "New Profile"; with "New Profile" and "New Profile - 1" present, it
    // is "New Profile - 2".
    int n = 0;
    for (int i = 0; i < settings.ProfileCount(); ++i)
        if (settings.ProfileAt(i)->ProfileName().contains(QStringLiteral("New Profile")))
            ++n;
    const QString name = n == 0 ? QStringLiteral("New Profile") : QStringLiteral("New Profile - %1").arg(n);
    try {
        settings.AddProfile(name);
    } catch (const PelError &e) {
        Platform::dialogs().error(e.message());
    }
    FillList();
    // The last row is selected with signals blocked, so lbProfilesClick does not run and the
    // buttons keep their earlier state.
    QSignalBlocker block(ui->lbProfiles);
    if (ui->lbProfiles->count() > 0)
        ui->lbProfiles->setCurrentRow(ui->lbProfiles->count() - 1);
}

void TfSettings_Profiles::sbEditProfileClick()
{
    // The row is taken before the dialog, because the list is rebuilt afterwards and that same row
    // is selected again if it still exists.
    const int row = SelectedRow();
    TPelProfile *profile = SelectedProfile();
    if (!profile)
        return;
    TPelAppSettings &settings = Settings();
    {
        // The editor and the guard live in this inner block, so the current profile is restored
        // and the editor destroyed before the list is refilled.
        TfProfileSettings editor(window(), Context());
        editor.SetProfile(profile);
        // The connection test and the agent registration work on the current
        // profile: let them see the one being edited, and restore it on every
        // way out.
        TPelProfile *remembered = settings.CurrentProfile();
        struct Restore
        {
            TPelAppSettings &s;
            TPelProfile *p;
            ~Restore() { s.SetCurrentProfile(p); }
        } restore{settings, remembered};
        settings.SetCurrentProfile(profile);
        editor.exec();
    }
    FillList();
    QSignalBlocker block(ui->lbProfiles);
    // When the list has shrunk and the old row is gone, nothing is selected.
    if (row < ui->lbProfiles->count())
        ui->lbProfiles->setCurrentRow(row);
}

void TfSettings_Profiles::sbRemoveProfileClick()
{
    TPelProfile *profile = SelectedProfile();
    if (!profile)
        return;
    if (!Platform::dialogs().askYesNo(QStringLiteral("Are you sure you wish to remove this profile?")))
        return;
    try {
        Settings().RemoveProfile(profile);
    } catch (const PelError &e) {
        Platform::dialogs().error(e.message());
    }
    // The refill leaves no selection and runs with signals blocked, so the buttons are not updated
    // here.
    FillList();
}

void TfSettings_Profiles::sbMakeDefaultProfileClick()
{
    TPelProfile *profile = SelectedProfile();
    if (!profile)
        return;
    Settings().SetDefaultProfile(profile);
    FillList();
    // Same steps as FormShow, so the new default ends up selected and the buttons follow whether
    // it was found.
    SetButtonsEnabled(false);
    SelectDefaultProfile();
    if (SelectedRow() >= 0)
        SetButtonsEnabled(true);
}
