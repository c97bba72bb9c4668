/*
 * Keeps one profile's gateway settings and its log of gateway answers. The settings are loaded
 * from and saved to the ini section "Payscape"; most setters go through track, which raises
 * m_settingsChanged only on a real change, and Changed and IsModified join that flag with the
 * table's own modified state. The answer table is defined by DefineFields, given two columns older
 * files lack in AfterOpen, appended to by AddResult, trimmed by PurgeOldResults and read back by
 * LastResponseCodes.
 */
#include "payments/payscape.h"

#include "invoices/memory_table.h"
#include "settings/ini_content.h"

namespace {
const QString kSection = QStringLiteral("Payscape");
const QString kGatewayHost = QStringLiteral("GatewayHost");
const QString kTrustedCert = QStringLiteral("TrustedCertSHA256");
const QString kTestUserName = QStringLiteral("TestUserName");
const QString kTestPassword = QStringLiteral("TestPassword");
const QString kNoRetryHardDeclines = QStringLiteral("NoRetryHardDeclines");

// Assigning an equal value leaves `changed` alone, so writing back the values a form already
// showed does not mark the settings modified.
template <typename T>
void track(T &field, const T &value, bool &changed)
{
    if (field != value) {
        field = value;
        changed = true;
    }
}
} // namespace

TPelPayscape::TPelPayscape(TPelProfile &profile) : TPelProfiledMemTable(profile) {}

TPelPayscape::~TPelPayscape() = default;

void TPelPayscape::SetTestMode(bool value) { track(m_testMode, value, m_settingsChanged); }
void TPelPayscape::SetUsername(const QString &value) { track(m_username, value, m_settingsChanged); }
void TPelPayscape::SetPassword(const QString &value) { track(m_password, value, m_settingsChanged); }
void TPelPayscape::SetBillingDesc(const QString &value) { track(m_billingDesc, value, m_settingsChanged); }
void TPelPayscape::SetPrefix(const QString &value) { m_prefix = normalizedPrefix(value); }
void TPelPayscape::SetGatewayHost(const QString &value) { track(m_gatewayHost, value, m_settingsChanged); }
void TPelPayscape::SetGatewayTrustedCertSHA256(const QString &value)
{
    track(m_gatewayTrustedCert, value, m_settingsChanged);
}
void TPelPayscape::SetNoRetryHardDeclines(bool value)
{
    track(m_noRetryHardDeclines, value, m_settingsChanged);
}
void TPelPayscape::SetTestUsername(const QString &value) { track(m_testUsername, value, m_settingsChanged); }
void TPelPayscape::SetTestPassword(const QString &value) { track(m_testPassword, value, m_settingsChanged); }

QString TPelPayscape::defaultGatewayHost()
{
    return QStringLiteral("secure.payscapegateway.com");
}

// An empty value becomes "AR_" and a missing trailing underscore is added: "CUST" gives "CUST_",
// "CUST_" stays as it is.
QString TPelPayscape::normalizedPrefix(const QString &value)
{
    if (value.isEmpty())
        return QStringLiteral("AR_");
    return value.endsWith(u'_') ? value : value + u'_';
}

bool TPelPayscape::Changed() const
{
    return tableModified() || m_settingsChanged;
}

// With `migrated`, the account fields are reset instead of read, while the billing description and
// the gateway, certificate, test-account and hard-decline keys are read either way. Fields are
// assigned directly, so loading does not raise m_settingsChanged.
void TPelPayscape::LoadSettings(const IniContent &ini, bool migrated)
{
    m_billingDesc = ini.readString(kSection, QStringLiteral("BillingDesc"), QString());
    if (migrated) {
        m_username.clear();
        m_password.clear();
        m_testMode = false;
        m_prefix = QStringLiteral("AR_");
        m_mdfPaymentMethod = QStringLiteral("0");
        m_customerNumber.clear();
    } else {
        m_username = ini.readString(kSection, QStringLiteral("UserName"), QString());
        m_password = ini.readString(kSection, QStringLiteral("Password"), QString());
        m_testMode = ini.readBool(kSection, QStringLiteral("TestMode"), false);
        // Goes through SetPrefix so a stored prefix without its underscore is normalized on load.
        SetPrefix(ini.readString(kSection, QStringLiteral("Prefix"), QStringLiteral("AR_")));
        m_mdfPaymentMethod = ini.readString(kSection, QStringLiteral("mdfPaymentMethod"), QStringLiteral("0"));
        m_customerNumber = ini.readString(kSection, QStringLiteral("CustomerNumber"), QString());
    }
    // Missing keys fall back to the same defaults SaveSettings compares against, so a file without
    // them loads and saves back without gaining them.
    m_gatewayHost = ini.readString(kSection, kGatewayHost, defaultGatewayHost());
    m_gatewayTrustedCert = ini.readString(kSection, kTrustedCert, QString());
    m_testUsername = ini.readString(kSection, kTestUserName, QStringLiteral("demo"));
    m_testPassword = ini.readString(kSection, kTestPassword, QStringLiteral("vorpalix"));
    m_noRetryHardDeclines = ini.readBool(kSection, kNoRetryHardDeclines, false);
}

