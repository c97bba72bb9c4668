// The report's way out: the summary box text, Report.txt and printing.
#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/widget_dialog_service.h"
#include "report/line_printer.h"
#include "report/report_text.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPageRanges>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <pwd.h>
#include <unistd.h>

namespace {

// Extracts the PDF's text with pdftotext, keeping the layout and writing to standard output ("-");
// a timeout or a nonzero exit fails an expectation, and whatever was read is still returned.
QString pdfText(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Runs pdfinfo, whose "Page size:" and "Pages:" lines the tests match.
QString pdfInfo(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(process.waitForFinished(30000));
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

// Each run of blanks becomes one blank and nothing is trimmed: five blanks become one, and empty
// text stays empty.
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

// Each line, the last and the empty ones included, is followed by CR LF, so three lines give three
// pairs and no lines give empty text.
TEST(ReportText, EveryLineEndsInCrLf)
{
    EXPECT_EQ(joinLinesCrLf({QStringLiteral("a"), QString(), QStringLiteral("b")}), QStringLiteral("a\r\n\r\nb\r\n"));
    EXPECT_EQ(joinLinesCrLf({}), QString());
}

// Both calls return the same Report.txt path in the folder, and the second write replaces the
// earlier content instead of adding to it.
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
    // arg(i, 4) right-aligns the number in four columns; 150 such lines need more than one page.
    for (int i = 1; i <= 150; ++i) // more than one page
        lines.append(QStringLiteral("Report line %1 %2").arg(i, 4).arg(QString(40, QLatin1Char('.'))));
    // A 128-character line whose last word must still appear in the printed text.
    lines.append(QStringLiteral("Wide:") + QString(120, QLatin1Char('x')) + QStringLiteral("END"));

    int started = -1, finished = 0;
    QList<int> numbers;
    // The three callbacks get the line count at the start, each line's 1-based number as it is
    // drawn, and one call at the end.
    LinePrinter printer({[&](int count) { started = count; }, [&](int n) { numbers.append(n); },
                         [&] { ++finished; }});
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFileName(dir.filePath(QStringLiteral("report.pdf")));
    printer.print(lines, pdf, QStringLiteral("Report"));

    EXPECT_EQ(started, int(lines.size()));
    EXPECT_EQ(finished, 1);
    // As many numbers as lines, starting at 1 and ending at the count.
    ASSERT_EQ(numbers.size(), lines.size());
    EXPECT_EQ(numbers.first(), 1);
    EXPECT_EQ(numbers.last(), int(lines.size()));

    // pdftotext keeps the words and their order, not every blank.
    const QString text = squeezeBlanks(pdfText(pdf.outputFileName()));
    EXPECT_TRUE(text.contains(squeezeBlanks(lines.first())));
    EXPECT_TRUE(text.contains(squeezeBlanks(lines[149])));
    // pdftotext separates pages with a form feed.
    EXPECT_TRUE(text.contains(QLatin1Char('\f'))) << "150 lines fit no single page";
    // The wide line wraps instead of being cut.
    EXPECT_TRUE(text.contains(QStringLiteral("END")));
}

// What the print dialog chose reaches the paper; only margins and font are ours.
TEST(LinePrinter, KeepsThePrintDialogsChoices)
{
    TestPlatform platform;
    QTemporaryDir dir;
    QStringList lines;
    for (int i = 1; i <= 150; ++i) // three Letter pages
        lines.append(QStringLiteral("line %1").arg(i));

    // Pages are counted in Letter pages of the whole report (font metrics
    // differ between machines); 0: not counted.
    struct Case
    {
        const char *what;
        // Sets up the printer as a user would in the print dialog.
        std::function<void(QPrinter &)> choose;
        const char *pageSize; // as pdfinfo prints it
        // Expected pages as a multiple of one Letter report, 0 for not checked; pages below is an
        // exact count, 0 for not checked.
        int letterReports;
        int pages;
        const char *firstLine;
    };
    const Case cases[] = {
        {"Letter", [](QPrinter &p) { p.setPageSize(QPageSize(QPageSize::Letter)); },
         "612 x 792 pts (letter)", 1, 0, "line 1"},
        {"A5 landscape",
         [](QPrinter &p) {
             p.setPageSize(QPageSize(QPageSize::A5));
             p.setPageOrientation(QPageLayout::Landscape);
         },
         "595 x 420 pts (A5)", 0, 0, "line 1"},
        {"Letter, page 2 only",
         [](QPrinter &p) {
             p.setPageSize(QPageSize(QPageSize::Letter));
             p.setPrintRange(QPrinter::PageRange);
             p.setPageRanges(QPageRanges::fromString(QStringLiteral("2")));
         },
         "612 x 792 pts (letter)", 0, 1, "line "},
        {"Letter, two copies",
         [](QPrinter &p) {
             p.setPageSize(QPageSize(QPageSize::Letter));
             p.setCopyCount(2);
         },
         "612 x 792 pts (letter)", 2, 0, "line 1"},
    };
    // Taken from the first case, plain Letter, and used as the unit for the later cases.
    int letterPages = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFileName(dir.filePath(QStringLiteral("%1.pdf").arg(QString::fromUtf8(c.what))));
        c.choose(pdf);
        LinePrinter().print(lines, pdf, QStringLiteral("Report"));

        const QString info = pdfInfo(pdf.outputFileName());
        EXPECT_TRUE(info.contains(QStringLiteral("Page size:       %1").arg(QString::fromUtf8(c.pageSize)))) << info.toStdString();
        // Without a Pages line nothing is captured, and toInt reads that as 0.
        const int pages = QRegularExpression(QStringLiteral("Pages: +(\\d+)")).match(info).captured(1).toInt();
        if (letterPages == 0)
            letterPages = pages;
        EXPECT_GT(letterPages, 1);
        if (c.letterReports > 0) {
            // Two copies of an n-page report give 2n pages.
            EXPECT_EQ(pages, c.letterReports * letterPages);
        }
        if (c.pages > 0) {
            EXPECT_EQ(pages, c.pages);
        }
        const QString text = pdfText(pdf.outputFileName()).trimmed();
        // With only page 2 printed, the text starts with some later "line " entry.
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.firstLine))) << text.left(40).toStdString();
        // Page 2 alone: neither the first line nor the last is on it.
        if (c.pages == 1) {
            EXPECT_FALSE(text.startsWith(QStringLiteral("line 1\n")));
            EXPECT_FALSE(text.contains(QStringLiteral("line 150")));
        }
    }
}

