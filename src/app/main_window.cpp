/*
 * Runs the main window as a wizard: screens named in a ScreenTree are created on demand from the
 * screen registry inside pMain, kept in m_screens and reused, and Back, Next and Other lead to the
 * current node's parent, first child and second child. The shortcut buttons discard all created
 * screens and jump to fixed screens, while PressShortcut keeps their checked state matching the
 * shown screen. Start-up runs FormShow, then finishStartup once the window is up, then a 250 ms
 * single-shot timer that may check for updates. The profile list sets the settings' current
 * profile, and closing waits for busy work before saving the settings.
 */
#include "app/main_window.h"

#include "ui_main_window.h"

#include "app/data_module.h"
#include "app/screen_registry.h"
#include "app/shortcut_icons.h"
#include "app/splash.h"
#include "app/window_caption.h"
#include "platform/busy_state.h"
#include "platform/dialog_service.h"
#include "platform/errors.h"
#include "platform/event_wait.h"
#include "platform/platform.h"
#include "settings/app_settings.h"
#include "settings/profile.h"
#include "settings/settings_window.h"
#include "update/update_schedule.h"
#include "update/updater.h"

#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSignalBlocker>

#include <algorithm>

namespace {

// Screen class names are compared with this case-insensitively.
const QString kWelcome = QStringLiteral("TfWelcome");

// The settings object while the data module exists.
TPelAppSettings *appSettings()
{
    // No data module means no settings; callers then skip their profile work.
    TdmPellucan *dm = dmPellucan();
    return dm ? &dm->Settings() : nullptr;
}

// Matches by pointer identity, so a profile freed and removed from the settings is never reported
// as listed.
bool listed(const TPelAppSettings &settings, const TPelProfile *profile)
{
    for (int i = 0; i < settings.ProfileCount(); ++i)
        if (settings.ProfileAt(i) == profile)
            return true;
    return false;
}

} // namespace

// Title, system menu, minimise and close buttons, but no maximise button.
TfMain::TfMain(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::TfMain>())
    , m_tree(ScreenTree::Standard())
{
    ui->setupUi(this);
    FormCreate();
}

TfMain::~TfMain()
{
    // FormDestroy: the screens go before the window's controls.
    m_current = nullptr;
    // m_current is cleared first so no pointer to a freed screen remains while the screens are
    // destroyed.
    m_screens.clear();
}

