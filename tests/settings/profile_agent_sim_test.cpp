/*
 * Drives the profile editor's agent page against simulator processes through a real TPelSW21Client
 * and TPelSW21Conversation built on the fixture's settings. AgentPageSimTest has one simulator per
 * test as a member. AgentPageOnSim starts simulators inside each test, so cases can pass arguments
 * such as refusing the agent or answering slowly, or stop the server. Each test opens the editor
 * on the fixture's profile, switches to the agent page, sets named child widgets, clicks buttons,
 * then checks the platform's recorded dialogs, the lValid label, and the profile in memory or,
 * through reread, on disk. Certificate trust is a Yes/No question answered from
 * platform.dialogs->answers.
 */
#include "profile_editor_fixture.h"

#include "platform/busy_state.h"
#include "platform/tls_trust.h"
#include "server/sw21_client.h"
#include "server/sw21_conversation.h"
#include "sw21_sim_process.h"

#include <QAccessible>

// The agent page talking to the bundled SW21 simulator through the real
// conversation: the connection test, trusting the server's certificate and
// the agent registration.
struct AgentPageSimTest : ProfileEditorTest
{
    // Declared first so the simulator is started before the client and conversation and stopped
    // after them.
    Sw21SimProcess sim;
    TPelSW21Client client{*settings};
    // The conversation holds the client, so client must be declared above it.
    TPelSW21Conversation conversation{client, *settings};

    // The agent password defaults to the simulator's demo one; a wrong value can be passed for
    // refusal cases.
    void openAgentPage(const QString &agentPassword = QString::fromLatin1(Sw21SimProcess::DemoCredentials::agentPassword))
    {
        using C = Sw21SimProcess::DemoCredentials;
        settings->SetCurrentProfile(profile);
        // The conversation handed in through SettingsPageContext is what the page's buttons use to
        // reach the simulator.
        editor = std::make_unique<TfProfileSettings>(nullptr, SettingsPageContext{settings.get(), &conversation});
        editor->SetProfile(profile);
        editor->show();
        click("sbAgentSetup");
        edit("eServerIP")->setText(QStringLiteral("127.0.0.1"));
        child<QSpinBox>(editor.get(), "ieServerPort")->setValue(sim.port());
        edit("eAgentPassword")->setText(agentPassword);
        edit("eMasterID")->setText(QString::fromLatin1(C::masterId));
        edit("eUserName")->setText(QString::fromLatin1(C::userName));
        edit("ePassword")->setText(QString::fromLatin1(C::userPassword));
        // The company number is text, converted to an int for the spin box.
        child<QSpinBox>(editor.get(), "eCompanyNum")->setValue(QString::fromLatin1(C::companyNo).toInt());
    }
    // lValid shows the profile's valid flag as the text "True" or "False".
    QString valid() { return child<QLabel>(editor.get(), "lValid")->text(); }
};

TEST_F(AgentPageSimTest, TestConnectionAsksToTrustTheServerOnceAndSucceeds)
{
    openAgentPage();
    // The single queued answer accepts the trust question.
    platform.dialogs->answers = {MsgResult::Yes};
    click("bTestConnection");
    // Two dialogs: the trust question, then the result.
    ASSERT_EQ(platform.dialogs->messages.size(), 2);
    const MessageRequest question = platform.dialogs->messages.at(0);
    EXPECT_EQ(question.buttons, MsgButtons::YesNo);
    EXPECT_TRUE(question.text.contains(sim.fingerprint())) << question.text.toStdString();
    EXPECT_EQ(messages().at(1), QStringLiteral("Success!"));
    EXPECT_EQ(profile->TrustedCertSHA256(), sim.fingerprint());
    EXPECT_EQ(valid(), QStringLiteral("True"));
    // An empty connection ID shows the conversation closed after the test.
    EXPECT_TRUE(conversation.ConnectionID().isEmpty());

    platform.dialogs->clear();
    // The fingerprint is now trusted, so the second test asks nothing and shows only the result.
    click("bTestConnection");
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Success!")});
}

