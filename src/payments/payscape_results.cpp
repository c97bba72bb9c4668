/*
 * Builds and drives the past transactions window: a grid of invoice number and time beside a panel
 * of filters and detail labels. The constructor lays out the widgets and wires the filter edits,
 * but the results table is opened only on the first show, where FormShow attaches a ResultsFilter
 * to the table model as a row predicate. Each filter edit updates that filter, re-filters the
 * model and selects the first shown row. Row changes in the grid feed showRecord, which fills
 * every label listed in kDetails. FormClose, run from done and from the destructor, disconnects
 * the model, closes the view and drops the filter, after which filter edits do nothing.
 */
#include "payments/payscape_results.h"

#include "invoices/memory_table.h"
#include "invoices/table_model.h"
#include "payments/copy_label.h"
#include "payments/payscape.h"
#include "payments/results_csv.h"
#include "payments/results_filter.h"
#include "platform/dialog_service.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "platform/regional_settings.h"
#include "platform/wait_cursor.h"
#include "settings/profile.h"
#include "ui_payscape_results.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>

namespace {

// Detail label → column shown in it.
struct Detail
{
    // A pointer to member, so this one table drives both the click wiring in the constructor and
    // the filling in showRecord; it is applied to the ui object with ->*.
    CopyLabel *Ui::PayscapeResultsPanel::*label;
    // Looked up with fieldIndex on every showRecord; a name the table lacks gives -1, and that
    // label stays empty.
    const char *column;
};

const Detail kDetails[] = {
    {&Ui::PayscapeResultsPanel::dbtInvoiceNo, "InvoiceNo"},
    {&Ui::PayscapeResultsPanel::dbtTimeStamp, "TimeStamp"},
    {&Ui::PayscapeResultsPanel::dbtCustomerName, "CustomerName"},
    {&Ui::PayscapeResultsPanel::dbtPaymentAmount, "PaymentAmount"},
    {&Ui::PayscapeResultsPanel::dbtResponse, "Response"},
    {&Ui::PayscapeResultsPanel::dbtResponseCode, "ResponseCode"},
    {&Ui::PayscapeResultsPanel::dbtAuthCode, "AuthCode"},
    {&Ui::PayscapeResultsPanel::dbtTransactionID, "TransactionID"},
    {&Ui::PayscapeResultsPanel::dbtAVSResponse, "AVSResponse"},
    {&Ui::PayscapeResultsPanel::dbtCVVResponse, "CVVResponse"},
    {&Ui::PayscapeResultsPanel::dbtResponseText, "ResponseText"},
};

// The date edit's mask: two digits for each field, the year's required,
// with the system's separator.
QString dateMask()
{
    // With a separator of "/" the mask is "00/00/99;_": the day and month places accept digits but
    // may stay blank, the last two places need digits, and "_" fills the places not yet typed.
    const QString separator(Platform::regional().dateSeparator());
    return QStringLiteral("00") + separator + QStringLiteral("00") + separator + QStringLiteral("99;_");
}

} // namespace

// The export button is parented to the bottom bar at once but inserted into its layout further
// down; it stays disabled until FormShow opens a table.
TfPayscapeResults::TfPayscapeResults(TPelProfile *profile, QWidget *parent)
    : TfBaseDataExport(parent),
      m_currentProfile(profile),
      ui(std::make_unique<Ui::PayscapeResultsPanel>()),
      m_sbExport(new QPushButton(QStringLiteral("&Export CSV"), pBottom()))
{
    setObjectName(QStringLiteral("TfPayscapeResults"));
    resize(642, 461);

    // The grid on the left, filters and details on the right.
    auto *panel = new QWidget(pMain());
    // setupUi fills the panel widget, not the dialog, so the generated filters and labels sit in
    // the right half.
    ui->setupUi(panel);
    // The grid is taken out of the base layout and put back inside a row, where it and the panel
    // share the width equally (stretch 1 each).
    BodyLayout()->removeWidget(InvoiceGrid());
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(InvoiceGrid(), 1);
    row->addWidget(panel, 1);
    BodyLayout()->addLayout(row);
    InvoiceGrid()->setMinimumWidth(251);
    InvoiceGrid()->setAccessibleName(QStringLiteral("Transactions"));
    InvoiceGrid()->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);

    m_sbExport->setObjectName(QStringLiteral("sbExport"));
    m_sbExport->setAutoDefault(false);
    m_sbExport->setEnabled(false);
    BottomLayout()->insertWidget(0, m_sbExport);
    // Tab moves from the grid into the filters.
    setTabOrder(InvoiceGrid(), ui->eInvoiceFilter);

    // Accepts only digits, at most 18 of them, and the empty text.
    ui->eInvoiceFilter->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,18}")), ui->eInvoiceFilter));
    ui->meDateFilter->setInputMask(dateMask());
    // The mask shows only places, so the expected date format is given to assistive tools as the
    // description.
    ui->meDateFilter->setAccessibleDescription(Platform::regional().shortDateFormat());

    // Every change of the invoice edit counts, typed or pasted.
    connect(ui->eInvoiceFilter, &QLineEdit::textChanged, this, &TfPayscapeResults::eInvoiceFilterKeyUp);
    // Edits made through the mask also emit textChanged; the handler reads displayText, which
    // keeps the fill characters in place.
    connect(ui->meDateFilter, &QLineEdit::textChanged, this, &TfPayscapeResults::meDateFilterChange);
    connect(ui->cbResponseFilter, &QComboBox::currentIndexChanged, this,
            &TfPayscapeResults::cbResponseFilterChange);
    // The label pointer is captured by value, so each lambda copies the text of its own label.
    for (const Detail &detail : kDetails) {
        CopyLabel *label = ui.get()->*detail.label;
        connect(label, &CopyLabel::clicked, this, [this, label] { dbtLabelClick(label); });
    }
    connect(m_sbExport, &QPushButton::clicked, this, &TfPayscapeResults::sbExportClick);
    // There is no table yet, so the count reads "Total Records: 0" until FormShow opens one.
    MemTableAfterRefresh();
}

