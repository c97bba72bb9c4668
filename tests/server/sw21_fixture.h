/*
 * Provides the shared fixture and the fake server answers for the SW21 tests. SW21Fixture builds
 * one settings object, makes its first profile current with fixed credentials and dates, and
 * builds the client and conversation over those settings. FakeSW21 chooses an answer by what the
 * request body starts with or contains, and tests steer it by editing its public byte fields.
 */
#pragma once

#include "server/sw21_client.h"
#include "server/sw21_conversation.h"
#include "settings/app_settings.h"
#include "settings/profile.h"
#include "sw21_test_server.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <memory>

// A settings object with one current profile, the SW21 client and the
// conversation over it.
struct SW21Fixture : ::testing::Test
{
    // Members are built in declaration order, so each initializer below can use the members above
    // it.
    TestPlatform platform;
    std::unique_ptr<TPelAppSettings> settings = std::make_unique<TPelAppSettings>();
    // currentProfile uses settings, so settings must be declared above profile.
    TPelProfile *profile = currentProfile();
    TPelSW21Client client{*settings};
    TPelSW21Conversation conversation{client, *settings};

    // Returns profile 0, made current and filled with the values the conversation test's expected
    // bodies are built from.
    TPelProfile *currentProfile()
    {
        TPelProfile *p = settings->ProfileAt(0);
        settings->SetCurrentProfile(p);
        p->SetAPIAgentPassword(QStringLiteral("agent-pw"));
        p->SetAPIMasterID(QStringLiteral("12-34"));
        p->SetAPICompanyID(QStringLiteral("1001"));
        p->SetAPIUserName(QStringLiteral("clerk"));
        p->SetAPIPassword(QStringLiteral("user-pw"));
        // A month-first report date: 1 December 2006, whose month-earlier LastBilling is
        // 2006-11-01.
        p->SetReportDate(QStringLiteral("12/01/2006"));
        p->SetInvoiceDate(QStringLiteral("12/13/2026"));
        return p;
    }
    // Points the profile at the server and trusts its certificate.
    void useServer(const SW21TestServer &server)
    {
        profile->SetServerIP(QStringLiteral("127.0.0.1"));
        profile->SetServerPort(server.port());
        profile->SetTrustedCertSHA256(server.fingerprint());
    }
    // The log file sits in the test platform's data folder, under Logs, with a date stamp in its
    // name.
    QString logPath() const { return platform.dataFolder() + QStringLiteral("Logs/Pellucan_20261213.log"); }
    QByteArray logText() const
    {
        QFile f(logPath());
        // A missing log reads as empty, so the tests' contains checks fail cleanly and do not
        // error.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// Answers like an SW21 server that accepts everyone: Connect gives
// "C-1", BeginSession "S-1", every query `queryAnswer`.
struct FakeSW21
{
    QByteArray connectAnswer = R"(<ConnectResponse Successful="true" ResultCode="0" ResultText="" Version="2.1">)"
                               R"(<ConnectionID>C-1</ConnectionID></ConnectResponse>)";
    QByteArray beginAnswer = R"(<BeginSessionResponse Successful="true" ResultCode="0" ResultText="" RequestID="">)"
                             R"(<SessionID>S-1</SessionID><AbilityList><Ability><Name>Query</Name>)"
                             R"(<Enabled>true</Enabled></Ability></AbilityList></BeginSessionResponse>)";
    QByteArray queryAnswer = R"(<swAgrTermQueryResponse Successful="true" ResultCode="0" ResultText="" RequestID="">)"
                             R"(<swAgrTermQueryData ReturnedRows="1" FilteredRows="1" TotalRows="1"><swAgrTermQueryRecord>)"
                             R"(<billTotal>1234.5</billTotal><totalBilled>7</totalBilled></swAgrTermQueryRecord>)"
                             R"(</swAgrTermQueryData></swAgrTermQueryResponse>)";

    // The order of the tests matters. Connect is matched by its "<Connect>" prefix, which a
    // "<ConnectionRequest" body does not have. BeginSession, EndSession and Disconnect are found
    // inside their envelopes. Anything else counts as a query.
    SW21TestServer::Reply operator()(const SW21TestServer::Request &request) const
    {
        SW21TestServer::Reply reply;
        const QByteArray &b = request.body;
        if (b.startsWith("<Connect>"))
            reply.body = connectAnswer;
        else if (b.contains("<BeginSession>"))
            reply.body = beginAnswer;
        else if (b.contains("<EndSession>"))
            reply.body = R"(<EndSessionResponse Successful="true" ResultCode="0" ResultText="" RequestID=""/>)";
        else if (b.contains("<Disconnect>"))
            reply.body = R"(<DisconnectResponse Successful="true" ResultCode="0" ResultText="" RequestID=""/>)";
        else
            reply.body = queryAnswer;
        return reply;
    }
};
