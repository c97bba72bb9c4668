#include "payments/payscape.h"

#include "settings/ini_content.h"

namespace {
const QString kSection = QStringLiteral("Payscape");

template <typename T>
void track(T &field, const T &value, bool &changed)
{
    if (field != value) {
        field = value;
        changed = true;
    }
}
} // namespace

TPelPayscape::TPelPayscape(QString profileFolder)
    : m_profileFolder(std::move(profileFolder))
{
}

TPelPayscape::~TPelPayscape() = default;

void TPelPayscape::SetTestMode(bool value) { track(m_testMode, value, m_settingsChanged); }
void TPelPayscape::SetUsername(const QString &value) { track(m_username, value, m_settingsChanged); }
void TPelPayscape::SetPassword(const QString &value) { track(m_password, value, m_settingsChanged); }
void TPelPayscape::SetBillingDesc(const QString &value) { track(m_billingDesc, value, m_settingsChanged); }
void TPelPayscape::SetPrefix(const QString &value) { m_prefix = normalizedPrefix(value); }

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
        SetPrefix(ini.readString(kSection, QStringLiteral("Prefix"), QStringLiteral("AR_")));
        m_mdfPaymentMethod = ini.readString(kSection, QStringLiteral("mdfPaymentMethod"), QStringLiteral("0"));
        m_customerNumber = ini.readString(kSection, QStringLiteral("CustomerNumber"), QString());
    }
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
}
