/*
 * Holds one profile's settings in fields and moves them to and from its encrypted profile.ini.
 * Load and Save each open a fresh TDecIniFile with the stored-file passphrase, use fixed keys in
 * the Setting, APISetting and Import sections, pass the same file to the payscape object, and
 * close it so that a write error throws. Setters that go through track raise the changed flag only
 * for a real change. Changed also asks the invoice table, but only once that table has been
 * created. Remove and CloseTables keep the two tables in step with the profile folder.
 */
#include "settings/profile.h"

#include "invoices/profile_invoices.h"
#include "payments/payscape.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "platform/regional_settings.h"
#include "settings/app_settings.h"
#include "settings/dec_ini_file.h"
#include "settings/stored_file_passphrase.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <functional>

namespace {
const QString kSetting = QStringLiteral("Setting");
const QString kApi = QStringLiteral("APISetting");
const QString kImport = QStringLiteral("Import");
const QString kCheckCards = QStringLiteral("CheckCardNumbers");
const QString kCheckRouting = QStringLiteral("CheckRoutingNumbers");

// Clears the flag on every way out, as loads and saves promise.
struct ClearOnExit
{
    // This runs in the destructor, so it fires both on a normal return and when an exception
    // leaves the scope.
    std::function<void()> clear;
    ~ClearOnExit() { clear(); }
};
} // namespace

TPelProfile::TPelProfile(TPelAppSettings *owner, QString fileName)
    : m_owner(owner), m_fileName(std::move(fileName)),
      m_payscape(std::make_unique<TPelPayscape>(*this))
{
    Load();
    m_changed = false;
}

TPelProfile::~TPelProfile() = default;

QString TPelProfile::Folder() const
{
    return QFileInfo(m_fileName).absolutePath() + u'/';
}

template <typename T>
void TPelProfile::track(T &field, const T &value)
{
    // Only a different value raises the flag, so setting the same value again leaves an unchanged
    // profile unchanged.
    if (field != value) {
        field = value;
        m_changed = true;
    }
}

void TPelProfile::SetProfileName(const QString &value) { track(m_profileName, value); }
void TPelProfile::SetProfileDisabled(bool value) { track(m_profileDisabled, value); }
void TPelProfile::SetProfileDefault(bool value) { track(m_profileDefault, value); }
void TPelProfile::SetInvoiceDate(const QString &value) { track(m_invoiceDate, value.trimmed()); }
void TPelProfile::SetLastBilling(const QString &value) { track(m_lastBilling, value); }
void TPelProfile::SetAPIAgentPassword(const QString &value) { track(m_apiAgentPassword, value); }
void TPelProfile::SetAPIMasterID(const QString &value) { track(m_apiMasterID, value); }
void TPelProfile::SetAPIUserName(const QString &value) { track(m_apiUserName, value); }
void TPelProfile::SetAPIPassword(const QString &value) { track(m_apiPassword, value); }
void TPelProfile::SetAPICompanyID(const QString &value) { track(m_apiCompanyID, value); }
void TPelProfile::SetTrustedCertSHA256(const QString &value) { track(m_trustedCert, value); }
void TPelProfile::SetForceValidCreditCardNumbers(bool value) { track(m_forceValidCards, value); }
void TPelProfile::SetForceValidRoutingNumbers(bool value) { track(m_forceValidRouting, value); }

void TPelProfile::SetReportDate(const QString &value)
{
    track(m_reportDate, value);
    // The cache is emptied even when the date is unchanged, so the next LastBilling call computes
    // it again.
    m_lastBilling.clear();
}

