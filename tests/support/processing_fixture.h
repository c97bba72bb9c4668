/*
 * Fixture for invoice processing against the gateway simulator. The constructor creates profile 1
 * in the platform's data folder. startGateway writes a vault of numbered customers and points the
 * profile at a new simulator, and addInvoice puts matching rows in the profile's invoice table.
 * Invoice number, customer id and vault id all derive from the same index i, so sales(),
 * finalized() and resultCount() can check each invoice by i. sales() reads the simulator's request
 * log, so startGateway must run before it.
 */
#pragma once

// A profile whose invoices of 12/01/2026 are customers of a small vault,
// and the gateway simulator serving that vault over HTTPS.

#include "gateway_sim_process.h"
#include "invoices/memory_table.h"
#include "invoices/profile_invoices.h"
#include "payments/payscape.h"
#include "settings/profile.h"
#include "test_platform.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <memory>

struct ProcessingFixture
{
    static constexpr int kCustomers = 30;

    TestPlatform platform;
    // Profile_1 under the data folder; the constructor creates the folder before opening the
    // profile file in it.
    QString folder = platform.dataFolder() + QStringLiteral("Profiles/Profile_1/");
    std::unique_ptr<TPelProfile> profile;
    std::unique_ptr<GatewaySimProcess> sim;

    ProcessingFixture()
    {
        QDir().mkpath(folder);
        profile = std::make_unique<TPelProfile>(nullptr, folder + QStringLiteral("profile.ini"));
        profile->SetInvoiceDate(QStringLiteral("12/01/2026"));
        profile->Payscape().SetBillingDesc(QStringLiteral("Monthly service"));
    }

    // The default date of addInvoice.
    static QDate invoiceDay() { return QDate(2026, 12, 1); }
    // For i = 3: customer 1003, invoice number "5003", vault id "AR_1003".
    static int customerId(int i) { return 1000 + i; }
    static QString invoiceNo(int i) { return QString::number(5000 + i); }
    static QString vaultId(int i) { return QStringLiteral("AR_") + QString::number(customerId(i)); }

    // Customers AR_1001 ... with a card each.
    QString writeVault(int count = kCustomers) const
    {
        QJsonArray customers;
        for (int i = 1; i <= count; ++i)
            customers.append(QJsonObject{{QStringLiteral("customer_vault_id"), vaultId(i)},
                                         {QStringLiteral("first_name"), QStringLiteral("Ann")},
                                         {QStringLiteral("last_name"), QStringLiteral("Lee %1").arg(i)},
                                         {QStringLiteral("cc_number"), QStringLiteral("4111111111111111")},
                                         {QStringLiteral("cc_exp"), QStringLiteral("0628")}});
        // The merchant entry has the same user name and password as
        // GatewaySimProcess::DemoAccount, which pointProfileAt puts into the profile, so the
        // profile's account matches this vault.
        const QJsonObject vault{
            {QStringLiteral("merchant"), QJsonObject{{QStringLiteral("username"), QStringLiteral("pellucan-demo")},
                                                     {QStringLiteral("password"), QStringLiteral("gw-demo-pass")}}},
            {QStringLiteral("testAccount"), QJsonObject{{QStringLiteral("username"), QStringLiteral("demo")},
                                                        {QStringLiteral("password"), QStringLiteral("vorpalix")}}},
            {QStringLiteral("customers"), customers}};
        const QString path = platform.root() + QStringLiteral("vault.json");
        QFile file(path);
        // If the file cannot be opened, nothing is written, but the path is still returned.
        if (file.open(QIODevice::WriteOnly))
            file.write(QJsonDocument(vault).toJson());
        return path;
    }

    void startGateway(const QStringList &arguments = {}, int customers = kCustomers)
    {
        // Replaces any earlier simulator; the vault file is written before the process is started
        // with its path.
        sim = std::make_unique<GatewaySimProcess>(arguments, writeVault(customers));
        // Needs the started simulator, whose host and fingerprint go into the profile.
        sim->pointProfileAt(*profile);
    }

    MemoryTable &invoices() { return profile->Invoices().Table(); }
    MemoryTable &results() { return profile->Payscape().Table(); }

    // Invoice i (1-based) of the day: customer AR_(1000+i), $10 + i.
    void addInvoice(int i, int finalized = 0, const QDate &day = invoiceDay())
    {
        MemoryTable &t = invoices();
        MemRecord r = t.newRecord();
        r.setValue(QStringLiteral("InvoiceNo"), invoiceNo(i));
        r.setValue(QStringLiteral("AR_BillingCustomerID"), customerId(i));
        r.setValue(QStringLiteral("Date"), day);
        // In cents: i = 3 gives 1000 + 300 = 1300, that is $13.00.
        r.setValue(QStringLiteral("PaymentAmount"), QVariant::fromValue(Currency::fromCents(1000 + i * 100)));
        r.setValue(QStringLiteral("CustomerName"), QStringLiteral("Ann|||Lee %1").arg(i));
        r.setValue(QStringLiteral("CreditCardNumber"), QStringLiteral("4111111111111111"));
        r.setValue(QStringLiteral("CreditCardName"), QStringLiteral("Ann Lee"));
        r.setValue(QStringLiteral("CreditCardExpireMonth"), 6);
        r.setValue(QStringLiteral("CreditCardExpireYear"), 2028);
        r.setValue(QStringLiteral("ServiceType"), 2);
        r.setValue(QStringLiteral("VaultType"), 0);
        r.setValue(QStringLiteral("Finalized"), finalized);
        t.append(r);
    }
    void addInvoices(int count)
    {
        for (int i = 1; i <= count; ++i)
            addInvoice(i);
    }

    int finalized(int i)
    {
        MemoryTable &t = invoices();
        // Finds the row by invoice number and returns its Finalized value as an integer.
        return t.integer(t.locate(QStringLiteral("InvoiceNo"), invoiceNo(i)), t.field(QStringLiteral("Finalized")));
    }

    // The order ids of the sales the simulator received, in order.
    QStringList sales() const
    {
        QStringList orders;
        for (const GatewaySimProcess::Request &r : sim->requests()) {
            // Only requests to the transact path count as sales; a request without an orderid adds
            // an empty string.
            if (r.path == QLatin1String("/api/transact.php"))
                orders << r.field(QStringLiteral("orderid"));
        }
        return orders;
    }

    // Results table rows of an invoice.
    int resultCount(int i)
    {
        MemoryTable &t = results();
        int count = 0;
        for (int row = 0; row < t.rowCount(); ++row)
            count += t.text(row, 0) == invoiceNo(i) ? 1 : 0;
        return count;
    }

    QString journalPath() const { return folder + QStringLiteral("Payscape.Journal"); }
    QString logText() const
    {
        QString text;
        // Joins the text of every file in Logs, in the listing's name order; files that cannot be
        // opened are skipped.
        for (const QString &name : QDir(platform.dataFolder() + QStringLiteral("Logs")).entryList(QDir::Files)) {
            QFile f(platform.dataFolder() + QStringLiteral("Logs/") + name);
            if (f.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(f.readAll());
        }
        return text;
    }
};
