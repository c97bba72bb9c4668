// The invoice import against the SW21 simulator over HTTPS: what is stored,
// what is reported, and how faults of the server end or skip the work.
#include "invoices/invoice_import.h"
#include "invoices/memory_table.h"
#include "invoices/profile_invoices.h"
#include "platform/busy_state.h"
#include "platform/crash_reporter.h"
#include "server/sw21_client.h"
#include "server/sw21_conversation.h"
#include "settings/app_settings.h"
#include "settings/profile.h"
#include "sw21_sim_process.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

// 35 characters, more than the 30 the invoice number column keeps, so the tests look it up by its
// first 30.
const QString kLongNumber = QStringLiteral("50040400000000000000000000000000004");

// One rejected invoice, as the import's problem sink received it.
struct Entry
{
    QString invoiceNo;
    QString problems;
    bool operator==(const Entry &) const = default;
};

void PrintTo(const Entry &e, std::ostream *os)
{
    *os << e.invoiceNo.toStdString() << ": " << e.problems.toStdString();
}

class InvoiceImport : public ::testing::Test
{
protected:
    // With no dataset given, these tests run against the simulator's demo day of 73 invoices.
    void start(const QStringList &simArguments = {}, const QString &dataset = {})
    {
        sim = std::make_unique<Sw21SimProcess>(simArguments, dataset);
        settings = std::make_unique<TPelAppSettings>();
        profile = settings->AddProfile(QStringLiteral("Simulated"));
        settings->SetCurrentProfile(profile);
        sim->pointProfileAt(*profile);
        profile->SetInvoiceDate(QStringLiteral("12/01/2026"));
        // The client and the conversation are built on settings whose current profile already
        // points at the simulator.
        client = std::make_unique<TPelSW21Client>(*settings);
        sw21 = std::make_unique<TPelSW21Conversation>(*client, *settings);
    }

    // The conversation is released before the client it was built on, and the tables are closed so
    // their rows are written out. AnswersWithoutInvoices also calls this between cases, and
    // start() then replaces every object.
    void TearDown() override
    {
        sw21.reset();
        client.reset();
        if (profile)
            profile->CloseTables();
    }

    // In order: the total for the progress bar, one step per invoice, one call per rejected
    // invoice with its problems, and a call when Back is to be enabled. Each sink only records or
    // counts.
    ImportSinks sinks()
    {
        return {[this](int count) { progressMax = count; },
                [this] { ++steps; },
                [this](const QString &no, const QString &problems) { entries.append({no, problems}); },
                [this] { ++backEnabled; }};
    }

    // Runs the import with the recording sinks, and any exception it throws reaches the test.
    void import() { ImportInvoices(*sw21, *profile, sinks()); }

    MemoryTable &table() { return profile->Invoices().Table(); }
    // The row index of the invoice, negative when no row holds it.
    int row(const QString &invoiceNo) { return table().locate(QStringLiteral("InvoiceNo"), invoiceNo); }
    QVariant value(const QString &invoiceNo, const char *column)
    {
        const int r = row(invoiceNo);
        EXPECT_GE(r, 0) << invoiceNo.toStdString();
        // A missing row fails the check and yields an empty value, so the caller's comparison
        // fails too instead of reading a bad row.
        return r < 0 ? QVariant() : table().value(r, QLatin1StringView(column));
    }
    QString text(const QString &invoiceNo, const char *column) { return value(invoiceNo, column).toString(); }
    int integer(const QString &invoiceNo, const char *column) { return value(invoiceNo, column).toInt(); }

    // Counts the account queries the simulator received, optionally only those whose body contains
    // the given text. An empty filter matches every body.
    int accountQueries(const QByteArray &containing = {})
    {
        int count = 0;
        for (const QByteArray &body : sim->requestBodies())
            count += body.contains("<AccountInfoQuery>") && body.contains(containing) ? 1 : 0;
        return count;
    }

