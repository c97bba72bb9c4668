#include "answers.h"

#include <QXmlStreamWriter>

namespace sw21sim {

namespace {

class Answer {
public:
    Answer(const QString &root, ResultCode code, const QString &text)
        : m_writer(&m_bytes)
    {
        m_writer.writeStartDocument();
        m_writer.writeStartElement(root);
        m_writer.writeAttribute(QStringLiteral("Successful"),
                               code == Ok ? QStringLiteral("true") : QStringLiteral("false"));
        m_writer.writeAttribute(QStringLiteral("ResultCode"), QString::number(int(code)));
        m_writer.writeAttribute(QStringLiteral("ResultText"), text);
    }

    QXmlStreamWriter &xml() { return m_writer; }

    void textElement(const QString &name, const QString &text)
    {
        m_writer.writeTextElement(name, text);
    }

    void record(const QString &name, const Fields &fields)
    {
        m_writer.writeStartElement(name);
        for (const auto &[element, text] : fields)
            m_writer.writeTextElement(element, text);
        m_writer.writeEndElement();
    }

    QByteArray finish()
    {
        m_writer.writeEndDocument();
        return m_bytes;
    }

private:
    QByteArray m_bytes;
    QXmlStreamWriter m_writer;
};

void rowCounts(QXmlStreamWriter &xml, qint64 returned, qint64 total)
{
    xml.writeAttribute(QStringLiteral("ReturnedRows"), QString::number(returned));
    xml.writeAttribute(QStringLiteral("FilteredRows"), QString::number(returned));
    xml.writeAttribute(QStringLiteral("TotalRows"), QString::number(total));
}

} // namespace

QByteArray connectAnswer(ResultCode code, const QString &text, const QString &version,
                         const QString &connectionId)
{
    Answer a(QStringLiteral("ConnectResponse"), code, text);
    a.xml().writeAttribute(QStringLiteral("Version"), version);
    a.textElement(QStringLiteral("ConnectionID"), connectionId);
    return a.finish();
}

QByteArray beginSessionAnswer(ResultCode code, const QString &text, const QString &requestId,
                              const QString &sessionId)
{
    Answer a(QStringLiteral("BeginSessionResponse"), code, text);
    a.xml().writeAttribute(QStringLiteral("RequestID"), requestId);
    a.textElement(QStringLiteral("SessionID"), sessionId);
    a.xml().writeStartElement(QStringLiteral("AbilityList"));
    if (code == Ok) {
        for (const char *ability : {"Agreements", "Invoices", "Accounts"}) {
            a.xml().writeStartElement(QStringLiteral("Ability"));
            a.textElement(QStringLiteral("Name"), QLatin1String(ability));
            a.textElement(QStringLiteral("Enabled"), QStringLiteral("true"));
            a.xml().writeEndElement();
        }
    }
    a.xml().writeEndElement();
    return a.finish();
}

QByteArray headerOnlyAnswer(const QString &root, ResultCode code, const QString &text,
                            const QString &requestId)
{
    Answer a(root, code, text);
    a.xml().writeAttribute(QStringLiteral("RequestID"), requestId);
    return a.finish();
}

QByteArray detailAnswer(const QString &query, const QString &requestId,
                        const QList<Fields> &records, qint64 totalRows)
{
    Answer a(query + QStringLiteral("Response"), Ok, QString());
    a.xml().writeAttribute(QStringLiteral("RequestID"), requestId);
    a.xml().writeStartElement(query + QStringLiteral("Data"));
    rowCounts(a.xml(), records.size(), totalRows);
    const QString recordName = query + QStringLiteral("Record");
    for (const Fields &record : records)
        a.record(recordName, record);
    a.xml().writeEndElement();
    return a.finish();
}

QByteArray summaryAnswer(const QString &query, const QString &requestId, const Totals &totals)
{
    Answer a(query + QStringLiteral("Response"), Ok, QString());
    a.xml().writeAttribute(QStringLiteral("RequestID"), requestId);
    a.xml().writeStartElement(query + QStringLiteral("Data"));
    rowCounts(a.xml(), 1, 1);
    a.record(query + QStringLiteral("Record"),
             {{QStringLiteral("billTotal"), formatAmount(totals.billTotal)},
              {QStringLiteral("totalBilled"), QString::number(totals.totalBilled)}});
    a.xml().writeEndElement();
    return a.finish();
}

QByteArray accountAnswer(const QString &requestId, const std::optional<Fields> &record)
{
    Answer a(QStringLiteral("AccountInfoQueryResponse"), Ok, QString());
    a.xml().writeAttribute(QStringLiteral("RequestID"), requestId);
    a.xml().writeStartElement(QStringLiteral("AccountInfoQueryData"));
    rowCounts(a.xml(), record ? 1 : 0, record ? 1 : 0);
    if (record)
        a.record(QStringLiteral("AccountInfoQueryRecord"), *record);
    a.xml().writeEndElement();
    return a.finish();
}

} // namespace sw21sim
