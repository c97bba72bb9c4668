#pragma once

#include "invoices/profiled_mem_table.h"
#include "platform/currency.h"

#include <QDateTime>
#include <QHash>
#include <QString>

class IniContent;

// One gateway answer as the results table stores it.
struct PayscapeResult
{
    QString invoiceNo;
    QDateTime timeStamp;
    int response = 0; // 1 approved, 2 declined, 3 error
    int responseCode = 0;
    QString responseText;
    QString authCode;
    QString transactionID;
    QString avsResponse;
    QString cvvResponse;
    Currency paymentAmount;
    QString customerName;
};

// A profile's Payscape gateway: its settings (stored in profile.ini) and,
// as a table, the gateway's answers (Payscape.Log in the profile folder),
// oldest first.
class TPelPayscape : public TPelProfiledMemTable
{
public:
    explicit TPelPayscape(TPelProfile &profile);
    ~TPelPayscape() override;

    // The profile folder, with a trailing "/".
    const QString &ProfileFolder() const { return Folder(); }

    // Appends one answer (texts cut to their columns); the caller saves.
    void AddResult(const PayscapeResult &result);
    // Removes the answers stamped before the day six calendar months ago
    // and saves; the table's filter is left as it was.
    void PurgeOldResults();

    // The results table gained or lost rows, or a setting changed.
    bool IsModified() const override;

    bool TestMode() const { return m_testMode; }
    void SetTestMode(bool value);
    const QString &Username() const { return m_username; }
    void SetUsername(const QString &value);
    const QString &Password() const { return m_password; }
    void SetPassword(const QString &value);
    const QString &BillingDesc() const { return m_billingDesc; }
    void SetBillingDesc(const QString &value);
    const QString &Prefix() const { return m_prefix; }
    // Never empty, always ends in "_"; not tracked.
    void SetPrefix(const QString &value);
    const QString &mdfPaymentMethod() const { return m_mdfPaymentMethod; }
    void SetmdfPaymentMethod(const QString &value) { m_mdfPaymentMethod = value; }
    const QString &CustomerNumber() const { return m_customerNumber; }
    void SetCustomerNumber(const QString &value) { m_customerNumber = value; }

    // The gateway's host name, optionally with ":port"; both endpoints are
    // on it, over HTTPS.
    const QString &GatewayHost() const { return m_gatewayHost; }
    void SetGatewayHost(const QString &value);
    static QString defaultGatewayHost();
    // SHA-256 fingerprint (hex) of a gateway certificate the user chose to
    // trust for this profile; empty when none.
    const QString &GatewayTrustedCertSHA256() const { return m_gatewayTrustedCert; }
    void SetGatewayTrustedCertSHA256(const QString &value);
    // The gateway's public test account, used for sales in test mode.
    const QString &TestUsername() const { return m_testUsername; }
    void SetTestUsername(const QString &value);
    const QString &TestPassword() const { return m_testPassword; }
    void SetTestPassword(const QString &value);

    // Invoices whose last answer said the issuer wants no more charges on
    // the card (codes 261, 262, 263) are skipped; off unless the profile
    // turns it on.
    bool NoRetryHardDeclines() const { return m_noRetryHardDeclines; }
    void SetNoRetryHardDeclines(bool value);
    // The response code of the last answer recorded for each invoice.
    QHash<QString, int> LastResponseCodes();
    static bool IsHardDecline(int responseCode);

    // The settings were changed, or the results table gained or lost rows
    // since it was opened.
    bool Changed() const;
    void SetChanged(bool value) { m_settingsChanged = value; }
    bool SettingsChanged() const { return m_settingsChanged; }

    // Reads the Payscape section. During the run that copied an older
    // installation only the billing description is taken from the file.
    void LoadSettings(const IniContent &ini, bool migrated);
    void SaveSettings(IniContent &ini) const;

    // The prefix rule: empty becomes "AR_", a missing final "_" is added.
    static QString normalizedPrefix(const QString &value);

protected:
    // Whether the results table's row count differs from the count it had
    // when it was opened.
    bool tableModified() const { return TPelProfiledMemTable::IsModified(); }

    void DefineFields(MemoryTable &table) override;
    // Files from before PaymentAmount and CustomerName existed gain them.
    void AfterOpen() override;
    QString GetFileName() const override;

private:
    bool m_testMode = false;
    QString m_username;
    QString m_password;
    QString m_billingDesc;
    QString m_prefix = QStringLiteral("AR_");
    QString m_mdfPaymentMethod = QStringLiteral("0");
    QString m_customerNumber;
    QString m_gatewayHost = defaultGatewayHost();
    QString m_gatewayTrustedCert;
    QString m_testUsername = QStringLiteral("demo");
    QString m_testPassword = QStringLiteral("vorpalix");
    bool m_noRetryHardDeclines = false;
    bool m_settingsChanged = false;
};
