/*
 * Reads SW21 answers through ParseSW21Answer and the typed Get...Response views, and checks how
 * attributes, child text, entities, counts and absent values come out. It also checks how
 * CheckSW21Result turns the Successful attribute into success or the server's refusal text. A
 * typed getter accepts only its own root element and throws PelFormatError for any other. Record
 * lists count only the elements that carry the record's name. Numbers convert when a field is
 * read, so a bad value fails only when that field is asked for. Tests that read amounts hold a
 * TestPlatform so that regional settings are under test control.
 */
#include "server/sw21_client.h"
#include "server/sw21_documents.h"
#include "server/sw21_invoice_documents.h"
#include "platform/errors.h"
#include "test_platform.h"

#include <gtest/gtest.h>

namespace {

// Parses a literal answer the same way the client parses the server's replies.
QDomDocument doc(const char *xml)
{
    return ParseSW21Answer(QByteArray(xml));
}

} // namespace

// The entity in AB&amp;12 is decoded to AB&12. A missing Version attribute reads as empty and does
// not affect the result check.
TEST(SW21Documents, ConnectResponseReadsAndPassesTheCheckWithoutVersion)
{
    const QDomDocument d = doc(R"(<ConnectResponse Successful="true" ResultCode="0" ResultText="Welcome">)"
                               R"(<ConnectionID>AB&amp;12</ConnectionID></ConnectResponse>)");
    const TXMLConnectResponseType r = GetConnectResponse(d);
    EXPECT_EQ(r.ConnectionID(), QStringLiteral("AB&12"));
    EXPECT_EQ(r.ResultText(), QStringLiteral("Welcome"));
    EXPECT_EQ(r.Version(), QString());
    EXPECT_NO_THROW(CheckSW21Result(r));
}

TEST(SW21Documents, ResultCheckAcceptsTrueInAnyCaseOnly)
{
    // Only "true" in any letter case passes the check. Every failure gives the fixed prefix
    // followed by ResultText.
    const struct { const char *attrs; bool ok; } cases[] = {
        {R"(Successful="true")", true},   {R"(Successful="TRUE")", true},  {R"(Successful="False")", false},
        {R"(Successful="yes")", false},   {R"(Successful="")", false},     {R"()", false},
    };
    for (const auto &c : cases) {
        const QString xml = QStringLiteral("<swAgrNewQueryResponse %1 ResultText=\"Session expired\"/>")
                                .arg(QString::fromLatin1(c.attrs));
        const auto r = GetSwAgrNewQueryResponse(ParseSW21Answer(xml.toUtf8()));
        if (c.ok)
            EXPECT_NO_THROW(CheckSW21Result(r)) << c.attrs;
        else
            EXPECT_EQ(messageOf([&] { CheckSW21Result(r); }),
                      QStringLiteral("Successware21 API says:\r\nSession expired")) << c.attrs;
    }
}

TEST(SW21Documents, WrongRootElementDoesNotBind)
{
    // The typed Connect and detail getters both reject a BeginSessionResponse root. A
    // default-constructed document, which has no root at all, is rejected too.
    const QDomDocument d = doc(R"(<BeginSessionResponse Successful="true"/>)");
    EXPECT_THROW(GetConnectResponse(d), PelFormatError);
    EXPECT_THROW(GetSwAgrTermDetQueryResponse(d), PelFormatError);
    EXPECT_THROW(GetConnectResponse(QDomDocument()), PelFormatError);
}

TEST(SW21Documents, BeginSessionAndAbilities)
{
    const auto r = GetBeginSessionResponse(doc(
        R"(<BeginSessionResponse Successful="true" RequestID=""><SessionID>S-7</SessionID><AbilityList>)"
        R"(<Ability><Name>Read</Name><Enabled>true</Enabled></Ability><Note/><Ability><Name>Write</Name>)"
        R"(<Enabled>false</Enabled></Ability></AbilityList></BeginSessionResponse>)"));
    EXPECT_EQ(r.SessionID(), QStringLiteral("S-7"));
    // The Note element between the two Ability elements is not counted, so the list holds 2
    // abilities.
    ASSERT_EQ(r.AbilityList().Count(), 2);
    EXPECT_EQ(r.AbilityList().Ability(1).Name(), QStringLiteral("Write"));
    EXPECT_EQ(r.AbilityList().Ability(1).Enabled(), QStringLiteral("false"));
    // Ability indexes outside 0..Count-1 throw PelError, whether too high (2) or negative (-1).
    EXPECT_THROW(r.AbilityList().Ability(2), PelError);
    EXPECT_THROW(r.AbilityList().Ability(-1), PelError);
}