TfPayscapeResults::~TfPayscapeResults()
{
    // FormClose also runs from done, so it may run twice; its disconnect is guarded by the
    // MemTable() check.
    FormClose();
}

QString TfPayscapeResults::InvoiceFilter() const
{
    return m_filter ? m_filter->InvoiceFilter() : QString();
}

QString TfPayscapeResults::DateFilter() const
{
    return m_filter ? m_filter->DateFilter() : QString();
}

void TfPayscapeResults::showEvent(QShowEvent *event)
{
    TfBaseDataExport::showEvent(event);
    // FormShow adds model connections each time it runs, so it is gated by m_firstShow rather than
    // run on every show.
    if (m_firstShow(event))
        FormShow();
}

void TfPayscapeResults::done(int result)
{
    FormClose();
    TfBaseDataExport::done(result);
}

void TfPayscapeResults::FormShow()
{
    setWindowTitle(QStringLiteral("Payscape - Results for last six months"));
    MemoryTable *table = nullptr;
    // Payscape() or Table() may throw PelError while reading the profile's data; table then stays
    // null.
    try {
        if (m_currentProfile)
            table = &m_currentProfile->Payscape().Table();
    } catch (const PelError &e) {
        // The window stays, empty, so the user sees what could not be read.
        Platform::dialogs().error(e.message());
    }
    // Without a profile or a readable table, the window shows a count of zero and the export
    // button stays disabled.
    if (!table) {
        MemTableAfterRefresh();
        return;
    }
    SetProfile(m_currentProfile);
    OpenView(*table);
    showColumns();
    // The filter is built on the opened table and seeded from whatever the three edits already
    // hold.
    m_filter = std::make_unique<ResultsFilter>(*table);
    m_filter->SetInvoiceFilter(ui->eInvoiceFilter->text());
    m_filter->SetDateFilter(ui->meDateFilter->displayText().replace(u'_', u' '));
    // currentIndex is -1 when nothing is chosen; it is clamped to 0, the first Response value.
    m_filter->SetResponseFilter(ResultsFilter::Response(std::max(ui->cbResponseFilter->currentIndex(), 0)));
    // The predicate holds the raw filter pointer; FormClose disconnects and closes the view before
    // it resets m_filter.
    MemTable()->setFilter([filter = m_filter.get()](const MemoryTable &, int row) { return filter->Matches(row); });

    // Each reset, insertion or removal on the model refreshes the count label.
    connect(MemTable(), &QAbstractItemModel::modelReset, this, &TfPayscapeResults::MemTableAfterRefresh);
    connect(MemTable(), &QAbstractItemModel::rowsInserted, this, &TfPayscapeResults::MemTableAfterRefresh);
    connect(MemTable(), &QAbstractItemModel::rowsRemoved, this, &TfPayscapeResults::MemTableAfterRefresh);
    // A change of the current row, by mouse or keyboard, refills the details; an invalid index
    // clears them.
    connect(InvoiceGrid()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { showRecord(current.isValid() ? current.row() : -1); });
    m_sbExport->setEnabled(true);
    // The count is set first, then the last row is selected; an empty table gives goToRow(-1),
    // which clears the details.
    MemTableAfterRefresh();
    // The newest answer is the last one appended.
    goToRow(MemTable()->rowCount() - 1);
}

void TfPayscapeResults::FormClose()
{
    // Removes every connection from the model to this window, so no count refresh reaches a closed
    // view.
    if (MemTable())
        disconnect(MemTable(), nullptr, this, nullptr);
    CloseView();
    m_filter.reset();
    m_sbExport->setEnabled(false);
}

