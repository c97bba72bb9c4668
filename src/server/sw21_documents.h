#pragma once

// Typed, read-only views of the SW21 server's answers. Each class is a thin
// view over a DOM element: it holds no copies, every accessor reads the
// document again. An absent attribute reads as empty or 0; an absent child
// element is created empty in the document and read the same way.

#include "platform/currency.h"

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QPair>
#include <QString>

#include <type_traits>

// Base of every node class.
class TXMLNode
{
public:
    TXMLNode() = default;
    explicit TXMLNode(QDomElement element) : m_element(std::move(element)) {}

    const QDomElement &Element() const { return m_element; }
    QString NodeName() const { return m_element.tagName(); }
    bool HasChild(const QString &name) const { return !m_element.firstChildElement(name).isNull(); }
    bool HasAttribute(const QString &name) const { return m_element.hasAttribute(name); }

protected:
    QString AttributeText(const QString &name) const { return m_element.attribute(name); }
    int AttributeInteger(const QString &name) const;
    // The first child element of that name, created empty when absent.
    QDomElement Child(const QString &name) const;
    QString ChildText(const QString &name) const { return Child(name).text(); }
    int ChildInteger(const QString &name) const;
    Currency ChildCurrency(const QString &name) const;

private:
    QDomElement m_element;
};

// A node whose items are its child elements of one name, in document order.
template <class Item>
class TXMLNodeCollection : public TXMLNode
{
public:
    TXMLNodeCollection(QDomElement element, QString itemName)
        : TXMLNode(std::move(element)), m_itemName(std::move(itemName)) {}

    int Count() const;
    // Throws PelError for an index outside 0 .. Count() - 1. Counts from
    // the first item: a loop over every index is quadratic, so walks use
    // the iterators.
    Item At(int index) const;
    const QString &ItemName() const { return m_itemName; }

    // The items in document order, one sibling step each.
    class Iterator
    {
    public:
        Iterator() = default;
        Iterator(QDomElement element, QString itemName) : m_element(std::move(element)), m_itemName(std::move(itemName)) {}
        Item operator*() const { return Item(m_element); }
        Iterator &operator++()
        {
            m_element = m_element.nextSiblingElement(m_itemName);
            return *this;
        }
        bool operator==(const Iterator &other) const { return m_element == other.m_element; }

    private:
        QDomElement m_element;
        QString m_itemName;
    };
    Iterator begin() const { return Iterator(Element().firstChildElement(m_itemName), m_itemName); }
    Iterator end() const { return Iterator(); }

private:
    QString m_itemName;
};

namespace SW21Values {
// Whole number of 32 bits; empty reads as 0. Throws PelConvertError.
int ToInteger(const QString &text);
// Fixed-point amount; the system's decimal separator or a point; empty
// reads as 0. Throws PelConvertError.
Currency ToCurrency(const QString &text);
// The first child element `name` of `parent`, or null.
QDomElement FindChild(const QDomElement &parent, const QString &name);
// Throws PelError for an index outside the list.
[[noreturn]] void ThrowIndexError(int index, int count);
} // namespace SW21Values

template <class Item>
int TXMLNodeCollection<Item>::Count() const
{
    int count = 0;
    for (QDomElement e = Element().firstChildElement(m_itemName); !e.isNull(); e = e.nextSiblingElement(m_itemName))
        ++count;
    return count;
}

template <class Item>
Item TXMLNodeCollection<Item>::At(int index) const
{
    int i = 0;
    if (index >= 0) {
        for (QDomElement e = Element().firstChildElement(m_itemName); !e.isNull();
             e = e.nextSiblingElement(m_itemName), ++i) {
            if (i == index)
                return Item(e);
        }
    }
    SW21Values::ThrowIndexError(index, Count());
}

// The header every answer's root element carries.
class TXMLResponseHeader : public TXMLNode
{
public:
    using TXMLNode::TXMLNode;
    QString Successful() const { return AttributeText(QStringLiteral("Successful")); }
    int ResultCode() const { return AttributeInteger(QStringLiteral("ResultCode")); }
    QString ResultText() const { return AttributeText(QStringLiteral("ResultText")); }
    QString RequestID() const { return AttributeText(QStringLiteral("RequestID")); }
};

