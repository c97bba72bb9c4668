// Runs the processing run over every invoice of 12/01/2026 of the profile
// given as argument, as the processing window would: first the charges an
// earlier run left open, then the run. Prints "sale" before each sale is
// composed and "done" at the end; the kill test kills it on the way.
//   processing_run_child PROFILE_INI DATA_FOLDER SETTLE_MS

#include "invoices/memory_table.h"
#include "invoices/profile_invoices.h"
#include "payments/gateway_client.h"
#include "payments/processing_run.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "settings/profile.h"
#include "test_platform.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    TestPlatform platform;
    // Charges are dated by the real clock: their age decides whether an
    // absent sale can still arrive.
    Platform::setClock(std::make_unique<SystemClock>());
    TPelProfile profile(nullptr, QString::fromLocal8Bit(argv[1]));
    TPelGatewayClient gateway(profile.Payscape());
    TPelProcessingRun run(profile, gateway, QString::fromLocal8Bit(argv[2]));
    run.SetSettleTime(QByteArray(argv[3]).toLongLong());
    try {
        run.SettleOpenCharges();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "settling: %s\n", e.what());
        return 1;
    }

    MemoryTable &table = profile.Invoices().Table();
    QStringList numbers;
    for (int row = 0; row < table.rowCount(); ++row) {
        if (table.date(row, table.field(QStringLiteral("Date"))) == QDate(2026, 12, 1))
            numbers << table.text(row, table.field(QStringLiteral("InvoiceNo")));
    }
    ProcessingHooks hooks;
    hooks.showStatus = [](const QString &text, int) {
        if (text.contains(QLatin1String("Processing Invoice"))) {
            std::printf("sale\n");
            std::fflush(stdout);
        }
    };
    hooks.addError = [](const QString &, const QString &) {};
    run.ProcessInvoices(numbers, hooks);
    if (!run.StopMessage().isEmpty()) {
        std::fprintf(stderr, "stopped: %s\n", qPrintable(run.StopMessage()));
        return 1;
    }
    profile.CloseTables();
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}
