/*
 * Support for the table tests. ProfileTables builds a profile in a fresh folder under the test
 * platform's root, and addInvoice appends rows that fill the columns a row needs.
 */
#pragma once

#include "invoices/memory_table.h"
#include "invoices/profile_invoices.h"
#include "settings/profile.h"
#include "test_platform.h"

#include <QDir>
#include <QFile>

#include <memory>

// A profile in a fresh folder, for the table tests.
struct ProfileTables
{
    // Declared first, so the platform exists before folder is computed from its root.
    TestPlatform platform;
    QString folder = platform.root() + QStringLiteral("Profiles/Profile_1/");
    std::unique_ptr<TPelProfile> profile;

    ProfileTables()
    {
        QDir().mkpath(folder);
        profile = std::make_unique<TPelProfile>(nullptr, folder + QStringLiteral("profile.ini"));
    }

    QString invoiceFile() const { return folder + QStringLiteral("Invoices.bin"); }

    // A file that cannot be opened reads as an empty array.
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// Appends an invoice row with the required columns filled.
inline int addInvoice(MemoryTable &t, const QString &no, const QDate &date = {}, int finalized = 0)
{
    MemRecord r = t.newRecord();
    r.setValue(QStringLiteral("InvoiceNo"), no);
    r.setValue(QStringLiteral("Date"), date);
    r.setValue(QStringLiteral("ServiceType"), 2);
    r.setValue(QStringLiteral("VaultType"), 0);
    r.setValue(QStringLiteral("Finalized"), finalized);
    // Returns the appended row's index, which callers pass to record().
    return t.append(r);
}
