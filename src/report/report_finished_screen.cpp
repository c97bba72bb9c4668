#include "report/report_finished_screen.h"

#include "ui_report_finished_screen.h"

TfReportFinished::TfReportFinished(QWidget *parent)
    : TfBase(parent), ui(std::make_unique<Ui::TfReportFinished>())
{
    ui->setupUi(this);
}

TfReportFinished::~TfReportFinished() = default;

void TfReportFinished::FormShow()
{
    TfBase::FormShow();
    // The path ends here; the shortcut column leads on.
    DisableNavigation();
}
