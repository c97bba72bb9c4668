#pragma once

#include "invoices/mem_table.h"
#include "invoices/table_filter.h"

class TPelProfile;

// A table stored in its profile's folder, beside profile.ini, with the
// bulk operations the work screens use.
class TPelProfiledMemTable : public TPelMemTable
{
public:
    explicit TPelProfiledMemTable(TPelProfile &profile);

    TPelProfile &Profile() const { return *m_profile; }

    // Deletes every row whose Date is the given day ("mm/dd/yyyy"), then
    // saves. Text that is not such a date throws PelConvertError and
    // deletes nothing.
    void DeleteDate(const QString &dateText);
    // Deletes every row dated before the day six calendar months before
    // today, then saves.
    void PurgeOld();
    // Deletes every row, closes the table and removes its file and backup.
    void ClearAll();
    // Follows the profile to its folder after the folder was renamed; the
    // table must be closed.
    void FollowProfileFolder();

protected:
    QString GetFileName() const override;
    // Removes the rows where `column` compares to `value` by `op`, then
    // saves. The table's own filter is left as it was.
    void deleteWhere(const QString &column, TableFilter::Op op, const QVariant &value);
    // Today minus six calendar months (the last day of a shorter month).
    static QDate purgeCutOff();

private:
    TPelProfile *m_profile;
};
