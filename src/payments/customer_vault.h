#pragma once

#include "invoices/memory_table.h"

#include <QByteArray>
#include <QString>

class QXmlStreamReader;
struct GatewayInvoice;

// What the vault lookup found for one invoice; it decides the request.
enum class TVaultStatus {
    vsNotQueried,    // the invoice is paid; the vault was not asked
    vsAddCustomer,   // not in the vault; the invoice has account data
    vsReady,         // in the vault with account data and a name
    vsNoAccountInfo, // in the vault without account data, none on the invoice
    vsNotFound,      // not in the vault, no account data on the invoice
    vsUpdateAccount, // in the vault without account data; the invoice has some
    vsVaultError,    // the vault report answered with an error
    vsUpdateName,    // in the vault with account data but no name at all
    // The invoice has no billing customer id (stored as -1): its vault id
    // would be shared by every such invoice, so the vault is not asked.
    vsNoCustomerId,
};

// The result of a lookup: the status, and the vault's error text for
// vsVaultError.
struct VaultLookup
{
    TVaultStatus status = TVaultStatus::vsNotQueried;
    QString errorText;
};

// The customer vault table: the records of one vault report, nineteen
// text columns of up to 64 characters with an index on the vault id. It
// holds rows only during one lookup.
class TPelCustomerVault
{
public:
    static constexpr int ColumnCount = 19;
    static const QString &ColumnName(int column);

    // Defines the columns and the index and opens the table empty.
    void PrepareCustomerVault();
    // Drops the rows, the index and the column definitions.
    void ClearCustomerVault();

    // Reads a vault report into the prepared table. A document without
    // content, or without "customer_vault", adds no row. Returns true and
    // the text of "error_response" when the report holds one. Throws
    // PelFormatError when the text is not well-formed XML. Without
    // `quick`, always through the general XML reader (for checks).
    bool ReadReport(const QByteArray &report, QString *errorText, bool quick = true);

    // The status for an invoice whose vault id is `vaultId`, from the rows
    // read (the id compared without regard to letter case).
    TVaultStatus Classify(const QString &vaultId, const GatewayInvoice &invoice) const;

    const MemoryTable &Table() const { return m_table; }

private:
    void readRecords(QXmlStreamReader &xml);

    MemoryTable m_table;
};