void TPelPayscape::SaveSettings(IniContent &ini) const
{
    ini.writeString(kSection, QStringLiteral("UserName"), m_username);
    ini.writeString(kSection, QStringLiteral("Password"), m_password);
    ini.writeString(kSection, QStringLiteral("BillingDesc"), m_billingDesc);
    ini.writeBool(kSection, QStringLiteral("TestMode"), m_testMode);
    ini.writeString(kSection, QStringLiteral("Prefix"), m_prefix);
    ini.writeString(kSection, QStringLiteral("mdfPaymentMethod"), m_mdfPaymentMethod);
    ini.writeString(kSection, QStringLiteral("CustomerNumber"), m_customerNumber);
    // Written only when set or already present, so files keep their shape.
    const auto writeIfUsed = [&](const QString &key, const QString &value, const QString &absent) {
        // A host equal to the default is skipped on a file without GatewayHost, but a file that
        // has the key gets the default written over its old value.
        if (value != absent || ini.valueExists(kSection, key))
            ini.writeString(kSection, key, value);
    };
    writeIfUsed(kGatewayHost, m_gatewayHost, defaultGatewayHost());
    writeIfUsed(kTrustedCert, m_gatewayTrustedCert, QString());
    writeIfUsed(kTestUserName, m_testUsername, QStringLiteral("demo"));
    writeIfUsed(kTestPassword, m_testPassword, QStringLiteral("vorpalix"));
    // The flag is treated the same way, with false as its default.
    if (m_noRetryHardDeclines || ini.valueExists(kSection, kNoRetryHardDeclines))
        ini.writeBool(kSection, kNoRetryHardDeclines, m_noRetryHardDeclines);
}

QString TPelPayscape::GetFileName() const
{
    return QStringLiteral("Payscape.Log");
}

bool TPelPayscape::IsModified() const
{
    return tableModified() || m_settingsChanged;
}

// Both definition lists are cleared first, so the fields and the one index are defined exactly
// once even on a table that already had definitions.
void TPelPayscape::DefineFields(MemoryTable &table)
{
    table.fieldDefs().clear();
    table.addField(QStringLiteral("InvoiceNo"), FieldType::Text, 30, true);
    table.addField(QStringLiteral("TimeStamp"), FieldType::DateTime, 0, true);
    table.addField(QStringLiteral("Response"), FieldType::Integer, 0, true);
    table.addField(QStringLiteral("ResponseCode"), FieldType::Integer, 0, true);
    table.addField(QStringLiteral("ResponseText"), FieldType::Text, 256);
    table.addField(QStringLiteral("Authcode"), FieldType::Text, 256);
    table.addField(QStringLiteral("TransactionID"), FieldType::Text, 256);
    table.addField(QStringLiteral("AVSResponse"), FieldType::Text, 1);
    table.addField(QStringLiteral("CVVResponse"), FieldType::Text, 1);
    table.indexDefs().clear();
    table.addIndex(IndexDef{QStringLiteral("Invoice"), QStringLiteral("InvoiceNo"), false, false, true});
}

void TPelPayscape::AfterOpen()
{
    TPelProfiledMemTable::AfterOpen();
    MemoryTable &table = Table();
    // Tables without these columns are restructured to add whichever is missing; when both are
    // present the table is left untouched.
    const bool hasAmount = table.fieldIndex(QStringLiteral("PaymentAmount")) >= 0;
    const bool hasName = table.fieldIndex(QStringLiteral("CustomerName")) >= 0;
    if (hasAmount && hasName)
        return;
    Restructure(table, [&](MemoryTable &t) {
        if (!hasAmount)
            t.addField(QStringLiteral("PaymentAmount"), FieldType::Currency);
        if (!hasName)
            t.addField(QStringLiteral("CustomerName"), FieldType::Text, 50);
    });
}

// AddResult only appends, so one invoice can have several rows; LastResponseCodes picks the
// latest.
void TPelPayscape::AddResult(const PayscapeResult &result)
{
    MemoryTable &table = Table();
    MemRecord record = table.newRecord();
    record.setValue(QStringLiteral("InvoiceNo"), result.invoiceNo);
    record.setValue(QStringLiteral("TimeStamp"), result.timeStamp);
    record.setValue(QStringLiteral("Response"), result.response);
    record.setValue(QStringLiteral("ResponseCode"), result.responseCode);
    record.setValue(QStringLiteral("ResponseText"), result.responseText);
    record.setValue(QStringLiteral("AuthCode"), result.authCode);
    record.setValue(QStringLiteral("TransactionID"), result.transactionID);
    record.setValue(QStringLiteral("AVSResponse"), result.avsResponse);
    record.setValue(QStringLiteral("CVVResponse"), result.cvvResponse);
    record.setValue(QStringLiteral("PaymentAmount"), QVariant::fromValue(result.paymentAmount));
    record.setValue(QStringLiteral("CustomerName"), result.customerName);
    table.append(record);
}

void TPelPayscape::PurgeOldResults()
{
    // Drops rows stamped before midnight at the start of the cut-off day from purgeCutOff.
    deleteWhere(QStringLiteral("TimeStamp"), TableFilter::Op::Less, QDateTime(purgeCutOff(), QTime(0, 0)));
}

QHash<QString, int> TPelPayscape::LastResponseCodes()
{
    MemoryTable &table = Table();
    const int invoiceCol = table.field(QStringLiteral("InvoiceNo"));
    const int codeCol = table.field(QStringLiteral("ResponseCode"));
    // Answers are appended oldest first: the last one written wins.
    QHash<QString, int> codes;
    // For an invoice with rows coded 300 then 100, the later insert replaces the earlier one,
    // leaving 100.
    for (int row = 0; row < table.rowCount(); ++row)
        codes.insert(table.text(row, invoiceCol), table.integer(row, codeCol));
    return codes;
}

bool TPelPayscape::IsHardDecline(int responseCode)
{
    // True only for 261, 262 and 263; every other code, 0 included, is not a hard decline.
    return responseCode == 261 || responseCode == 262 || responseCode == 263;
}
