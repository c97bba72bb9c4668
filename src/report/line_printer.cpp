/*
 * Prints report lines with QPainter onto a QPrinter. Tabs are expanded, lines are wrapped to the
 * page width in characters, and rows are split into pages before anything is drawn. The dialog's
 * range, page order and any copies the printer cannot make become a list of page numbers. Each
 * listed page is then painted with the centred header above its rows.
 */
#include "report/line_printer.h"

#include "platform/busy_state.h"
#include "platform/dialog_service.h"
#include "platform/errors.h"
#include "platform/platform.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageRanges>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <vector>

namespace {

// 13 pixels on a 96 dpi screen.
constexpr qreal kBodyPointSize = 13.0 * 72.0 / 96.0;
constexpr int kTabWidth = 8;
constexpr qreal kTopMarginMm = 25;
constexpr qreal kHeaderMm = 15;

QString expandTabs(const QString &line)
{
    if (!line.contains(QLatin1Char('\t')))
        return line;
    QString out;
    for (const QChar c : line) {
        if (c == QLatin1Char('\t'))
            out += QString(kTabWidth - out.size() % kTabWidth, QLatin1Char(' '));
        else
            out += c;
    }
    return out;
}

// Cuts a line into pieces that fit `columns` characters of the page.
QStringList wrap(const QString &line, int columns)
{
    // Columns of 0 or less leave a line whole. A 10-character line at 4 columns gives pieces of 4,
    // 4 and 2.
    if (columns <= 0 || line.size() <= columns)
        return {line};
    QStringList pieces;
    for (qsizetype start = 0; start < line.size(); start += columns)
        pieces.append(line.mid(start, columns));
    return pieces;
}

struct Row
{
    int lineNumber; // of the source line; 0 for the rest of a wrapped line
    QString text;
};
using Page = std::vector<Row>;

std::vector<Page> layOut(const QStringList &lines, int columns, int rowsPerPage)
{
    // The list starts with one page, so an empty list still gives one page, printed with its
    // header only.
    std::vector<Page> pages(1);
    int number = 0;
    for (const QString &line : lines) {
        ++number;
        bool first = true;
        for (const QString &piece : wrap(expandTabs(line), columns)) {
            // A new page is begun only when the current one already holds rowsPerPage rows.
            if (int(pages.back().size()) >= rowsPerPage && !pages.back().empty())
                pages.emplace_back();
            // Only the first piece of a wrapped line carries its number, so the line callback
            // fires once per source line each time its page is printed.
            pages.back().push_back({first ? number : 0, piece});
            first = false;
        }
    }
    return pages;
}

// Page numbers (1-based) in the order to print them: the dialog's range and
// page order, the copies the printer does not make itself.
std::vector<int> pagesToPrint(const QPrinter &printer, int pageCount)
{
    std::vector<int> one;
    for (int page = 1; page <= pageCount; ++page) {
        if (printer.printRange() != QPrinter::PageRange || printer.pageRanges().contains(page))
            one.push_back(page);
    }
    if (printer.pageOrder() == QPrinter::LastPageFirst)
        std::reverse(one.begin(), one.end());
    // When the printer makes its own copies, each page is listed once.
    const int copies = printer.supportsMultipleCopies() ? 1 : qMax(1, printer.copyCount());
    std::vector<int> all;
    // With 2 copies of pages 1 to 3, collated copies give 1 2 3 1 2 3 and uncollated copies give 1
    // 1 2 2 3 3.
    if (printer.collateCopies()) {
        for (int c = 0; c < copies; ++c)
            all.insert(all.end(), one.begin(), one.end());
    } else {
        for (int page : one)
            all.insert(all.end(), size_t(copies), page);
    }
    return all;
}

} // namespace

bool LinePrinter::printChosen(const QStringList &lines, const QString &dialogCaption, const QString &documentName)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!Platform::dialogs().choosePrinter(printer, dialogCaption))
        return false;
    print(lines, printer, documentName);
    return true;
}

void LinePrinter::print(const QStringList &lines, QPrinter &printer, const QString &documentName)
{
    // The progress callbacks may pause with events: busy for the whole job,
    // so that nothing the job prints from goes away meanwhile.
    const BusyScope busy;
    printer.setDocName(documentName);
    printer.setFullPage(false);
    printer.setPageMargins(QMarginsF(25, kTopMarginMm, 15, 25), QPageLayout::Millimeter);

    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSizeF(kBodyPointSize);

    // started is sent before the printer opens, so a failure to open still sends finished, which
    // keeps the two calls paired.
    if (m_callbacks.started)
        m_callbacks.started(int(lines.size()));

    QPainter painter;
    if (!painter.begin(&printer)) {
        if (m_callbacks.finished)
            m_callbacks.finished();
        throw PelError(QStringLiteral("The printer \"%1\" could not be opened.")
                           .arg(printer.outputFileName().isEmpty() ? printer.printerName()
                                                                   : printer.outputFileName()));
    }
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetricsF metrics(painter.font(), painter.device());
    // With full-page off, the paint rectangle lies inside the margins in device pixels, and
    // painting coordinates begin at its top left.
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    const qreal lineHeight = metrics.lineSpacing();
    const qreal charWidth = metrics.horizontalAdvance(QLatin1Char('M'));
    // A fixed-pitch font lets one width serve every character: a 4000-pixel line with 50-pixel
    // characters gives 80 columns.
    const int columns = charWidth > 0 ? int(page.width() / charWidth) : 0;
    const int rowsPerPage = qMax(1, int(page.height() / lineHeight));
    // The header area begins 15 mm from the top of the sheet, inside the
    // 25 mm top margin; painting starts at the margin.
    const qreal headerTop = -(kTopMarginMm - kHeaderMm) * printer.resolution() / 25.4;

    const std::vector<Page> pages = layOut(lines, columns, rowsPerPage);
    bool firstPage = true;
    for (const int number : pagesToPrint(printer, int(pages.size()))) {
        if (!firstPage)
            printer.newPage();
        firstPage = false;
        for (qsizetype i = 0; i < m_header.size(); ++i) {
            // A header wider than the page is clamped to start at the left edge.
            const qreal x = (page.width() - metrics.horizontalAdvance(m_header[i])) / 2;
            painter.drawText(QPointF(qMax(qreal(0), x), headerTop + qreal(i) * lineHeight + metrics.ascent()),
                             m_header[i]);
        }
        qreal y = 0;
        for (const Row &row : pages[size_t(number - 1)]) {
            if (row.lineNumber > 0 && m_callbacks.line)
                m_callbacks.line(row.lineNumber);
            painter.drawText(QPointF(0, y + metrics.ascent()), row.text);
            y += lineHeight;
        }
    }
    painter.end();
    if (m_callbacks.finished)
        m_callbacks.finished();
}
