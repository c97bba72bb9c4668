#include "update/update_info_page.h"

#include <QList>

namespace {

const QString kMetaName = QStringLiteral("META NAME=\"");
const QString kContent = QStringLiteral("CONTENT=");

// The quoted text starting at `at` (which must be the opening quote).
bool quotedAt(const QString &line, qsizetype at, QString *value)
{
    if (at >= line.size() || line.at(at) != u'"')
        return false;
    const qsizetype end = line.indexOf(u'"', at + 1);
    if (end < 0)
        return false;
    *value = line.mid(at + 1, end - at - 1);
    return true;
}

// Every tag of a line takes the quoted value after the first CONTENT= that
// follows it. Tags come in order, so that search only ever moves forward and
// each CONTENT= is read once: a line is read in one pass, however many tags
// it holds.
void readLine(const QString &line, UpdatePageItems *items)
{
    qsizetype content = -2; // the CONTENT= in use; -1 when none is left
    bool hasValue = false;
    QString value;
    qsizetype at = 0;
    while ((at = line.indexOf(kMetaName, at)) >= 0) {
        const qsizetype nameStart = at + kMetaName.size();
        const qsizetype nameEnd = line.indexOf(u'"', nameStart);
        if (nameEnd < 0)
            return;
        if (content != -1 && content <= nameEnd) {
            content = line.indexOf(kContent, nameEnd + 1, Qt::CaseInsensitive);
            hasValue = content >= 0 && quotedAt(line, content + kContent.size(), &value);
        }
        if (!hasValue && content < 0)
            return;
        const QString tag = line.mid(nameStart, nameEnd - nameStart);
        if (hasValue && !tag.isEmpty() && !items->contains(tag))
            items->insert(tag, value);
        at = nameEnd + 1;
    }
}

qint64 versionPart(const QList<QStringView> &parts, qsizetype i)
{
    if (i >= parts.size())
        return 0;
    bool ok = false;
    const qint64 n = parts.at(i).trimmed().toLongLong(&ok, 10);
    return ok ? n : 0;
}

} // namespace

UpdatePageItems readUpdatePage(const QByteArray &page)
{
    UpdatePageItems items;
    const QString text = QString::fromUtf8(page);
    for (QStringView line : QStringView(text).split(u'\n'))
        readLine(line.toString(), &items);
    return items;
}

int compareVersions(const QString &a, const QString &b)
{
    const QList<QStringView> pa = QStringView(a).split(u'.');
    const QList<QStringView> pb = QStringView(b).split(u'.');
    for (qsizetype i = 0; i < 4; ++i) {
        const qint64 x = versionPart(pa, i);
        const qint64 y = versionPart(pb, i);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}
