#include "table_test_support.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

namespace {

// The row count of the last "saved <rows>" line in `output`, or `previous`.
int lastSaved(const QByteArray &output, int previous)
{
    int rows = previous;
    for (const QByteArray &line : output.split('\n'))
        if (line.startsWith("saved "))
            rows = line.mid(6).toInt();
    return rows;
}

} // namespace

// A save cut off at any point leaves a table file that loads with the rows
// of the last completed save or of the one that was cut, never fewer.
TEST(TableKill, AKilledSaveNeverLosesRows)
{
    ProfileTables env;
    env.profile.reset();
    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    QRandomGenerator rng(seed);

    int saved = 0;
    for (int round = 0; round < 15; ++round) {
        QProcess child;
        child.start(QStringLiteral(TABLE_SAVE_CHILD), {env.folder});
        ASSERT_TRUE(child.waitForStarted(10000));
        QByteArray output;
        while (!output.contains("saved ") && child.waitForReadyRead(20000))
            output += child.readAllStandardOutput();
        ASSERT_TRUE(output.contains("saved ")) << child.readAllStandardError().constData();
        QThread::usleep(rng.bounded(0, 30000));
        child.kill();
        child.waitForFinished(10000);
        output += child.readAllStandardOutput();
        const int now = lastSaved(output, saved);
        ASSERT_GE(now, saved);
        saved = now;

        ASSERT_TRUE(QFile::exists(env.invoiceFile()));
        TPelProfile profile(nullptr, env.folder + QStringLiteral("profile.ini"));
        MemoryTable &table = profile.Invoices().Table();
        ASSERT_GE(table.rowCount(), saved) << "round " << round;
        ASSERT_LE(table.rowCount(), saved + 1) << "round " << round;
        for (int row = 0; row < table.rowCount(); ++row)
            ASSERT_EQ(table.text(row, 0), QStringLiteral("INV%1").arg(row));
        saved = table.rowCount();
    }
}
