// The table file loader: the decrypted record stream of Invoices.bin or
// Payscape.Log. The first input byte chooses whether the checksum at the
// end is taken as it comes (odd) or made to match (even), so that damage
// behind a good checksum reaches the parser too.

#include "fuzz_support.h"

#include "invoices/memory_table.h"
#include "invoices/record_stream.h"
#include "invoices/table_filter.h"
#include "platform/errors.h"

#include <QtEndian>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    QByteArray stream = fuzzBytes(data + 1, size - 1);
    if ((data[0] & 1) == 0) {
        const quint32 crc = qToLittleEndian(RecordStream::crc32(stream));
        stream.append(reinterpret_cast<const char *>(&crc), 4);
    }

    MemoryTable table;
    try {
        RecordStream::read(table, stream, QStringLiteral("fuzz.bin"));
    } catch (const PelFormatError &) {
        // Refused whole: nothing half loaded.
        FUZZ_CHECK(table.rowCount() == 0);
        return 0;
    }

    // Every value of a loaded table can be read.
    for (int row = 0; row < table.rowCount(); ++row)
        for (int col = 0; col < table.columnCount(); ++col) {
            table.value(row, col);
            table.isNull(row, col);
        }
    // The purges of both tables run on whatever columns the file brought.
    const QDate cutOff(2026, 6, 13);
    const std::pair<const char *, QVariant> purges[] = {{"Date", cutOff}, {"TimeStamp", QDateTime(cutOff, QTime(0, 0))}};
    for (const auto &[column, value] : purges) {
        try {
            const TableFilter doomed(table.fields(), QLatin1StringView(column), TableFilter::Op::Less, value);
            table.removeRows([&](int row) { return doomed.matches(table, row); });
        } catch (const PelError &) {
        }
    }

    // Saved again, it loads again to the same stream.
    const QByteArray saved = RecordStream::write(table);
    MemoryTable reloaded;
    try {
        RecordStream::read(reloaded, saved, QStringLiteral("fuzz.bin"));
    } catch (const PelFormatError &) {
        FUZZ_CHECK(!"a table that loaded does not load after saving");
    }
    FUZZ_CHECK(reloaded.rowCount() == table.rowCount());
    FUZZ_CHECK(RecordStream::write(reloaded) == saved);
    return 0;
}
