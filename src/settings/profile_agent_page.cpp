/*
 * Edits a profile's server connection settings, tests the connection and checks the agent
 * registration, keeping a True/False validity flag on screen. The constructor fills the fields
 * from the page profile and hooks each field's change signal to AgentSettingsChanged, which clears
 * or restores the flag. CommitPage writes the fields back through m_edited, so a stored value a
 * field cannot hold stays as it is. Both buttons commit first and then call the context's
 * conversation inside a BusyScope. The flag reaches the profile only through CommitPage, as
 * m_valid stands at that moment.
 */
#include "settings/profile_agent_page.h"

#include "platform/busy_state.h"
#include "platform/busy_window_guard.h"
#include "platform/dialog_service.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "platform/tls_trust.h"
#include "platform/wait_cursor.h"
#include "server/sw21_conversation.h"
#include "settings/app_settings.h"
#include "settings/profile.h"
#include "ui_profile_agent_page.h"

#include <QApplication>
#include <QKeyEvent>
#include <QRegularExpressionValidator>


namespace {

// Line separator for every multi-line message box text built on this page.
const QString kCrLf = QStringLiteral("\r\n");

const QString kRegistrationSteps = QStringLiteral(
    "Agent Registration Steps:\r\n1. Open SucessWare21\r\n2. Setup->Utilities->Administrative Tools->Agent "
    "Manager\r\n3. Provide a password for the agent \"Pellucan\"\r\n4. Change \"Is Enabled\" to True\r\n5. Save "
    "and close\r\n\r\nUser Setup Steps:\r\n1. Setup->Users\r\n2. Find the user\r\n3. Click groups\r\n4. Click the "
    "Logon tab\r\n5. Place a check next to \"Pellucan\" in the \"Allow login via the following third party "
    "agents\" list.\r\n6. Save and close.");

} // namespace

TfProfile_AgentInfo::TfProfile_AgentInfo(QWidget *owner, const SettingsPageContext &context, TPelProfile *profile)
    : TfBaseProfileSettings(owner, context, profile), ui(std::make_unique<Ui::TfProfile_AgentInfo>())
{
    ui->setupUi(this);
    const TPelProfile &p = PageProfile();
    ui->eServerIP->setText(p.ServerIP());
    ui->ieServerPort->setValue(p.ServerPort());
    ui->eAgentPassword->setText(p.APIAgentPassword());
    ui->eMasterID->setText(p.APIMasterID());
    ui->eUserName->setText(p.APIUserName());
    ui->ePassword->setText(p.APIPassword());
    bool ok = false;
    // Base-10 parse of the stored text: anything that is not a whole number, such as "abc" or
    // "10a", shows as 1001, while "1002" shows as 1002.
    const int company = p.APICompanyID().toInt(&ok, 10);
    ui->eCompanyNum->setValue(ok ? company : 1001);
    ui->cbServerASP->setChecked(p.ServerASP());
    // Hidden, yet CommitPage still writes its checked state back, so the stored flag is carried
    // through unchanged.
    ui->cbServerASP->setVisible(false);
    // Starts from the stored result; edits then lower it or restore it through
    // AgentSettingsChanged.
    m_valid = p.APIValid();
    ShowValid();
    // Records which fields the user changes; CommitPage asks m_edited whether to take a field's
    // text or keep the stored value.
    m_edited.watch({ui->eServerIP, ui->ieServerPort, ui->eAgentPassword, ui->eMasterID, ui->eUserName,
                    ui->ePassword, ui->eCompanyNum});

    // Digits and "-" only, also for pasted text.
    ui->eMasterID->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9-]*")), ui->eMasterID));
    // Typed keys are also screened by eventFilter, which additionally swallows Enter and Return.
    ui->eMasterID->installEventFilter(this);

    // Each lambda passes its own edit, so AgentSettingsChanged knows which single field to compare
    // with the stored value.
    for (QLineEdit *edit : {ui->eServerIP, ui->eAgentPassword, ui->eMasterID, ui->eUserName, ui->ePassword})
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { AgentSettingsChanged(edit); });
    // Spin boxes report through textChanged as well, so both typing and arrow steps clear the
    // validity flag.
    connect(ui->ieServerPort, &QSpinBox::textChanged, this, [this] { AgentSettingsChanged(ui->ieServerPort); });
    connect(ui->eCompanyNum, &QSpinBox::textChanged, this, [this] { AgentSettingsChanged(ui->eCompanyNum); });
    // While the page waits for the server nothing may change what is being
    // tested or start it again.
    new BusyWindowGuard(this, {ui->eServerIP, ui->ieServerPort, ui->eAgentPassword, ui->eMasterID, ui->eUserName,
                               ui->ePassword, ui->eCompanyNum, ui->bRegAgent, ui->bTestConnection});
    connect(ui->bTestConnection, &QAbstractButton::clicked, this, &TfProfile_AgentInfo::bTestConnectionClick);
    connect(ui->bRegAgent, &QAbstractButton::clicked, this, &TfProfile_AgentInfo::bRegAgentClick);
}

