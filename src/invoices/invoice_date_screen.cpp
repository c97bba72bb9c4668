/*
 * A wizard screen that asks for the invoice date. It loads the profile's report date, or today,
 * and saves the chosen date as regional-format text into the profile's invoice date. It recentres
 * the label and date field on show and on resize, and it watches key releases in the date field so
 * that Enter acts as Next.
 */
#include "invoices/invoice_date_screen.h"

#include "app/date_field.h"
#include "platform/platform.h"
#include "platform/regional_settings.h"
#include "settings/profile.h"
#include "ui_invoice_date_screen.h"

#include <QKeyEvent>

TfGetInvoiceInfo::TfGetInvoiceInfo(QWidget *parent)
    : TfBase(parent), ui(std::make_unique<Ui::TfGetInvoiceInfo>())
{
    ui->setupUi(this);
    SetUpDateField(ui->edInvoiceDate);
    ui->edInvoiceDate->installEventFilter(this);
}

TfGetInvoiceInfo::~TfGetInvoiceInfo() = default;

void TfGetInvoiceInfo::FormShow()
{
    TfBase::FormShow();
    CentreDateLine(this, ui->Label1, ui->edInvoiceDate);
    ui->edInvoiceDate->setFocus();
}

void TfGetInvoiceInfo::LoadScreen()
{
    TPelProfile *profile = CurrentProfile();
    if (!profile)
        return;
    ui->edInvoiceDate->setDate(StoredDateOrToday(profile->ReportDate()));
}

void TfGetInvoiceInfo::SaveScreen()
{
    if (TPelProfile *profile = CurrentProfile())
        profile->SetInvoiceDate(Platform::regional().formatDate(ui->edInvoiceDate->date()));
}

void TfGetInvoiceInfo::edInvoiceDateKeyUp(int key)
{
    ClickNextOnEnter(key, NextBtn());
}

void TfGetInvoiceInfo::resizeEvent(QResizeEvent *event)
{
    TfBase::resizeEvent(event);
    CentreDateLine(this, ui->Label1, ui->edInvoiceDate);
}

bool TfGetInvoiceInfo::eventFilter(QObject *watched, QEvent *event)
{
    // Only key releases in the date field are acted on; every event still goes on to TfBase's
    // filter.
    if (watched == ui->edInvoiceDate && event->type() == QEvent::KeyRelease)
        edInvoiceDateKeyUp(static_cast<QKeyEvent *>(event)->key());
    return TfBase::eventFilter(watched, event);
}
