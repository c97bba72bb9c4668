#pragma once

#include "payments/base_data_export.h"
#include "platform/first_show.h"

#include <memory>

class CopyLabel;
class MemoryTable;
class QLabel;
class ResultsFilter;

namespace Ui { class PayscapeResultsPanel; }

// The past transactions window: the profile's gateway answers by invoice
// number and time, the details of the selected one (a click copies a
// value), filters by invoice number, day and response, the count shown,
// and an export of the shown answers as CSV. It only reads the results
// table.
class TfPayscapeResults : public TfBaseDataExport
{
    Q_OBJECT

public:
    // `profile`: the current profile, whose results are shown; none gives
    // an empty window.
    explicit TfPayscapeResults(TPelProfile *profile, QWidget *parent = nullptr);
    ~TfPayscapeResults() override;

    // Empty while the filter is off.
    QString InvoiceFilter() const;
    QString DateFilter() const;

    void eInvoiceFilterKeyUp();
    void meDateFilterChange();
    void cbResponseFilterChange();
    void MemTableAfterRefresh();
    void dbtLabelClick(CopyLabel *label);
    void sbExportClick();
    void RefilterView();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void FormShow();
    void FormClose();
    void showColumns();
    void goToRow(int modelRow);
    void showRecord(int modelRow);

    TPelProfile *m_currentProfile;
    std::unique_ptr<Ui::PayscapeResultsPanel> ui;
    QPushButton *m_sbExport;
    std::unique_ptr<ResultsFilter> m_filter;
    FirstShow m_firstShow;
};
