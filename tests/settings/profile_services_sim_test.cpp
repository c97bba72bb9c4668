/*
 * Runs the editor's gateway test button against a local gateway simulator process. The fixture
 * fills in the simulator's host and demo account on the services page. The tests script the answer
 * to the certificate question and check the dialogs, the fingerprint kept on the profile, and the
 * requests the simulator recorded.
 */
#include "profile_editor_fixture.h"

#include "gateway_sim_process.h"

#include <QLabel>
#include <QPushButton>

// The Payscape page testing the bundled gateway simulator: trusting its
// certificate, refused credentials, and what Ok stores.
struct ServicesPageSimTest : ProfileEditorTest
{
    GatewaySimProcess sim;

    void openServicesPage()
    {
        open();
        click("sbServices");
        edit("ePSGatewayHost")->setText(sim.host());
        edit("ePSUsername")->setText(QString::fromLatin1(GatewaySimProcess::DemoAccount::username));
        edit("ePSPassword")->setText(QString::fromLatin1(GatewaySimProcess::DemoAccount::password));
    }
};

TEST_F(ServicesPageSimTest, TestGatewayAsksToTrustTheCertificateOnceAndOkKeepsIt)
{
    openServicesPage();
    auto *label = child<QLabel>(editor.get(), "lPSGatewayHost");
    EXPECT_EQ(label->text(), QStringLiteral("&Gateway host:"));
    // The buddy links the label's mnemonic to the host field.
    EXPECT_EQ(label->buddy(), edit("ePSGatewayHost"));

    platform.dialogs->answers = {MsgResult::Yes};
    click("bTestGateway");
    // The first message asks about the simulator's certificate and names its host and fingerprint;
    // the second reports the test result.
    ASSERT_EQ(platform.dialogs->messages.size(), 2);
    const MessageRequest question = platform.dialogs->messages.at(0);
    EXPECT_EQ(question.buttons, MsgButtons::YesNo);
    EXPECT_TRUE(question.text.contains(sim.fingerprint())) << question.text.toStdString();
    EXPECT_TRUE(question.text.contains(sim.host()));
    EXPECT_EQ(messages().at(1), QStringLiteral("Success!"));
    // The accepted fingerprint is set on the profile at once, before Ok.
    EXPECT_EQ(profile->Payscape().GatewayTrustedCertSHA256(), sim.fingerprint());
    // Only the query after the answer reached the gateway.
    ASSERT_EQ(sim.requests().size(), 1);
    EXPECT_EQ(sim.requests().first().field(QStringLiteral("customer_vault_id")),
              QStringLiteral("PELLUCAN_CONNECTION_TEST"));

    platform.dialogs->clear();
    click("bTestGateway");
    // With the fingerprint already stored, a second test asks nothing.
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Success!")});

    click("sbOk");
    EXPECT_TRUE(fileText().contains(QStringLiteral("GatewayHost=") + sim.host() + QStringLiteral("\r\n")));
    EXPECT_TRUE(fileText().contains(QStringLiteral("TrustedCertSHA256=") + sim.fingerprint()));
}

TEST_F(ServicesPageSimTest, DecliningTheCertificateSendsNothing)
{
    openServicesPage();
    platform.dialogs->answers = {MsgResult::No};
    click("bTestGateway");
    ASSERT_EQ(platform.dialogs->messages.size(), 2);
    // Refusing shows an error that names the fingerprint, stores nothing and sends no request.
    EXPECT_EQ(platform.dialogs->messages.at(1).icon, MsgIcon::Error);
    EXPECT_TRUE(messages().at(1).contains(sim.fingerprint()));
    EXPECT_TRUE(profile->Payscape().GatewayTrustedCertSHA256().isEmpty());
    EXPECT_TRUE(sim.requests().isEmpty());
}

TEST_F(ServicesPageSimTest, RefusedCredentialsAndBadHostsAreShown)
{
    openServicesPage();
    // Setting the fingerprint beforehand skips the question, so the only message is the gateway's
    // refusal.
    profile->Payscape().SetGatewayTrustedCertSHA256(sim.fingerprint());
    edit("ePSPassword")->setText(QStringLiteral("wrong"));
    click("bTestGateway");
    EXPECT_EQ(messages(), QStringList{QStringLiteral("The payment gateway answered: Authentication Failed")});
    EXPECT_EQ(platform.dialogs->messages.at(0).icon, MsgIcon::Error);

    platform.dialogs->clear();
    edit("ePSGatewayHost")->setText(QStringLiteral("evil.example/x?"));
    click("bTestGateway");
    EXPECT_EQ(messages(), QStringList{QStringLiteral(
                              "The gateway host \"evil.example/x?\" is not a host name with an optional port.")});
    // The malformed host is rejected before any connection, so the simulator still holds only the
    // wrong-password request.
    EXPECT_EQ(sim.requests().size(), 1);
}
