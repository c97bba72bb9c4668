// Adds a fixed set of gateway answers to a profile's results table, the
// way a processing run records them, for end-to-end runs of the past
// transactions window.
//   e2e_add_results PROFILE_INI
#include "payments/payscape.h"
#include "platform/errors.h"
#include "settings/profile.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// An amount is kept in whole cents and converted with Currency::fromCents, so 4999 becomes 49.99.
struct Answer
{
    const char *invoice;
    QDateTime at;
    int response;
    int code;
    const char *text;
    const char *auth;
    const char *transaction;
    qint64 cents;
    const char *name;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Exactly one argument, the profile ini path, is accepted; any other count prints usage and
    // exits with 2, which stays distinct from 1 for a load or save error.
    if (argc != 2) {
        std::fprintf(stderr, "usage: e2e_add_results PROFILE_INI\n");
        return 2;
    }
    // The rows mix successful and failed responses and leave some authorisation or transaction ids
    // empty. Some of their text holds commas, quotes and an apostrophe.
    const Answer answers[] = {
        {"4012", QDateTime(QDate(2026, 12, 1), QTime(9, 30, 5)), 1, 100, "SUCCESS", "123456", "8812001", 4999,
         "Ann Lee"},
        {"4112", QDateTime(QDate(2026, 12, 1), QTime(9, 30, 9)), 2, 202, "Insufficient funds", "", "8812002",
         12500, "Acme Heating"},
        {"4120", QDateTime(QDate(2026, 12, 1), QTime(9, 31, 0)), 3, 300, "Duplicate transaction \"REFID:7\"", "",
         "", 7500, "Smith, Jones"},
        {"4210", QDateTime(QDate(2026, 12, 2), QTime(14, 0, 0)), 2, 220, "Invalid card number", "", "8812004",
         2000, "Bob O'Neil"},
        {"5012", QDateTime(QDate(2026, 12, 5), QTime(16, 45, 30)), 1, 100, "SUCCESS", "654321", "8812005", 15000,
         "Mary Ann Lee"},
    };
    try {
        // Opening the profile by file gives access to its tables; any PelError thrown from here on
        // prints its message and ends the run with 1.
        TPelProfile profile(nullptr, QString::fromLocal8Bit(argv[1]));
        TPelPayscape &results = profile.Payscape();
        for (const Answer &a : answers) {
            PayscapeResult r;
            r.invoiceNo = QString::fromUtf8(a.invoice);
            r.timeStamp = a.at;
            r.response = a.response;
            r.responseCode = a.code;
            r.responseText = QString::fromUtf8(a.text);
            r.authCode = QString::fromUtf8(a.auth);
            r.transactionID = QString::fromUtf8(a.transaction);
            // Every row gets the same AVS and CVV values.
            r.avsResponse = QStringLiteral("Y");
            r.cvvResponse = QStringLiteral("M");
            r.paymentAmount = Currency::fromCents(a.cents);
            r.customerName = QString::fromUtf8(a.name);
            results.AddResult(r);
        }
        // SaveTable writes the added rows, and CloseTables then closes the profile's tables before
        // exit.
        results.SaveTable();
        profile.CloseTables();
    } catch (const PelError &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