TfProfile_AgentInfo::~TfProfile_AgentInfo() = default;

// Mirrors m_valid in the label; callers set m_valid first and then call this.
void TfProfile_AgentInfo::ShowValid()
{
    ui->lValid->setText(m_valid ? QStringLiteral("True") : QStringLiteral("False"));
}

void TfProfile_AgentInfo::AgentSettingsChanged(QObject *sender)
{
    // Every change clears the flag first, so a profile whose stored result is not valid stays
    // False whatever is typed.
    m_valid = false;
    // Only a change back to the stored value of a profile that passed its
    // test makes the settings valid again.
    const TPelProfile *current = Context().settings ? Context().settings->CurrentProfile() : &PageProfile();
    if (current && current->APIValid()) {
        // Only the sender's field is compared. With a valid stored port of 443, typing 4430 shows
        // False and changing back to 443 shows True.
        bool same = false;
        if (sender == ui->eServerIP)
            same = ui->eServerIP->text() == current->ServerIP();
        else if (sender == ui->ieServerPort)
            same = ui->ieServerPort->value() == current->ServerPort();
        else if (sender == ui->eAgentPassword)
            same = ui->eAgentPassword->text() == current->APIAgentPassword();
        else if (sender == ui->eMasterID)
            same = ui->eMasterID->text() == current->APIMasterID();
        else if (sender == ui->eUserName)
            same = ui->eUserName->text() == current->APIUserName();
        else if (sender == ui->ePassword)
            same = ui->ePassword->text() == current->APIPassword();
        else if (sender == ui->eCompanyNum)
            same = ui->eCompanyNum->text() == current->APICompanyID();
        m_valid = same;
    }
    ShowValid();
}

bool TfProfile_AgentInfo::eventFilter(QObject *watched, QEvent *event)
{
    // eMasterIDKeyPress: digits and "-" pass, Enter and other characters
    // are dropped, control keys such as backspace pass.
    if (watched == ui->eMasterID && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Returning true consumes the key, so Enter and Return never reach the edit or its
        // parents.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            return true;
        const QString text = key->text();
        // Empty text or a non-printable first character (backspace, arrows, Ctrl shortcuts) skips
        // the check, so Ctrl+V passes here and the validator screens the pasted text. Printable
        // text is dropped if any character is not an ASCII digit or "-", so a full-width digit is
        // refused even though isDigit accepts it.
        if (!text.isEmpty() && text.at(0).isPrint()) {
            for (const QChar c : text)
                if (!(c.isDigit() && c.unicode() < 128) && c != u'-')
                    return true;
        }
    }
    // Everything else, including events of other watched objects, goes to the base class filter.
    return TfBaseProfileSettings::eventFilter(watched, event);
}

// All seven fields as shown, in a fixed order, so two snapshots compare equal only when no field
// differs.
QStringList TfProfile_AgentInfo::EnteredValues() const
{
    return {ui->eServerIP->text(), ui->ieServerPort->text(), ui->eAgentPassword->text(), ui->eMasterID->text(),
            ui->eUserName->text(), ui->ePassword->text(), ui->eCompanyNum->text()};
}

// Returns the labels of the empty required fields in form order. The server label comes from the
// caller, the master ID edit is listed as "Company ID", a company number of 0 counts as missing
// and the port is not checked. An empty user name and password yield "Username" then "Password".
QStringList TfProfile_AgentInfo::MissingFields(const QString &serverName) const
{
    QStringList names;
    if (ui->eServerIP->text().isEmpty())
        names << serverName;
    if (ui->eAgentPassword->text().isEmpty())
        names << QStringLiteral("Agent Password");
    if (ui->eMasterID->text().isEmpty())
        names << QStringLiteral("Company ID");
    if (ui->eUserName->text().isEmpty())
        names << QStringLiteral("Username");
    if (ui->ePassword->text().isEmpty())
        names << QStringLiteral("Password");
    if (ui->eCompanyNum->value() == 0)
        names << QStringLiteral("Company #");
    return names;
}

// Only reminds: the message lists what is empty, but true is returned in every case, so leaving
// the page is not refused here.
bool TfProfile_AgentInfo::CanLeavePage()
{
    const QStringList missing = MissingFields(QStringLiteral("Server IP"));
    if (!missing.isEmpty()) {
        QString text = QStringLiteral("Please remember to fill in a valid:\r\n");
        for (const QString &name : missing)
            text += name + kCrLf;
        Platform::dialogs().information(text);
    }
    return true;
}