TEST(SW21Documents, DetailAnswerCountsOnlyItsRecords)
{
    TestPlatform platform;
    const QDomDocument d = doc(
        R"(<swAgrNewDetQueryResponse Successful="true"><swAgrNewDetQueryData TotalRows="3" ReturnedRows="3">)"
        R"(<swAgrNewDetQueryRecord><FirstName>Ann</FirstName><LastName>O&apos;Neil</LastName>)"
        R"(<AgreementID>101</AgreementID><LocationID>7</LocationID><BillAmount>12.5</BillAmount>)"
        R"(<NextBilling>2006-12-01</NextBilling></swAgrNewDetQueryRecord><Other/>)"
        R"(<swAgrNewDetQueryRecord><LastName>B</LastName></swAgrNewDetQueryRecord>)"
        R"(<swAgrNewDetQueryRecord><AgreementID>x1</AgreementID></swAgrNewDetQueryRecord>)"
        R"(</swAgrNewDetQueryData></swAgrNewDetQueryResponse>)");
    const auto r = GetSwAgrNewDetQueryResponse(d);
    const TXMLSwAgrNewDetQueryDataType data = r.SwAgrNewDetQueryData();
    // TotalRows comes from its attribute. FilteredRows is absent and reads 0, and Other is not
    // counted, so Count is 3.
    EXPECT_EQ(data.TotalRows(), 3);
    EXPECT_EQ(data.FilteredRows(), 0);
    ASSERT_EQ(data.Count(), 3);
    const TXMLSwAgrNewDetQueryRecordType first = data.SwAgrNewDetQueryRecord(0);
    EXPECT_EQ(first.LastName(), QStringLiteral("O'Neil"));
    EXPECT_EQ(first.AgreementID(), 101);
    // BillAmount 12.5 becomes raw 125000, and &apos; in the last name is decoded to an apostrophe.
    EXPECT_EQ(first.BillAmount(), Currency::fromRaw(125000));
    EXPECT_EQ(first.NextBilling(), QStringLiteral("2006-12-01"));
    // Absent values read empty or 0.
    EXPECT_EQ(data.SwAgrNewDetQueryRecord(1).FirstName(), QString());
    EXPECT_EQ(data.SwAgrNewDetQueryRecord(1).BillAmount(), Currency());
    // The non-numeric AgreementID fails only when that field is read, with the value quoted in the
    // message.
    EXPECT_EQ(messageOf([&] { data.SwAgrNewDetQueryRecord(2).AgreementID(); }),
              QStringLiteral("'x1' is not a valid integer value"));
    // A walk visits the same records in order, passing over other elements.
    QStringList lastNames;
    // Range-for walks the records in document order and passes over the Other element, so the
    // third record's missing LastName reads empty.
    for (const TXMLSwAgrNewDetQueryRecordType record : data)
        lastNames.append(record.LastName());
    EXPECT_EQ(lastNames, (QStringList{QStringLiteral("O'Neil"), QStringLiteral("B"), QString()}));
    // The generic view reads the same document.
    EXPECT_EQ(GetDetailQueryResponse(d, QStringLiteral("swAgrNewDetQuery"))
                  .DataNode().RecordAt(0).AgreementID(), 101);
}

TEST(SW21Documents, SummaryAnswerReadsTheFirstRecord)
{
    TestPlatform platform;
    const auto r = GetSwAgrPreviousQueryResponse(doc(
        R"(<swAgrPreviousQueryResponse Successful="true"><swAgrPreviousQueryData TotalRows="1">)"
        R"(<swAgrPreviousQueryRecord><totalBilled>42</totalBilled></swAgrPreviousQueryRecord>)"
        R"(<swAgrPreviousQueryRecord><totalBilled>9</totalBilled></swAgrPreviousQueryRecord>)"
        R"(</swAgrPreviousQueryData></swAgrPreviousQueryResponse>)"));
    // The singular record getter returns the first record, so totalBilled is 42 and not 9.
    const auto record = r.SwAgrPreviousQueryData().SwAgrPreviousQueryRecord();
    EXPECT_EQ(record.totalBilled(), 42);
    // An element that is absent yields a default Currency.
    EXPECT_EQ(record.billTotal(), Currency());
    // Element names are case-sensitive.
    const auto upper = GetSwAgrPreviousQueryResponse(doc(
        R"(<swAgrPreviousQueryResponse><swAgrPreviousQueryData><swAgrPreviousQueryRecord><BillTotal>5</BillTotal>)"
        R"(</swAgrPreviousQueryRecord></swAgrPreviousQueryData></swAgrPreviousQueryResponse>)"));
    // BillTotal with a capital B does not match billTotal, so the amount reads as a default
    // Currency.
    EXPECT_EQ(upper.SwAgrPreviousQueryData().SwAgrPreviousQueryRecord().billTotal(), Currency());
    // A missing data element reads as an empty one.
    const auto bare = GetSwAgrTermQueryResponse(doc(R"(<swAgrTermQueryResponse/>)"));
    EXPECT_EQ(bare.SwAgrTermQueryData().TotalRows(), 0);
    EXPECT_EQ(bare.SwAgrTermQueryData().SwAgrTermQueryRecord().totalBilled(), 0);
}