// The result check: unless Successful is "true" in any letter case, throws
// PelError "Successware21 API says:" CR LF ResultText.
void CheckSW21Result(const TXMLResponseHeader &answer);
// Parses an answer read as UTF-8 (a declared encoding does not change how
// the bytes are read); empty or blank text gives a null document. Throws
// PelFormatError for text that is not well-formed XML.
QDomDocument ParseSW21Answer(const QByteArray &body);
// Whether the document holds no answer (none came, or the body was empty).
bool IsEmptyAnswer(const QDomDocument &document);
// The document's root element when it is named `rootName`; throws
// PelFormatError otherwise (also for an empty document).
QDomElement BindSW21Root(const QDomDocument &document, const QString &rootName);

// ---- Connect and BeginSession

class TXMLConnectResponseType : public TXMLResponseHeader
{
public:
    using TXMLResponseHeader::TXMLResponseHeader;
    QString Version() const { return AttributeText(QStringLiteral("Version")); }
    QString ConnectionID() const { return ChildText(QStringLiteral("ConnectionID")); }
};

class TXMLAbilityType : public TXMLNode
{
public:
    using TXMLNode::TXMLNode;
    QString Name() const { return ChildText(QStringLiteral("Name")); }
    QString Enabled() const { return ChildText(QStringLiteral("Enabled")); }
};

class TXMLAbilityListType : public TXMLNodeCollection<TXMLAbilityType>
{
public:
    explicit TXMLAbilityListType(QDomElement e) : TXMLNodeCollection(std::move(e), QStringLiteral("Ability")) {}
    TXMLAbilityType Ability(int index) const { return At(index); }
};

class TXMLBeginSessionResponseType : public TXMLResponseHeader
{
public:
    using TXMLResponseHeader::TXMLResponseHeader;
    QString SessionID() const { return ChildText(QStringLiteral("SessionID")); }
    TXMLAbilityListType AbilityList() const { return TXMLAbilityListType(Child(QStringLiteral("AbilityList"))); }
};

TXMLConnectResponseType GetConnectResponse(const QDomDocument &document);
TXMLBeginSessionResponseType GetBeginSessionResponse(const QDomDocument &document);

// ---- The agreement queries: two shapes, one class family per query

// One agreement of a detail answer.
class TXMLDetailRecordNode : public TXMLNode
{
public:
    using TXMLNode::TXMLNode;
    QString FirstName() const { return ChildText(QStringLiteral("FirstName")); }
    QString LastName() const { return ChildText(QStringLiteral("LastName")); }
    int AgreementID() const { return ChildInteger(QStringLiteral("AgreementID")); }
    int LocationID() const { return ChildInteger(QStringLiteral("LocationID")); }
    Currency BillAmount() const { return ChildCurrency(QStringLiteral("BillAmount")); }
    // "yyyy-mm-dd"
    QString NextBilling() const { return ChildText(QStringLiteral("NextBilling")); }
};

// The totals of a summary answer.
class TXMLSummaryRecordNode : public TXMLNode
{
public:
    using TXMLNode::TXMLNode;
    Currency billTotal() const { return ChildCurrency(QStringLiteral("billTotal")); }
    int totalBilled() const { return ChildInteger(QStringLiteral("totalBilled")); }
};

// The data element of a detail answer: a list of its records.
template <class Record>
class TXMLDetailDataNode : public TXMLNodeCollection<Record>
{
public:
    TXMLDetailDataNode(QDomElement e, QString recordName) : TXMLNodeCollection<Record>(std::move(e), std::move(recordName)) {}
    int ReturnedRows() const { return this->AttributeInteger(QStringLiteral("ReturnedRows")); }
    int FilteredRows() const { return this->AttributeInteger(QStringLiteral("FilteredRows")); }
    int TotalRows() const { return this->AttributeInteger(QStringLiteral("TotalRows")); }
    Record RecordAt(int index) const { return this->At(index); }
};

// The data element of a summary answer: one record (the first is used).
template <class Record>
class TXMLSummaryDataNode : public TXMLNode
{
public:
    TXMLSummaryDataNode(QDomElement e, QString recordName) : TXMLNode(std::move(e)), m_recordName(std::move(recordName)) {}
    int ReturnedRows() const { return AttributeInteger(QStringLiteral("ReturnedRows")); }
    int FilteredRows() const { return AttributeInteger(QStringLiteral("FilteredRows")); }
    int TotalRows() const { return AttributeInteger(QStringLiteral("TotalRows")); }
    Record FirstRecord() const { return Record(Child(m_recordName)); }

private:
    QString m_recordName;
};

