// The CSV stream that carries a table's rows across a change of columns:
// rows read from any CSV text into a results table of the old layout,
// then the table restructured to the new one, must come through unchanged.

#include "fuzz_support.h"

#include "invoices/mem_table.h"
#include "invoices/memory_table.h"
#include "invoices/record_stream.h"
#include "invoices/row_codec.h"
#include "platform/errors.h"

#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzSetUp();
    return 0;
}

namespace {

// The results table as older versions wrote it, with a unique key and a
// date column so that every column type and the key check are met.
void defineOldLayout(MemoryTable &table)
{
    table.addField(QStringLiteral("InvoiceNo"), FieldType::Text, 30, true);
    table.addField(QStringLiteral("TimeStamp"), FieldType::DateTime, 0, true);
    table.addField(QStringLiteral("Response"), FieldType::Integer, 0, true);
    table.addField(QStringLiteral("ResponseCode"), FieldType::Integer);
    table.addField(QStringLiteral("ResponseText"), FieldType::Text, 256);
    table.addField(QStringLiteral("AVSResponse"), FieldType::Text, 1);
    table.addField(QStringLiteral("Settled"), FieldType::Date);
    table.addIndex(IndexDef{QStringLiteral("Invoice"), QStringLiteral("InvoiceNo"), true, true, false});
    table.createTable();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MemoryTable table;
    defineOldLayout(table);
    try {
        CsvStream::read(table, fuzzBytes(data, size));
    } catch (const PelError &) {
        return 0;
    }
    const FieldDefs oldFields = table.fields();
    std::vector<QByteArray> before;
    for (int row = 0; row < table.rowCount(); ++row)
        before.emplace_back(table.rawRow(row).toByteArray());

    TPelMemTable holder{QString()};
    try {
        holder.Restructure(table, [](MemoryTable &t) {
            t.addField(QStringLiteral("PaymentAmount"), FieldType::Currency);
            t.addField(QStringLiteral("CustomerName"), FieldType::Text, 50);
        });
    } catch (const PelError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        FUZZ_CHECK(!"rows that a table holds do not survive its restructuring");
    }

    FUZZ_CHECK(table.columnCount() == oldFields.size() + 2);
    FUZZ_CHECK(size_t(table.rowCount()) == before.size());
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int col = 0; col < oldFields.size(); ++col) {
            const QByteArrayView was = RowCodec::fieldBytes(oldFields, before[size_t(row)], col);
            const QByteArrayView now = RowCodec::fieldBytes(table.fields(), table.rawRow(row), col);
            FUZZ_CHECK(was.isNull() == now.isNull() && was == now);
        }
        FUZZ_CHECK(table.isNull(row, int(oldFields.size())) && table.isNull(row, int(oldFields.size()) + 1));
    }
    return 0;
}
