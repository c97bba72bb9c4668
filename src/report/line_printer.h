#pragma once

#include <QStringList>

#include <functional>

class QPrinter;

// Prints a list of text lines in a fixed-pitch font, one line per row,
// with the report's page margins; lines wider than the page wrap.
class LinePrinter
{
public:
    struct Callbacks
    {
        std::function<void(int lineCount)> started;
        std::function<void(int lineNumber)> line; // 1-based, before it is printed
        std::function<void()> finished;
    };

    explicit LinePrinter(Callbacks callbacks = {}) : m_callbacks(std::move(callbacks)) {}

    // Shows the print dialog (the dialog service's) and prints what it
    // chose; false when the user cancelled. Throws PelError when the
    // printer cannot be opened.
    bool printChosen(const QStringList &lines, const QString &dialogCaption, const QString &documentName);

    // Prints on `printer` as the print dialog left it: its printer or file,
    // page size, orientation, page range, copies, duplex and colour stay;
    // only the margins and the font are the report's. Throws PelError when
    // the printer cannot be opened.
    void print(const QStringList &lines, QPrinter &printer, const QString &documentName);

    // Lines centred at the top of every page, in the header area above the
    // top margin, in the body's font.
    void setPageHeader(const QStringList &centredLines) { m_header = centredLines; }

private:
    Callbacks m_callbacks;
    QStringList m_header;
};
