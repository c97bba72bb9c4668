#pragma once

#include <QIcon>

// The glyphs of the main window's left column, drawn by the program itself.
enum class ShortcutGlyph { Welcome, BuildReport, ImportInvoices, PastTransactions, Updates, Settings, Exit };

QIcon ShortcutIcon(ShortcutGlyph glyph);