    // Empty when the crash reporter's log does not exist or cannot be opened. Tests compare
    // against empty to show nothing was logged.
    QString crashLog() const
    {
        QFile f(CrashReporter::instance().LogFileName());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    TestPlatform platform;
    std::unique_ptr<Sw21SimProcess> sim;
    std::unique_ptr<TPelAppSettings> settings;
    TPelProfile *profile = nullptr;
    std::unique_ptr<TPelSW21Client> client;
    std::unique_ptr<TPelSW21Conversation> sw21;
    QList<Entry> entries;
    // -1 shows that no total was ever reported.
    int progressMax = -1;
    int steps = 0;
    int backEnabled = 0;
};

// The five demo invoices the import rejects, in the order they are reported, each problem ending
// in CRLF.
const QList<Entry> kDemoProblems{
    {QStringLiteral("500105"), QStringLiteral("Card has expired\r\n")},
    {QStringLiteral("500108"), QStringLiteral("Payment amount is: $0.00\r\n")},
    {QStringLiteral("500115"), QStringLiteral("Customer name is blank\r\n")},
    {QStringLiteral("500403"), QStringLiteral("Customer name is blank\r\n")},
    {QStringLiteral("500407"), QStringLiteral("Payment amount is: $0.00\r\n")},
};

TEST_F(InvoiceImport, DemoDayStoresTheValidInvoicesAndListsTheOthers)
{
    start();
    import();

    EXPECT_EQ(entries, kDemoProblems);
    // Every invoice steps the progress, rejected ones included, so there are 73 steps and 73 - 5 =
    // 68 stored rows.
    EXPECT_EQ(progressMax, 73);
    EXPECT_EQ(steps, 73);
    EXPECT_EQ(backEnabled, 0);
    EXPECT_EQ(table().rowCount(), 73 - 5);
    for (const Entry &e : kDemoProblems)
        EXPECT_LT(row(e.invoiceNo), 0);
    // No handled exceptions were logged.
    EXPECT_EQ(crashLog(), QString());

    // Account details: names trimmed and joined, companies marked.
    EXPECT_EQ(text(QStringLiteral("500401"), "CustomerName"), QStringLiteral("Ann|||O'Neil"));
    EXPECT_EQ(text(QStringLiteral("500402"), "CustomerName"), QStringLiteral("Café Zoë Ltd|C"));
    EXPECT_EQ(text(QStringLiteral("500425"), "CustomerName"), QStringLiteral("José|||Nuñez"));
    EXPECT_EQ(text(QStringLiteral("500425"), "City"), QStringLiteral("Española"));
    EXPECT_EQ(text(QStringLiteral("500425"), "Address1"), QStringLiteral("34 Calle Señora"));
    // No identifier or a 0: no query, the invoice's own name and no address details.
    EXPECT_EQ(text(QStringLiteral("500424"), "CustomerName"), QStringLiteral("Pat Walker"));
    EXPECT_EQ(text(QStringLiteral("500424"), "City"), QString());
    EXPECT_EQ(integer(QStringLiteral("500424"), "AR_BillingCustomerID"), -1);
    EXPECT_EQ(text(QStringLiteral("500127"), "CustomerName"), QStringLiteral("Jones, Matthew"));
    EXPECT_EQ(integer(QStringLiteral("500127"), "LocationID"), 0);
    // 73 invoices, two of them with no account to ask about, give 71 queries, none with a zero
    // location.
    EXPECT_EQ(accountQueries(), 73 - 2);
    EXPECT_EQ(accountQueries("<LocationID>0</LocationID>"), 0);
    // A customer the server has no account for keeps the invoice's name.
    EXPECT_EQ(text(QStringLiteral("500129"), "CustomerName"), QStringLiteral("Perez, Michelle"));

    // Columns cut to their sizes, -1 for a missing number.
    EXPECT_LT(row(kLongNumber), 0);
    EXPECT_GE(row(kLongNumber.left(30)), 0);
    // State is cut to two characters.
    EXPECT_EQ(text(QStringLiteral("500405"), "State"), QStringLiteral("Te"));
    // A missing expiry month is stored as -1, while the year beside it is kept.
    EXPECT_EQ(integer(QStringLiteral("500406"), "CreditCardExpireMonth"), -1);
    EXPECT_EQ(integer(QStringLiteral("500406"), "CreditCardExpireYear"), 2027);

    // Payment data as the processing run expects it.
    EXPECT_EQ(text(QStringLiteral("500408"), "CreditCardNumber"), QStringLiteral("5500000000000004"));
    EXPECT_EQ(text(QStringLiteral("500114"), "CreditCardNumber"), QStringLiteral("6011486488766341"));
    EXPECT_EQ(integer(QStringLiteral("500401"), "ServiceType"), 2);
    EXPECT_EQ(integer(QStringLiteral("500402"), "ServiceType"), 1);
    EXPECT_EQ(integer(QStringLiteral("500414"), "ServiceType"), 1);
    EXPECT_EQ(text(QStringLiteral("500414"), "CreditCardName"), QStringLiteral("S987654321"));
    EXPECT_EQ(text(QStringLiteral("500415"), "CreditCardName"), QStringLiteral("1234567890"));
    EXPECT_EQ(text(QStringLiteral("500415"), "CreditCardNumber"), QStringLiteral("011000015"));
    EXPECT_EQ(text(QStringLiteral("500416"), "CreditCardNumber"), QStringLiteral("627021000021"));

    // Posted on the server: already paid.
    for (const char *no : {"500119", "500421", "500422", "500423"})
        EXPECT_EQ(integer(QLatin1StringView(no), "Finalized"), 1) << no;
    EXPECT_EQ(integer(QStringLiteral("500401"), "Finalized"), 0);

    EXPECT_EQ(value(QStringLiteral("500401"), "Date").toDate(), QDate(2026, 12, 1));
    // Amounts are compared as cents, here 42.00.
    EXPECT_EQ(value(QStringLiteral("500401"), "PaymentAmount").value<Currency>(), Currency::fromCents(4200));
    EXPECT_EQ(integer(QStringLiteral("500401"), "VaultType"), 0);
}

// Closing the tables writes the file. Reading the same invoice afterwards must give identical
// values and the same 68 rows.
TEST_F(InvoiceImport, RowsReachTheFileWhenTheTableIsClosedAndReadBackIntact)
{
    start();
    import();
    const MemRecord before = table().record(row(QStringLiteral("500425")));
    profile->CloseTables();
    EXPECT_TRUE(QFile::exists(profile->Invoices().FilePath()));
    const MemRecord after = table().record(row(QStringLiteral("500425")));
    EXPECT_EQ(after.values(), before.values());
    EXPECT_EQ(table().rowCount(), 68);
}

TEST_F(InvoiceImport, TheProfileSwitchesCheckCardAndRoutingNumbers)
{
    start();
    profile->SetForceValidCreditCardNumbers(true);
    profile->SetForceValidRoutingNumbers(true);
    import();

    // With both switches on, five card numbers and one routing number are rejected besides the
    // demo problems. The card entries follow the fifth demo problem, and the routing entry comes
    // last.
    QList<Entry> expected = kDemoProblems;
    expected.insert(5, {QStringLiteral("500409"), QStringLiteral("Invalid card - Type: VISA Error: Bad credit card number\r\n")});
    expected.insert(6, {QStringLiteral("500410"), QStringLiteral("Invalid card - Type: Mastercard Error: Credit card number is to long\r\n")});
    expected.insert(7, {QStringLiteral("500411"), QStringLiteral("Invalid card - Type: American Express Error: Credit card number is to long\r\n")});
    expected.insert(8, {QStringLiteral("500412"), QStringLiteral("Invalid card - Type: Discover Error: Credit card number is to short\r\n")});
    // A card of unknown type still gets an entry, with an empty error text.
    expected.insert(9, {QStringLiteral("500413"), QStringLiteral("Invalid card - Type: Unknown Error: \r\n")});
    expected.append({QStringLiteral("500420"), QStringLiteral("Invalid check digit in routing number\r\n")});
    EXPECT_EQ(entries, expected);
    // The prefixed routing numbers are checked without their prefix.
    for (const char *no : {"500416", "500417", "500418", "500419", "500415", "500408"})
        EXPECT_GE(row(QLatin1StringView(no)), 0) << no;
}

TEST_F(InvoiceImport, ImportingTheDayAgainKeepsPaidRowsAndReplacesTheOthers)
{
    start();
    import();
    MemoryTable &t = table();
    // Paid, with values that now differ from the server's.
    MemRecord paid = t.record(row(QStringLiteral("500401")));
    paid.setValue(QStringLiteral("Finalized"), 1);
    paid.setValue(QStringLiteral("PaymentAmount"), QVariant::fromValue(Currency::fromCents(100)));
    paid.setValue(QStringLiteral("City"), QStringLiteral("Elsewhere"));
    t.post(row(QStringLiteral("500401")), paid);
    // A snapshot of the paid row, to show that the second import leaves it untouched.
    const QVariantList paidValues = t.record(row(QStringLiteral("500401"))).values();
    // A failed charge and a row the server no longer sends.
    MemRecord failed = t.record(row(QStringLiteral("500405")));
    failed.setValue(QStringLiteral("Finalized"), 2);
    failed.setValue(QStringLiteral("City"), QStringLiteral("Changed"));
    t.post(row(QStringLiteral("500405")), failed);
    MemRecord gone = t.record(row(QStringLiteral("500402")));
    // A copy of a stored row under an invoice number the server never sends.
    gone.setValue(QStringLiteral("InvoiceNo"), QStringLiteral("499999"));
    t.append(gone);

    entries.clear();
    import();

    EXPECT_EQ(entries, kDemoProblems);
    // The 68 rows replaced or kept, plus the renumbered one, which the import leaves in place.
    EXPECT_EQ(t.rowCount(), 68 + 1);
    EXPECT_EQ(t.record(row(QStringLiteral("500401"))).values(), paidValues);
    // A failed charge (Finalized 2) is not kept: the row is replaced with the server's values
    // again.
    EXPECT_EQ(integer(QStringLiteral("500405"), "Finalized"), 0);
    EXPECT_EQ(text(QStringLiteral("500405"), "City"), QStringLiteral("Santa Fe"));
    EXPECT_GE(row(QStringLiteral("499999")), 0);
    // The long number is found by what was stored: one row, no failure.
    EXPECT_GE(row(kLongNumber.left(30)), 0);
    EXPECT_EQ(crashLog(), QString());
}

TEST_F(InvoiceImport, AFailingAccountLookupSkipsThatInvoiceOnly)
{
    // The simulator fails the lookup for one account identifier. Only that invoice is dropped, the
    // progress still counts all 73, and the failure is logged once as handled.
    start({QStringLiteral("--account-error-for"), QStringLiteral("79001")});
    import();
    EXPECT_EQ(entries, kDemoProblems);
    EXPECT_LT(row(QStringLiteral("500401")), 0);
    EXPECT_EQ(table().rowCount(), 68 - 1);
    EXPECT_EQ(steps, 73);
    EXPECT_EQ(crashLog().count(QStringLiteral("Handled exception")), 1);
}

TEST_F(InvoiceImport, AnAccountRecordWithoutAnExpectedElementSkipsThatInvoice)
{
    // Three invoices whose accounts, in turn, lack City, have a blank company, and have a company
    // beside a first name.
    QTemporaryDir dir;
    const QString dataset = dir.filePath(QStringLiteral("accounts.json"));
    QFile file(dataset);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"credentials": {"agentName": "Pellucan", "agentPassword": "sim-agent", "masterId": "21001",
                  "companyNo": "1", "userName": "demo", "userPassword": "demo-pass"},
      "invoices": {"2026-12-01": [
        {"InvoiceNo": 1, "LocationID": 11, "AR_BillingCustomerID": 21, "PaymentAmount": "5", "CustomerName": "A"},
        {"InvoiceNo": 2, "LocationID": 12, "AR_BillingCustomerID": 22, "PaymentAmount": "5", "CustomerName": "B"},
        {"InvoiceNo": 3, "LocationID": 13, "AR_BillingCustomerID": 23, "PaymentAmount": "5", "CustomerName": "C"}]},
      "accounts": [
        {"LocationID": 11, "AR_BillingCustomerID": 21, "FirstName": "Al", "LastName": "A", "Address2": "", "State": "NM"},
        {"LocationID": 12, "AR_BillingCustomerID": 22, "FirstName": "", "LastName": "", "CompanyName": "  ",
         "Address2": "", "City": "X", "State": "NM"},
        {"LocationID": 13, "AR_BillingCustomerID": 23, "FirstName": "Al", "LastName": "", "CompanyName": "Co",
         "Address2": "", "City": "Y", "State": "NM"}]}
    )");
    file.close();
    start({}, dataset);
    import();
    EXPECT_LT(row(QStringLiteral("1")), 0); // no City element
    // The missing element is logged as one handled exception, and the other invoices are still
    // imported.
    EXPECT_EQ(crashLog().count(QStringLiteral("Handled exception")), 1);
    // A blank company name gives no company; neither does a company beside a name.
    EXPECT_EQ(entries, (QList<Entry>{{QStringLiteral("2"), QStringLiteral("Customer name is blank\r\n")}}));
    EXPECT_EQ(text(QStringLiteral("3"), "CustomerName"), QStringLiteral("Al|||"));
}