TEST_F(AgentPageSimTest, DecliningTheCertificateShowsWhyAndStaysInvalid)
{
    openAgentPage();
    // Declining the certificate answers the question with No.
    platform.dialogs->answers = {MsgResult::No};
    click("bTestConnection");
    ASSERT_EQ(platform.dialogs->messages.size(), 2);
    EXPECT_EQ(platform.dialogs->messages.at(1).icon, MsgIcon::Error);
    EXPECT_TRUE(messages().at(1).contains(sim.fingerprint()));
    EXPECT_TRUE(profile->TrustedCertSHA256().isEmpty());
    EXPECT_EQ(valid(), QStringLiteral("False"));
    // No request body reached the simulator, so declining stops before anything is sent.
    EXPECT_TRUE(sim.requestBodies().isEmpty());
}

TEST_F(AgentPageSimTest, WrongAgentPasswordShowsTheServerTextAndRegistrationHelps)
{
    openAgentPage(QStringLiteral("wrong"));
    // Trusting the fingerprint beforehand means no question is asked, so the single dialog is the
    // server's refusal.
    profile->SetTrustedCertSHA256(sim.fingerprint());
    click("bTestConnection");
    ASSERT_EQ(platform.dialogs->messages.size(), 1);
    EXPECT_TRUE(messages().at(0).startsWith(QStringLiteral("Successware21 API says:\r\n")));
    EXPECT_EQ(valid(), QStringLiteral("False"));

    platform.dialogs->clear();
    // Registration still answers with the steps even though the agent password is wrong.
    click("bRegAgent");
    ASSERT_EQ(platform.dialogs->messages.size(), 1);
    EXPECT_TRUE(messages().at(0).startsWith(QStringLiteral("Agent Registration Steps:\r\n")));
}

// The same page on simulators started per case: refusals, a server that is
// gone, the registration, and what Ok and Cancel keep.
namespace {

using Demo = Sw21SimProcess::DemoCredentials;

struct AgentPageOnSim : ProfileEditorTest
{
    TPelSW21Client client{*settings};
    TPelSW21Conversation conversation{client, *settings};

    // Unlike openAgentPage this types nothing, so the fields show what the profile holds.
    void openWithServer()
    {
        settings->SetCurrentProfile(profile);
        editor = std::make_unique<TfProfileSettings>(nullptr, SettingsPageContext{settings.get(), &conversation});
        editor->SetProfile(profile);
        editor->show();
        click("sbAgentSetup");
    }
    // Types the simulator's address and the demo credentials into the page.
    void typeDemoSettings(int port)
    {
        edit("eServerIP")->setText(QStringLiteral("127.0.0.1"));
        child<QSpinBox>(editor.get(), "ieServerPort")->setValue(port);
        edit("eAgentPassword")->setText(QLatin1StringView(Demo::agentPassword));
        edit("eMasterID")->setText(QLatin1StringView(Demo::masterId));
        edit("eUserName")->setText(QLatin1StringView(Demo::userName));
        edit("ePassword")->setText(QLatin1StringView(Demo::userPassword));
        child<QSpinBox>(editor.get(), "eCompanyNum")->setValue(QByteArray(Demo::companyNo).toInt());
    }
    QString valid() { return child<QLabel>(editor.get(), "lValid")->text(); }
    // value() returns a default MessageRequest for a missing index, so absent dialogs fail checks
    // instead of crashing.
    MessageRequest message(int i) { return platform.dialogs->messages.value(i); }
    // Stored profile values as the next start reads them.
    std::unique_ptr<TPelProfile> reread() { return std::make_unique<TPelProfile>(nullptr, profile->FileName()); }
};

} // namespace

