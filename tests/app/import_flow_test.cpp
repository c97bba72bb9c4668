// The import path through the real main window against the SW21 simulator:
// the first-step screen's Import Invoices, the date, Enter, the import with
// its error report, Next to the processing screen, Back and a new import.

#include "shell_fixture.h"

#include "app/screen_registry.h"
#include "invoices/error_list.h"
#include "invoices/memory_table.h"
#include "invoices/profile_invoices.h"
#include "payments/data_export_payscape.h"
#include "sw21_sim_process.h"

#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace {

// Closes every error report that comes up, counting its entries.
class ReportWatcher
{
public:
    ReportWatcher()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto *report = qobject_cast<TfErrorList *>(QApplication::activeModalWidget())) {
                entries.append(report->EntryCount());
                report->bCloseClick();
            }
        });
        m_timer.start(10);
    }
    QList<int> entries;

private:
    QTimer m_timer;
};

} // namespace

TEST_F(ShellFixture, ImportInvoicesFromTheFirstStepToTheEndOfTheImport)
{
    Sw21SimProcess sim;
    prepare([&](TPelAppSettings &s) {
        TPelProfile *p = s.ProfileAt(0);
        sim.pointProfileAt(*p);
        p->SetAPIValid(true);
        p->SetReportDate(QStringLiteral("12/01/2026"));
    });
    start();
    button("sbNext")->click();
    ASSERT_EQ(screenName(), QStringLiteral("TfFirstStep"));
    EXPECT_EQ(button("sbOther")->text(), QStringLiteral("Import Invoices"));
    button("sbOther")->click();
    ASSERT_EQ(screenName(), QStringLiteral("TfGetInvoiceInfo"));
    EXPECT_TRUE(button("sbImportData")->isChecked());
    EXPECT_EQ(button("sbNext")->text(), QStringLiteral("&Next"));
    auto *field = child<QDateEdit>("edInvoiceDate");
    EXPECT_EQ(field->text(), QStringLiteral("12/01/2026"));

    ReportWatcher reports;
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(screenName(), QStringLiteral("TfImportBilling"));
    auto *count = child<QLabel>("pCount");
    ASSERT_TRUE(waitFor([&] { return count->isVisible() && !QApplication::activeModalWidget(); }, 60000));
    EXPECT_EQ(count->text(), QStringLiteral("Invoices Imported"));
    EXPECT_EQ(reports.entries, QList<int>{5});
    EXPECT_EQ(settings().CurrentProfile()->InvoiceDate(), QStringLiteral("12/01/2026"));
    EXPECT_EQ(settings().CurrentProfile()->Invoices().Table().rowCount(), 68);
    EXPECT_TRUE(button("sbPrev")->isEnabled());
    EXPECT_TRUE(button("sbNext")->isEnabled());

    // Back to the date and forward again: a new import and a new report.
    button("sbPrev")->click();
    ASSERT_EQ(screenName(), QStringLiteral("TfGetInvoiceInfo"));
    button("sbNext")->click();
    ASSERT_EQ(screenName(), QStringLiteral("TfImportBilling"));
    ASSERT_TRUE(waitFor([&] { return reports.entries.size() == 2 && !QApplication::activeModalWidget()
                                     && button("sbPrev")->isEnabled(); }, 60000));
    EXPECT_EQ(reports.entries, (QList<int>{5, 5}));
    EXPECT_EQ(settings().CurrentProfile()->Invoices().Table().rowCount(), 68);

    // Next: the end of the path, whose button opens the processing window
    // on the invoices of the date.
    button("sbNext")->click();
    ASSERT_EQ(screenName(), QStringLiteral("TfInvoiceFinished"));
    EXPECT_FALSE(button("sbNext")->isVisible());
    EXPECT_FALSE(button("sbPrev")->isEnabled());
    const qsizetype before = messages().size();
    QString title;
    int shown = -1;
    QTimer::singleShot(50, [&] {
        if (auto *processing = qobject_cast<TfDataExportPayscape *>(QApplication::activeModalWidget())) {
            title = processing->windowTitle();
            shown = processing->InvoiceGrid()->model()->rowCount();
            processing->findChild<QPushButton *>(QStringLiteral("sbClose"))->click();
        }
    });
    child<QPushButton>("sbPayscape")->click();
    EXPECT_EQ(title, QStringLiteral("Process invoices with Payscape (12/01/2026)"));
    EXPECT_EQ(shown, 68);
    EXPECT_EQ(messages().size(), before) << messages().join(u'|').toStdString();
}

// Closing the window while the import waits for the server: the column is
// locked, the import stops at its next safe point and the window closes,
// with no message and the invoices imported so far kept.
TEST_F(ShellFixture, ClosingDuringTheImportStopsItAndThenCloses)
{
    Sw21SimProcess sim({QStringLiteral("--slow-ms"), QStringLiteral("100")});
    prepare([&](TPelAppSettings &s) {
        TPelProfile *p = s.ProfileAt(0);
        sim.pointProfileAt(*p);
        p->SetAPIValid(true);
        p->SetReportDate(QStringLiteral("12/01/2026"));
    });
    start();
    // The import runs inside the event loop: the close comes from a timer,
    // as the user's click would, a few account lookups in.
    bool lockedWhileClosing = false;
    bool stillOpenAfterClose = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (sim.requestBodies().size() < 6)
            return;
        closer.stop();
        lockedWhileClosing = !button("sbWelcome")->isEnabled() && !button("sbSettings")->isEnabled();
        window->close();
        stillOpenAfterClose = window->isVisible();
    });
    closer.start(20);
    button("sbImportData")->click();
    button("sbNext")->click();
    ASSERT_EQ(screenName(), QStringLiteral("TfImportBilling"));
    ASSERT_TRUE(waitFor([&] { return !window->isVisible(); }, 30000));
    EXPECT_TRUE(lockedWhileClosing);
    EXPECT_TRUE(stillOpenAfterClose);
    EXPECT_EQ(messages(), QStringList());
    EXPECT_FALSE(QApplication::activeModalWidget());
    const int rows = settings().CurrentProfile()->Invoices().Table().rowCount();
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 68);
}
