/*
 * Implements the first wizard screen. It hides Back, shows the first-time note only while
 * NumOfRuns is at most 1, and lets Next through only when the base screen and the readiness checks
 * both allow it.
 */
#include "app/welcome_screen.h"

#include "ui_welcome_screen.h"

#include "app/readiness_checks.h"
#include "platform/dialog_service.h"
#include "platform/platform.h"
#include "settings/app_settings.h"

#include <QAbstractButton>

TfWelcome::TfWelcome(QWidget *parent) : TfBase(parent), ui(std::make_unique<Ui::TfWelcome>())
{
    ui->setupUi(this);
    ui->rlFirstTime->hide();
}

TfWelcome::~TfWelcome() = default;

void TfWelcome::FormShow()
{
    TfBase::FormShow();
    if (BackBtn())
        BackBtn()->hide();
    ui->rlFirstTime->setVisible(AppSettings().NumOfRuns() <= 1);
}

bool TfWelcome::DoNext()
{
    // If the base screen refuses, this returns before the readiness checks run, so no error dialog
    // is shown.
    if (!TfBase::DoNext())
        return false;
    const QString problem = ReadinessProblem(AppSettings());
    if (problem.isEmpty())
        return true;
    Platform::dialogs().error(problem);
    return false;
}
