#pragma once

#include "app/base_screen.h"
#include "platform/wait_cursor.h"

#include <QStringList>

#include <memory>
#include <optional>

class QTimer;
namespace Ui { class TfBuildReport; }

// Builds the reconciliation report as soon as it is shown, then offers to
// view and print it.
class TfBuildReport : public TfBase
{
    Q_OBJECT

public:
    explicit TfBuildReport(QWidget *parent = nullptr);
    ~TfBuildReport() override;

    void FormShow() override;
    bool DoBack() override;

    void Timer1Timer();
    void bPrintClick();
    void bViewClick();
    void pPrintResize();

    // The report as it was built (also after an error), as printed and viewed.
    const QStringList &PrintLines() const { return m_printLines; }
    QTimer *Timer1() const { return m_timer1; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Progress(int advance, int extendMaximum);
    void PrintStarted(int lineCount);
    void PrintLine(int lineNumber);
    void PrintFinished();

    std::unique_ptr<Ui::TfBuildReport> ui;
    QTimer *m_timer1 = nullptr;
    QStringList m_printLines;
    std::optional<WaitCursor> m_printCursor; // while a print job runs
};
