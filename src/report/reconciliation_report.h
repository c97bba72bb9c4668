#pragma once

#include "platform/currency.h"
#include "report/reconciliation_source.h"

#include <QString>
#include <QStringList>

#include <functional>

// Lays out the agreement reconciliation report: a centred title, six summary
// lines and five detail sections, fixed width for an 80-column page with
// every amount ending in column 54.
class ReconciliationReportBuilder
{
public:
    // Raised 13 times for a complete build, always with (1, 0).
    using Progress = std::function<void(int advance, int extendMaximum)>;

    // `lastBilling` is asked for when the previous month's line is written
    // (it may throw for a report date that is not a date).
    ReconciliationReportBuilder(ReconciliationSource &source, QString reportDate,
                                std::function<QString()> lastBilling, Progress progress = {});

    // Fills both lists. On an error the lists keep the title and every
    // section completed before it, and the error propagates.
    void build(QStringList &reportLines, QStringList &summaryLines);

    static QString CenterText(const QString &text);
    static QString detailLine(const DetailRecord &record, const QString &tag);
    static QString ruleLine();
    static QString totalLine(Currency total);
    // A section of the report: an empty line, the header, the records, the
    // rule and the total. Empty for no records unless `printWhenEmpty`.
    static QStringList detailSection(DetailQuery query, const QList<DetailRecord> &records);

private:
    void step();
    QStringList summaryLine(SummaryQuery query);

    ReconciliationSource &m_source;
    QString m_reportDate;
    std::function<QString()> m_lastBilling;
    Progress m_progress;
};