void TPelProfile::Load()
{
    // However the load ends, including by an exception, the gateway object is left marked
    // unchanged.
    ClearOnExit done{[this] { m_payscape->SetChanged(false); }};
    TDecIniFile ini(m_fileName);
    ini.SetPassphrase(storedFilePassphrase());

    m_profileName = ini.readString(kSetting, QStringLiteral("ProfileName"), QStringLiteral("New Profile"));
    m_profileDisabled = ini.readBool(kSetting, QStringLiteral("ProfileDisabled"), false);
    m_profileDefault = ini.readBool(kSetting, QStringLiteral("ProfileDefault"), false);
    m_lastBilling = ini.readString(kSetting, QStringLiteral("LastBilling"), QString());
    m_reportDate = ini.readString(kSetting, QStringLiteral("ReportDate"), QString());
    m_invoiceDate = ini.readString(kSetting, QStringLiteral("InvoiceDate"), QString());

    m_serverIP = ini.readString(kApi, QStringLiteral("ServerIP"), QString());
    m_serverPort = ini.readInteger(kApi, QStringLiteral("ServerPort"), 2143);
    m_serverASP = ini.readBool(kApi, QStringLiteral("ServerASP"), false);
    m_apiValid = ini.readBool(kApi, QStringLiteral("Valid"), false);
    // The agent name is fixed and is never read from the file.
    m_apiAgentName = QStringLiteral("Pellucan");
    m_apiAgentPassword = ini.readString(kApi, QStringLiteral("AgentPassword"), QString());
    m_apiMasterID = ini.readString(kApi, QStringLiteral("MasterID"), QString());
    m_apiUserName = ini.readString(kApi, QStringLiteral("UserName"), QString());
    m_apiPassword = ini.readString(kApi, QStringLiteral("Password"), QString());
    m_apiCompanyID = ini.readString(kApi, QStringLiteral("CompanyID"), QString());
    m_trustedCert = ini.readString(kApi, QStringLiteral("TrustedCertSHA256"), QString());

    m_forceValidCards = ini.readBool(kImport, kCheckCards, false);
    m_forceValidRouting = ini.readBool(kImport, kCheckRouting, false);

    // The second argument is false when the profile has no owner.
    m_payscape->LoadSettings(ini, m_owner && m_owner->Migrated());
    // The value stored under LastBilling is only ever a copy of ReportDate.
    m_lastBilling.clear();
    // Closing rewrites the file even after a load. An unreadable file is kept beside it first, and
    // a failure to keep it or to write throws out of Load.
    ini.close();
    // This is recorded only after close succeeds, and it is empty when the file could be read.
    m_unreadableKept = ini.keptCopy();
}

void TPelProfile::Save()
{
    // The flag is cleared on every exit, so after a failed write the profile reports unchanged
    // unless the invoice table has changes.
    ClearOnExit done{[this] { m_changed = false; }};
    TDecIniFile ini(m_fileName);
    // The existing file is read first, so keys and sections that this code does not write stay in
    // it.
    ini.SetPassphrase(storedFilePassphrase());

    ini.writeString(kSetting, QStringLiteral("ProfileName"), m_profileName);
    // The LastBilling key always receives ReportDate, and Load discards it again.
    ini.writeString(kSetting, QStringLiteral("LastBilling"), m_reportDate);
    ini.writeString(kSetting, QStringLiteral("ReportDate"), m_reportDate);
    ini.writeString(kSetting, QStringLiteral("InvoiceDate"), m_invoiceDate);
    ini.writeBool(kSetting, QStringLiteral("ProfileDisabled"), m_profileDisabled);
    ini.writeBool(kSetting, QStringLiteral("ProfileDefault"), m_profileDefault);

    ini.writeString(kApi, QStringLiteral("ServerIP"), m_serverIP);
    ini.writeInteger(kApi, QStringLiteral("ServerPort"), m_serverPort);
    ini.writeBool(kApi, QStringLiteral("ServerASP"), m_serverASP);
    ini.writeBool(kApi, QStringLiteral("Valid"), m_apiValid);
    ini.writeString(kApi, QStringLiteral("AgentPassword"), m_apiAgentPassword);
    ini.writeString(kApi, QStringLiteral("MasterID"), m_apiMasterID);
    ini.writeString(kApi, QStringLiteral("UserName"), m_apiUserName);
    ini.writeString(kApi, QStringLiteral("Password"), m_apiPassword);
    ini.writeString(kApi, QStringLiteral("CompanyID"), m_apiCompanyID);
    // The fingerprint key is added only once a fingerprint is set; after that it stays in the
    // file, even when emptied.
    if (!m_trustedCert.isEmpty() || ini.valueExists(kApi, QStringLiteral("TrustedCertSHA256")))
        ini.writeString(kApi, QStringLiteral("TrustedCertSHA256"), m_trustedCert);

    m_payscape->SaveSettings(ini);
    // Written once set, so that a profile that never used them keeps its file.
    if (m_forceValidCards || ini.valueExists(kImport, kCheckCards))
        ini.writeBool(kImport, kCheckCards, m_forceValidCards);
    if (m_forceValidRouting || ini.valueExists(kImport, kCheckRouting))
        ini.writeBool(kImport, kCheckRouting, m_forceValidRouting);
    ini.close();
}

