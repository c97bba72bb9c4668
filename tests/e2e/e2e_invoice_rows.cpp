// Prints a profile's invoice table, one row per line with its columns
// separated by tabs, in invoice number order, for end-to-end checks.
//   e2e_invoice_rows PROFILE_INI
#include "invoices/memory_table.h"
#include "invoices/profile_invoices.h"
#include "platform/errors.h"
#include "settings/profile.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: e2e_invoice_rows PROFILE_INI\n");
        return 2;
    }
    try {
        // The profile is loaded from the given ini; a PelError prints its message and exits with
        // 1, while a wrong argument count exits with 2.
        TPelProfile profile(nullptr, QString::fromLocal8Bit(argv[1]));
        const MemoryTable &table = profile.Invoices().Table();
        QStringList lines;
        for (int row = 0; row < table.rowCount(); ++row) {
            QStringList cells;
            for (int col = 0; col < table.columnCount(); ++col) {
                const QVariant v = table.value(row, col);
                // Cells are formatted by type: Currency values as plain text with 2 decimals,
                // dates as ISO yyyy-MM-dd, and anything else through QVariant::toString.
                cells.append(v.canConvert<Currency>() && v.typeId() == qMetaTypeId<Currency>()
                                 ? v.value<Currency>().toPlainString(2)
                                 : v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString());
            }
            lines.append(cells.join(u'\t'));
        }
        // Whole lines are sorted as text, which orders rows by their first column first, so the
        // output does not depend on the table's own row order.
        std::sort(lines.begin(), lines.end());
        for (const QString &line : std::as_const(lines))
            std::printf("%s\n", line.toUtf8().constData());
    } catch (const PelError &e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        return 1;
    }
    return 0;
}