TEST_F(AgentPageOnSim, OkAfterTrustingStoresTheFingerprintTheValidFlagAndTheTypedValues)
{
    Sw21SimProcess sim;
    openWithServer();
    typeDemoSettings(sim.port());
    platform.dialogs->answers = {MsgResult::Yes};
    click("bTestConnection");
    ASSERT_EQ(messages().value(1), QStringLiteral("Success!"));
    // Connected, opened a session, then closed both.
    EXPECT_EQ(sim.requests().size(), 4);
    // The busy cursor must be removed once the test ends.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    click("sbOk");
    ASSERT_EQ(editor->result(), QDialog::Accepted);
    const auto stored = reread();
    EXPECT_TRUE(stored->APIValid());
    // The stored fingerprint is the normalised form of the one the simulator reports.
    EXPECT_EQ(stored->TrustedCertSHA256(), NormalizeFingerprint(sim.fingerprint()));
    EXPECT_EQ(stored->ServerIP(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(stored->ServerPort(), sim.port());
    EXPECT_EQ(stored->APIUserName(), QLatin1StringView(Demo::userName));
}

TEST_F(AgentPageOnSim, RefusalsAndAnUnreachableServerShowTheErrorAndLeaveTheFlagFalse)
{
    struct Case
    {
        const char *name;
        QStringList simArguments;
        const char *agentPassword;
        const char *userPassword;
        bool serverDown;
        QString expectedStart;
    };
    const QString refused = QStringLiteral("Successware21 API says:\r\n");
    const Case cases[] = {
        {"wrong user password", {}, Demo::agentPassword, "not-the-user", false, refused},
        {"agent refused", {QStringLiteral("--refuse-agent")}, Demo::agentPassword, Demo::userPassword, false, refused},
        {"server down", {}, Demo::agentPassword, Demo::userPassword, true, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh simulator for each case, started with that case's arguments.
        Sw21SimProcess sim(c.simArguments);
        // The port is read before any stop, so the address typed still names this simulator.
        const int port = sim.port();
        // A profile that passed its test before.
        profile->SetAPIValid(true);
        // A trusted fingerprint means no question is asked, so each case shows exactly one dialog.
        profile->SetTrustedCertSHA256(sim.fingerprint());
        if (c.serverDown)
            sim.stop();
        openWithServer();
        typeDemoSettings(port);
        // The case's passwords replace the demo ones typed just above.
        edit("eAgentPassword")->setText(QLatin1StringView(c.agentPassword));
        edit("ePassword")->setText(QLatin1StringView(c.userPassword));
        // Clears dialogs left by the previous case.
        platform.dialogs->clear();
        click("bTestConnection");
        ASSERT_EQ(platform.dialogs->messages.size(), 1) << messages().join(u'\n').toStdString();
        EXPECT_EQ(message(0).icon, MsgIcon::Error);
        EXPECT_FALSE(message(0).text.isEmpty());
        EXPECT_TRUE(message(0).text.startsWith(c.expectedStart)) << message(0).text.toStdString();
        if (c.serverDown) {
            // A server that is gone must not be reported as a server refusal.
            EXPECT_FALSE(message(0).text.startsWith(refused));
        }
        EXPECT_EQ(valid(), QStringLiteral("False"));
        EXPECT_FALSE(profile->APIValid()); // committed before the test
        EXPECT_TRUE(conversation.ConnectionID().isEmpty());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // Cancel closes this editor; the next case opens a new one.
        click("sbCancel");
    }
}

TEST_F(AgentPageOnSim, RegisterAgentShowsTheStepsWheneverTheServerAnswersAConnect)
{
    const QString stepsStart = QStringLiteral("Agent Registration Steps:\r\n1. Open SucessWare21\r\n");
    for (const bool refuseAgent : {false, true}) {
        SCOPED_TRACE(refuseAgent ? "agent refused" : "agent accepted");
        Sw21SimProcess sim(refuseAgent ? QStringList{QStringLiteral("--refuse-agent")} : QStringList{});
        profile->SetTrustedCertSHA256(sim.fingerprint());
        openWithServer();
        typeDemoSettings(sim.port());
        platform.dialogs->clear();
        click("bRegAgent");
        ASSERT_EQ(platform.dialogs->messages.size(), 1);
        EXPECT_EQ(message(0).icon, MsgIcon::Information);
        EXPECT_TRUE(message(0).text.startsWith(stepsStart)) << message(0).text.toStdString();
        EXPECT_TRUE(message(0).text.endsWith(QStringLiteral("\r\n6. Save and close.")));
        // One connect request as the agent, with what was typed; no session.
        const QByteArray connect = QByteArray("<Connect><AgentName>Pellucan</AgentName><AgentPassword>")
                                   + Demo::agentPassword + "</AgentPassword><MasterID>" + Demo::masterId
                                   + "</MasterID><Mode>normal</Mode></Connect>";
        // Exactly one request reaches the simulator, the connect carrying the typed agent password
        // and master ID.
        EXPECT_EQ(sim.requestBodies(), QList<QByteArray>{connect});
        EXPECT_TRUE(conversation.ConnectionID().isEmpty());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // The values typed are committed by the registration.
        EXPECT_EQ(profile->ServerPort(), sim.port());
        click("sbCancel");
    }

    // No server: the transport's error, as a warning.
    int port = 0;
    {
        // The simulator is created and destroyed inside the block, so the port no longer has it
        // behind it when typed below.
        Sw21SimProcess gone;
        port = gone.port();
    }
    openWithServer();
    typeDemoSettings(port);
    platform.dialogs->clear();
    click("bRegAgent");
    ASSERT_EQ(platform.dialogs->messages.size(), 1);
    // The transport failure is shown as a warning, not an error.
    EXPECT_EQ(message(0).icon, MsgIcon::Warning);
    EXPECT_FALSE(message(0).text.isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(AgentPageOnSim, CancelAfterASuccessfulTestKeepsTheStoredValidFlagOnDisk)
{
    Sw21SimProcess sim;
    profile->SetServerIP(QStringLiteral("127.0.0.1"));
    profile->SetServerPort(sim.port());
    profile->SetAPIAgentPassword(QLatin1StringView(Demo::agentPassword));
    profile->SetAPIMasterID(QLatin1StringView(Demo::masterId));
    profile->SetAPIUserName(QLatin1StringView(Demo::userName));
    profile->SetAPIPassword(QLatin1StringView(Demo::userPassword));
    profile->SetAPICompanyID(QLatin1StringView(Demo::companyNo));
    profile->SetTrustedCertSHA256(sim.fingerprint());
    profile->SetAPIValid(true);
    // Saving makes the stored flag true on disk, which reread checks at the end.
    profile->Save();

    openWithServer();
    // The page shows the flag loaded from the profile before any test.
    EXPECT_EQ(valid(), QStringLiteral("True"));
    click("bTestConnection");
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Success!")});
    EXPECT_EQ(valid(), QStringLiteral("True"));
    // The test committed the flag false; a change and its undoing show that.
    edit("eUserName")->setText(QStringLiteral("someone"));
    edit("eUserName")->setText(QLatin1StringView(Demo::userName));
    // The change and its undoing leave the field as it was, yet the label reads False, showing the
    // test committed false.
    EXPECT_EQ(valid(), QStringLiteral("False"));
    click("sbCancel");
    // The in-memory flag stays false and the profile is not marked changed, while the disk copy
    // keeps true because Cancel saved nothing.
    EXPECT_FALSE(profile->APIValid());
    EXPECT_FALSE(profile->Changed());
    EXPECT_TRUE(reread()->APIValid());
}

// Against a slow server: while Test Connection or Register Agent waits, the
// page's fields and buttons and the editor's own take no input and the
// editor stays open; the valid flag speaks only for the values tested.
TEST_F(AgentPageOnSim, WhileTheTestWaitsNothingOnThePageOrTheEditorMoves)
{
    // Answers are delayed by 300 ms, so the 150 ms timer below fires while the page is still
    // waiting.
    Sw21SimProcess sim({QStringLiteral("--slow-ms"), QStringLiteral("300")});
    profile->SetTrustedCertSHA256(sim.fingerprint());
    openWithServer();
    typeDemoSettings(sim.port());
    const char *const fields[] = {"eServerIP", "ieServerPort", "eAgentPassword", "eMasterID",
                                  "eUserName", "ePassword",    "eCompanyNum"};
    // The list covers the page's own buttons and the editor's page switches, Ok and Cancel.
    const char *const buttons[] = {"bTestConnection", "bRegAgent", "sbProfileOptions", "sbAgentSetup",
                                   "sbServices",      "LMDSpeedButton1", "sbOk", "sbCancel"};

    // A screen reader hears the value, not the caption beside it.
    const auto announced = [&] {
        // The label's accessible name must carry the value itself.
        return QAccessible::queryAccessibleInterface(child<QLabel>(editor.get(), "lValid"))->text(QAccessible::Name);
    };
    EXPECT_EQ(announced(), QStringLiteral("False"));

    const struct
    {
        const char *button;
        QString answer;
    } actions[] = {
        {"bTestConnection", QStringLiteral("Success!")},
        {"bRegAgent", QStringLiteral("Agent Registration Steps:\r\n")},
    };
    for (const auto &action : actions) {
        SCOPED_TRACE(action.button);
        platform.dialogs->clear();
        bool waiting = false;
        QStringList enabledWhileWaiting;
        // Fires while click() waits for the server. It records the busy state and every widget
        // still enabled, then tries typing, clicking, Escape and close, all of which must be
        // ignored.
        QTimer::singleShot(150, [&] {
            waiting = BusyState::instance().isBusy();
            for (const char *name : fields) {
                QWidget *w = child<QWidget>(editor.get(), name);
                if (w->isEnabled())
                    enabledWhileWaiting << QString::fromLatin1(name);
                QTest::keyClicks(w, QStringLiteral("9"));
            }
            for (const char *name : buttons) {
                auto *b = child<QAbstractButton>(editor.get(), name);
                if (b->isEnabled())
                    enabledWhileWaiting << QString::fromLatin1(name);
                QTest::mouseClick(b, Qt::LeftButton);
            }
            QTest::keyClick(editor.get(), Qt::Key_Escape);
            editor->close();
        });
        click(action.button);

        EXPECT_TRUE(waiting) << "the server answered before the input was tried";
        // No field or button was enabled during the wait.
        EXPECT_EQ(enabledWhileWaiting, QStringList());
        // Neither Escape nor close() ended the editor while it waited.
        EXPECT_TRUE(editor->isVisible());
        ASSERT_EQ(messages().size(), 1) << messages().join(u'\n').toStdString();
        EXPECT_TRUE(messages().first().startsWith(action.answer)) << messages().first().toStdString();
        // The keystrokes typed during the wait changed no field.
        EXPECT_EQ(edit("eServerIP")->text(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(child<QSpinBox>(editor.get(), "ieServerPort")->value(), sim.port());
        EXPECT_EQ(edit("eUserName")->text(), QLatin1StringView(Demo::userName));
        // Once the answer arrives, every field and button is enabled again.
        for (const char *name : fields)
            EXPECT_TRUE(child<QWidget>(editor.get(), name)->isEnabled()) << name;
        for (const char *name : buttons)
            EXPECT_TRUE(child<QWidget>(editor.get(), name)->isEnabled()) << name;
    }
    EXPECT_EQ(valid(), QStringLiteral("True"));
    EXPECT_EQ(announced(), QStringLiteral("True"));

    // A value that changes under a running test was not tested.
    platform.dialogs->clear();
    // setText acts even on a disabled field, so the user name changes while the test is still
    // running.
    QTimer::singleShot(400, [&] { edit("eUserName")->setText(QStringLiteral("someone")); });
    click("bTestConnection");
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Success!")});
    // The server still answers Success, but the valid flag is False because the value changed
    // after being tested.
    EXPECT_EQ(valid(), QStringLiteral("False"));
}
