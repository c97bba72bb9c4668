/*
 * Covers the editor's general behaviour: the error without a profile, the blank-name rule, the
 * gateway page's limits and defaults, the import and decline switches, and the rule that Ok
 * overwrites only values the user edited. Tests open the editor, move between pages with their
 * buttons, and click Ok or Cancel. They then check the profile in memory, its decrypted file and
 * the recorded dialog messages.
 */
#include "profile_editor_fixture.h"

TEST_F(ProfileEditorTest, WithoutAProfileTheEditorSaysSo)
{
    TfProfileSettings bare(nullptr, context());
    try {
        // Reading the profile before SetProfile throws; reaching FAIL would mean no error was
        // raised.
        bare.Profile();
        FAIL() << "no error";
    } catch (const PelError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Profile not loaded"));
    }
}

TEST_F(ProfileEditorTest, BlankNameWarnsOnLeavingAndStopsOkWithNothingSaved)
{
    open();
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Pellucan Profile Settings"));
    const QString before = fileText();
    edit("eProfileName")->setText(QString());
    // Leaving the first page with a blank name shows an error but does not stop the page change.
    click("sbServices");
    EXPECT_EQ(messages().value(0), QStringLiteral("Profile name is blank!"));
    EXPECT_EQ(platform.dialogs->messages.value(0).icon, MsgIcon::Error);
    EXPECT_EQ(editor->Pages().CurrentPage()->objectName(), QStringLiteral("TfProfile_Services"));

    child<QLineEdit>(editor.get(), "ePSUsername")->setText(QStringLiteral("changed"));
    platform.dialogs->clear();
    click("sbOk");
    EXPECT_TRUE(messages().contains(QStringLiteral("Profile name is blank!")));
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(profile->Payscape().Username(), QString()); // later pages not committed
    EXPECT_EQ(fileText(), before);

    edit("eProfileName")->setText(QStringLiteral("Main Office"));
    child<QCheckBox>(editor.get(), "cbDisabled")->setChecked(true);
    // With a name set, Ok commits every page and the saved file now holds the name.
    click("sbOk");
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    EXPECT_EQ(profile->ProfileName(), QStringLiteral("Main Office"));
    EXPECT_TRUE(profile->ProfileDisabled());
    EXPECT_TRUE(fileText().contains(QStringLiteral("Main Office")));
}

TEST_F(ProfileEditorTest, PayscapePageRulesLimitsAndMerchantField)
{
    profile->Payscape().SetmdfPaymentMethod(QStringLiteral("7"));
    open();
    click("sbServices");
    auto *method = child<QComboBox>(editor.get(), "cbPSPaymentMethod");
    // The method list has 21 entries, and a stored value is shown as its entry text.
    EXPECT_EQ(method->count(), 21);
    EXPECT_EQ(method->currentText(), QStringLiteral("7"));
    EXPECT_EQ(edit("ePSUsername")->maxLength(), 20);
    EXPECT_EQ(edit("ePSPassword")->maxLength(), 16);
    EXPECT_EQ(edit("ePSCustomerNumber")->maxLength(), 16);
    EXPECT_EQ(edit("ePSBillingDesc")->maxLength(), 255);

    // Leaving with an empty prefix sets it at once, Cancel or not.
    edit("ePSPrefix")->clear();
    click("sbProfileOptions");
    // Both messages come from leaving the page: the login reminder and the notice that the empty
    // prefix takes its default.
    EXPECT_EQ(messages(), QStringList({QStringLiteral("Before processing invoices you'll need to fill in your Payscape "
                                                      "login settings."),
                                       QStringLiteral("Prefix was empty, it will be defaulted to \"AR_\".")}));
    // A different prefix set first makes the check below prove that this second leave wrote AR_
    // again, despite Cancel.
    profile->Payscape().SetPrefix(QStringLiteral("XY_"));
    click("sbServices");
    edit("ePSPrefix")->clear();
    click("sbProfileOptions");
    click("sbCancel");
    EXPECT_EQ(profile->Payscape().Prefix(), QStringLiteral("AR_"));

    open();
    click("sbServices");
    // Index 0 is stored as the text Undefined and shown again on reopening.
    child<QComboBox>(editor.get(), "cbPSPaymentMethod")->setCurrentIndex(0);
    // A prefix without a trailing underscore gets one on commit, so BR becomes BR_.
    edit("ePSPrefix")->setText(QStringLiteral("BR"));
    child<QCheckBox>(editor.get(), "cbPSTestMode")->setChecked(true);
    click("sbOk");
    EXPECT_EQ(profile->Payscape().mdfPaymentMethod(), QStringLiteral("Undefined"));
    EXPECT_EQ(profile->Payscape().Prefix(), QStringLiteral("BR_"));
    EXPECT_TRUE(profile->Payscape().TestMode());
    open();
    click("sbServices");
    EXPECT_EQ(child<QComboBox>(editor.get(), "cbPSPaymentMethod")->currentText(), QStringLiteral("Undefined"));

    profile->Payscape().SetmdfPaymentMethod(QStringLiteral("21"));
    open();
    click("sbServices");
    // A stored value outside the list selects nothing, and Ok then stores empty text in its place.
    EXPECT_EQ(child<QComboBox>(editor.get(), "cbPSPaymentMethod")->currentIndex(), -1);
    click("sbOk");
    EXPECT_EQ(profile->Payscape().mdfPaymentMethod(), QString());
}