// The grid lists invoice number and time only.
void TfPayscapeResults::showColumns()
{
    // Every column other than InvoiceNo and TimeStamp is hidden; a missing name gives -1, which
    // matches no column.
    const MemoryTable &table = *MemTable()->table();
    const int invoice = table.fieldIndex(QStringLiteral("InvoiceNo"));
    const int time = table.fieldIndex(QStringLiteral("TimeStamp"));
    for (int col = 0; col < table.columnCount(); ++col)
        InvoiceGrid()->setColumnHidden(col, col != invoice && col != time);
    // At least the widths of the titles, which fonts may make wider.
    QHeaderView *header = InvoiceGrid()->horizontalHeader();
    if (invoice >= 0) {
        MemTable()->setHeaderText(invoice, QStringLiteral("Invoice #"));
        // The width is the larger of 55 pixels and the header's hint for "Invoice #"; a hint of 70
        // gives 70.
        InvoiceGrid()->setColumnWidth(invoice, std::max(55, header->sectionSizeHint(invoice)));
    }
    if (time >= 0)
        InvoiceGrid()->setColumnWidth(time, std::max(160, header->sectionSizeHint(time)));
    header->setStretchLastSection(true);
}

void TfPayscapeResults::goToRow(int modelRow)
{
    // Out-of-range rows, including -1 from an empty view, clear the details instead of selecting
    // anything.
    if (modelRow < 0 || !MemTable() || modelRow >= MemTable()->rowCount()) {
        showRecord(-1);
        return;
    }
    const QModelIndex index = MemTable()->index(modelRow, 0);
    InvoiceGrid()->setCurrentIndex(index);
    InvoiceGrid()->scrollTo(index);
    // Called directly as well, because currentRowChanged is emitted only when the row actually
    // changes, and before FormShow nothing is connected to it.
    showRecord(modelRow);
}

void TfPayscapeResults::showRecord(int modelRow)
{
    // Computed once; when false, every label is set to the empty text.
    const bool valid = MemTable() && modelRow >= 0 && modelRow < MemTable()->rowCount();
    const RegionalSettings &regional = Platform::regional();
    for (const Detail &detail : kDetails) {
        CopyLabel *label = ui.get()->*detail.label;
        QString text;
        if (valid) {
            const MemoryTable &table = *MemTable()->table();
            const int col = table.fieldIndex(QLatin1StringView(detail.column));
            // tableRow maps the filtered view's row to the stored row, so values come from the
            // right record after refiltering.
            const QVariant value = col >= 0 ? table.value(MemTable()->tableRow(modelRow), col) : QVariant();
            if (value.isValid()) {
                // Dates, times and amounts follow the regional settings; anything else uses
                // QVariant's text, so Response shows its number, such as 2 for a decline.
                switch (table.fields()[col].type) {
                case FieldType::DateTime: text = regional.formatDateTime(value.toDateTime()); break;
                case FieldType::Date: text = regional.formatDate(value.toDate()); break;
                case FieldType::Currency: text = regional.formatCurrency(value.value<Currency>()); break;
                default: text = value.toString(); break;
                }
            }
        }
        label->setText(text);
    }
}

void TfPayscapeResults::eInvoiceFilterKeyUp()
{
    // Before FormShow or after FormClose there is no filter, and edits are ignored.
    if (!m_filter)
        return;
    m_filter->SetInvoiceFilter(ui->eInvoiceFilter->text());
    RefilterView();
}

void TfPayscapeResults::meDateFilterChange()
{
    if (!m_filter)
        return;
    // The mask shows unfilled places as "_"; the rules read them as blanks.
    m_filter->SetDateFilter(ui->meDateFilter->displayText().replace(u'_', u' '));
    RefilterView();
}

void TfPayscapeResults::cbResponseFilterChange()
{
    if (!m_filter)
        return;
    m_filter->SetResponseFilter(ResultsFilter::Response(std::max(ui->cbResponseFilter->currentIndex(), 0)));
    RefilterView();
}

void TfPayscapeResults::RefilterView()
{
    if (!MemTable())
        return;
    MemTable()->refilter();
    // After each refilter the first shown row is selected, so the details never show a row the
    // filter hid; an empty result clears them.
    goToRow(0);
}

void TfPayscapeResults::MemTableAfterRefresh()
{
    const int count = MemTable() ? MemTable()->rowCount() : 0;
    ui->lTotal->setText(QStringLiteral("Total Records: ") + QString::number(count));
}

void TfPayscapeResults::dbtLabelClick(CopyLabel *label)
{
    QGuiApplication::clipboard()->setText(label->text());
}

void TfPayscapeResults::sbExportClick()
{
    if (!MemTable())
        return;
    // Cancelling the dialog gives an empty path, and nothing is written.
    const QString path = Platform::dialogs().saveFileName(
        QStringLiteral("Export CSV"), QStringLiteral("PayscapeResults.csv"),
        QStringLiteral("CSV files (*.csv);;All files (*)"));
    if (path.isEmpty())
        return;
    // Writing reads the rows in place; the selection does not move.
    std::vector<int> rows;
    // Only the rows the filter shows are exported, in view order, given as stored table rows.
    rows.reserve(size_t(MemTable()->rowCount()));
    for (int i = 0; i < MemTable()->rowCount(); ++i)
        rows.push_back(MemTable()->tableRow(i));
    try {
        // The wait cursor lasts only for the write; a PelError is shown and the window stays open.
        const WaitCursor wait;
        ResultsCsv::Export(path, *MemTable()->table(), rows);
    } catch (const PelError &e) {
        Platform::dialogs().error(e.message());
    }
}
