/*
 * A fixed-size dialog that lists invoice numbers and their problems in a two-column grid. AddError
 * fills one row per call and sizes it to its wrapped text. The untouched problems text is kept
 * under kProblems, so ErrorText and PrintLines, both built from gridRows, see the line breaks as
 * they were given. The print button sends PrintLines to a LinePrinter under a dated page header,
 * and Close accepts the dialog.
 */
#include "invoices/error_list.h"

#include "platform/clock.h"
#include "platform/dialog_service.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "platform/regional_settings.h"
#include "report/line_printer.h"
#include "ui_error_list.h"

#include <QHeaderView>
#include <QRegularExpression>
#include <QTableWidgetItem>

namespace {

constexpr int kProblems = Qt::UserRole; // the problems text as it was given

// The lines of a text as a line list reads them: CR LF, LF or CR end a
// line, and a break at the very end starts no further line.
QStringList linesOf(const QString &text)
{
    // For example, "a\r\nb\n" splits into a, b and an empty tail, which is dropped; only one empty
    // tail goes, so "a\n\n" gives a and one empty line.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(breaks);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Rows are 20 pixels high and grow to show every line of their problems,
// word-wrapped in the second column from 2 pixels in.
void fitRow(QTableWidget *grid, int row)
{
    const QTableWidgetItem *item = grid->item(row, 1);
    if (!item)
        return;
    const QFontMetrics metrics(grid->font());
    // The width leaves 2 pixels on each side of the column, and the huge height keeps the wrapped
    // text from being cut off.
    const QRect needed = metrics.boundingRect(QRect(0, 0, grid->columnWidth(1) - 4, 1 << 20), Qt::TextWordWrap,
                                              item->text());
    // Adds 6 pixels of padding; a one-line problem stays at the 20-pixel minimum.
    grid->setRowHeight(row, qMax(20, needed.height() + 6));
}

QString column(const QString &first, const QString &second)
{
    // Pads the first text to 10 characters without cutting longer ones, so the separators line up
    // in the printout unless a number runs past 10.
    return first.leftJustified(10) + QStringLiteral(" | ") + second;
}

} // namespace

TfErrorList::TfErrorList(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TfErrorList>())
{
    ui->setupUi(this);
    setFixedSize(549, 401);
    QTableWidget *grid = ui->sgErrors;
    grid->setColumnCount(2);
    grid->setHorizontalHeaderLabels({QStringLiteral("Invoice #:"), QStringLiteral("Problem(s) with invoice:")});
    grid->setColumnWidth(0, 76);
    grid->setColumnWidth(1, 451);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setMinimumSectionSize(20);
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->setWordWrap(true);
    grid->setRowCount(1); // one empty row until the first entry
    connect(ui->bPrint, &QPushButton::clicked, this, &TfErrorList::bPrintClick);
    connect(ui->bClose, &QPushButton::clicked, this, &TfErrorList::bCloseClick);
}

TfErrorList::~TfErrorList() = default;

void TfErrorList::AddError(const QString &invoiceNo, const QString &problems)
{
    QTableWidget *grid = ui->sgErrors;
    // The grid starts with one empty row, so the first entry fills row 0 and only later entries
    // grow the grid.
    ++m_entryCount;
    const int row = m_entryCount - 1;
    if (m_entryCount > grid->rowCount())
        grid->setRowCount(m_entryCount);

    auto *number = new QTableWidgetItem(invoiceNo);
    number->setTextAlignment(Qt::AlignCenter);
    number->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    grid->setItem(row, 0, number);

    // Shown one problem per line; kept as given for the text and the printout.
    auto *text = new QTableWidgetItem(linesOf(problems).join(u'\n'));
    text->setData(kProblems, problems);
    text->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    text->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    grid->setItem(row, 1, text);
    fitRow(grid, row);
}

QList<QPair<QString, QString>> TfErrorList::gridRows() const
{
    const QTableWidget *grid = ui->sgErrors;
    QList<QPair<QString, QString>> rows;
    rows.append({grid->horizontalHeaderItem(0)->text(), grid->horizontalHeaderItem(1)->text()});
    // Reads every grid row, so before the first entry the empty starting row yields an empty pair.
    for (int row = 0; row < grid->rowCount(); ++row) {
        const QTableWidgetItem *number = grid->item(row, 0);
        const QTableWidgetItem *text = grid->item(row, 1);
        rows.append({number ? number->text() : QString(), text ? text->data(kProblems).toString() : QString()});
    }
    return rows;
}

QString TfErrorList::ErrorText() const
{
    QString text;
    for (const auto &[invoiceNo, problems] : gridRows()) {
        QString joined = problems;
        // CRLF is replaced before a lone LF so that a CRLF becomes one separator; a trailing break
        // leaves a trailing ", ", as in "12, A, B, \r\n".
        joined.replace(QStringLiteral("\r\n"), QStringLiteral(", "));
        joined.replace(u'\n', QStringLiteral(", "));
        text += invoiceNo + QStringLiteral(", ") + joined + QStringLiteral("\r\n");
    }
    return text;
}

QStringList TfErrorList::PrintLines() const
{
    QStringList lines;
    for (const auto &[invoiceNo, problems] : gridRows()) {
        const QStringList parts = linesOf(problems);
        lines.append(column(invoiceNo, parts.value(0)));
        for (qsizetype i = 1; i < parts.size(); ++i)
            lines.append(column(QString(), parts[i]));
        lines.append(QString());
    }
    // column always yields at least 13 characters, so the only empty lines are the row separators,
    // which become dashes as long as the longest line.
    qsizetype longest = 0;
    for (const QString &line : std::as_const(lines))
        longest = qMax(longest, line.size());
    for (QString &line : lines)
        if (line.isEmpty())
            line = QString(longest, u'-');
    return lines;
}

void TfErrorList::bPrintClick()
{
    LinePrinter printer;
    printer.setPageHeader({QStringLiteral("Pellucan - Export Data Error Report"),
                           Platform::regional().formatDateTime(Platform::clock().now())});
    try {
        printer.printChosen(PrintLines(), QStringLiteral("Print Report"),
                            QStringLiteral("Pellucan - Export Data Error List"));
    } catch (const PelError &e) {
        Platform::dialogs().error(e.message());
    }
}

void TfErrorList::bCloseClick()
{
    accept();
}