TEST_F(ProfileEditorTest, ImportNumberChecksAreOffUntilTurnedOnAndThenStored)
{
    open();
    click("sbServices");
    auto *cards = child<QCheckBox>(editor.get(), "cbCheckCardNumbers");
    auto *routing = child<QCheckBox>(editor.get(), "cbCheckRoutingNumbers");
    EXPECT_EQ(cards->text(), QStringLiteral("Check card numbers before import"));
    EXPECT_EQ(routing->text(), QStringLiteral("Check routing numbers before import"));
    EXPECT_FALSE(cards->isChecked());
    EXPECT_FALSE(routing->isChecked());
    click("sbOk");
    EXPECT_FALSE(fileText().contains(QStringLiteral("[Import]"))); // a profile that never set them keeps its file

    open();
    click("sbServices");
    child<QCheckBox>(editor.get(), "cbCheckCardNumbers")->setChecked(true);
    click("sbOk");
    EXPECT_TRUE(profile->ForceValidCreditCardNumbers());
    EXPECT_FALSE(profile->ForceValidRoutingNumbers());
    // Turning a switch on writes the section with its key, and a profile freshly read from the
    // same file sees the flag.
    EXPECT_TRUE(fileText().contains(QStringLiteral("[Import]\r\nCheckCardNumbers=1\r\n")));
    const TPelProfile reloaded(nullptr, profile->FileName());
    EXPECT_TRUE(reloaded.ForceValidCreditCardNumbers());
    EXPECT_FALSE(reloaded.ForceValidRoutingNumbers());

    open();
    click("sbServices");
    EXPECT_TRUE(child<QCheckBox>(editor.get(), "cbCheckCardNumbers")->isChecked());
    child<QCheckBox>(editor.get(), "cbCheckCardNumbers")->setChecked(false);
    child<QCheckBox>(editor.get(), "cbCheckRoutingNumbers")->setChecked(true);
    click("sbOk");
    // Once the section is stored, turning a switch off writes 0 for it.
    EXPECT_TRUE(fileText().contains(QStringLiteral("[Import]\r\nCheckCardNumbers=0\r\nCheckRoutingNumbers=1\r\n")));
}

