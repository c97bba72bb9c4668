/*
 * Implements the conversions and lookups behind the SW21 answer views: text to integer or
 * currency, child lookup with creation, root binding and answer parsing. ParseSW21Answer turns the
 * body into a document and IsEmptyAnswer recognizes an absent answer. The Get functions bind the
 * root by its expected name before wrapping it in a typed view, whose accessors then read through
 * TXMLNode.
 */
#include "server/sw21_documents.h"

#include "platform/errors.h"
#include "platform/platform.h"
#include "platform/regional_settings.h"
#include "server/sw21_envelopes.h"
#include "server/sw21_invoice_documents.h"

int SW21Values::ToInteger(const QString &text)
{
    // Blanks around the number are ignored and empty reads as 0: " 42 " gives 42, while "4.2" or a
    // value beyond 32 bits throws with the original text in the message.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    bool ok = false;
    const int value = trimmed.toInt(&ok, 10);
    if (!ok)
        throw PelConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

Currency SW21Values::ToCurrency(const QString &text)
{
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    // Servers write a point; the system's own separator is read as well.
    const QChar decimal = Platform::regional().decimalSeparator();
    // Only when the text has no point: with a comma separator "12,50" becomes "12.50", while
    // "12.50" reads the same on every system.
    if (decimal != u'.' && !trimmed.contains(u'.'))
        trimmed.replace(decimal, u'.');
    const std::optional<Currency> value = Currency::parse(trimmed);
    if (!value)
        throw PelConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return *value;
}

QDomElement SW21Values::FindChild(const QDomElement &parent, const QString &name)
{
    // Unlike TXMLNode::Child, this never adds an element, so a missing one stays null.
    return parent.firstChildElement(name);
}

void SW21Values::ThrowIndexError(int index, int count)
{
    throw PelError(QStringLiteral("List index out of bounds (%1); the list has %2 items.").arg(index).arg(count));
}

int TXMLNode::AttributeInteger(const QString &name) const
{
    return SW21Values::ToInteger(m_element.attribute(name));
}

QDomElement TXMLNode::Child(const QString &name) const
{
    QDomElement child = m_element.firstChildElement(name);
    // An absent child is appended to this element, changing the shared document; a null view
    // creates nothing and returns null, which reads as empty text.
    if (child.isNull() && !m_element.isNull()) {
        child = m_element.ownerDocument().createElement(name);
        // A copy is needed because m_element is const here; both handles refer to the same node.
        QDomElement parent = m_element;
        parent.appendChild(child);
    }
    return child;
}

int TXMLNode::ChildInteger(const QString &name) const
{
    return SW21Values::ToInteger(ChildText(name));
}

Currency TXMLNode::ChildCurrency(const QString &name) const
{
    return SW21Values::ToCurrency(ChildText(name));
}

void CheckSW21Result(const TXMLResponseHeader &answer)
{
    // "TRUE" passes; "false", or a missing attribute, which reads as empty, throws.
    if (answer.Successful().compare(QStringLiteral("true"), Qt::CaseInsensitive) != 0)
        throw PelError(QStringLiteral("Successware21 API says:\r\n") + answer.ResultText());
}

QDomDocument ParseSW21Answer(const QByteArray &body)
{
    QDomDocument document;
    const QString text = QString::fromUtf8(body);
    // Blank bodies give a null document, which IsEmptyAnswer reports and BindSW21Root rejects.
    if (SW21::TrimBlanks(text).isEmpty())
        return document;
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(text, &message, &line, &column))
        throw PelFormatError(
            QStringLiteral("The server's answer is not valid XML: %1 (line %2, column %3)").arg(message).arg(line).arg(column));
    return document;
}

bool IsEmptyAnswer(const QDomDocument &document)
{
    return document.documentElement().isNull();
}

QDomElement BindSW21Root(const QDomDocument &document, const QString &rootName)
{
    const QDomElement root = document.documentElement();
    if (root.isNull())
        throw PelFormatError(QStringLiteral("The server sent no %1 answer.").arg(rootName));
    if (root.tagName() != rootName)
        throw PelFormatError(
            QStringLiteral("The server answered with %1 where %2 was expected.").arg(root.tagName(), rootName));
    return root;
}

TXMLConnectResponseType GetConnectResponse(const QDomDocument &document)
{
    return TXMLConnectResponseType(BindSW21Root(document, QStringLiteral("ConnectResponse")));
}

TXMLBeginSessionResponseType GetBeginSessionResponse(const QDomDocument &document)
{
    return TXMLBeginSessionResponseType(BindSW21Root(document, QStringLiteral("BeginSessionResponse")));
}

TXMLDetailQueryResponse GetDetailQueryResponse(const QDomDocument &document, const QString &query)
{
    // The root must be the query name plus Response: swAgrNewDetQuery expects
    // swAgrNewDetQueryResponse.
    return TXMLDetailQueryResponse(BindSW21Root(document, query + QStringLiteral("Response")), query);
}

TXMLSummaryQueryResponse GetSummaryQueryResponse(const QDomDocument &document, const QString &query)
{
    return TXMLSummaryQueryResponse(BindSW21Root(document, query + QStringLiteral("Response")), query);
}

QList<QPair<QString, QString>> TXMLSwAgrCSVQueryRecordType::Fields() const
{
    QList<QPair<QString, QString>> fields;
    for (QDomElement e = Element().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // Without namespace processing localName is empty, so the tag name is used; repeated names
        // are each kept, in document order.
        const QString name = e.localName().isEmpty() ? e.tagName() : e.localName();
        fields.append({name, e.text()});
    }
    return fields;
}

TXMLSwAgrCSVQueryResponseType GetSwAgrCSVQueryResponse(const QDomDocument &document)
{
    return TXMLSwAgrCSVQueryResponseType(BindSW21Root(document, QStringLiteral("swAgrCSVQueryResponse")));
}

TXMLAccountInfoQueryResponseType GetAccountInfoQueryResponse(const QDomDocument &document)
{
    return TXMLAccountInfoQueryResponseType(BindSW21Root(document, QStringLiteral("AccountInfoQueryResponse")));
}
