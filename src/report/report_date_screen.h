#pragma once

#include "app/base_screen.h"

#include <memory>

namespace Ui { class TfGetReportInfo; }

// Asks for the billing date of the reconciliation report.
class TfGetReportInfo : public TfBase
{
    Q_OBJECT

public:
    explicit TfGetReportInfo(QWidget *parent = nullptr);
    ~TfGetReportInfo() override;

    void FormShow() override;
    void LoadScreen() override;
    void SaveScreen() override;

    // Enter in the date field acts as Next.
    void edStartDateKeyUp(int key);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Centres the label and the field as a pair, 4 pixels apart.
    void LayoutControls();

    std::unique_ptr<Ui::TfGetReportInfo> ui;
};
