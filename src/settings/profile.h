#pragma once

#include <QString>

#include <memory>

class TPelAppSettings;
class TPelPayscape;
class TPelProfileInvoices;

// One named set of SW21 server settings, gateway settings and the dates
// last used on the work screens, stored encrypted in its folder's
// profile.ini next to the profile's tables.
class TPelProfile
{
public:
    // Loads the file (an absent file gives every default). `owner` may be
    // null outside the running program.
    TPelProfile(TPelAppSettings *owner, QString fileName);
    ~TPelProfile();
    TPelProfile(const TPelProfile &) = delete;
    TPelProfile &operator=(const TPelProfile &) = delete;

    void Load();
    // Writes every key; the changed flag is cleared even when writing fails.
    void Save();
    // Must the profile be saved? Consults the invoice table's row count.
    bool Changed();
    // Marks the profile disabled, saves it and renames its folder to
    // "Removed_" + old name.
    void Remove();

    const QString &FileName() const { return m_fileName; }
    // Where the last load kept a profile file it could not read; else empty.
    const QString &UnreadableFileKept() const { return m_unreadableKept; }
    // The profile folder, with a trailing "/".
    QString Folder() const;
    TPelAppSettings *Owner() const { return m_owner; }

    const QString &ProfileName() const { return m_profileName; }
    void SetProfileName(const QString &value);
    bool ProfileDisabled() const { return m_profileDisabled; }
    void SetProfileDisabled(bool value);
    bool ProfileDefault() const { return m_profileDefault; }
    void SetProfileDefault(bool value);

    const QString &InvoiceDate() const { return m_invoiceDate; }
    void SetInvoiceDate(const QString &value); // trimmed first
    const QString &ReportDate() const { return m_reportDate; }
    void SetReportDate(const QString &value);  // also empties the last-billing cache
    // ReportDate minus one calendar month as "mm/dd/yyyy" with the system's
    // date separator, cached. Throws PelConvertError when ReportDate is not
    // a date.
    QString LastBilling();
    void SetLastBilling(const QString &value);

    const QString &ServerIP() const { return m_serverIP; }
    void SetServerIP(const QString &value) { m_serverIP = value; }
    int ServerPort() const { return m_serverPort; }
    void SetServerPort(int value) { m_serverPort = value; }
    bool ServerASP() const { return m_serverASP; }
    void SetServerASP(bool value) { m_serverASP = value; }
    bool APIValid() const { return m_apiValid; }
    void SetAPIValid(bool value) { m_apiValid = value; }
    const QString &APIAgentName() const { return m_apiAgentName; }
    const QString &APIAgentPassword() const { return m_apiAgentPassword; }
    void SetAPIAgentPassword(const QString &value);
    const QString &APIMasterID() const { return m_apiMasterID; }
    void SetAPIMasterID(const QString &value);
    const QString &APIUserName() const { return m_apiUserName; }
    void SetAPIUserName(const QString &value);
    const QString &APIPassword() const { return m_apiPassword; }
    void SetAPIPassword(const QString &value);
    const QString &APICompanyID() const { return m_apiCompanyID; }
    void SetAPICompanyID(const QString &value);

    // SHA-256 fingerprint (hex) of a server certificate the user chose to
    // trust for this profile; empty when none.
    const QString &TrustedCertSHA256() const { return m_trustedCert; }
    void SetTrustedCertSHA256(const QString &value);

    // The import checks card numbers by their brand, and routing numbers by
    // length and check digit. Off unless the profile's Services page turns
    // them on ([Import] in profile.ini).
    bool ForceValidCreditCardNumbers() const { return m_forceValidCards; }
    void SetForceValidCreditCardNumbers(bool value);
    bool ForceValidRoutingNumbers() const { return m_forceValidRouting; }
    void SetForceValidRoutingNumbers(bool value);

    TPelPayscape &Payscape() { return *m_payscape; }
    const TPelPayscape &Payscape() const { return *m_payscape; }
    // The invoice table object, created (not opened) on first use.
    TPelProfileInvoices &Invoices();
    // Writes and closes both tables. After trying both, throws PelIoError
    // naming every table that could not be written (with the system's
    // message); such a table stays open with its rows. Destroying the
    // profile does the same but can only log failures.
    void CloseTables();

private:
    template <typename T>
    void track(T &field, const T &value);
    // Whether the invoice table reports a change (without opening it).
    bool invoicesModified();

    TPelAppSettings *m_owner;
    QString m_fileName;
    QString m_unreadableKept;
    QString m_lastBilling;
    bool m_apiValid = false;
    bool m_serverASP = false;
    int m_serverPort = 2143;
    QString m_serverIP;
    QString m_apiAgentName = QStringLiteral("Pellucan");
    QString m_reportDate;
    QString m_apiMasterID;
    QString m_invoiceDate;
    QString m_apiPassword;
    QString m_apiCompanyID;
    QString m_apiUserName;
    QString m_apiAgentPassword;
    QString m_trustedCert;
    bool m_changed = false;
    bool m_profileDisabled = false;
    bool m_profileDefault = false;
    QString m_profileName = QStringLiteral("New Profile");
    bool m_forceValidCards = false;
    bool m_forceValidRouting = false;
    std::unique_ptr<TPelPayscape> m_payscape;
    std::unique_ptr<TPelProfileInvoices> m_invoices;
};
