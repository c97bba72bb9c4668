#include "payments/customer_vault.h"

#include "payments/gateway_invoice.h"
#include "platform/errors.h"

#include <QDomDocument>

namespace {

const QString kColumns[TPelCustomerVault::ColumnCount] = {
    QStringLiteral("customer_vault_id"), QStringLiteral("first_name"), QStringLiteral("last_name"),
    QStringLiteral("address_1"), QStringLiteral("address_2"), QStringLiteral("company"),
    QStringLiteral("city"), QStringLiteral("state"), QStringLiteral("postal_code"),
    QStringLiteral("country"), QStringLiteral("email"), QStringLiteral("phone"),
    QStringLiteral("cc_number"), QStringLiteral("cc_exp"), QStringLiteral("check_account"),
    QStringLiteral("check_aba"), QStringLiteral("check_name"), QStringLiteral("account_holder_type"),
    QStringLiteral("account_type"),
};

enum Column { kId = 0, kFirstName = 1, kLastName = 2, kCompany = 5, kCcNumber = 12, kCheckAccount = 14 };

} // namespace

const QString &TPelCustomerVault::ColumnName(int column)
{
    return kColumns[column];
}

void TPelCustomerVault::PrepareCustomerVault()
{
    m_table.fieldDefs().clear();
    for (const QString &name : kColumns)
        m_table.addField(name, FieldType::Text, 64);
    m_table.indexDefs().clear();
    m_table.addIndex(IndexDef{QStringLiteral("CustomerVaultID"), kColumns[kId], false, false, false});
    m_table.createTable();
}

void TPelCustomerVault::ClearCustomerVault()
{
    m_table.fieldDefs().clear();
    m_table.indexDefs().clear();
    m_table.createTable();
}

bool TPelCustomerVault::ReadReport(const QByteArray &report, QString *errorText)
{
    if (report.trimmed().isEmpty())
        return false;
    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(report, &message, &line, &column))
        throw PelFormatError(QStringLiteral("The customer vault report is not valid XML: %1 (line %2, column %3)")
                                 .arg(message)
                                 .arg(line)
                                 .arg(column));
    const QDomElement root = document.documentElement();
    const QDomElement error = root.firstChildElement(QStringLiteral("error_response"));
    if (!error.isNull()) {
        if (errorText)
            *errorText = error.text();
        return true;
    }
    const QDomElement vault = root.firstChildElement(QStringLiteral("customer_vault"));
    for (QDomElement record = vault.firstChildElement(); !record.isNull(); record = record.nextSiblingElement()) {
        MemRecord row = m_table.newRecord();
        for (int c = 0; c < ColumnCount; ++c) {
            const QDomElement value = record.firstChildElement(kColumns[c]);
            if (!value.isNull())
                row.setValue(c, value.text());
        }
        m_table.append(row);
    }
    return false;
}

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
