#pragma once

#include "app/base_screen.h"

#include <memory>

namespace Ui { class TfWelcome; }

// The first screen: a note on the Payscape customer vault and, during the
// first runs, a pointer to the settings. Next runs the readiness checks.
class TfWelcome : public TfBase
{
    Q_OBJECT

public:
    explicit TfWelcome(QWidget *parent = nullptr);
    ~TfWelcome() override;

    void FormShow() override;
    bool DoNext() override;

private:
    std::unique_ptr<Ui::TfWelcome> ui;
};
