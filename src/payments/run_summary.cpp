/*
 * Builds the two texts of a run summary from its four tallies. Text joins the parts with three
 * blanks and formats amounts through the platform's regional settings; LogLine uses plain
 * two-decimal amounts and always states the test-mode flag.
 */
#include "payments/run_summary.h"

#include "platform/platform.h"
#include "platform/regional_settings.h"

QString RunSummary::Text() const
{
    const RegionalSettings &regional = Platform::regional();
    const auto part = [&](const QString &name, const Tally &t) {
        return QStringLiteral("%1: %2 (%3)").arg(name).arg(t.count).arg(regional.formatCurrency(t.amount));
    };
    QString text = part(QStringLiteral("Approved"), approved) + QStringLiteral("   ")
        + part(QStringLiteral("Declined"), declined) + QStringLiteral("   ")
        + part(QStringLiteral("Errors"), failed) + QStringLiteral("   ")
        + part(QStringLiteral("Skipped"), skipped);
    // The window text mentions test mode only when it is on, while LogLine always writes True or
    // False.
    if (testMode)
        text += QStringLiteral("   (Test Mode)");
    return text;
}

QString RunSummary::LogLine() const
{
    const auto part = [](const QString &name, const Tally &t) {
        return QStringLiteral("%1 %2 (%3)").arg(name).arg(t.count).arg(t.amount.toPlainString(2));
    };
    return QStringLiteral("Run Summary: ") + part(QStringLiteral("Approved"), approved) + QStringLiteral(", ")
        + part(QStringLiteral("Declined"), declined) + QStringLiteral(", ") + part(QStringLiteral("Errors"), failed)
        + QStringLiteral(", ") + part(QStringLiteral("Skipped"), skipped)
        + QStringLiteral(", Test Mode: ") + (testMode ? QStringLiteral("True") : QStringLiteral("False"));
}
