/*
 * Holds the rows of one vault report in a memory table, with one text column per vault field, and
 * classifies an invoice against those rows. PrepareCustomerVault must run before ReadReport.
 * ReadReport fills the rows from a fast scan of the plain report form, or else through a streaming
 * XML reader. Classify then looks for the invoice's vault id among the rows that were read.
 * ClearCustomerVault drops the definitions again.
 */
#include "payments/customer_vault.h"

#include "payments/gateway_invoice.h"
#include "payments/vault_report_scan.h"
#include "platform/errors.h"

#include <QXmlStreamReader>

namespace {

// The position of each name here is its column index in the table, and the Column enum below
// relies on these positions.
const QString kColumns[TPelCustomerVault::ColumnCount] = {
    QStringLiteral("customer_vault_id"), QStringLiteral("first_name"), QStringLiteral("last_name"),
    QStringLiteral("address_1"), QStringLiteral("address_2"), QStringLiteral("company"),
    QStringLiteral("city"), QStringLiteral("state"), QStringLiteral("postal_code"),
    QStringLiteral("country"), QStringLiteral("email"), QStringLiteral("phone"),
    QStringLiteral("cc_number"), QStringLiteral("cc_exp"), QStringLiteral("check_account"),
    QStringLiteral("check_aba"), QStringLiteral("check_name"), QStringLiteral("account_holder_type"),
    QStringLiteral("account_type"),
};

// These are the indices of the columns that Classify reads. Each value must match its name's
// position in kColumns.
enum Column { kId = 0, kFirstName = 1, kLastName = 2, kCompany = 5, kCcNumber = 12, kCheckAccount = 14 };

} // namespace

// There is no bounds check, so column must be in 0..ColumnCount-1.
const QString &TPelCustomerVault::ColumnName(int column)
{
    return kColumns[column];
}

void TPelCustomerVault::PrepareCustomerVault()
{
    // Made once and shared: the vault is prepared for every invoice.
    static const FieldDefs fields = [] {
        FieldDefs defs;
        for (const QString &name : kColumns)
            defs.append(FieldDef{name, FieldType::Text, 64, false});
        return defs;
    }();
    static const IndexDefs indexes{IndexDef{QStringLiteral("CustomerVaultID"), kColumns[kId], false, false, false}};
    m_table.fieldDefs() = fields;
    m_table.indexDefs() = indexes;
    // The field and index definitions are assigned before createTable, so the table opens with
    // them.
    m_table.createTable();
}

void TPelCustomerVault::ClearCustomerVault()
{
    m_table.fieldDefs().clear();
    m_table.indexDefs().clear();
    m_table.createTable();
}

bool TPelCustomerVault::ReadReport(const QByteArray &report, QString *errorText, bool quick)
{
    // A blank or whitespace-only report returns false, which means no error, and adds no row.
    if (report.trimmed().isEmpty())
        return false;
    // A report is read for every invoice of a run: the plain form that
    // gateways send is read without the general XML reader, whose time
    // is a good part of the client's own.
    if (quick) {
        // When the scan gives no result, the report is not in the plain form and falls through to
        // the general reader below.
        if (const std::optional<VaultReportScan> scan = ScanPlainVaultReport(report)) {
            if (scan->vaultError) {
                if (errorText)
                    *errorText = scan->errorText;
                // On a vault error no rows are kept, just as on the general reader's path.
                m_table.clearRows();
                return true;
            }
            for (const VaultReportScan::Record &record : scan->records) {
                MemRecord row = m_table.newRecord();
                // Only the columns the scan saw are set, and the others keep the new record's
                // defaults.
                for (int c = 0; c < ColumnCount; ++c)
                    if (record.seen[size_t(c)])
                        row.setValue(c, record.values[size_t(c)]);
                m_table.append(row);
            }
            return false;
        }
    }
    // depth counts the open elements: 1 is the root and 2 is one of its children. readElementText,
    // readRecords and skipCurrentElement each consume the element's end, so depth is lowered by
    // hand after each of them.
    QXmlStreamReader xml(report);
    xml.setNamespaceProcessing(false);
    bool vaultError = false;
    int depth = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            if (xml.isEndElement())
                --depth;
            continue;
        }
        ++depth;
        if (depth != 2)
            continue;
        // A child of the root element.
        if (xml.name() == u"error_response" && !vaultError) {
            vaultError = true;
            const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            --depth;
            if (errorText)
                *errorText = text;
        } else if (xml.name() == u"customer_vault" && !vaultError) {
            readRecords(xml);
            --depth;
        } else {
            xml.skipCurrentElement();
            --depth;
        }
    }
    // The exception is raised after reading, and rows appended before the error stay in the table.
    if (xml.hasError())
        throw PelFormatError(QStringLiteral("The customer vault report is not valid XML: %1 (line %2, column %3)")
                                 .arg(xml.errorString())
                                 .arg(xml.lineNumber())
                                 .arg(xml.columnNumber()));
    if (vaultError)
        m_table.clearRows();
    return vaultError;
}

// Entered with the reader on the customer_vault start element. readNextStartElement returns false
// at its end element, which ends both loops.
void TPelCustomerVault::readRecords(QXmlStreamReader &xml)
{
    // Each child element of "customer_vault" is one record; each column
    // takes the text of the record's first child element of its name.
    while (xml.readNextStartElement()) {
        MemRecord row = m_table.newRecord();
        bool seen[ColumnCount] = {};
        while (xml.readNextStartElement()) {
            int column = -1;
            for (int c = 0; c < ColumnCount; ++c) {
                if (xml.name() == kColumns[c]) {
                    column = c;
                    break;
                }
            }
            // Unknown elements and repeats of a column are skipped, so a second first_name never
            // overwrites the first.
            if (column < 0 || seen[column]) {
                xml.skipCurrentElement();
                continue;
            }
            seen[column] = true;
            row.setValue(column, xml.readElementText(QXmlStreamReader::IncludeChildElements));
        }
        // A record cut off by an XML error is not appended.
        if (!xml.hasError())
            m_table.append(row);
    }
}

// Scans the rows in order and answers from the first id match. Account data means a non-empty
// cc_number or check_account, and a name means a non-blank first, last or company field. For
// example, a matching row with a card number but blank names gives vsUpdateName. With no match,
// the result is vsAddCustomer when the invoice has usable account data, and vsNotFound otherwise.
TVaultStatus TPelCustomerVault::Classify(const QString &vaultId, const GatewayInvoice &invoice) const
{
    const bool usable = invoice.HasUsableAccountData();
    for (int row = 0; row < m_table.rowCount(); ++row) {
        if (m_table.text(row, kId).compare(vaultId, Qt::CaseInsensitive) != 0)
            continue;
        const bool nameless = m_table.text(row, kFirstName).trimmed().isEmpty()
            && m_table.text(row, kLastName).trimmed().isEmpty() && m_table.text(row, kCompany).trimmed().isEmpty();
        if (m_table.text(row, kCcNumber).isEmpty() && m_table.text(row, kCheckAccount).isEmpty())
            return usable ? TVaultStatus::vsUpdateAccount : TVaultStatus::vsNoAccountInfo;
        return nameless ? TVaultStatus::vsUpdateName : TVaultStatus::vsReady;
    }
    return usable ? TVaultStatus::vsAddCustomer : TVaultStatus::vsNotFound;
}
