/*
 * Builds the XML answer documents of the agent API by appending text to one byte array rather than
 * through a DOM. Answer writes the declaration and the root start tag with Successful, ResultCode
 * and ResultText. Callers then add attributes, call open() to close each start tag, write child
 * elements and call finish() to close the root. The order matters: attributes are valid only while
 * a start tag is still open, and every start() needs its open() and a matching end().
 */
#include "answers.h"


namespace sw21sim {

namespace {

// Answers are put together as text: large detail answers stay quick to build.
void appendEscaped(QByteArray &out, const QString &text)
{
    // Works on UTF-8 bytes. The bytes of multi-byte characters are all 0x80 or above, so they
    // never match the four cases and pass through unchanged. Apostrophes are left alone, which
    // holds because every attribute value is quoted with double quotes.
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
}

class Answer {
public:
    Answer(const QString &root, ResultCode code, const QString &text)
        : m_root(root.toUtf8())
    {
        // Room for a typical answer up front, so the appends seldom reallocate; the array still
        // grows past 4096 as needed.
        m_bytes.reserve(4096);
        m_bytes += "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + m_root;
        // Successful is "true" only for Ok; any other code, e.g. BadSession, gives "false" with
        // ResultCode 1004.
        attribute("Successful", code == Ok ? QStringLiteral("true") : QStringLiteral("false"));
        attribute("ResultCode", QString::number(int(code)));
        attribute("ResultText", text);
    }

    void attribute(const char *name, const QString &value)
    {
        m_bytes += ' ';
        m_bytes += name;
        m_bytes += "=\"";
        appendEscaped(m_bytes, value);
        m_bytes += '"';
    }

    // Ends the start tag of the innermost open element.
    void open() { m_bytes += '>'; }

    // Writes only "<name", leaving the start tag open so attributes can follow; the caller must
    // call open() before any child.
    void start(const QString &name)
    {
        m_bytes += '<';
        m_bytes += name.toUtf8();
    }

    void end(const QString &name)
    {
        m_bytes += "</";
        m_bytes += name.toUtf8();
        m_bytes += '>';
    }

    void textElement(const QString &name, const QString &text)
    {
        const QByteArray tag = name.toUtf8();
        m_bytes += '<' + tag + '>';
        appendEscaped(m_bytes, text);
        m_bytes += "</" + tag + '>';
    }

    // Writes one text element per field in list order, so the Fields order decides the element
    // order in the answer.
    void record(const QByteArray &name, const Fields &fields)
    {
        m_bytes += '<' + name + '>';
        for (const auto &[element, text] : fields)
            textElement(element, text);
        m_bytes += "</" + name + '>';
    }

    QByteArray finish()
    {
        m_bytes += "</" + m_root + '>';
        return m_bytes;
    }

private:
    QByteArray m_root;
    QByteArray m_bytes;
};

// Must be called while the data element's start tag is still open, before open(), since it writes
// attributes.
void rowCounts(Answer &a, qint64 returned, qint64 total)
{
    a.attribute("ReturnedRows", QString::number(returned));
    a.attribute("FilteredRows", QString::number(returned));
    a.attribute("TotalRows", QString::number(total));
}

} // namespace

QByteArray connectAnswer(ResultCode code, const QString &text, const QString &version,
                         const QString &connectionId)
{
    Answer a(QStringLiteral("ConnectResponse"), code, text);
    a.attribute("Version", version);
    a.open();
    a.textElement(QStringLiteral("ConnectionID"), connectionId);
    return a.finish();
}

QByteArray beginSessionAnswer(ResultCode code, const QString &text, const QString &requestId,
                              const QString &sessionId)
{
    Answer a(QStringLiteral("BeginSessionResponse"), code, text);
    a.attribute("RequestID", requestId);
    a.open();
    a.textElement(QStringLiteral("SessionID"), sessionId);
    a.start(QStringLiteral("AbilityList"));
    a.open();
    // Abilities are listed only on success; a refused session still gets an empty AbilityList
    // element.
    if (code == Ok) {
        for (const char *ability : {"Agreements", "Invoices", "Accounts"}) {
            a.record("Ability", {{QStringLiteral("Name"), QLatin1String(ability)},
                                 {QStringLiteral("Enabled"), QStringLiteral("true")}});
        }
    }
    a.end(QStringLiteral("AbilityList"));
    return a.finish();
}

QByteArray headerOnlyAnswer(const QString &root, ResultCode code, const QString &text,
                            const QString &requestId)
{
    Answer a(root, code, text);
    a.attribute("RequestID", requestId);
    a.open();
    return a.finish();
}

QByteArray detailAnswer(const QString &query, const QString &requestId,
                        const QList<Fields> &records, qint64 totalRows)
{
    // The element names come from the query: "swAgrNewDetQuery" gives root
    // swAgrNewDetQueryResponse, data element swAgrNewDetQueryData and records
    // swAgrNewDetQueryRecord.
    Answer a(query + QStringLiteral("Response"), Ok, QString());
    a.attribute("RequestID", requestId);
    a.open();
    a.start(query + QStringLiteral("Data"));
    rowCounts(a, records.size(), totalRows);
    a.open();
    const QByteArray recordName = (query + QStringLiteral("Record")).toUtf8();
    for (const Fields &record : records)
        a.record(recordName, record);
    a.end(query + QStringLiteral("Data"));
    return a.finish();
}

QByteArray summaryAnswer(const QString &query, const QString &requestId, const Totals &totals)
{
    Answer a(query + QStringLiteral("Response"), Ok, QString());
    a.attribute("RequestID", requestId);
    a.open();
    a.start(query + QStringLiteral("Data"));
    // A summary always has exactly one record, holding billTotal written through formatAmount and
    // totalBilled.
    rowCounts(a, 1, 1);
    a.open();
    a.record((query + QStringLiteral("Record")).toUtf8(),
             {{QStringLiteral("billTotal"), formatAmount(totals.billTotal)},
              {QStringLiteral("totalBilled"), QString::number(totals.totalBilled)}});
    a.end(query + QStringLiteral("Data"));
    return a.finish();
}

QByteArray accountAnswer(const QString &requestId, const std::optional<Fields> &record)
{
    Answer a(QStringLiteral("AccountInfoQueryResponse"), Ok, QString());
    a.attribute("RequestID", requestId);
    a.open();
    a.start(QStringLiteral("AccountInfoQueryData"));
    // An unknown account still answers Ok, with zero rows and no record.
    rowCounts(a, record ? 1 : 0, record ? 1 : 0);
    a.open();
    if (record)
        a.record("AccountInfoQueryRecord", *record);
    a.end(QStringLiteral("AccountInfoQueryData"));
    return a.finish();
}

} // namespace sw21sim