TPelProfileInvoices &TPelProfile::Invoices()
{
    // The table is created on first use and is not opened; invoicesModified relies on the pointer
    // being null when the table was never used.
    if (!m_invoices)
        m_invoices = std::make_unique<TPelProfileInvoices>(*this);
    return *m_invoices;
}

bool TPelProfile::invoicesModified()
{
    // A table that was never opened holds no changes; asking must not load it.
    return m_invoices && m_invoices->IsModified();
}

void TPelProfile::CloseTables()
{
    QStringList failures;
    // The payscape table comes first, then the invoice table; a null invoice pointer means it was
    // never created, so it is skipped.
    for (TPelMemTable *table : {static_cast<TPelMemTable *>(m_payscape.get()),
                                static_cast<TPelMemTable *>(m_invoices.get())}) {
        if (!table)
            continue;
        try {
            table->CloseTable();
        } catch (const PelError &e) {
            // Failures are collected so that the second table is still written after the first one
            // fails.
            failures.append(e.message());
        }
    }
    if (!failures.isEmpty())
        throw PelIoError(failures.join(QStringLiteral("\r\n")));
}

bool TPelProfile::Changed()
{
    if (m_changed)
        return true;
    if (invoicesModified()) {
        // The invoice change is stored in m_changed, so later calls answer true without asking the
        // table, until Save clears the flag.
        m_changed = true;
        return true;
    }
    return false;
}

void TPelProfile::Remove()
{
    SetProfileDisabled(true);
    // If Save or CloseTables throws, Remove stops and the folder is not renamed. Otherwise the
    // saved disabled flag moves with the folder.
    Save();
    // The tables are written to the folder before it changes its name, and
    // are found in the new folder if they are used again.
    CloseTables();
    const QString folder = QFileInfo(m_fileName).absolutePath();
    const QFileInfo folderInfo(folder);
    // Example: the folder "/data/P1" of "/data/P1/profile.ini" becomes "/data/Removed_P1".
    const QString target = folderInfo.absolutePath() + QStringLiteral("/Removed_") + folderInfo.fileName();
    // A failed rename is ignored: the profile stays disabled either way.
    if (QDir().rename(folder, target)) {
        m_fileName = target + QStringLiteral("/profile.ini");
        m_payscape->FollowProfileFolder();
        if (m_invoices)
            m_invoices->FollowProfileFolder();
    }
}

QString TPelProfile::LastBilling()
{
    if (m_lastBilling.isEmpty()) {
        const RegionalSettings &regional = Platform::regional();
        // addMonths clamps to the last day of the month, so a report date on the 31st that follows
        // a 30-day month gives the 30th.
        const QDate billing = regional.parseDate(m_reportDate).addMonths(-1);
        const QChar sep = regional.dateSeparator();
        const auto two = [](int n) { return QString::number(n).rightJustified(2, u'0'); };
        // The order is always month, day, year with zero padding, whatever the system's date
        // order; only the separator comes from the system. Month 3, day 5 with "." gives "03.05."
        // followed by the four-digit year.
        m_lastBilling = two(billing.month()) + sep + two(billing.day()) + sep
                        + QString::number(billing.year()).rightJustified(4, u'0');
    }
    return m_lastBilling;
}
