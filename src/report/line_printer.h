#pragma once

#include "platform/dialog_service.h"

#include <QStringList>

#include <functional>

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

    // Throws PelError when the printer cannot be opened.
    void print(const QStringList &lines, const PrinterChoice &choice, const QString &documentName);

private:
    Callbacks m_callbacks;
};
