// Opens the invoice table of the profile in the folder given as argument
// and saves it again and again, one row more each time, printing
// "saved <rows>" after every completed save, until it is killed.

#include "table_test_support.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    TestPlatform platform;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    TPelProfile profile(nullptr, folder + QStringLiteral("profile.ini"));
    TPelProfileInvoices &invoices = profile.Invoices();
    MemoryTable &table = invoices.Table();
    // A small table, so that most of each cycle is spent in the file system
    // calls of the save, where a wrong order of steps would show.
    while (table.rowCount() < 20)
        addInvoice(table, QStringLiteral("INV%1").arg(table.rowCount()), QDate(2026, 12, 1));
    for (;;) {
        invoices.SaveTable();
        std::printf("saved %d\n", table.rowCount());
        std::fflush(stdout);
        addInvoice(table, QStringLiteral("INV%1").arg(table.rowCount()), QDate(2026, 12, 1));
    }
}
