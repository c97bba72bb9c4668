// Prints a profile's invoice table, results table and open charges, one
// line each, for the end-to-end checks:
//   invoice NUMBER MM/DD/YYYY FINALIZED
//   result NUMBER RESPONSE RESPONSE_CODE TRANSACTION_ID
//   open NUMBER
//   e2e_tables PROFILE_INI
#include "invoices/memory_table.h"
#include "invoices/profile_invoices.h"
#include "payments/charge_journal.h"
#include "payments/payscape.h"
#include "platform/errors.h"
#include "settings/profile.h"

#include <QCoreApplication>

#include <cstdio>

// Exits with 2 on a wrong argument count, with 1 and the message on stderr when a PelError
// escapes, and with 0 after all three listings.
int main(int argc, char **argv)
{
    // Constructed first, so it outlives the profile and the tables read below.
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: e2e_tables PROFILE_INI\n");
        return 2;
    }
    try {
        TPelProfile profile(nullptr, QString::fromLocal8Bit(argv[1]));
        // Rows print in the table's own order, and each column is looked up by name for every row.
        // Finalized prints as its integer value.
        const MemoryTable &invoices = profile.Invoices().Table();
        for (int row = 0; row < invoices.rowCount(); ++row)
            std::printf("invoice %s %s %d\n", qPrintable(invoices.text(row, invoices.field(QStringLiteral("InvoiceNo")))),
                        qPrintable(invoices.date(row, invoices.field(QStringLiteral("Date"))).toString(
                            QStringLiteral("MM/dd/yyyy"))),
                        invoices.integer(row, invoices.field(QStringLiteral("Finalized"))));
        // Response and response code print as integers, and the transaction id as text.
        const MemoryTable &results = profile.Payscape().Table();
        for (int row = 0; row < results.rowCount(); ++row)
            std::printf("result %s %d %d %s\n", qPrintable(results.text(row, results.field(QStringLiteral("InvoiceNo")))),
                        results.integer(row, results.field(QStringLiteral("Response"))),
                        results.integer(row, results.field(QStringLiteral("ResponseCode"))),
                        qPrintable(results.text(row, results.field(QStringLiteral("TransactionID")))));
        // The journal file is found inside the profile's folder. Only the charges the journal
        // reports as open are listed, by invoice number.
        const TPelChargeJournal journal(TPelChargeJournal::FileNameIn(profile.Folder()));
        for (const JournalCharge &charge : journal.OpenCharges())
            std::printf("open %s\n", qPrintable(charge.intent.invoiceNo));
    } catch (const PelError &e) {
        // Lines printed before the error stay on stdout.
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
