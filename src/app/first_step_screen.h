#pragma once

#include "app/base_screen.h"

#include <memory>

namespace Ui { class TfFirstStep; }

// Explains the two main steps and offers them as Next ("Build Report")
// and Other ("Import Invoices").
class TfFirstStep : public TfBase
{
    Q_OBJECT

public:
    explicit TfFirstStep(QWidget *parent = nullptr);
    ~TfFirstStep() override;

    void FormShow() override;

private:
    std::unique_ptr<Ui::TfFirstStep> ui;
};
