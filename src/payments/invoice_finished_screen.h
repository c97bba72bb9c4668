#pragma once

#include "app/base_screen.h"

#include <memory>

namespace Ui { class TfInvoiceFinished; }

// End of the import path: its one button opens the processing window on
// the current profile's invoice date.
class TfInvoiceFinished : public TfBase
{
    Q_OBJECT

public:
    explicit TfInvoiceFinished(QWidget *parent = nullptr);
    ~TfInvoiceFinished() override;

    void FormShow() override;
    void sbPayscapeClick();

private:
    std::unique_ptr<Ui::TfInvoiceFinished> ui;
};
