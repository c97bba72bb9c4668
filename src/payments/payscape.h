#pragma once

#include <QString>

class IniContent;

// A profile's Payscape gateway: its settings (stored in profile.ini) and,
// as a table, the gateway's answers (Payscape.Log in the profile folder).
class TPelPayscape
{
public:
    explicit TPelPayscape(QString profileFolder);
    virtual ~TPelPayscape();
    TPelPayscape(const TPelPayscape &) = delete;
    TPelPayscape &operator=(const TPelPayscape &) = delete;

    const QString &ProfileFolder() const { return m_profileFolder; }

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
    virtual bool tableModified() const { return false; }

private:
    QString m_profileFolder;
    bool m_testMode = false;
    QString m_username;
    QString m_password;
    QString m_billingDesc;
    QString m_prefix = QStringLiteral("AR_");
    QString m_mdfPaymentMethod = QStringLiteral("0");
    QString m_customerNumber;
    bool m_settingsChanged = false;
};
