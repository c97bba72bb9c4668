#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

namespace Ui { class TfErrorList; }

// The error report: one row per invoice that could not be imported or
// processed, with its problems one per line, and a printout of it. The
// import screen and the processing run each fill one.
class TfErrorList : public QDialog
{
    Q_OBJECT

public:
    explicit TfErrorList(QWidget *parent = nullptr);
    ~TfErrorList() override;

    // Adds one row; `problems` holds one problem per line.
    void AddError(const QString &invoiceNo, const QString &problems);
    // Rows added since the window was created.
    int EntryCount() const { return m_entryCount; }
    // Every row, the header row first, as "invoice, problem, problem"; each
    // line ends with a line break.
    QString ErrorText() const;
    // The report as printed: "%-10s | %s" lines, a dashed line after each
    // row, the header row first.
    QStringList PrintLines() const;

    void bPrintClick();
    void bCloseClick();

private:
    // (invoice number, problems) of every grid row, the header row first.
    QList<QPair<QString, QString>> gridRows() const;

    std::unique_ptr<Ui::TfErrorList> ui;
    int m_entryCount = 0;
};
