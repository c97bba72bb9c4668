#include "report/line_printer.h"

#include "platform/errors.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

namespace {

// 13 pixels on a 96 dpi screen.
constexpr qreal kBodyPointSize = 13.0 * 72.0 / 96.0;
constexpr int kTabWidth = 8;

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
    if (columns <= 0 || line.size() <= columns)
        return {line};
    QStringList pieces;
    for (qsizetype start = 0; start < line.size(); start += columns)
        pieces.append(line.mid(start, columns));
    return pieces;
}

} // namespace

void LinePrinter::print(const QStringList &lines, const PrinterChoice &choice, const QString &documentName)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!choice.outputFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(choice.outputFile);
    } else if (!choice.printerName.isEmpty()) {
        printer.setPrinterName(choice.printerName);
    }
    printer.setCopyCount(qMax(1, choice.copies));
    printer.setDocName(documentName);
    printer.setFullPage(false);
    printer.setPageMargins(QMarginsF(25, 25, 15, 25), QPageLayout::Millimeter);

    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSizeF(kBodyPointSize);

    if (m_callbacks.started)
        m_callbacks.started(int(lines.size()));

    QPainter painter;
    if (!painter.begin(&printer)) {
        if (m_callbacks.finished)
            m_callbacks.finished();
        throw PelError(QStringLiteral("The printer \"%1\" could not be opened.")
                           .arg(choice.outputFile.isEmpty() ? printer.printerName() : choice.outputFile));
    }
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetricsF metrics(painter.font(), painter.device());
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution()).translated(
        -printer.pageLayout().paintRectPixels(printer.resolution()).topLeft());
    const qreal lineHeight = metrics.lineSpacing();
    const qreal charWidth = metrics.horizontalAdvance(QLatin1Char('M'));
    const int columns = charWidth > 0 ? int(page.width() / charWidth) : 0;

    qreal y = 0;
    int number = 0;
    for (const QString &line : lines) {
        ++number;
        if (m_callbacks.line)
            m_callbacks.line(number);
        for (const QString &piece : wrap(expandTabs(line), columns)) {
            if (y + lineHeight > page.height() && y > 0) {
                printer.newPage();
                y = 0;
            }
            painter.drawText(QPointF(0, y + metrics.ascent()), piece);
            y += lineHeight;
        }
    }
    painter.end();
    if (m_callbacks.finished)
        m_callbacks.finished();
}