TEST(LinePrinter, TextStartsAtTheReportsMargins)
{
    TestPlatform platform;
    QTemporaryDir dir;
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFileName(dir.filePath(QStringLiteral("m.pdf")));
    pdf.setPageSize(QPageSize(QPageSize::Letter));
    LinePrinter().print({QStringLiteral("MARGIN")}, pdf, QStringLiteral("Report"));

    // The word's box in points: 25 mm from the left and below the top.
    QProcess process;
    // With -bbox pdftotext writes each word as an HTML element carrying its box in points.
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf.outputFileName(), QStringLiteral("-")});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral(R"re(xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>MARGIN<)re")).match(html);
    ASSERT_TRUE(m.hasMatch()) << html.toStdString();
    // 72 points per inch over 25.4 mm per inch: 25 mm is about 70.9 points; the top is allowed
    // more slack than the left.
    const double mm = 72.0 / 25.4;
    EXPECT_NEAR(m.captured(1).toDouble(), 25 * mm, 2.0);
    EXPECT_NEAR(m.captured(2).toDouble(), 25 * mm, 4.0);
}

TEST(LinePrinter, UnwritableOutputIsAnError)
{
    TestPlatform platform;
    int finished = 0;
    // Callbacks may be left empty; only the finishing one is given here.
    LinePrinter printer({{}, {}, [&] { ++finished; }});
    QPrinter pdf;
    pdf.setOutputFileName(QStringLiteral("/nonexistent-folder/x/report.pdf"));
    // Printing into a path under a missing folder throws PelError, and the finishing callback
    // still runs once.
    EXPECT_THROW(printer.print({QStringLiteral("a")}, pdf, QStringLiteral("Report")), PelError);
    EXPECT_EQ(finished, 1) << "the progress panel must not stay up";
}

TEST(LinePrinter, CancelledDialogPrintsNothing)
{
    TestPlatform platform;
    int started = 0;
    LinePrinter printer({[&](int) { ++started; }, {}, {}});
    // The test dialog service has no printer answer queued, so the dialog counts as cancelled:
    // printChosen returns false, the start callback never runs, and only the caption is recorded.
    EXPECT_FALSE(printer.printChosen({QStringLiteral("a")}, QStringLiteral("Print Report"), QStringLiteral("R")));
    EXPECT_EQ(started, 0);
    EXPECT_EQ(platform.dialogs->printCaptions, QStringList{QStringLiteral("Print Report")});
}

