/*
 * Loads the billing date stored in the current profile into the date field when the screen is
 * loaded, and writes the field back in the regional date format when it is saved. An event filter
 * on the field passes key releases to edStartDateKeyUp, so Enter acts as the Next button. The
 * label and the field are centred again on every show and every resize.
 */
#include "report/report_date_screen.h"

#include "app/date_field.h"
#include "platform/platform.h"
#include "platform/regional_settings.h"
#include "settings/profile.h"
#include "ui_report_date_screen.h"

#include <QKeyEvent>

TfGetReportInfo::TfGetReportInfo(QWidget *parent)
    : TfBase(parent), ui(std::make_unique<Ui::TfGetReportInfo>())
{
    ui->setupUi(this);
    SetUpDateField(ui->edStartDate);
    // Without this filter, eventFilter never sees the field's key releases, and Enter in the field
    // does nothing.
    ui->edStartDate->installEventFilter(this);
}

TfGetReportInfo::~TfGetReportInfo() = default;

void TfGetReportInfo::FormShow()
{
    TfBase::FormShow();
    LayoutControls();
    ui->edStartDate->setFocus();
}

void TfGetReportInfo::LoadScreen()
{
    TPelProfile *profile = CurrentProfile();
    // With no current profile, the field keeps the value it already has.
    if (!profile)
        return;
    ui->edStartDate->setDate(StoredDateOrToday(profile->ReportDate()));
}

void TfGetReportInfo::SaveScreen()
{
    if (TPelProfile *profile = CurrentProfile())
        profile->SetReportDate(Platform::regional().formatDate(ui->edStartDate->date()));
}

void TfGetReportInfo::edStartDateKeyUp(int key)
{
    ClickNextOnEnter(key, NextBtn());
}

void TfGetReportInfo::resizeEvent(QResizeEvent *event)
{
    TfBase::resizeEvent(event);
    LayoutControls();
}

bool TfGetReportInfo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->edStartDate && event->type() == QEvent::KeyRelease)
        edStartDateKeyUp(static_cast<QKeyEvent *>(event)->key());
    return TfBase::eventFilter(watched, event);
}

void TfGetReportInfo::LayoutControls()
{
    CentreDateLine(this, ui->Label1, ui->edStartDate);
}
