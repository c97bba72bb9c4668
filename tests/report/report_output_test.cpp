// The report's way out: the summary box text, Report.txt and printing.
#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "report/line_printer.h"
#include "report/report_text.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

QString pdfText(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

TEST(ReportText, SqueezesEveryRunOfBlanksToOne)
{
    const struct { const char *in; const char *out; } cases[] = {
        {"a  b", "a b"},
        {"a   b", "a b"},
        {"Total:          $1.00 for 3 agreements", "Total: $1.00 for 3 agreements"},
        {"     ", " "},
        {"no runs", "no runs"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(squeezeBlanks(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(ReportText, EveryLineEndsInCrLf)
{
    EXPECT_EQ(joinLinesCrLf({QStringLiteral("a"), QString(), QStringLiteral("b")}), QStringLiteral("a\r\n\r\nb\r\n"));
    EXPECT_EQ(joinLinesCrLf({}), QString());
}

TEST(ReportText, ReportFileReplacesTheEarlierOne)
{
    QTemporaryDir dir;
    const QString first = writeReportFile(dir.path(), {QStringLiteral("old line one"), QStringLiteral("old two")});
    const QString second = writeReportFile(dir.path(), {QStringLiteral("new")});
    EXPECT_EQ(first, second);
    EXPECT_EQ(second, dir.filePath(QStringLiteral("Report.txt")));
    EXPECT_EQ(readWholeFile(second), QByteArray("new\r\n"));
}

TEST(LinePrinter, PrintsEveryLineToPdfAndReportsProgress)
{
    TestPlatform platform;
    QTemporaryDir dir;
    QStringList lines;
    for (int i = 1; i <= 150; ++i) // more than one page
        lines.append(QStringLiteral("Report line %1 %2").arg(i, 4).arg(QString(40, QLatin1Char('.'))));
    lines.append(QStringLiteral("Wide:") + QString(120, QLatin1Char('x')) + QStringLiteral("END"));

    int started = -1, finished = 0;
    QList<int> numbers;
    LinePrinter printer({[&](int count) { started = count; }, [&](int n) { numbers.append(n); },
                         [&] { ++finished; }});
    PrinterChoice choice;
    choice.outputFile = dir.filePath(QStringLiteral("report.pdf"));
    printer.print(lines, choice, QStringLiteral("Report"));

    EXPECT_EQ(started, int(lines.size()));
    EXPECT_EQ(finished, 1);
    ASSERT_EQ(numbers.size(), lines.size());
    EXPECT_EQ(numbers.first(), 1);
    EXPECT_EQ(numbers.last(), int(lines.size()));

    // pdftotext keeps the words and their order, not every blank.
    const QString text = squeezeBlanks(pdfText(choice.outputFile));
    EXPECT_TRUE(text.contains(squeezeBlanks(lines.first())));
    EXPECT_TRUE(text.contains(squeezeBlanks(lines[149])));
    EXPECT_TRUE(text.contains(QLatin1Char('\f'))) << "150 lines fit no single page";
    // The wide line wraps instead of being cut.
    EXPECT_TRUE(text.contains(QStringLiteral("END")));
}

TEST(LinePrinter, UnwritableOutputIsAnError)
{
    TestPlatform platform;
    int finished = 0;
    LinePrinter printer({{}, {}, [&] { ++finished; }});
    PrinterChoice choice;
    choice.outputFile = QStringLiteral("/nonexistent-folder/x/report.pdf");
    EXPECT_THROW(printer.print({QStringLiteral("a")}, choice, QStringLiteral("Report")), PelError);
    EXPECT_EQ(finished, 1) << "the progress panel must not stay up";
}