TEST_F(ProfileEditorTest, TheHardDeclineSwitchIsOffUntilTurnedOnAndThenStored)
{
    open();
    click("sbServices");
    auto *hard = child<QCheckBox>(editor.get(), "cbNoRetryHardDeclines");
    EXPECT_EQ(hard->text(), QStringLiteral("Do not retry cards the issuer declined for good"));
    EXPECT_FALSE(hard->isChecked());
    click("sbOk");
    EXPECT_FALSE(fileText().contains(QStringLiteral("NoRetryHardDeclines"))); // the file keeps its shape

    open();
    click("sbServices");
    child<QCheckBox>(editor.get(), "cbNoRetryHardDeclines")->setChecked(true);
    click("sbOk");
    // As with the import switches, the key appears only after the switch is turned on, and a
    // freshly loaded profile reads it back.
    EXPECT_TRUE(profile->Payscape().NoRetryHardDeclines());
    EXPECT_TRUE(fileText().contains(QStringLiteral("NoRetryHardDeclines=1\r\n")));
    const TPelProfile reloaded(nullptr, profile->FileName());
    EXPECT_TRUE(reloaded.Payscape().NoRetryHardDeclines());
}

// Looking is not editing: values a field cannot hold come back unchanged
// from Ok; a field the user edits takes what it shows.
TEST_F(ProfileEditorTest, OkLeavesValuesBeyondTheFieldsAsStoredUnlessEdited)
{
    // 33000 exceeds the 32767 default maximum length of a line edit, so the field cannot hold the
    // whole name.
    const QString name(33000, u'N'); // beyond an edit's own limit
    const QString user = QStringLiteral("gateway-user-of-25-chars");
    const QString password(20, u'p');
    const QString customer = QStringLiteral("123456789012345678");
    const QString billing(300, u'b');
    profile->SetProfileName(name);
    // The port, company ID and gateway texts here are all values their widgets cannot hold as
    // stored.
    profile->SetServerPort(70000);
    profile->SetAPICompanyID(QStringLiteral("-5"));
    TPelPayscape &ps = profile->Payscape();
    ps.SetUsername(user);
    ps.SetPassword(password);
    ps.SetCustomerNumber(customer);
    ps.SetBillingDesc(billing);
    // Saving makes these the stored values the editor loads.
    profile->Save();

    open();
    // Visiting every page fills each page's widgets, which shows that display alone does not count
    // as an edit.
    for (const char *page : {"sbAgentSetup", "sbServices", "LMDSpeedButton1", "sbProfileOptions"})
        click(page);
    EXPECT_EQ(edit("ePSUsername")->text().size(), 20) << "the field shows what it can";
    click("sbOk");
    // If Ok was refused, the joined messages explain why in the failure output.
    ASSERT_FALSE(editor->isVisible()) << messages().join(u'|').toStdString();
    EXPECT_EQ(profile->ProfileName(), name);
    EXPECT_EQ(profile->ServerPort(), 70000);
    EXPECT_EQ(profile->APICompanyID(), QStringLiteral("-5"));
    EXPECT_EQ(ps.Username(), user);
    EXPECT_EQ(ps.Password(), password);
    EXPECT_EQ(ps.CustomerNumber(), customer);
    EXPECT_EQ(ps.BillingDesc(), billing);
    EXPECT_TRUE(fileText().contains(QStringLiteral("ServerPort=70000\r\n")));
    EXPECT_TRUE(fileText().contains(QStringLiteral("BillingDesc=") + billing + QStringLiteral("\r\n")));

    open();
    click("sbAgentSetup");
    // Only the port and the user name are edited, so only they take the widget values; the billing
    // text and company ID keep their stored forms.
    child<QSpinBox>(editor.get(), "ieServerPort")->setValue(2143);
    click("sbServices");
    edit("ePSUsername")->setText(QStringLiteral("new-user"));
    click("sbOk");
    EXPECT_EQ(profile->ServerPort(), 2143);
    EXPECT_EQ(ps.Username(), QStringLiteral("new-user"));
    EXPECT_EQ(ps.BillingDesc(), billing);
    EXPECT_EQ(profile->APICompanyID(), QStringLiteral("-5"));
}