TEST_F(InvoiceImport, AnswersWithoutInvoices)
{
    // Three ways to get no invoices: an empty answer to the invoice query, an answer promising
    // zero rows, and a day the demo data lacks. Only the first ends silently. The others raise the
    // no-invoices message and enable Back once.
    const struct { QStringList arguments; QString date; bool quiet; } cases[] = {
        {{QStringLiteral("--empty-for"), QStringLiteral("swAgrCSVQuery")}, QStringLiteral("12/01/2026"), true},
        {{QStringLiteral("--invoice-total-rows"), QStringLiteral("0")}, QStringLiteral("12/01/2026"), false},
        {{}, QStringLiteral("12/02/2026"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString() + c.date.toStdString());
        // Each case starts a fresh simulator and settings, and the TearDown call at the end closes
        // that case's tables.
        start(c.arguments);
        profile->SetInvoiceDate(c.date);
        backEnabled = 0;
        progressMax = -1;
        if (c.quiet) {
            import();
            EXPECT_EQ(backEnabled, 0);
        } else {
            EXPECT_EQ(messageOf([&] { import(); }), NoInvoicesText());
            EXPECT_EQ(backEnabled, 1);
        }
        // No case reports a total, stores a row or queries an account.
        EXPECT_EQ(progressMax, -1);
        EXPECT_EQ(table().rowCount(), 0);
        EXPECT_EQ(accountQueries(), 0);
        TearDown();
    }
    EXPECT_EQ(NoInvoicesText(), QStringLiteral("There are no invoices to process!\r\n\r\nGo back and try another date, "
                                               "and/or double check your \r\nSuccessWare data."));
}

TEST_F(InvoiceImport, MoreRowsPromisedThanSentEndsAtTheFirstMissingOne)
{
    // The answer promises 75 rows but holds 73.
    start({QStringLiteral("--invoice-total-rows"), QStringLiteral("75")});
    // Index 73 is the 74th row, the first one missing. By then all 73 were stepped and 68 stored.
    EXPECT_EQ(messageOf([&] { import(); }), QStringLiteral("List index out of bounds (73); the list has 73 items."));
    EXPECT_EQ(progressMax, 75);
    EXPECT_EQ(steps, 73);
    EXPECT_EQ(table().rowCount(), 68);
}

TEST_F(InvoiceImport, TheProgramsCancelRequestStopsTheImportBetweenTwoInvoices)
{
    start();
    const BusyScope busy;
    ImportSinks stopping = sinks();
    // Cancel is requested during the fourth step. The import stops before the fifth invoice, after
    // four account lookups.
    stopping.StepProgress = [this] {
        if (++steps == 4)
            BusyState::instance().requestCancel();
    };
    EXPECT_THROW(ImportInvoices(*sw21, *profile, stopping), PelCancelledError);
    EXPECT_EQ(steps, 4);
    // One account query per invoice stepped.
    EXPECT_EQ(accountQueries(), 4);
    // 500105 and 500108 of the first four are invalid.
    EXPECT_EQ(table().rowCount(), 2);
    EXPECT_EQ(crashLog(), QString());
}

TEST_F(InvoiceImport, ACancelledAccountLookupIsNoFailureOfThatInvoice)
{
    // Every answer is delayed 300 ms. The invoice query takes the first 300, so the cancel at 450
    // ms falls while the first account lookup waits.
    start({QStringLiteral("--slow-ms"), QStringLiteral("300")});
    const BusyScope busy;
    // Asked to stop while the first account lookup waits for its answer.
    QTimer::singleShot(450, [] { BusyState::instance().requestCancel(); });
    EXPECT_THROW(import(), PelCancelledError);
    EXPECT_EQ(table().rowCount(), 0);
    // A cancelled lookup is not logged as a handled failure, and no row is stored.
    EXPECT_EQ(crashLog(), QString());
}

TEST_F(InvoiceImport, ServerFaultsEndTheImportWithTheirMessage)
{
    // The simulator refuses the agent credentials. The message carries the server's own prefix,
    // and nothing is stored.
    start({QStringLiteral("--refuse-agent")});
    EXPECT_TRUE(messageOf([&] { import(); }).startsWith(QStringLiteral("Successware21 API says:\r\n")));
    EXPECT_EQ(table().rowCount(), 0);
}

TEST_F(InvoiceImport, AnAccountAnswerOfAnotherKindLeavesTheInvoicesOwnName)
{
    // Account answers come back under another root element. The invoice keeps its own name and
    // gets no city, and nothing is logged.
    start({QStringLiteral("--wrong-root-for"), QStringLiteral("AccountInfoQuery")});
    import();
    EXPECT_EQ(text(QStringLiteral("500401"), "CustomerName"), QStringLiteral("Ann O'Neil"));
    EXPECT_EQ(text(QStringLiteral("500401"), "City"), QString());
    EXPECT_EQ(crashLog(), QString());
}

} // namespace