void TfMain::FormCreate()
{
    // Screens may restyle these buttons; the designer's font and palette are kept so
    // RestoreButtonFonts can put them back.
    m_nextFont = {ui->sbNext->font(), ui->sbNext->palette()};
    m_prevFont = {ui->sbPrev->font(), ui->sbPrev->palette()};
    m_otherFont = {ui->sbOther->font(), ui->sbOther->palette()};

    // Shown again only by ShowScreen on the welcome screen, or by the settings handler.
    ui->pProfiles->hide();
    // Checkable so the shortcut of the shown screen stays pressed.
    for (QToolButton *b : {ui->sbWelcome, ui->sbBuildReport, ui->sbImportData})
        b->setCheckable(true);
    ui->sbWelcome->setIcon(ShortcutIcon(ShortcutGlyph::Welcome));
    ui->sbBuildReport->setIcon(ShortcutIcon(ShortcutGlyph::BuildReport));
    ui->sbImportData->setIcon(ShortcutIcon(ShortcutGlyph::ImportInvoices));
    ui->LMDSpeedButton1->setIcon(ShortcutIcon(ShortcutGlyph::PastTransactions));
    ui->sbUpdates->setIcon(ShortcutIcon(ShortcutGlyph::Updates));
    ui->sbSettings->setIcon(ShortcutIcon(ShortcutGlyph::Settings));
    ui->sbExit->setIcon(ShortcutIcon(ShortcutGlyph::Exit));
    ui->sbUpdates->setToolTip(QStringLiteral("Hold Shift to offer the published version even when it is not newer"));
    // The filter records whether Shift was held when the mouse button was released.
    ui->sbUpdates->installEventFilter(this);
    styleColumn();

    // One handler for all three; sbClick tells them apart by object name.
    for (QPushButton *b : {ui->sbPrev, ui->sbNext, ui->sbOther})
        connect(b, &QAbstractButton::clicked, this, &TfMain::sbClick);
    // A screen reader toggles a checkable button without clicking it: every
    // change of state the user makes goes to the handler, a click as well
    // as the accessibility interface's Toggle. PressShortcut's own changes
    // do not.
    const std::pair<QToolButton *, void (TfMain::*)()> shortcuts[] = {
        {ui->sbWelcome, &TfMain::sbWelcomeClick},
        {ui->sbBuildReport, &TfMain::sbBuildReportClick},
        {ui->sbImportData, &TfMain::sbImportDataClick},
    };
    for (const auto &[b, handler] : shortcuts) {
        // The handler is copied into the lambda because C++17 cannot capture a structured binding.
        // toggled fires in both directions, so unchecking the pressed shortcut also reloads its
        // screen, and ShowScreen then checks it again.
        connect(b, &QAbstractButton::toggled, this, [this, h = handler] {
            if (!m_pressingShortcut)
                (this->*h)();
        });
    }
    connect(ui->LMDSpeedButton1, &QAbstractButton::clicked, this, &TfMain::LMDSpeedButton1Click);
    connect(ui->sbSettings, &QAbstractButton::clicked, this, &TfMain::sbSettingsClick);
    connect(ui->sbUpdates, &QAbstractButton::clicked, this, &TfMain::sbUpdatesMouseUp);
    connect(ui->sbExit, &QAbstractButton::clicked, this, &TfMain::sbExitClick);
    connect(ui->cbProfiles, &QComboBox::currentIndexChanged, this, &TfMain::cbProfilesChange);
    connect(&BusyState::instance(), &BusyState::busyChanged, this, &TfMain::busyChanged);

    // Single-shot, so it fires once per start; Timer1Timer also stops it.
    m_timer1.setSingleShot(true);
    m_timer1.setInterval(250);
    connect(&m_timer1, &QTimer::timeout, this, &TfMain::Timer1Timer);

    // With no primary screen this gives 96, which never triggers the dpi warning in finishStartup.
    m_dpi = [] {
        const QScreen *screen = QGuiApplication::primaryScreen();
        return screen ? screen->logicalDotsPerInch() : 96.0;
    };

    // At least 760 by 500, or the designed minimum if larger, centred in the primary screen's free
    // area.
    resize(minimumSize().expandedTo(QSize(760, 500)));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfMain::styleColumn()
{
    // Rules are scoped by object name so they reach only the left column and its profile labels.
    ui->pLeft->setStyleSheet(QStringLiteral(
        "#pLeft { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f4f7fc, stop:1 #c9d6ea);"
        " border-right: 1px solid #9aaccb; }"
        "#pLeft QToolButton { text-align: left; padding: 3px 6px; border-radius: 4px; color: #1d2f52; }"
        "#pLeft QToolButton:hover { background: rgba(255, 255, 255, 170); border: 1px solid #9aaccb; }"
        "#pLeft QToolButton:checked { background: #ffffff; border: 1px solid #6f88b4; font-weight: bold; }"
        "#pLeft QToolButton:focus { border: 1px dotted #1d2f52; }"
        "#pProfiles QLabel { color: #1d2f52; font-weight: bold; }"));
    ui->pBottom->setStyleSheet(QStringLiteral(
        "#pBottom { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f2f0e3, stop:1 #dcd8c4);"
        " border-top: 1px solid #bdb8a0; }"));
}

// ---- start-up -------------------------------------------------------------

void TfMain::SetSplash(std::unique_ptr<TSplash> splash)
{
    // The window owns the splash; finishStartup destroys it to close it.
    m_splash = std::move(splash);
}

void TfMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // FormShow runs only when m_firstShow accepts the event, not on every later show.
    if (m_firstShow(event))
        FormShow();
}

