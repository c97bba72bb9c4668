/*
 * Builds a dialog with a fixed layout and binds its grid to a TableModel over a MemoryTable the
 * caller owns. Column lists come from the virtual Define* hooks, read once on the first OpenView
 * and reused for every later view. Each OpenView drops the previous model, makes a new read-only
 * one, and applies hiding, captions and widths in that order, since captions skip hidden columns.
 * List entries are "Field=Value" strings, matched to table fields by name through columnOf.
 */
#include "payments/base_data_export.h"

#include "invoices/memory_table.h"
#include "invoices/profile_invoices.h"
#include "invoices/table_model.h"
#include "payments/customer_name.h"
#include "platform/errors.h"
#include "settings/profile.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLinearGradient>
#include <QPushButton>
#include <QTableView>

namespace {

// Width used when an entry's value is not an integer.
constexpr int kDefaultColumnWidth = 64;

QString entryName(const QString &entry)
{
    // Splits at the first '=': the name is what comes before it and the value is all that follows,
    // so a value may itself contain '='; with no '=' the value is empty.
    return entry.section(u'=', 0, 0);
}

QString entryValue(const QString &entry)
{
    return entry.section(u'=', 1);
}

} // namespace

TfBaseDataExport::TfBaseDataExport(QWidget *parent)
    : QDialog(parent),
      m_pMain(new QWidget(this)),
      m_pBottom(new QWidget(m_pMain)),
      m_body(new QVBoxLayout),
      m_bottom(new QHBoxLayout(m_pBottom)),
      m_grid(new QTableView(m_pMain)),
      m_sbClose(new QPushButton(QStringLiteral("Close"), m_pBottom)),
      m_bViewErrorReport(new QPushButton(QStringLiteral("View Error  Report"), m_pBottom))
{
    setObjectName(QStringLiteral("TfBaseDataExport"));
    resize(592, 411);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_pMain);

    m_pMain->setObjectName(QStringLiteral("pMain"));
    auto *mainLayout = new QVBoxLayout(m_pMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    m_body->setContentsMargins(8, 8, 8, 8);
    // Stretch 1 lets the body and its grid take any extra height while the button bar keeps its
    // own.
    mainLayout->addLayout(m_body, 1);
    mainLayout->addWidget(m_pBottom);

    m_grid->setObjectName(QStringLiteral("InvoiceGrid"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Together with setEditable(false) in OpenView this keeps the grid read-only.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setShowGrid(true);
    m_grid->setTabKeyNavigation(false);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows get a fixed height of one text line plus 6 pixels.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->setAccessibleName(QStringLiteral("Invoices"));
    m_body->addWidget(m_grid);

    m_pBottom->setObjectName(QStringLiteral("pBottom"));
    m_bottom->setContentsMargins(8, 6, 8, 8);
    // The stretch pushes both buttons to the right end of the bar.
    m_bottom->addStretch(1);
    m_bViewErrorReport->setObjectName(QStringLiteral("bViewErrorReport"));
    // Neither button becomes the default one when it takes focus.
    m_bViewErrorReport->setAutoDefault(false);
    m_bViewErrorReport->hide();
    m_bottom->addWidget(m_bViewErrorReport);
    m_sbClose->setObjectName(QStringLiteral("sbClose"));
    m_sbClose->setAutoDefault(false);
    m_bottom->addWidget(m_sbClose);
    connect(m_sbClose, &QPushButton::clicked, this, &TfBaseDataExport::sbCloseClick);
}

TfBaseDataExport::~TfBaseDataExport()
{
    // Detaches the model from the grid before the child widgets are destroyed.
    CloseView();
}

// Empty hooks: a window that overrides none shows every column with its field name and the view's
// default width.
void TfBaseDataExport::DefineHiddenColumns(QStringList &) {}
void TfBaseDataExport::DefineColumnCaptions(QStringList &) {}
void TfBaseDataExport::DefineColumnWidths(QStringList &) {}

void TfBaseDataExport::defineColumnLists()
{
    // The guard runs the hooks once per window, so later OpenView calls reuse the first lists.
    if (m_listsDefined)
        return;
    m_listsDefined = true;
    DefineColumnCaptions(m_captions);
    QStringList hidden;
    DefineHiddenColumns(hidden);
    // Names are lower-cased here and in HideColumns, so hiding ignores case.
    for (const QString &name : std::as_const(hidden))
        m_hidden.insert(name.toLower());
    DefineColumnWidths(m_widths);
}

void TfBaseDataExport::OpenInvoices(TPelProfile *profile, const QString &date)
{
    // Profile and date are stored before the table is looked up, so they stay set even when this
    // throws.
    m_profile = profile;
    m_dateText = date;
    MemoryTable *table = nullptr;
    // A null profile and a PelError while loading the table both end in the single "Could not
    // connect" error below.
    try {
        if (profile)
            table = &profile->Invoices().Table();
    } catch (const PelError &) {
        table = nullptr;
    }
    if (!table)
        throw PelError(QStringLiteral("Could not connect to Invoice table."));
    OpenView(*table);
}

void TfBaseDataExport::OpenView(MemoryTable &table)
{
    defineColumnLists();
    CloseView();
    // Parented to the dialog and deleted by CloseView on the next open or on destruction.
    m_memTable = new TableModel(&table, this);
    m_memTable->setEditable(false);
    m_grid->setModel(m_memTable);
    HideColumns();
    ApplyColumnCaptions();
    ApplyColumnWidths();
}

void TfBaseDataExport::CloseView()
{
    if (!m_memTable)
        return;
    // The grid lets go of the model before it is deleted, so the view never holds a dangling
    // pointer.
    m_grid->setModel(nullptr);
    delete m_memTable;
    m_memTable = nullptr;
}

int TfBaseDataExport::columnOf(const QString &field) const
{
    // -1 without a view or for a field the table does not know.
    return m_memTable ? m_memTable->table()->fieldIndex(field) : -1;
}

void TfBaseDataExport::HideColumns()
{
    if (!m_memTable)
        return;
    const FieldDefs &fields = m_memTable->table()->fields();
    // Every column is set shown or hidden, so a new view keeps nothing from an earlier one.
    for (int col = 0; col < fields.size(); ++col)
        m_grid->setColumnHidden(col, m_hidden.contains(fields[col].name.toLower()));
}

void TfBaseDataExport::ApplyColumnCaptions()
{
    if (!m_memTable)
        return;
    QHeaderView *header = m_grid->horizontalHeader();
    const int last = m_memTable->columnCount() - 1;
    // From the last entry to the first, so that the first ends up first.
    for (qsizetype i = m_captions.size() - 1; i >= 0; --i) {
        // Missing or hidden fields are skipped; the others move to the visual position of their
        // list index, capped at the last column.
        const int col = columnOf(entryName(m_captions[i]));
        if (col < 0 || m_grid->isColumnHidden(col))
            continue;
        m_memTable->setHeaderText(col, entryValue(m_captions[i]));
        // visualIndex is needed because earlier moves have shifted columns away from their logical
        // places.
        header->moveSection(header->visualIndex(col), std::min(int(i), last));
    }
}

void TfBaseDataExport::ApplyColumnWidths()
{
    for (const QString &entry : std::as_const(m_widths)) {
        // Entries for unknown fields are skipped; hidden columns still get their width.
        const int col = columnOf(entryName(entry));
        if (col < 0)
            continue;
        bool ok = false;
        // Spaces around the number are allowed: "Amount= 80 " gives 80, while "Amount=wide" gives
        // 64.
        const int width = entryValue(entry).trimmed().toInt(&ok);
        m_grid->setColumnWidth(col, ok ? width : kDefaultColumnWidth);
    }
}

QString TfBaseDataExport::FirstNamePart(const QString &name) const
{
    // The name helpers forward to CustomerName; being virtual, any of them can be replaced in a
    // derived window.
    return CustomerName::FirstNamePart(name);
}

QString TfBaseDataExport::LastNamePart(const QString &name) const
{
    return CustomerName::LastNamePart(name);
}

QString TfBaseDataExport::DisplayName(const QString &name) const
{
    return CustomerName::DisplayName(name);
}

bool TfBaseDataExport::IsCompanyName(const QString &name) const
{
    return CustomerName::IsCompanyName(name);
}

void TfBaseDataExport::sbCloseClick()
{
    // Closes the dialog with the Accepted result.
    accept();
}

void TfBaseDataExport::SetPanelGradient(QWidget *panel, const QColor &top, const QColor &bottom)
{
    QLinearGradient gradient(0, 0, 0, 1);
    // ObjectMode maps 0..1 onto the widget's own rectangle, so the gradient spans the panel's full
    // height at any size.
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    QPalette palette = panel->palette();
    palette.setBrush(QPalette::Window, QBrush(gradient));
    panel->setPalette(palette);
    // Without autoFillBackground the widget would not paint its Window brush at all.
    panel->setAutoFillBackground(true);
}
