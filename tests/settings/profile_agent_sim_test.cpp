#include "profile_editor_fixture.h"

#include "server/sw21_client.h"
#include "server/sw21_conversation.h"
#include "sw21_sim_process.h"

// The agent page talking to the bundled SW21 simulator through the real
// conversation: the connection test, trusting the server's certificate and
// the agent registration.
struct AgentPageSimTest : ProfileEditorTest
{
    Sw21SimProcess sim;
    TPelSW21Client client{*settings};
    TPelSW21Conversation conversation{client, *settings};

    void openAgentPage(const QString &agentPassword = QString::fromLatin1(Sw21SimProcess::DemoCredentials::agentPassword))
    {
        using C = Sw21SimProcess::DemoCredentials;
        settings->SetCurrentProfile(profile);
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
        child<QSpinBox>(editor.get(), "eCompanyNum")->setValue(QString::fromLatin1(C::companyNo).toInt());
    }
    QString valid() { return child<QLabel>(editor.get(), "lValid")->text(); }
};

TEST_F(AgentPageSimTest, TestConnectionAsksToTrustTheServerOnceAndSucceeds)
{
    openAgentPage();
    platform.dialogs->answers = {MsgResult::Yes};
    click("bTestConnection");
    ASSERT_EQ(platform.dialogs->messages.size(), 2);
    const MessageRequest question = platform.dialogs->messages.at(0);
    EXPECT_EQ(question.buttons, MsgButtons::YesNo);
    EXPECT_TRUE(question.text.contains(sim.fingerprint())) << question.text.toStdString();
    EXPECT_EQ(messages().at(1), QStringLiteral("Success!"));
    EXPECT_EQ(profile->TrustedCertSHA256(), sim.fingerprint());
    EXPECT_EQ(valid(), QStringLiteral("True"));
    EXPECT_TRUE(conversation.ConnectionID().isEmpty());

    platform.dialogs->clear();
    click("bTestConnection");
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Success!")});
}

TEST_F(AgentPageSimTest, DecliningTheCertificateShowsWhyAndStaysInvalid)
{
    openAgentPage();
    platform.dialogs->answers = {MsgResult::No};
    click("bTestConnection");
    ASSERT_EQ(platform.dialogs->messages.size(), 2);
    EXPECT_EQ(platform.dialogs->messages.at(1).icon, MsgIcon::Error);
    EXPECT_TRUE(messages().at(1).contains(sim.fingerprint()));
    EXPECT_TRUE(profile->TrustedCertSHA256().isEmpty());
    EXPECT_EQ(valid(), QStringLiteral("False"));
    EXPECT_TRUE(sim.requestBodies().isEmpty());
}

TEST_F(AgentPageSimTest, WrongAgentPasswordShowsTheServerTextAndRegistrationHelps)
{
    openAgentPage(QStringLiteral("wrong"));
    profile->SetTrustedCertSHA256(sim.fingerprint());
    click("bTestConnection");
    ASSERT_EQ(platform.dialogs->messages.size(), 1);
    EXPECT_TRUE(messages().at(0).startsWith(QStringLiteral("Successware21 API says:\r\n")));
    EXPECT_EQ(valid(), QStringLiteral("False"));

    platform.dialogs->clear();
    click("bRegAgent");
    ASSERT_EQ(platform.dialogs->messages.size(), 1);
    EXPECT_TRUE(messages().at(0).startsWith(QStringLiteral("Agent Registration Steps:\r\n")));
}