void TfMain::FormShow()
{
    // The current profile is set before the first screen is created, so the screen reads the right
    // profile.
    FillProfiles();
    if (m_tree.IsEmpty()) {
        Platform::dialogs().error(QStringLiteral(
            "ERROR!!!!!!!!!!!!\r\n\r\nThere MUST be forms in the tree for this program to work!!!"));
        // The program ends when its only window has closed.
        m_startFailed = true;
        // Deferred because the window is still inside its show event; m_startFailed also stops
        // closeEvent from saving the settings.
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    ShowScreen(m_tree.Top()->Text());
    // Kept above the new window also where no window manager honours the
    // stay-on-top hint.
    if (m_splash)
        m_splash->raise();
    // The rest waits until the window is on the screen.
    QTimer::singleShot(0, this, &TfMain::finishStartup);
}

void TfMain::finishStartup()
{
    if (m_splash) {
        // The window paints meanwhile, but takes no input yet.
        if (m_splashDelayMs > 0)
            waitWithEvents(m_splashDelayMs, QEventLoop::ExcludeUserInputEvents);
        // Destroying the splash is what removes it from the screen.
        m_splash.reset();
    }
    // m_dpi can be swapped through SetDpiSource; only values above 96 warn.
    if (m_dpi && m_dpi() > 96.0)
        Platform::dialogs().warning(QStringLiteral(
            "Your screen is over the default windows setting of 96 dpi. Pellucan may not appear correctly."));
    m_timer1.start();
}

void TfMain::Timer1Timer()
{
    m_timer1.stop();
    // All three bottom buttons stay disabled while an update check may run.
    EnableButtons(false, false, false);
    if (TPelAppSettings *settings = appSettings(); settings && shouldCheckAtStartup(*settings))
        CheckForUpdates(false);
    // An accepted update has already closed the window, so no screen is touched.
    if (m_closedForUpdate)
        return;
    RefreshScreen();
    // Back stays disabled on the first screen; Other is enabled only when LayoutButtons showed it.
    EnableButtons(false, true, !ui->sbOther->isHidden());
}

// ---- screens ----------------------------------------------------------------

ScreenTreeNode *TfMain::FindScreenNode(const QString &className, ScreenTreeNode *start) const
{
    // The member tree is not used here; the static search starts from `start`.
    return ScreenTree::FindScreenNode(className, start);
}

QString TfMain::currentClassName() const
{
    // Linear search by pointer; empty when no screen is current.
    for (const ScreenEntry &e : m_screens)
        if (e.screen.get() == m_current)
            return e.className;
    return {};
}

bool TfMain::screenAvailable(const QString &className)
{
    // True for an empty name, a registered class, or a name that is not in the tree; only a tree
    // screen that is not registered shows the message and returns false.
    if (className.isEmpty() || screenRegistry().IsRegistered(className) || !m_tree.FindScreenNode(className))
        return true;
    Platform::dialogs().error(NotAvailableText());
    return false;
}

void TfMain::ShowScreen(const QString &entryText)
{
    // The entry text is reduced to its class part before lookup.
    const QString className = ScreenTreeNode::ClassPart(entryText);
    const auto existing = std::find_if(m_screens.begin(), m_screens.end(),
                                       [&](const ScreenEntry &e) { return e.className == className; });
    // A screen of the tree that this build does not have: stay where we are.
    if (existing == m_screens.end() && !screenAvailable(className)) {
        // Re-checks the shortcut of the screen still shown, undoing the user's toggle.
        PressShortcut(currentClassName());
        return;
    }
    if (m_current)
        m_current->hide();

    if (existing != m_screens.end()) {
        m_current = existing->screen.get();
        LayoutButtons(className);
        m_current->show();
    } else if (TfBase *screen = screenRegistry().Create(className, ui->pMain)) {
        screen->setWindowFlags(Qt::Widget);
        screen->hide();
        ui->pMain->layout()->addWidget(screen);
        screen->Attach(this, ui->sbPrev, ui->sbNext, ui->sbOther);
        screen->SetTreeEntry(FindScreenNode(className, m_tree.Top()));
        LayoutButtons(className);
        // From here the vector owns the screen.
        m_screens.push_back({className, std::unique_ptr<TfBase>(screen)});
        m_current = screen;
        screen->show();
    } else {
        // No screen could be made: pMain shows nothing and m_current stays null.
        m_current = nullptr;
    }
    // Run after show, when the screen may have set its button captions.
    fitButtonWidths();

    PressShortcut(currentClassName());
    ui->pProfiles->hide();
    // The profile chooser appears only on the welcome screen and only with more than one profile,
    // disabled ones counted.
    if (currentClassName().compare(kWelcome, Qt::CaseInsensitive) == 0) {
        TPelAppSettings *settings = appSettings();
        if (settings && settings->ProfileCount() > 1)
            ui->pProfiles->show();
    }
}

void TfMain::ResetScreens()
{
    m_current = nullptr;
    // A screen's own handler may still be on the stack: free it later.
    for (ScreenEntry &e : m_screens) {
        e.screen->hide();
        // Ownership is released before clear so the vector does not delete the screen; Qt deletes
        // it once control returns to the event loop.
        e.screen.release()->deleteLater();
    }
    m_screens.clear();
}

void TfMain::RefreshScreen()
{
    if (!m_current)
        return;
    // Hiding and showing again gives the screen fresh hide and show events, so it re-reads its
    // data.
    m_current->hide();
    m_current->show();
    fitButtonWidths();
}

void TfMain::LayoutButtons(const QString &className)
{
    const ScreenTreeNode *node = FindScreenNode(className, m_tree.Top());
    // The node's child count picks the layout: 0 hides the bar, 1 shows Back and Next, 2 adds
    // Other; any other count shows an error and leaves the bar as it was, with setBottomWidth then
    // giving width 0.
    const int n = node ? node->Count() : 0;
    switch (n) {
    case 0:
        ui->pBottom->hide();
        ui->sbPrev->hide();
        ui->sbNext->hide();
        ui->sbOther->hide();
        break;
    case 1:
        ui->pBottom->show();
        ui->sbPrev->show();
        ui->sbNext->show();
        ui->sbOther->hide();
        break;
    case 2:
        ui->pBottom->show();
        ui->sbPrev->show();
        ui->sbNext->show();
        ui->sbOther->show();
        break;
    default:
        Platform::dialogs().error(QStringLiteral("There's not supposed to be an else!"));
        break;
    }
    m_children = n;
    setBottomWidth(n);
}

void TfMain::setBottomWidth(int children)
{
    int width = 0;
    // Example with 57-wide buttons and a 2-wide Bevel2: one child gives 57 + 2 + 57 + 12 = 128
    // pixels.
    if (children == 1)
        width = ui->sbPrev->width() + ui->Bevel2->width() + ui->sbNext->width() + 12;
    else if (children == 2)
        width = ui->sbPrev->width() + ui->Bevel2->width() + ui->sbNext->width() + ui->sbOther->width() + 16;
    ui->pBottomRight->setFixedWidth(width);
}

void TfMain::fitButtonWidths()
{
    // 57 wide by design; a longer caption (the first-step screen's) widens
    // its button rather than being cut.
    for (QPushButton *b : {ui->sbPrev, ui->sbNext, ui->sbOther}) {
        // '&' only marks the mnemonic and is not drawn. Example: "&Next" measures as "Next"; a
        // 30-pixel caption gives max(57, 48) = 57, a 70-pixel caption gives 88.
        const QString caption = b->text().remove(u'&');
        const int width = std::max(57, b->fontMetrics().horizontalAdvance(caption) + 18);
        b->setFixedWidth(width);
    }
    // The bar is re-sized to the new button widths only for the one or two child layouts.
    if (m_children == 1 || m_children == 2)
        setBottomWidth(m_children);
}

void TfMain::RestoreButtonFonts()
{
    ui->sbNext->setFont(m_nextFont.font);
    ui->sbNext->setPalette(m_nextFont.palette);
    ui->sbPrev->setFont(m_prevFont.font);
    ui->sbPrev->setPalette(m_prevFont.palette);
    ui->sbOther->setFont(m_otherFont.font);
    ui->sbOther->setPalette(m_otherFont.palette);
}

void TfMain::EnableButtons(bool back, bool next, bool other)
{
    ui->sbPrev->setEnabled(back);
    ui->sbNext->setEnabled(next);
    ui->sbOther->setEnabled(other);
}

void TfMain::PressShortcut(const QString &className)
{
    // The flag returns to its previous value on every exit, so toggled signals from the changes
    // below do not reach the handlers.
    const QScopedValueRollback pressing(m_pressingShortcut, true);
    // All are unchecked first; a class with no shortcut leaves none pressed.
    for (QToolButton *b : {ui->sbWelcome, ui->sbBuildReport, ui->sbImportData})
        b->setChecked(false);
    if (className.compare(kWelcome, Qt::CaseInsensitive) == 0)
        ui->sbWelcome->setChecked(true);
    else if (className.compare(QStringLiteral("TfGetReportInfo"), Qt::CaseInsensitive) == 0)
        ui->sbBuildReport->setChecked(true);
    else if (className.compare(QStringLiteral("TfGetInvoiceInfo"), Qt::CaseInsensitive) == 0)
        ui->sbImportData->setChecked(true);
}

void TfMain::sbClick()
{
    // Only a signal gives a sender; a direct call has no name and does nothing.
    const QString name = sender() ? sender()->objectName() : QString();
    if (!m_current)
        return;
    const ScreenTreeNode *node = FindScreenNode(currentClassName(), m_tree.Top());
    const ScreenTreeNode *target = nullptr;
    if (name == QStringLiteral("sbPrev")) {
        // The screen may refuse to leave, for example when its input is incomplete; then nothing
        // moves.
        if (!m_current->DoBack())
            return;
        target = node ? node->Parent() : nullptr;
    } else if (name == QStringLiteral("sbNext")) {
        if (!m_current->DoNext())
            return;
        target = node ? node->Child(0) : nullptr;
    } else if (name == QStringLiteral("sbOther")) {
        if (!m_current->DoOther())
            return;
        target = node ? node->Child(1) : nullptr;
    } else {
        return;
    }
    // A missing parent or child gives an empty name, which leaves no screen current.
    ShowScreen(target ? target->Text() : QString());
}

void TfMain::sbWelcomeClick()
{
    // Every created screen is dropped so the welcome screen starts afresh.
    ResetScreens();
    ShowScreen(m_tree.IsEmpty() ? QString() : m_tree.Top()->Text());
}

void TfMain::sbBuildReportClick()
{
    // Checked before ResetScreens so the current screens survive when the target is missing.
    if (!screenAvailable(QStringLiteral("TfGetReportInfo"))) {
        PressShortcut(currentClassName());
        return;
    }
    ResetScreens();
    ShowScreen(QStringLiteral("TfGetReportInfo"));
}

void TfMain::sbImportDataClick()
{
    if (!screenAvailable(QStringLiteral("TfGetInvoiceInfo"))) {
        PressShortcut(currentClassName());
        return;
    }
    ResetScreens();
    ShowScreen(QStringLiteral("TfGetInvoiceInfo"));
}

void TfMain::LMDSpeedButton1Click()
{
    // The unique_ptr owns the dialog and deletes it when exec returns.
    std::unique_ptr<QDialog> window(screenRegistry().CreateWindow(QStringLiteral("TfPayscapeResults"), this));
    if (!window) {
        Platform::dialogs().error(NotAvailableText());
        return;
    }
    window->exec();
}

// ---- profiles and caption ---------------------------------------------------

TPelProfile *TfMain::profileOfEntry(int index) const
{
    TPelAppSettings *settings = appSettings();
    if (!settings || index < 0 || index >= ui->cbProfiles->count())
        return nullptr;
    // Each entry carries its profile's address, because skipped disabled profiles make entry
    // indexes differ from settings indexes.
    auto *profile = reinterpret_cast<TPelProfile *>(ui->cbProfiles->itemData(index).value<quintptr>());
    // The settings window may have removed it meanwhile.
    return listed(*settings, profile) ? profile : nullptr;
}

void TfMain::FillProfiles()
{
    TPelAppSettings *settings = appSettings();
    if (!settings)
        return;
    // Blocked so that clearing and refilling the list does not run cbProfilesChange, which would
    // rebuild the screens.
    const QSignalBlocker blocker(ui->cbProfiles);
    if (settings->ProfileCount() == 0) {
        // Every profile was removed during this run: keep none of them.
        ui->cbProfiles->clear();
        settings->SetCurrentProfile(nullptr);
        UpdateCaption();
        return;
    }
    ui->cbProfiles->clear();
    int defaultPos = -1;
    TPelProfile *defaultProfile = nullptr;
    for (int i = 0; i < settings->ProfileCount(); ++i) {
        TPelProfile *p = settings->ProfileAt(i);
        if (p->ProfileDisabled())
            continue;
        ui->cbProfiles->addItem(p->ProfileName(), QVariant::fromValue(reinterpret_cast<quintptr>(p)));
        // The first enabled default profile wins.
        if (p->ProfileDefault() && defaultPos < 0) {
            defaultPos = ui->cbProfiles->count() - 1;
            defaultProfile = p;
        }
    }
    if (defaultPos >= 0) {
        ui->cbProfiles->setCurrentIndex(defaultPos);
        settings->SetCurrentProfile(defaultProfile);
    } else {
        // Example: A (disabled, default), B and C list as B and C; with no enabled default, B
        // becomes current.
        settings->SetCurrentProfile(nullptr);
        if (ui->cbProfiles->count() > 0) {
            settings->SetCurrentProfile(profileOfEntry(0));
            ui->cbProfiles->setCurrentIndex(0);
        }
    }
    UpdateCaption();
}

void TfMain::SelectProfile()
{
    TPelAppSettings *settings = appSettings();
    const int index = ui->cbProfiles->currentIndex();
    if (!settings || index < 0 || index >= ui->cbProfiles->count())
        return;
    // A stale entry leaves the current profile as it was.
    if (TPelProfile *profile = profileOfEntry(index))
        settings->SetCurrentProfile(profile);
}

void TfMain::UpdateCaption()
{
    TPelAppSettings *settings = appSettings();
    setWindowTitle(MainWindowCaption(Platform::version(), settings ? settings->CurrentProfile() : nullptr));
}

void TfMain::cbProfilesChange()
{
    SelectProfile();
    UpdateCaption();
    // A different profile discards every screen and starts again at the top of the tree.
    ResetScreens();
    ShowScreen(m_tree.IsEmpty() ? QString() : m_tree.Top()->Text());
}

// ---- settings, updates, exit ----------------------------------------------

void TfMain::sbSettingsClick()
{
    TdmPellucan *dm = dmPellucan();
    if (!dm)
        return;
    TPelAppSettings *settings = &dm->Settings();
    {
        // The window is destroyed at the end of this block, before the screen is refreshed.
        TfSettings window(this, SettingsPageContext{settings, &dm->SW21()});
        window.exec();
    }
    // A profile removed in the window is gone: never let the refreshed
    // screen read it.
    if (!listed(*settings, settings->CurrentProfile()))
        settings->SetCurrentProfile(nullptr);
    RefreshScreen();
    // Signals are blocked while it refills, so the rebuilt list can switch to the default profile
    // without resetting the screens.
    FillProfiles();
    ui->pProfiles->setVisible(settings->EnabledProfileCount() > 1);
}

bool TfMain::eventFilter(QObject *watched, QEvent *event)
{
    // clicked carries no modifiers, so Shift is read here; the event still goes on to the button.
    if (watched == ui->sbUpdates && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        ui->sbUpdates->setProperty("shiftOnRelease", bool(mouse->modifiers() & Qt::ShiftModifier));
    }
    return QWidget::eventFilter(watched, event);
}

void TfMain::sbUpdatesMouseUp()
{
    // Shift either at release or now forces the offer; the property is cleared so the next click
    // starts unforced.
    const bool forced = ui->sbUpdates->property("shiftOnRelease").toBool()
        || (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
    ui->sbUpdates->setProperty("shiftOnRelease", false);
    CheckForUpdates(forced);
}

void TfMain::CheckForUpdates(bool forced)
{
    TfUpdater updater(this);
    updater.SetForceUpdate(forced);
    // Modal; acceptance means an update is being installed.
    if (updater.exec() == QDialog::Accepted) {
        // An update is being installed: the program ends.
        m_closedForUpdate = true;
        // close goes through closeEvent, which saves the settings unless work is busy.
        close();
    }
}

void TfMain::sbExitClick()
{
    close();
}

void TfMain::busyChanged(bool busy)
{
    // Everything in the column could free or change what the work uses;
    // Exit stays: it asks the work to stop and closes once it has. Back,
    // Next and Other are held through their bar, so that the screens' own
    // enabling of them stands once the work has ended.
    for (QWidget *w : std::initializer_list<QWidget *>{ui->pShortCuts, ui->pPastTransactions, ui->pProfiles,
                                                      ui->sbUpdates, ui->sbSettings, ui->pBottom})
        w->setEnabled(!busy);
    // A close asked during the work is retried after it ends, outside this signal.
    if (!busy && m_closePending) {
        m_closePending = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void TfMain::closeEvent(QCloseEvent *event)
{
    // The close is refused and the work asked to stop; busyChanged closes again once it reports
    // not busy.
    if (BusyState::instance().isBusy()) {
        // The waiting work still uses the screens and the profile.
        m_closePending = true;
        BusyState::instance().requestCancel();
        event->ignore();
        return;
    }
    // A failed start saves nothing.
    if (!m_startFailed)
        FormClose();
    event->accept();
}

void TfMain::FormClose()
{
    TPelAppSettings *settings = appSettings();
    if (!settings)
        return;
    try {
        // A save error is shown, and the window still closes.
        settings->SaveSettings();
    } catch (const PelError &e) {
        Platform::dialogs().error(e.message());
    }
}