// The root of a query answer; `query` is the query element's name.
template <class Data>
class TXMLQueryResponseNode : public TXMLResponseHeader
{
public:
    TXMLQueryResponseNode(QDomElement e, QString query) : TXMLResponseHeader(std::move(e)), m_query(std::move(query)) {}
    Data DataNode() const
    {
        const QDomElement data = Child(m_query + QStringLiteral("Data"));
        if constexpr (std::is_constructible_v<Data, QDomElement>)
            return Data(data);
        else
            return Data(data, m_query + QStringLiteral("Record"));
    }
    const QString &Query() const { return m_query; }

private:
    QString m_query;
};

// The answers, one line each: the class name part and the element name.
#define PEL_SW21_DETAIL_ANSWERS(X)                 \
    X(SwAgrChgFromDetQuery, swAgrChgFromDetQuery)  \
    X(SwAgrChgToDetQuery, swAgrChgToDetQuery)      \
    X(SwAgrNewDetQuery, swAgrNewDetQuery)          \
    X(SwAgrProcessDetQuery, swAgrProcessDetQuery)  \
    X(SwAgrTermDetQuery, swAgrTermDetQuery)
#define PEL_SW21_SUMMARY_ANSWERS(X)                \
    X(SwAgrChgFromQuery, swAgrChgFromQuery)        \
    X(SwAgrChgToQuery, swAgrChgToQuery)            \
    X(SwAgrNewQuery, swAgrNewQuery)                \
    X(SwAgrPreviousQuery, swAgrPreviousQuery)      \
    X(SwAgrProcessQuery, swAgrProcessQuery)        \
    X(SwAgrTermQuery, swAgrTermQuery)

// Record, data and root classes and the binding function of one answer.
#define PEL_SW21_ANSWER_CLASSES(Name, name, RecordBase, DataTemplate, RecordAccessor)                         \
    class TXML##Name##RecordType : public RecordBase                                                          \
    {                                                                                                         \
    public:                                                                                                   \
        using RecordBase::RecordBase;                                                                         \
    };                                                                                                        \
    class TXML##Name##DataType : public DataTemplate<TXML##Name##RecordType>                                  \
    {                                                                                                         \
    public:                                                                                                   \
        explicit TXML##Name##DataType(QDomElement e)                                                          \
            : DataTemplate<TXML##Name##RecordType>(std::move(e), QStringLiteral(#name "Record")) {}           \
        RecordAccessor(Name)                                                                                  \
    };                                                                                                        \
    class TXML##Name##ResponseType : public TXMLQueryResponseNode<TXML##Name##DataType>                       \
    {                                                                                                         \
    public:                                                                                                   \
        explicit TXML##Name##ResponseType(QDomElement e)                                                      \
            : TXMLQueryResponseNode<TXML##Name##DataType>(std::move(e), QStringLiteral(#name)) {}             \
        TXML##Name##DataType Name##Data() const { return DataNode(); }                                        \
    };                                                                                                        \
    inline TXML##Name##ResponseType Get##Name##Response(const QDomDocument &document)                         \
    {                                                                                                         \
        return TXML##Name##ResponseType(BindSW21Root(document, QStringLiteral(#name "Response")));           \
    }

#define PEL_SW21_LIST_RECORD(Name) \
    TXML##Name##RecordType Name##Record(int index) const { return this->At(index); }
#define PEL_SW21_SINGLE_RECORD(Name) \
    TXML##Name##RecordType Name##Record() const { return this->FirstRecord(); }
#define PEL_SW21_DETAIL_ANSWER(Name, name) \
    PEL_SW21_ANSWER_CLASSES(Name, name, TXMLDetailRecordNode, TXMLDetailDataNode, PEL_SW21_LIST_RECORD)
#define PEL_SW21_SUMMARY_ANSWER(Name, name) \
    PEL_SW21_ANSWER_CLASSES(Name, name, TXMLSummaryRecordNode, TXMLSummaryDataNode, PEL_SW21_SINGLE_RECORD)

PEL_SW21_DETAIL_ANSWERS(PEL_SW21_DETAIL_ANSWER)
PEL_SW21_SUMMARY_ANSWERS(PEL_SW21_SUMMARY_ANSWER)

// Any detail or summary answer by its query element's name, for code that
// handles the queries alike (the report).
using TXMLDetailQueryResponse = TXMLQueryResponseNode<TXMLDetailDataNode<TXMLDetailRecordNode>>;
using TXMLSummaryQueryResponse = TXMLQueryResponseNode<TXMLSummaryDataNode<TXMLSummaryRecordNode>>;
TXMLDetailQueryResponse GetDetailQueryResponse(const QDomDocument &document, const QString &query);
TXMLSummaryQueryResponse GetSummaryQueryResponse(const QDomDocument &document, const QString &query);
