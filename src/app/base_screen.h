#pragma once

#include <QWidget>

class QAbstractButton;
class ScreenTreeNode;
class TPelAppSettings;
class TPelProfile;

// What a screen needs from the window that shows it.
class ScreenHost
{
public:
    virtual ~ScreenHost() = default;
    // Gives Back, Next and Other their design fonts back.
    virtual void RestoreButtonFonts() = 0;
};

// Base of every wizard screen: a borderless form that the main window
// embeds in its client panel, with the Back/Next/Other protocol.
//
// A screen is a .ui form plus a small class that overrides what it needs:
//   LoadScreen   fill the controls from the current profile
//   SaveScreen   store the controls into the current profile
//   DoNext/DoBack/DoOther   return false to stay (after telling the user why)
//   FormShow     runs on every show; call TfBase::FormShow() first
class TfBase : public QWidget
{
    Q_OBJECT

public:
    explicit TfBase(QWidget *parent = nullptr);
    ~TfBase() override;

    virtual void FormShow();
    virtual void LoadScreen();
    virtual void SaveScreen();
    virtual bool DoNext();
    virtual bool DoBack();
    virtual bool DoOther();

    // Set by the main window when it creates the screen.
    void Attach(ScreenHost *host, QAbstractButton *back, QAbstractButton *next, QAbstractButton *other);
    void SetTreeEntry(const ScreenTreeNode *entry) { m_treeEntry = entry; }
    const ScreenTreeNode *TreeEntry() const { return m_treeEntry; }

    // The main window's Back, Next and Other buttons (null until attached).
    QAbstractButton *BackBtn() const { return m_backBtn; }
    QAbstractButton *NextBtn() const { return m_nextBtn; }
    QAbstractButton *OtherBtn() const { return m_otherBtn; }

    void DisableNavigation();
    void EnableNavigation();

    // The settings object of the data module; throws PelError when there
    // is no data module.
    static TPelAppSettings &AppSettings();
    // The profile the screens act on, or null.
    static TPelProfile *CurrentProfile();

    // True from creation until the screen itself clears it.
    bool FreshVisit = true;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setButtonsEnabled(bool enabled);

    ScreenHost *m_host = nullptr;
    QAbstractButton *m_backBtn = nullptr;
    QAbstractButton *m_nextBtn = nullptr;
    QAbstractButton *m_otherBtn = nullptr;
    const ScreenTreeNode *m_treeEntry = nullptr;
};
