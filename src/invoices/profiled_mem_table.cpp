/*
 * Stores a table in its profile's folder and adds bulk deletions: each builds its own TableFilter
 * on one column, removes the matching rows and saves at once. ClearAll also removes the table file
 * and its backup.
 */
#include "invoices/profiled_mem_table.h"

#include "invoices/memory_table.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "settings/profile.h"

#include <QFile>

TPelProfiledMemTable::TPelProfiledMemTable(TPelProfile &profile)
    : TPelMemTable(profile.Folder()), m_profile(&profile)
{
}

QString TPelProfiledMemTable::GetFileName() const
{
    return QStringLiteral("Default.log");
}

void TPelProfiledMemTable::FollowProfileFolder()
{
    // Asserted only in debug builds.
    Q_ASSERT(!IsOpen());
    setFolder(m_profile->Folder());
}

QDate TPelProfiledMemTable::purgeCutOff()
{
    // addMonths moves to the month's last day when the day is missing, e.g. a day 31 becomes the
    // 30th or the end of February.
    return Platform::clock().today().addMonths(-6);
}

void TPelProfiledMemTable::deleteWhere(const QString &column, TableFilter::Op op, const QVariant &value)
{
    MemoryTable &table = Table();
    const TableFilter doomed(table.fields(), column, op, value);
    // A separate filter, so the table's own filter and its text stay untouched.
    table.removeRows([&](int row) { return doomed.matches(table, row); });
    SaveTable();
}

void TPelProfiledMemTable::DeleteDate(const QString &dateText)
{
    // The date is parsed before deleteWhere runs, so bad text throws before the table is opened or
    // changed.
    deleteWhere(QStringLiteral("Date"), TableFilter::Op::Equal, TableFilter::parseFilterDate(dateText));
}

void TPelProfiledMemTable::PurgeOld()
{
    deleteWhere(QStringLiteral("Date"), TableFilter::Op::Less, purgeCutOff());
}

void TPelProfiledMemTable::ClearAll()
{
    Table().clearRows();
    SaveTable();
    // The path is taken while the table is open.
    const QString path = FilePath();
    CloseTable();
    // The files go only after CloseTable, whose write would otherwise recreate the table file.
    QFile::remove(path);
    QFile::remove(backupPathFor(path));
}