// Both buttons call this before talking to the server. It closes the session first and then writes
// each field.
void TfProfile_AgentInfo::CommitPage()
{
    // The settings may change: the open session belongs to the old ones.
    if (Context().conversation)
        Context().conversation->CloseSession();
    TPelProfile &p = PageProfile();
    // What the fields cannot hold (a text beyond an edit's limit, a number
    // outside a spin box's range) stays as stored unless the user changed it.
    p.SetServerIP(m_edited.text(ui->eServerIP, p.ServerIP()));
    // The port is written only when edited, so a stored port outside the spin box range is kept.
    if (m_edited.edited(ui->ieServerPort))
        p.SetServerPort(ui->ieServerPort->value());
    p.SetServerASP(ui->cbServerASP->isChecked());
    p.SetAPIAgentPassword(m_edited.text(ui->eAgentPassword, p.APIAgentPassword()));
    p.SetAPIMasterID(m_edited.text(ui->eMasterID, p.APIMasterID()));
    p.SetAPIUserName(m_edited.text(ui->eUserName, p.APIUserName()));
    p.SetAPIPassword(m_edited.text(ui->ePassword, p.APIPassword()));
    // A company number that is no number at all shows (and is stored as) 1001.
    bool storedIsNumber = false;
    p.APICompanyID().toInt(&storedIsNumber, 10);
    // A stored "abc", displayed as 1001, is rewritten as "1001" even when untouched; a stored
    // "1002" is kept unless the spin box was edited.
    if (m_edited.edited(ui->eCompanyNum) || !storedIsNumber)
        p.SetAPICompanyID(QString::number(ui->eCompanyNum->value()));
    // During a connection test this runs while m_valid is False, so a passing test reaches the
    // profile only at the next commit, such as Ok.
    p.SetAPIValid(m_valid);
}

bool TfProfile_AgentInfo::RunTest()
{
    // The PelError ends in the calling button handler's error box.
    if (!Context().conversation)
        throw PelError(QStringLiteral("The SuccessWare21 connection is not available."));
    try {
        return Context().conversation->TestConnection();
    } catch (const TPelUntrustedCertificateError &e) {
        const QString question =
            QStringLiteral("The server \"%1\" presented a certificate that is not trusted:\r\n%2\r\n\r\n"
                           "SHA-256 fingerprint:\r\n%3\r\n\r\n"
                           "Trust this certificate for this profile only if the fingerprint matches the "
                           "certificate of your SuccessWare21 server. Trust it?")
                .arg(e.host(), e.reason(), e.fingerprint());
        // No rethrows the original certificate error unchanged. Yes records the fingerprint on the
        // page profile and tests exactly once more, letting a second failure propagate.
        if (!Platform::dialogs().askYesNo(question, MsgIcon::Warning))
            throw;
        PageProfile().SetTrustedCertSHA256(e.fingerprint());
        return Context().conversation->TestConnection();
    }
}

// Missing fields stop the test before anything is committed. Otherwise the flag drops to False and
// the values are snapshotted. Commit and test then run inside one BusyScope, so the page's fields
// and buttons stay locked until the answer.
void TfProfile_AgentInfo::bTestConnectionClick()
{
    QStringList lines = {QStringLiteral("The following fields need to be filled in"),
                         QStringLiteral("before testing the connection:"), QString()};
    const QStringList missing = MissingFields(QStringLiteral("Server Address"));
    if (!missing.isEmpty()) {
        lines += missing;
        Platform::dialogs().warning(lines.join(kCrLf) + kCrLf);
        return;
    }
    try {
        m_valid = false;
        ShowValid();
        const QStringList tested = EnteredValues();
        bool ok = false;
        {
            // From the commit on: closing the old session waits as well.
            const BusyScope busy;
            CommitPage();
            CanLeavePage();
            // The wait cursor covers only the network test, not the session close in CommitPage.
            const WaitCursor cursor;
            ok = RunTest();
        }
        // Releases the button's pressed look after the busy scope ends; the catch below does the
        // same when an error is thrown.
        ui->bTestConnection->setDown(false);
        // A false result without an exception shows nothing and leaves the flag False.
        if (ok) {
            // The answer is about the values sent, not about any typed since.
            m_valid = EnteredValues() == tested;
            ShowValid();
            Platform::dialogs().information(QStringLiteral("Success!"));
        }
    } catch (const PelError &e) {
        // Only PelError is caught here; its message goes to an error box.
        ui->bTestConnection->setDown(false);
        Platform::dialogs().error(e.message());
    }
}

// Needs only the agent password and master ID, unlike the connection test. It commits the page and
// asks the conversation to check the agent inside a BusyScope, showing the registration steps only
// when CheckAgent returns true. A PelError, including a missing conversation, ends as a warning
// rather than an error box.
void TfProfile_AgentInfo::bRegAgentClick()
{
    if (ui->eAgentPassword->text().isEmpty() || ui->eMasterID->text().isEmpty()) {
        Platform::dialogs().warning(QStringLiteral("Please have the following filled in:\r\nAgent Password\r\nMaster ID"));
        return;
    }
    try {
        bool answered = false;
        {
            const BusyScope busy;
            CommitPage();
            const WaitCursor cursor;
            if (!Context().conversation)
                throw PelError(QStringLiteral("The SuccessWare21 connection is not available."));
            answered = Context().conversation->CheckAgent();
        }
        if (answered)
            Platform::dialogs().information(kRegistrationSteps);
    } catch (const PelError &e) {
        Platform::dialogs().warning(e.message());
    }
}
