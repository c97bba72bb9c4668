/*
 * Supplies the shared behaviour of wizard screens. The main window calls Attach with itself as
 * host and its Back, Next and Other buttons. Each show that the program itself causes runs
 * FormShow, which loads the screen, restores the button fonts, enables navigation and relabels the
 * buttons. The default Do handlers save the screen and let navigation go ahead. Settings and the
 * current profile come from the data module's instance.
 */
#include "app/base_screen.h"

#include "app/data_module.h"
#include "app/screen_tree.h"
#include "platform/errors.h"
#include "platform/page_gradient.h"
#include "settings/app_settings.h"

#include <QAbstractButton>
#include <QShowEvent>

TfBase::TfBase(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TfBase::~TfBase() = default;

void TfBase::Attach(ScreenHost *host, QAbstractButton *back, QAbstractButton *next, QAbstractButton *other)
{
    m_host = host;
    m_backBtn = back;
    m_nextBtn = next;
    m_otherBtn = other;
}

void TfBase::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window system re-showing the main window is no visit.
    if (!event->spontaneous())
        FormShow();
}

void TfBase::FormShow()
{
    LoadScreen();
    if (m_host)
        m_host->RestoreButtonFonts();
    EnableNavigation();
    if (m_backBtn)
        m_backBtn->setText(QStringLiteral("&Back"));
    if (m_nextBtn)
        m_nextBtn->setText(QStringLiteral("&Next"));
    // With two or more child entries, Next and Other take the labels of the first two children,
    // replacing the plain labels just set; with one child or none the defaults stay.
    if (m_treeEntry && m_treeEntry->Count() > 1) {
        if (m_nextBtn)
            m_nextBtn->setText(m_treeEntry->Child(0)->Label());
        if (m_otherBtn)
            m_otherBtn->setText(m_treeEntry->Child(1)->Label());
    }
}

void TfBase::LoadScreen() {}

void TfBase::SaveScreen() {}

bool TfBase::DoNext()
{
    SaveScreen();
    return true;
}

bool TfBase::DoBack()
{
    SaveScreen();
    return true;
}

bool TfBase::DoOther()
{
    SaveScreen();
    return true;
}

void TfBase::setButtonsEnabled(bool enabled)
{
    for (QAbstractButton *b : {m_backBtn, m_nextBtn, m_otherBtn})
        if (b)
            b->setEnabled(enabled);
}

void TfBase::DisableNavigation()
{
    setButtonsEnabled(false);
}

void TfBase::EnableNavigation()
{
    setButtonsEnabled(true);
}

TPelAppSettings &TfBase::AppSettings()
{
    TdmPellucan *dm = dmPellucan();
    // Throwing keeps the reference return valid, while CurrentProfile below returns null instead.
    if (!dm)
        throw PelError(QStringLiteral("Settings not loaded"));
    return dm->Settings();
}

TPelProfile *TfBase::CurrentProfile()
{
    TdmPellucan *dm = dmPellucan();
    return dm ? dm->Settings().CurrentProfile() : nullptr;
}

void TfBase::paintEvent(QPaintEvent *)
{
    paintPageGradient(*this);
}