// The desktop's print dialog leaves its printer as it was set up and
// accepted, instead of a fresh A4 one with only the printer's name.
TEST(LinePrinter, DesktopPrintDialogKeepsThePrinterItWasGiven)
{
    TestPlatform platform;
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFileName(dir.filePath(QStringLiteral("d.pdf")));
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setPageOrientation(QPageLayout::Landscape);
    // The zero-delay timer fires once the dialog's own event loop is running, accepts the visible
    // print dialog and lets choosePrinter return.
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QPrintDialog *>(w); dialog && dialog->isVisible())
                dialog->accept();
    });
    ASSERT_TRUE(WidgetDialogService().choosePrinter(printer, QStringLiteral("Print Report")));
    // The page size and orientation set before the dialog survive its acceptance.
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::Letter);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
}

TEST(LinePrinter, PageHeaderIsCentredOnEveryPageAboveTheLines)
{
    TestPlatform platform;
    QTemporaryDir dir;
    QStringList lines;
    for (int i = 1; i <= 150; ++i)
        lines.append(QStringLiteral("row %1").arg(i));
    LinePrinter printer;
    printer.setPageHeader({QStringLiteral("Header Title"), QStringLiteral("12/13/2026 10:00:00 AM")});
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFileName(dir.filePath(QStringLiteral("header.pdf")));
    printer.print(lines, pdf, QStringLiteral("Header"));

    const QStringList pages = pdfText(pdf.outputFileName()).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 2);
    for (const QString &page : pages) {
        const QStringList pageLines = page.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_GE(pageLines.size(), 3);
        EXPECT_EQ(pageLines[0].trimmed(), QStringLiteral("Header Title"));
        EXPECT_EQ(pageLines[1].trimmed(), QStringLiteral("12/13/2026 10:00:00 AM"));
        EXPECT_TRUE(pageLines[2].trimmed().startsWith(QStringLiteral("row "))) << pageLines[2].toStdString();
        // Centred: more room on its left than the body lines have.
        EXPECT_GT(pageLines[0].indexOf(QLatin1Char('H')), pageLines[2].indexOf(QLatin1Char('r')) + 10);
    }
}

// Through a real CUPS queue whose paper is Letter (scripts/pdf-printer makes
// it): the print dialog accepted as it opens prints on the queue's Letter,
// not on Qt's A4.
TEST(LinePrinter, PrintsOnTheLetterPaperOfARealQueue)
{
    TestPlatform platform;
    const QString queue = QStringLiteral("PellucanPDF");
    // Needs a print queue of this name set up beforehand and is skipped without it.
    if (QPrinterInfo::printerInfo(queue).isNull())
        GTEST_SKIP() << "no CUPS queue " << queue.toStdString() << " (scripts/pdf-printer makes one)";
    QPrinter printer(QPrinter::HighResolution);
    // Only the queue is chosen; Letter must come from the queue once the dialog is accepted.
    printer.setPrinterName(queue); // what the user picks in the dialog
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QPrintDialog *>(w); dialog && dialog->isVisible())
                dialog->accept();
    });
    ASSERT_TRUE(WidgetDialogService().choosePrinter(printer, QStringLiteral("Print Report")));
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::Letter);

    // cups-pdf names its file after the job: <title>-job_<n>.pdf in ~/PDF.
    const QString title = QStringLiteral("pellucan-test-") + QUuid::createUuid().toString(QUuid::Id128);
    LinePrinter().print({QStringLiteral("A United States office prints on Letter.")}, printer, title);
    const passwd *user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    // The queue's files land in a PDF folder under the user's home, read from the password
    // database.
    const QDir out(QFile::decodeName(user->pw_dir) + QStringLiteral("/PDF"));
    QString pdf;
    // Looks every 200 ms, for up to 60 s, for a file whose name starts with the title.
    for (QDeadlineTimer deadline(60000); pdf.isEmpty() && !deadline.hasExpired(); QThread::msleep(200)) {
        const QStringList found = out.entryList({title + QStringLiteral("*.pdf")}, QDir::Files);
        if (!found.isEmpty())
            pdf = out.filePath(found.first());
    }
    ASSERT_FALSE(pdf.isEmpty()) << "cups-pdf wrote nothing into " << out.path().toStdString();
    // The file can appear before it is complete.
    QThread::msleep(500); // cups-pdf may still be writing
    // (cups-pdf turns the text into glyph drawings that pdftotext cannot read.)
    const QString info = pdfInfo(pdf);
    EXPECT_TRUE(info.contains(QStringLiteral("Page size:       612 x 792 pts (letter)"))) << info.toStdString();
    // One short line fits on a single Letter page.
    EXPECT_TRUE(info.contains(QStringLiteral("Pages:           1\n"))) << info.toStdString();
    // Removes the job's file so repeated runs leave nothing behind.
    QFile::remove(pdf);
}