TEST(SW21Documents, AmountsUseThePointOrTheSystemSeparator)
{
    TestPlatform platform;
    // Four decimal places: 12.5 is raw 125000, and -0.0001 is raw -1, the smallest negative unit.
    EXPECT_EQ(SW21Values::ToCurrency(QStringLiteral("12.5")), Currency::fromRaw(125000));
    EXPECT_EQ(SW21Values::ToCurrency(QStringLiteral("-0.0001")), Currency::fromRaw(-1));
    // Under the default settings a comma is not a decimal separator, so "12,5" throws.
    EXPECT_THROW(SW21Values::ToCurrency(QStringLiteral("12,5")), PelConvertError);
    // With German settings the comma is accepted and the point is still read as a decimal
    // separator.
    platform.useRegional(FixedRegionalSettings::german());
    EXPECT_EQ(SW21Values::ToCurrency(QStringLiteral("12,5")), Currency::fromRaw(125000));
    EXPECT_EQ(SW21Values::ToCurrency(QStringLiteral("12.5")), Currency::fromRaw(125000));
}

TEST(SW21Documents, InvoiceAndAccountAnswers)
{
    TestPlatform platform;
    const auto csv = GetSwAgrCSVQueryResponse(doc(
        R"(<swAgrCSVQueryResponse Successful="true"><swAgrCSVQueryData TotalRows="1">)"
        R"(<swAgrCSVQueryRecord><LocationID>55</LocationID><InvoiceNo>9001</InvoiceNo>)"
        R"(<CreditCardNumber>4111111111111111</CreditCardNumber><PaymentAmount>99.95</PaymentAmount>)"
        R"(<IsPosted>TRUE</IsPosted><Extra/></swAgrCSVQueryRecord></swAgrCSVQueryData></swAgrCSVQueryResponse>)"));
    // PaymentAmount 99.95 becomes raw 999500.
    const auto record = csv.SwAgrCSVQueryData().SwAgrCSVQueryRecord(0);
    EXPECT_EQ(record.InvoiceNo(), 9001);
    EXPECT_EQ(record.PaymentAmount(), Currency::fromRaw(999500));
    // Fields returns every child element in order as name/value pairs, including the empty Extra,
    // so there are 6 pairs and IsPosted comes fifth.
    const QList<QPair<QString, QString>> fields = record.Fields();
    ASSERT_EQ(fields.size(), 6);
    EXPECT_EQ(fields.at(4), qMakePair(QStringLiteral("IsPosted"), QStringLiteral("TRUE")));
    EXPECT_EQ(fields.at(5), qMakePair(QStringLiteral("Extra"), QString()));

    const auto account = GetAccountInfoQueryResponse(doc(
        R"(<AccountInfoQueryResponse><AccountInfoQueryData><AccountInfoQueryRecord><FirstName>Ann </FirstName>)"
        R"(<City>Oslo</City></AccountInfoQueryRecord></AccountInfoQueryData></AccountInfoQueryResponse>)"));
    const auto info = account.AccountInfoQueryData().AccountInfoQueryRecord(0);
    // Text is returned untrimmed, so the trailing space in "Ann " is kept.
    EXPECT_EQ(info.FirstName(), QStringLiteral("Ann "));
    EXPECT_EQ(info.City(), QStringLiteral("Oslo"));
    // HasChild reports whether the element is present, which separates absent from empty.
    EXPECT_FALSE(info.HasChild(QStringLiteral("CompanyName")));
}
