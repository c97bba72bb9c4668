#pragma once

#include "app/base_screen.h"

#include <memory>

namespace Ui { class TfGetInvoiceInfo; }

// Asks for the date of the invoices to import.
class TfGetInvoiceInfo : public TfBase
{
    Q_OBJECT

public:
    explicit TfGetInvoiceInfo(QWidget *parent = nullptr);
    ~TfGetInvoiceInfo() override;

    void FormShow() override;
    // The report date last used (the invoices are usually that day's), or today.
    void LoadScreen() override;
    void SaveScreen() override;

    // Enter in the date field acts as Next.
    void edInvoiceDateKeyUp(int key);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::TfGetInvoiceInfo> ui;
};
