#include "report/report_date_screen.h"

#include "app/date_field.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "platform/regional_settings.h"
#include "settings/profile.h"
#include "ui_report_date_screen.h"

#include <QAbstractButton>
#include <QKeyEvent>

TfGetReportInfo::TfGetReportInfo(QWidget *parent)
    : TfBase(parent), ui(std::make_unique<Ui::TfGetReportInfo>())
{
    ui->setupUi(this);
    SetUpDateField(ui->edStartDate);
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
    if (!profile)
        return;
    QDate date = Platform::clock().today();
    if (!profile->ReportDate().isEmpty()) {
        try {
            date = Platform::regional().parseDate(profile->ReportDate());
        } catch (const PelConvertError &) {
            // A stored text that is no date: offer today rather than a blank field.
        }
    }
    ui->edStartDate->setDate(date);
}

void TfGetReportInfo::SaveScreen()
{
    if (TPelProfile *profile = CurrentProfile())
        profile->SetReportDate(Platform::regional().formatDate(ui->edStartDate->date()));
}

void TfGetReportInfo::edStartDateKeyUp(int key)
{
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && NextBtn() && NextBtn()->isEnabled())
        NextBtn()->click();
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
