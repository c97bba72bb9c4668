#pragma once

#include "app/base_screen.h"

#include <memory>

namespace Ui { class TfReportFinished; }

// End of the report path: points the user to the invoice import.
class TfReportFinished : public TfBase
{
    Q_OBJECT

public:
    explicit TfReportFinished(QWidget *parent = nullptr);
    ~TfReportFinished() override;

    void FormShow() override;

private:
    std::unique_ptr<Ui::TfReportFinished> ui;
};
