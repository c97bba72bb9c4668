/*
 * Checks the reconciliation report builder against canned server answers. FixedSource returns a
 * fixed summary or detail list per query, or no value when none was set. It logs each question as
 * S or D plus the query's number and throws a PelError on the one named in failOn. build() runs
 * the builder with a report date, a callback giving the previous date and a progress callback
 * whose advances it sums, and catches the PelError into the result. Expected layouts come from a
 * text file in the report data folder.
 */
#include "report/reconciliation_report.h"

#include "platform/errors.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <QFile>
#include <map>

namespace {

// Takes the last name first, while DetailRecord is filled with the first name before the last.
DetailRecord rec(const char *last, const char *first, int agreement, int location, std::int64_t cents,
                 const char *next)
{
    return {QString::fromUtf8(first), QString::fromUtf8(last), agreement, location, Currency::fromCents(cents),
            QString::fromUtf8(next)};
}

// Fixed answers; remembers the order of the questions and can fail on one.
struct FixedSource : ReconciliationSource
{
    std::map<SummaryQuery, SummaryAnswer> summaries;
    std::map<DetailQuery, QList<DetailRecord>> details;
    QStringList asked;
    QString failOn;

    // The question is logged before the throw, so a failing query is still the last entry of
    // asked.
    void ask(const QString &name)
    {
        asked.append(name);
        if (name == failOn)
            throw PelError(QStringLiteral("Successware21 API says:\r\nNo access"));
    }
    std::optional<SummaryAnswer> summary(SummaryQuery q) override
    {
        ask(QStringLiteral("S%1").arg(int(q)));
        const auto it = summaries.find(q);
        // A query with no canned answer yields no value, as an empty server reply would.
        return it == summaries.end() ? std::nullopt : std::optional(it->second);
    }
    std::optional<QList<DetailRecord>> detail(DetailQuery q) override
    {
        ask(QStringLiteral("D%1").arg(int(q)));
        const auto it = details.find(q);
        return it == details.end() ? std::nullopt : std::optional(it->second);
    }
};

FixedSource december2006()
{
    FixedSource s;
    s.summaries = {{SummaryQuery::Process, {Currency::fromCents(1234567), 250}},
                   {SummaryQuery::Previous, {Currency::fromCents(1100000), 0}},
                   {SummaryQuery::Terminated, {Currency::fromCents(15000), 2}},
                   {SummaryQuery::New, {Currency::fromCents(149567), 3}},
                   {SummaryQuery::ChangedTo, {Currency::fromCents(20000), 0}},
                   {SummaryQuery::ChangedFrom, {Currency::fromCents(-20000), 0}}};
    s.details = {
        {DetailQuery::Terminated, {rec("Doe", "Jane", 1001, 2001, 7500, "12/03/2006"),
                                   rec("Roe", "Richard", 1002, 2002, 7500, "")}},
        {DetailQuery::New, {rec("Featherstonehaugh", "Bartholomew", 123456789, 3001, 99999, "12/15/2006"),
                            rec("Li", "Bo", 1004, 3002, 49568, "12/20/2006"),
                            rec("Acme Heating & Air", "|C", 1005, 3003, 0, "01/01/2007")}},
        {DetailQuery::ChangedTo, {}},
        {DetailQuery::ChangedFrom, {rec("Smith", "John", 1234, 5678, 12345, "12/15/2006")}},
        {DetailQuery::Process, {}},
    };
    return s;
}

// The file's final newline leaves an empty last element, which is dropped so the count matches the
// report's lines.
QStringList expectedLines(const char *file)
{
    QFile f(QStringLiteral(REPORT_DATA_DIR "/") + QLatin1StringView(file));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

struct BuildResult
{
    QStringList report, summary;
    int progress = 0;
    QString error;
};

BuildResult build(FixedSource &source)
{
    BuildResult run;
    ReconciliationReportBuilder builder(source, QStringLiteral("12/01/2006"),
                                        [] { return QStringLiteral("11/01/2006"); },
                                        [&](int advance, int) { run.progress += advance; });
    // Only PelError is caught; any other exception fails the test.
    try {
        builder.build(run.report, run.summary);
    } catch (const PelError &e) {
        run.error = e.message();
    }
    return run;
}

} // namespace

TEST(ReconciliationReport, LaysOutEveryLineByColumn)
{
    TestPlatform platform;
    FixedSource source = december2006();
    const BuildResult run = build(source);
    EXPECT_TRUE(run.error.isEmpty());
    const QStringList expected = expectedLines("reconciliation_12012006.txt");
    ASSERT_EQ(run.report.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(run.report[i], expected[i]) << "line " << i + 1;
    // The summary is the report's third to eighth lines, the six summary lines.
    EXPECT_EQ(run.summary, expected.mid(2, 6));
    EXPECT_EQ(run.progress, 13);
    // All six summary queries are asked in their enum order before any of the five detail queries.
    EXPECT_EQ(source.asked, QStringList({QStringLiteral("S0"), QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3"), QStringLiteral("S4"), QStringLiteral("S5"), QStringLiteral("D0"), QStringLiteral("D1"), QStringLiteral("D2"), QStringLiteral("D3"), QStringLiteral("D4")}));
}

TEST(ReconciliationReport, SmithChangedFromExampleLine)
{
    TestPlatform platform;
    // Name, tag, agreement, location, the right-aligned amount and the next date fall in fixed
    // columns that make a 66-character line.
    const QString line = ReconciliationReportBuilder::detailLine(rec("Smith", "John", 1234, 5678, 12345, "12/15/2006"),
                                                                 QStringLiteral("ChF:"));
    EXPECT_EQ(line.size(), 66);
    EXPECT_EQ(line, QStringLiteral("Smith John           ChF:    1234     5678     $123.45  12/15/2006"));
    // The 61-character title is centred in 80 columns: (80 - 61) / 2 = 9 leading blanks and none
    // after it, 70 characters in all; a text 80 wide comes back as it was.
    const QString title = ReconciliationReportBuilder::CenterText(
        QStringLiteral("Agreement Reconcilation Summary for: 12/01/2006 to 12/01/2006"));
    EXPECT_EQ(title.size(), 70);
    EXPECT_TRUE(title.startsWith(QString(9, u' ') + u'A'));
    EXPECT_EQ(ReconciliationReportBuilder::CenterText(QString(80, u'x')), QString(80, u'x'));
}

TEST(ReconciliationReport, RefusalMidwayKeepsCompleteSectionsOnly)
{
    TestPlatform platform;
    FixedSource source = december2006();
    source.failOn = QStringLiteral("D1"); // the new-agreements details
    const BuildResult run = build(source);
    EXPECT_EQ(run.error, QStringLiteral("Successware21 API says:\r\nNo access"));
    const QStringList expected = expectedLines("reconciliation_12012006.txt");
    // Complete sections stay, the new-agreements section and all after it are missing, progress
    // stops at 8 of 13, no query follows the refused one, and the error text passes through
    // unchanged.
    EXPECT_EQ(run.report, expected.mid(0, 14)); // title, summaries, terminated section
    EXPECT_EQ(run.progress, 8);
    EXPECT_EQ(source.asked.last(), QStringLiteral("D1"));
}

TEST(ReconciliationReport, EmptyAnswersLeaveLinesAndSectionsOut)
{
    TestPlatform platform;
    // Every query yields no value: the report keeps only its first two lines, the summary is
    // empty, and progress still reaches 13, so each step advances whether or not it had data.
    FixedSource source; // the server answered nothing at all
    const BuildResult run = build(source);
    EXPECT_EQ(run.report.size(), 2);
    EXPECT_TRUE(run.summary.isEmpty());
    EXPECT_EQ(run.progress, 13);
}

TEST(ReconciliationReport, SectionTotalIsExactWhereSinglePrecisionDrifts)
{
    TestPlatform platform;
    QList<DetailRecord> records;
    float single = 0;
    for (int i = 0; i < 3000; ++i) {
        records.append(rec("Many", "Cents", i, i, 3333, "12/15/2006"));
        single += 33.33f;
    }
    // 3000 records of 3333 cents total 9,999,000 cents, $99,990.00; the label is right-justified
    // to 42 columns, then two blanks and the amount.
    const QStringList lines = ReconciliationReportBuilder::detailSection(DetailQuery::Process, records);
    EXPECT_EQ(lines.last(), QStringLiteral("Total:").rightJustified(42) + QStringLiteral("  $99,990.00"));
    // A float adding 33.33 three thousand times no longer rounds to that total.
    EXPECT_NE(QString::number(double(single), 'f', 2), QStringLiteral("99990.00")); // the drift we avoid
}
