/*
 * Declares typed read-only wrappers over a parsed response document for two queries: invoices and
 * customer account details. Record classes read named child elements through the TXMLNode helpers
 * ChildText, ChildInteger and ChildCurrency. Data classes hand out records by index through At,
 * keyed by the record element name given to their base. Response classes take their query name and
 * expose the data node through DataNode. A caller passes the whole QDomDocument to a Get…Response
 * function, takes the data node and then indexes records.
 */
#pragma once

// The answers of the invoice import: the invoice query and the account
// details query.

#include "server/sw21_documents.h"

// One invoice of the invoice query.
class TXMLSwAgrCSVQueryRecordType : public TXMLNode
{
public:
    using TXMLNode::TXMLNode;
    // The class holds no fields of its own, so each accessor looks up its child element again on
    // every call.
    int LocationID() const { return ChildInteger(QStringLiteral("LocationID")); }
    QString CreditCardName() const { return ChildText(QStringLiteral("CreditCardName")); }
    int InvoiceNo() const { return ChildInteger(QStringLiteral("InvoiceNo")); }
    QString CreditCardNumber() const { return ChildText(QStringLiteral("CreditCardNumber")); }
    int CreditCardExpireMonth() const { return ChildInteger(QStringLiteral("CreditCardExpireMonth")); }
    int CreditCardExpireYear() const { return ChildInteger(QStringLiteral("CreditCardExpireYear")); }
    Currency PaymentAmount() const { return ChildCurrency(QStringLiteral("PaymentAmount")); }
    QString Address1() const { return ChildText(QStringLiteral("Address1")); }
    // An int holds no leading zeros, so a code written as 02134 comes back as 2134; Fields() gives
    // the element text as it stands.
    int Zip() const { return ChildInteger(QStringLiteral("Zip")); }
    int AR_BillingCustomerID() const { return ChildInteger(QStringLiteral("AR_BillingCustomerID")); }
    QString PaymentType() const { return ChildText(QStringLiteral("PaymentType")); }
    QString PaymentMethod() const { return ChildText(QStringLiteral("PaymentMethod")); }
    QString CustomerName() const { return ChildText(QStringLiteral("CustomerName")); }
    // This returns the raw element text, not a bool, so callers compare the string themselves.
    QString IsPosted() const { return ChildText(QStringLiteral("IsPosted")); }
    // Every child element as (local name, text), in document order; the
    // import reads all values as text.
    QList<QPair<QString, QString>> Fields() const;
};

// The records are the swAgrCSVQueryRecord children of the data element; SwAgrCSVQueryRecord(index)
// is a named form of At.
class TXMLSwAgrCSVQueryDataType : public TXMLDetailDataNode<TXMLSwAgrCSVQueryRecordType>
{
public:
    explicit TXMLSwAgrCSVQueryDataType(QDomElement e)
        : TXMLDetailDataNode(std::move(e), QStringLiteral("swAgrCSVQueryRecord")) {}
    TXMLSwAgrCSVQueryRecordType SwAgrCSVQueryRecord(int index) const { return At(index); }
};

class TXMLSwAgrCSVQueryResponseType : public TXMLQueryResponseNode<TXMLSwAgrCSVQueryDataType>
{
public:
    explicit TXMLSwAgrCSVQueryResponseType(QDomElement e)
        : TXMLQueryResponseNode(std::move(e), QStringLiteral("swAgrCSVQuery")) {}
    // This gives the data node typed as the invoice data collection, ready for indexing.
    TXMLSwAgrCSVQueryDataType SwAgrCSVQueryData() const { return DataNode(); }
};

// Reading an invoice query answer starts here: it takes the whole parsed document and returns the
// response wrapper.
TXMLSwAgrCSVQueryResponseType GetSwAgrCSVQueryResponse(const QDomDocument &document);

// The account details of one customer.
class TXMLAccountInfoQueryRecordType : public TXMLNode
{
public:
    using TXMLNode::TXMLNode;
    QString FirstName() const { return ChildText(QStringLiteral("FirstName")); }
    QString LastName() const { return ChildText(QStringLiteral("LastName")); }
    // Optional: check HasChild("CompanyName") first where absence matters.
    QString CompanyName() const { return ChildText(QStringLiteral("CompanyName")); }
    QString Address2() const { return ChildText(QStringLiteral("Address2")); }
    QString City() const { return ChildText(QStringLiteral("City")); }
    QString State() const { return ChildText(QStringLiteral("State")); }
};

// The account records are the AccountInfoQueryRecord children, held through TXMLNodeCollection
// rather than the detail data base the invoice query uses.
class TXMLAccountInfoQueryDataType : public TXMLNodeCollection<TXMLAccountInfoQueryRecordType>
{
public:
    explicit TXMLAccountInfoQueryDataType(QDomElement e)
        : TXMLNodeCollection(std::move(e), QStringLiteral("AccountInfoQueryRecord")) {}
    TXMLAccountInfoQueryRecordType AccountInfoQueryRecord(int index) const { return At(index); }
};

class TXMLAccountInfoQueryResponseType : public TXMLQueryResponseNode<TXMLAccountInfoQueryDataType>
{
public:
    explicit TXMLAccountInfoQueryResponseType(QDomElement e)
        : TXMLQueryResponseNode(std::move(e), QStringLiteral("AccountInfoQuery")) {}
    TXMLAccountInfoQueryDataType AccountInfoQueryData() const { return DataNode(); }
};

// This is the entry point for the account details answer, used the same way as
// GetSwAgrCSVQueryResponse.
TXMLAccountInfoQueryResponseType GetAccountInfoQueryResponse(const QDomDocument &document);
