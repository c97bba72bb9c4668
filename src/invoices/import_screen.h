#pragma once

#include "app/base_screen.h"

#include <QPointer>

#include <memory>

class QTimer;
class TfErrorList;
namespace Ui { class TfImportBilling; }

// Imports the invoices of the chosen date every time it is shown, with a
// progress bar, and lists the invoices it could not import in the error
// report.
class TfImportBilling : public TfBase
{
    Q_OBJECT

public:
    explicit TfImportBilling(QWidget *parent = nullptr);
    ~TfImportBilling() override;

    void FormShow() override;
    // Hides the error panel; the date stays as it was.
    bool DoBack() override;

    // The import run (started 250 ms after the screen is shown).
    void Timer1Timer();
    void SetProgressMax(int count);
    void StepProgress();
    void AddError(const QString &invoiceNo, const QString &problems);
    void bViewClick();

    // The error report of the last run; null before the first.
    TfErrorList *ErrorList() const;
    QTimer *Timer1() const { return m_timer1; }

private:
    // Back on, Next off: the user can only pick another date.
    void allowBackOnly();

    std::unique_ptr<Ui::TfImportBilling> ui;
    QTimer *m_timer1 = nullptr;
    QPointer<TfErrorList> m_errorList;
};
