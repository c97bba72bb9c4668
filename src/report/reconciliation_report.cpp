/*
 * Turns the source's summary and detail answers into the report's fixed-width text lines. build
 * asks for six summary lines in a set order and copies each into both lists. It then adds one
 * detail section per query, with the unchanged agreements last, and advances the progress callback
 * thirteen times along the way. Amounts use the regional currency format and are right-aligned to
 * end at column 54.
 */
#include "report/reconciliation_report.h"

#include "platform/platform.h"
#include "platform/regional_settings.h"

namespace {

QString money(Currency amount, int width)
{
    return Platform::regional().formatCurrency(amount).rightJustified(width, u' ');
}

QString number(int value, int width)
{
    return QString::number(value).rightJustified(width, u' ');
}

struct SectionInfo
{
    const char *header;
    const char *tag;
    bool printWhenEmpty;
};

// Process has no section of its own here: it falls through to the unchanged agreements, the only
// section printed even when empty.
SectionInfo sectionInfo(DetailQuery query)
{
    switch (query) {
    case DetailQuery::Terminated:
        return {"Terminated Agreement Details --------------------------------------*", "Del:", false};
    case DetailQuery::New:
        return {"New Agreements Detail ---------------------------------------------*", "New:", false};
    case DetailQuery::ChangedTo:
        return {"Change 'To' Details ---------------------------------------------*", "ChT:", false};
    case DetailQuery::ChangedFrom:
        return {"Change 'From' Details -------------------------------------------*", "ChF:", false};
    case DetailQuery::Process:
        break;
    }
    return {"Remaining (Unchanged) Agreement Details ---------------------------*", "Agr:", true};
}

} // namespace

ReconciliationReportBuilder::ReconciliationReportBuilder(ReconciliationSource &source, QString reportDate,
                                                         std::function<QString()> lastBilling, Progress progress)
    : m_source(source), m_reportDate(std::move(reportDate)), m_lastBilling(std::move(lastBilling)),
      m_progress(std::move(progress))
{
}

QString ReconciliationReportBuilder::CenterText(const QString &text)
{
    // A 40-character title gets 20 leading blanks; a title of 80 characters or more is left as it
    // is.
    if (text.size() >= 80)
        return text;
    return QString((80 - text.size()) / 2, u' ') + text;
}

QString ReconciliationReportBuilder::detailLine(const DetailRecord &r, const QString &tag)
{
    // The name takes exactly 20 characters. Tag, agreement, location and amount follow, putting
    // the amount's last character at column 54, the same as the rule and total lines.
    const QString name = QString(r.lastName + u' ' + r.firstName).left(20).leftJustified(20, u' ');
    return name + u' ' + tag + number(r.agreementId, 8) + number(r.locationId, 9) + money(r.billAmount, 12)
           + r.nextBilling.rightJustified(12, u' ');
}

QString ReconciliationReportBuilder::ruleLine()
{
    return QStringLiteral("------------").rightJustified(54, u' ');
}

QString ReconciliationReportBuilder::totalLine(Currency total)
{
    // "Total:" ends at column 42 and the 12-wide amount at column 54, under the rule.
    return QStringLiteral("Total:").rightJustified(42, u' ') + money(total, 12);
}

QStringList ReconciliationReportBuilder::detailSection(DetailQuery query, const QList<DetailRecord> &records)
{
    const SectionInfo info = sectionInfo(query);
    // Empty sections are left out, except the unchanged agreements.
    if (records.isEmpty() && !info.printWhenEmpty)
        return {};
    QStringList lines{QString(), QLatin1StringView(info.header)};
    // Summed exactly: a reconciliation total must match the printed amounts.
    Currency total;
    for (const DetailRecord &r : records) {
        lines.append(detailLine(r, QLatin1StringView(info.tag)));
        total += r.billAmount;
    }
    lines.append(ruleLine());
    lines.append(totalLine(total));
    return lines;
}

void ReconciliationReportBuilder::step()
{
    if (m_progress)
        m_progress(1, 0);
}

QStringList ReconciliationReportBuilder::summaryLine(SummaryQuery query)
{
    // A summary with no answer gives no line, but build still counts its step.
    const std::optional<SummaryAnswer> a = m_source.summary(query);
    if (!a)
        return {};
    const QString count = QString::number(a->totalBilled);
    switch (query) {
    case SummaryQuery::Process:
        // Each label plus its money width comes to 54: for example, 30 characters of "Process Date
        // Cumulative Total:" plus 24 for the amount.
        return {QStringLiteral("Process Date Cumulative Total:") + money(a->billTotal, 24) + QStringLiteral(" for ")
                + count + QStringLiteral(" agreements")};
    case SummaryQuery::Previous:
        return {QStringLiteral("Equals: Previous Month's Total:") + money(a->billTotal, 23) + QStringLiteral(" (")
                + m_lastBilling() + u')'};
    case SummaryQuery::Terminated:
        return {QStringLiteral("Minus:  Terminated Agreements Total:") + money(a->billTotal, 18)
                + QStringLiteral(" for ") + count + QStringLiteral(" agreements")};
    case SummaryQuery::New:
        return {QStringLiteral("Plus:   New Agreements Total:") + money(a->billTotal, 25) + QStringLiteral(" for ")
                + count + QStringLiteral(" agreements")};
    case SummaryQuery::ChangedTo:
        return {QStringLiteral("Plus:   Change 'To' Total:") + money(a->billTotal, 28)};
    case SummaryQuery::ChangedFrom:
        break;
    }
    return {QStringLiteral("Plus:   Change 'From' Total:") + money(a->billTotal, 26)};
}

void ReconciliationReportBuilder::build(QStringList &reportLines, QStringList &summaryLines)
{
    // Both lists are emptied first, so they hold only this build's lines.
    reportLines.clear();
    summaryLines.clear();
    step();
    reportLines.append(CenterText(QStringLiteral("Agreement Reconcilation Summary for: ") + m_reportDate
                                  + QStringLiteral(" to ") + m_reportDate));
    reportLines.append(QString());

    for (SummaryQuery q : {SummaryQuery::Process, SummaryQuery::Previous, SummaryQuery::Terminated,
                           SummaryQuery::New, SummaryQuery::ChangedTo, SummaryQuery::ChangedFrom}) {
        const QStringList line = summaryLine(q);
        reportLines += line;
        summaryLines += line;
        step();
    }
    const auto section = [&](DetailQuery q) {
        if (const auto records = m_source.detail(q))
            reportLines += detailSection(q, *records);
    };
    // Sections come in the same order as their summary lines, and each is followed by a step
    // whether or not the source answered.
    for (DetailQuery q : {DetailQuery::Terminated, DetailQuery::New, DetailQuery::ChangedTo,
                          DetailQuery::ChangedFrom}) {
        section(q);
        step();
    }
    step();
    section(DetailQuery::Process);
    // With the steps above, this makes thirteen: one at the start, six summaries, four sections
    // and two around the last section.
    step();
}
