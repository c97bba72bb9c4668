#pragma once

#include "app/base_screen.h"
#include "app/screen_tree.h"
#include "platform/first_show.h"

#include <QFont>
#include <QPalette>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace Ui { class TfMain; }
class QAbstractButton;
class TSplash;

// The main window: the shortcut column on the left, the wizard screens in
// pMain and Back/Next/Other along the bottom.
class TfMain : public QWidget, public ScreenHost
{
    Q_OBJECT

public:
    explicit TfMain(QWidget *parent = nullptr);
    ~TfMain() override;

    void ShowScreen(const QString &entryText);
    void ResetScreens();
    void LayoutButtons(const QString &className);
    ScreenTreeNode *FindScreenNode(const QString &className, ScreenTreeNode *start) const;
    void RestoreButtonFonts() override;
    void RefreshScreen();
    void FillProfiles();
    void SelectProfile();
    void UpdateCaption();
    void EnableButtons(bool back, bool next, bool other);
    void CheckForUpdates(bool forced);
    void PressShortcut(const QString &className);

    // Handlers.
    void sbClick();
    void sbWelcomeClick();
    void sbBuildReportClick();
    void sbImportDataClick();
    void LMDSpeedButton1Click();
    void sbSettingsClick();
    void sbUpdatesMouseUp();
    void sbExitClick();
    void cbProfilesChange();
    void Timer1Timer();

    TfBase *CurrentScreen() const { return m_current; }
    int ScreenCount() const { return int(m_screens.size()); }
    ScreenTree &Tree() { return m_tree; }
    QTimer &Timer1() { return m_timer1; }

    // Start-up: the splash closes this long after the first screen shows.
    void SetSplash(std::unique_ptr<TSplash> splash);
    void SetSplashDelay(int ms) { m_splashDelayMs = ms; }
    // The screen's pixels per inch; the primary screen's by default.
    void SetDpiSource(std::function<qreal()> dpi) { m_dpi = std::move(dpi); }
    // Whether start-up found no screens; the program then ends with 1.
    bool StartFailed() const { return m_startFailed; }
    // Whether the window closed because an update is being installed.
    bool ClosedForUpdate() const { return m_closedForUpdate; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct ScreenEntry
    {
        QString className;
        std::unique_ptr<TfBase> screen;
    };

    void FormCreate();
    void busyChanged(bool busy);
    void FormShow();
    void FormClose();
    void finishStartup();
    QString currentClassName() const;
    // Shows the not-available message for a tree screen this build lacks.
    bool screenAvailable(const QString &className);
    void fitButtonWidths();
    void setBottomWidth(int children);
    TPelProfile *profileOfEntry(int index) const;
    void styleColumn();

    std::unique_ptr<Ui::TfMain> ui;
    ScreenTree m_tree;
    std::vector<ScreenEntry> m_screens;
    TfBase *m_current = nullptr;
    int m_children = 0;
    struct SavedFont
    {
        QFont font;
        QPalette palette;
    };
    SavedFont m_nextFont, m_prevFont, m_otherFont;
    QTimer m_timer1;
    std::unique_ptr<TSplash> m_splash;
    int m_splashDelayMs = 1500;
    std::function<qreal()> m_dpi;
    FirstShow m_firstShow;
    bool m_startFailed = false;
    bool m_closedForUpdate = false;
    // Closing was asked while work waited: close once it has ended.
    bool m_closePending = false;
    // PressShortcut is setting the shortcut buttons' state.
    bool m_pressingShortcut = false;
};
