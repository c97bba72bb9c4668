/*
 * Drives the profile editor's agent setup page. Each test seeds the first profile, opens the
 * editor and switches to the page with its button. It then edits widgets and reads back labels,
 * recorded dialog messages or reloaded settings. The checks cover how the fields are filled, how
 * the validity label follows the stored values, the company ID input rule, which missing fields
 * are named, and what Ok writes.
 */
#include "profile_editor_fixture.h"

TEST_F(ProfileEditorTest, AgentPageFillsFromTheProfileWithCompanyNumberDefault)
{
    profile->SetServerIP(QStringLiteral("sw21.example"));
    profile->SetServerPort(2150);
    profile->SetAPIMasterID(QStringLiteral("12-34"));
    open();
    click("sbAgentSetup");
    EXPECT_EQ(edit("eServerIP")->text(), QStringLiteral("sw21.example"));
    EXPECT_EQ(child<QSpinBox>(editor.get(), "ieServerPort")->value(), 2150);
    EXPECT_EQ(edit("eMasterID")->text(), QStringLiteral("12-34"));
    // No company ID was set on the profile, so the spin box falls back to 1001.
    EXPECT_EQ(child<QSpinBox>(editor.get(), "eCompanyNum")->value(), 1001);
    EXPECT_EQ(edit("eAgentPassword")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(edit("ePassword")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(child<QLabel>(editor.get(), "lValid")->text(), QStringLiteral("False"));
}

TEST_F(ProfileEditorTest, ValidFlagFollowsChangesBackToTheStoredValuesOfATestedProfile)
{
    profile->SetServerIP(QStringLiteral("sw21.example"));
    profile->SetAPIValid(true);
    open();
    click("sbAgentSetup");
    QLabel *valid = child<QLabel>(editor.get(), "lValid");
    // The label reads True only while the profile is marked valid and every field still matches
    // what it stored; the port matches because the profile default is 2143.
    EXPECT_EQ(valid->text(), QStringLiteral("True"));
    edit("eServerIP")->setText(QStringLiteral("other.example"));
    EXPECT_EQ(valid->text(), QStringLiteral("False"));
    edit("eServerIP")->setText(QStringLiteral("sw21.example"));
    EXPECT_EQ(valid->text(), QStringLiteral("True"));
    auto *port = child<QSpinBox>(editor.get(), "ieServerPort");
    port->setValue(2144);
    EXPECT_EQ(valid->text(), QStringLiteral("False"));
    port->setValue(2143);
    EXPECT_EQ(valid->text(), QStringLiteral("True"));
    // Company number compared as text: the stored value is empty.
    auto *company = child<QSpinBox>(editor.get(), "eCompanyNum");
    // Going to 1002 and back yields the text 1001, which differs from the stored empty text, so
    // the label stays False although the spin box looks untouched.
    company->setValue(1002);
    company->setValue(1001);
    EXPECT_EQ(valid->text(), QStringLiteral("False"));

    // Never tested: a change and its undoing leave it false.
    profile->SetAPIValid(false);
    // Setting and clearing the user name returns every field to its stored value, yet the label
    // stays False because the stored flag is off.
    edit("eUserName")->setText(QStringLiteral("x"));
    edit("eUserName")->setText(QString());
    EXPECT_EQ(valid->text(), QStringLiteral("False"));
}

TEST_F(ProfileEditorTest, CompanyIdTakesDigitsAndDashOnlyAndDropsEnter)
{
    open();
    click("sbAgentSetup");
    QLineEdit *id = edit("eMasterID");
    // Typed characters are filtered one at a time: the letters are dropped, and the digits and
    // dash remain as 12-34.
    QTest::keyClicks(id, QStringLiteral("a1b2-3x4"));
    EXPECT_EQ(id->text(), QStringLiteral("12-34"));
    QTest::keyClick(id, Qt::Key_Backspace);
    EXPECT_EQ(id->text(), QStringLiteral("12-3"));
    // The field swallows Return, so the dialog's default button does not close the editor.
    QTest::keyClick(id, Qt::Key_Return);
    EXPECT_TRUE(editor->isVisible());
    id->clear();
    id->insert(QStringLiteral("9z9")); // pasted text obeys the same rule
    // Inserted text with any invalid character is rejected whole rather than filtered, so not even
    // the two nines remain.
    EXPECT_EQ(id->text(), QString());
}

TEST_F(ProfileEditorTest, MissingAgentFieldsAreNamedOnLeavingAndBeforeATest)
{
    profile->SetAPIAgentPassword(QStringLiteral("ap"));
    profile->SetAPIMasterID(QStringLiteral("1"));
    profile->SetAPIUserName(QStringLiteral("u"));
    profile->SetAPIPassword(QStringLiteral("p"));
    open();
    click("sbAgentSetup");
    // Only the server address is missing: the agent fields come from the profile and the company
    // number holds its 1001 default.
    click("bTestConnection");
    ASSERT_EQ(platform.dialogs->messages.size(), 1);
    EXPECT_EQ(messages().at(0), QStringLiteral("The following fields need to be filled in\r\n"
                                               "before testing the connection:\r\n\r\nServer Address\r\n"));
    EXPECT_EQ(platform.dialogs->messages.at(0).icon, MsgIcon::Warning);

    // A company number of 0 counts as missing, so leaving the page names it along with the server
    // IP; the notice is informational and the page still changes.
    child<QSpinBox>(editor.get(), "eCompanyNum")->setValue(0);
    platform.dialogs->clear();
    click("sbServices");
    EXPECT_EQ(messages().value(0), QStringLiteral("Please remember to fill in a valid:\r\nServer IP\r\nCompany #\r\n"));
    EXPECT_EQ(platform.dialogs->messages.value(0).icon, MsgIcon::Information);
    EXPECT_EQ(editor->Pages().CurrentPage()->objectName(), QStringLiteral("TfProfile_Services"));

    // Filling the gateway user name before leaving the services page, and clearing the dialogs
    // after the switch, leaves only what bRegAgent itself reports.
    edit("ePSUsername")->setText(QStringLiteral("gw"));
    platform.dialogs->clear();
    click("sbAgentSetup");
    platform.dialogs->clear();
    click("bRegAgent"); // agent fields present: no fill-in warning, it tries
    // With the agent fields present the register button attempts the connection and reports its
    // absence as a warning.
    EXPECT_EQ(messages(), QStringList{QStringLiteral("The SuccessWare21 connection is not available.")});
    EXPECT_EQ(platform.dialogs->messages.value(0).icon, MsgIcon::Warning);
    edit("eAgentPassword")->clear();
    platform.dialogs->clear();
    click("bRegAgent");
    EXPECT_EQ(messages().value(0), QStringLiteral("Please have the following filled in:\r\nAgent Password\r\nMaster ID"));
}

TEST_F(ProfileEditorTest, OkCommitsAgentSettingsAndKeepsTheHiddenAspFlag)
{
    profile->SetServerASP(true);
    open();
    click("sbAgentSetup");
    edit("eServerIP")->setText(QStringLiteral("10.1.2.3"));
    edit("eAgentPassword")->setText(QStringLiteral("agentpw"));
    edit("eMasterID")->setText(QStringLiteral("55"));
    edit("eUserName")->setText(QStringLiteral("clerk"));
    edit("ePassword")->setText(QStringLiteral("secret"));
    child<QSpinBox>(editor.get(), "eCompanyNum")->setValue(7);
    click("sbOk");
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    // A new settings object loads the profile again, so the checks below see what was saved.
    settings = std::make_unique<TPelAppSettings>();
    const TPelProfile *p = settings->ProfileAt(0);
    EXPECT_EQ(p->ServerIP(), QStringLiteral("10.1.2.3"));
    EXPECT_EQ(p->APIAgentPassword(), QStringLiteral("agentpw"));
    EXPECT_EQ(p->APIMasterID(), QStringLiteral("55"));
    EXPECT_EQ(p->APIUserName(), QStringLiteral("clerk"));
    EXPECT_EQ(p->APIPassword(), QStringLiteral("secret"));
    EXPECT_EQ(p->APICompanyID(), QStringLiteral("7"));
    // ServerASP has no widget on the page, yet Ok keeps the true value; APIValid was never set and
    // is still false after the commit.
    EXPECT_TRUE(p->ServerASP());
    EXPECT_FALSE(p->APIValid());
}
