// A new user's first set-up, step by step: from a fresh start,
// Settings, Edit Profile, Agent Setup, the simulator's address and
// credentials, Test Connection trusting its certificate, Ok, Ok; then the
// welcome screen's Next passes its checks to the first-step screen.

#include "shell_fixture.h"

#include "settings/profile_settings_window.h"
#include "settings/settings_window.h"
#include "sw21_sim_process.h"

#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace {

using Demo = Sw21SimProcess::DemoCredentials;

// Runs `action` once a modal window of class T is up (for exec()).
template <class T>
void whenModal(std::function<void(T *)> action)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(w);
        }
    });
    timer->start();
}

template <class T>
T *find(QWidget *parent, const char *name)
{
    T *w = parent->findChild<T *>(QString::fromLatin1(name));
    if (!w)
        ADD_FAILURE() << "no control " << name;
    return w;
}

void press(QWidget *parent, const char *name)
{
    if (auto *b = find<QAbstractButton>(parent, name))
        b->click();
}

} // namespace

TEST_F(ShellFixture, NewUserSetsUpTheAgentAndGoesOnToTheFirstStep)
{
    Sw21SimProcess sim;
    start();
    ASSERT_EQ(screenName(), QStringLiteral("TfWelcome"));
    button("sbNext")->click();
    EXPECT_TRUE(messages().value(0).startsWith(QStringLiteral("Invalid connection settings!")));
    EXPECT_EQ(screenName(), QStringLiteral("TfWelcome"));
    platform.dialogs->clear();

    bool editorDone = false;
    bool settingsDone = false;
    whenModal<TfSettings>([&](TfSettings *settingsWindow) {
        whenModal<TfProfileSettings>([&](TfProfileSettings *editor) {
            press(editor, "sbAgentSetup");
            find<QLineEdit>(editor, "eServerIP")->setText(QStringLiteral("127.0.0.1"));
            find<QSpinBox>(editor, "ieServerPort")->setValue(sim.port());
            find<QLineEdit>(editor, "eAgentPassword")->setText(QLatin1StringView(Demo::agentPassword));
            find<QLineEdit>(editor, "eMasterID")->setText(QLatin1StringView(Demo::masterId));
            find<QLineEdit>(editor, "eUserName")->setText(QLatin1StringView(Demo::userName));
            find<QLineEdit>(editor, "ePassword")->setText(QLatin1StringView(Demo::userPassword));
            find<QSpinBox>(editor, "eCompanyNum")->setValue(QByteArray(Demo::companyNo).toInt());
            platform.dialogs->answers = {MsgResult::Yes}; // trust the certificate
            press(editor, "bTestConnection");
            EXPECT_EQ(find<QLabel>(editor, "lValid")->text(), QStringLiteral("True"));
            press(editor, "sbOk");
            editorDone = true;
        });
        // The new profile is the default and is selected on opening.
        press(settingsWindow, "sbEditProfile");
        press(settingsWindow, "sbOk");
        settingsDone = true;
    });
    button("sbSettings")->click();
    ASSERT_TRUE(editorDone);
    ASSERT_TRUE(settingsDone);
    ASSERT_EQ(messages().size(), 2) << messages().join(u'\n').toStdString();
    EXPECT_TRUE(messages().at(0).contains(sim.fingerprint()));
    EXPECT_EQ(messages().at(1), QStringLiteral("Success!"));
    EXPECT_TRUE(settings().CurrentProfile()->APIValid());

    platform.dialogs->clear();
    button("sbNext")->click();
    EXPECT_EQ(messages(), QStringList());
    EXPECT_EQ(screenName(), QStringLiteral("TfFirstStep"));

    // What was set up is on disk for the next start.
    TPelProfile stored(nullptr, settings().CurrentProfile()->FileName());
    EXPECT_TRUE(stored.APIValid());
    EXPECT_EQ(stored.TrustedCertSHA256(), sim.fingerprint());
}
