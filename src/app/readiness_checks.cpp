/*
 * Decides whether the settings allow work to start, returning the first problem as a message for
 * the user or an empty string when there is none. ReadinessProblem looks at the current profile
 * and its connection first, then, when more than one profile exists, at enabled profiles missing a
 * Payscape customer number and at enabled pairs whose vault prefix and customer number both match.
 */
#include "app/readiness_checks.h"

#include "payments/payscape.h"
#include "settings/app_settings.h"
#include "settings/profile.h"

#include <QStringList>

namespace {

const QString kNoProfile = QStringLiteral(
    "You need to have an enabled default profile before continuing.\r\n\r\n"
    "Double check your settings, mark a profile as the default and make sure it is enabled.");

const QString kInvalidConnection = QStringLiteral(
    "Invalid connection settings!\r\n\r\nTo resolve:\r\n1. Click Settings\r\n2. Edit your profile\r\n"
    "3. Click Agent Setup\r\n4. Fill in all fields with appropriate information.\r\n5. Click Test Connection.");

QString missingCustomerNumbers(const TPelAppSettings &settings)
{
    QStringList names;
    for (int i = 0; i < settings.ProfileCount(); ++i) {
        const TPelProfile *p = settings.ProfileAt(i);
        if (!p->ProfileDisabled() && p->Payscape().CustomerNumber().isEmpty())
            names << p->ProfileName();
    }
    // Reported only when more than one profile is enabled; a single enabled profile may lack the
    // number.
    if (names.isEmpty() || settings.EnabledProfileCount() <= 1)
        return {};
    return QStringLiteral("The following Profiles need their Payscape Customer #'s filled in:\r\n\r\n")
        + names.join(QStringLiteral(", ")) + QStringLiteral("\r\n\r\n")
        + QStringLiteral("To resolve:\r\n1. Click Settings\r\n2. Edit each profile\r\n"
                         "3. Click on Payscape and fill in that profile's Payscape Customer #");
}

// Vault IDs are the prefix plus the customer's billing ID, so two enabled
// profiles with the same prefix and gateway customer would bill the same
// vault entries.
QString duplicatePrefixes(const TPelAppSettings &settings)
{
    QString lines;
    for (int i = 0; i < settings.ProfileCount(); ++i) {
        const TPelProfile *a = settings.ProfileAt(i);
        if (a->ProfileDisabled())
            continue;
        for (int j = i + 1; j < settings.ProfileCount(); ++j) {
            const TPelProfile *b = settings.ProfileAt(j);
            if (b->ProfileDisabled())
                continue;
            // Each pair is compared once, case-insensitively, on both values; three matching
            // profiles give three lines.
            if (a->Payscape().Prefix().compare(b->Payscape().Prefix(), Qt::CaseInsensitive) == 0
                && a->Payscape().CustomerNumber().compare(b->Payscape().CustomerNumber(), Qt::CaseInsensitive) == 0)
                lines += a->ProfileName() + QStringLiteral(" and ") + b->ProfileName() + QStringLiteral(" match\r\n");
        }
    }
    if (lines.isEmpty())
        return {};
    return QStringLiteral("Duplicate Payscape Customer Vault ID Prefixes found:\r\n\r\n") + lines
        + QStringLiteral("\r\n\r\n")
        + QStringLiteral("To resolve:\r\n1. Click Settings\r\n2. Edit one of the matching profiles\r\n"
                         "3. Click on Payscape and change the prefix");
}

} // namespace

QString ReadinessProblem(const TPelAppSettings &settings)
{
    const TPelProfile *current = settings.CurrentProfile();
    if (!current)
        return kNoProfile;
    if (!current->APIValid())
        return kInvalidConnection;
    // ProfileCount includes disabled profiles, which only widens when the cross-profile checks
    // run.
    if (settings.ProfileCount() > 1) {
        if (QString problem = missingCustomerNumbers(settings); !problem.isEmpty())
            return problem;
        if (QString problem = duplicatePrefixes(settings); !problem.isEmpty())
            return problem;
    }
    // A disabled current profile gets the same message as no profile at all.
    if (current->ProfileDisabled())
        return kNoProfile;
    return {};
}
