/*
 * Drives the update window through exec() against the local HTTPS site, with TestPlatform
 * supplying scripted message-box answers and recording every box shown. Each test publishes a
 * page, sets the answers, builds a window with makeUpdater and then checks the dialog result, the
 * recorded boxes, the labels, the download panel and the progress bar. The covered paths are a
 * missing address, no update, a declined update, a full download and start, a digest mismatch,
 * unreachable or incomplete pages, a forced check and closing the window while the check waits.
 */
#include "update/updater.h"

#include "app/data_module.h"
#include "settings/app_settings.h"

#include "test_platform.h"
#include "update_page_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const QString kNotWorking = QStringLiteral("Update URL not working!");

// The window against a local HTTPS page server, with scripted answers.
class UpdaterTest : public ::testing::Test
{
protected:
    // A window set up as the main window would open it, aimed at the test site.
    std::unique_ptr<TfUpdater> makeUpdater(bool forced = false)
    {
        // The window is aimed at the test site the same way each time: the force flag and a zero
        // no-update delay first, then the info URL, trust of the test CA, the downloads folder and
        // the release public key.
        auto dlg = std::make_unique<TfUpdater>();
        dlg->SetForceUpdate(forced);
        dlg->setNoUpdateDelay(0);
        dlg->mxWebUpdate().setInfoUrl(QUrl(site.infoUrl()));
        dlg->mxWebUpdate().setTransferSettings({site.server.caFile()});
        dlg->mxWebUpdate().setDownloadFolder(site.downloads);
        dlg->mxWebUpdate().setReleaseKey(site.releaseKey.publicKey());
        return dlg;
    }
    template<typename T>
    T *child(TfUpdater &dlg, const char *name)
    {
        // findChild searches all descendants by object name; a missing widget is reported under
        // its name through EXPECT_NE.
        T *w = dlg.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString message(TfUpdater &dlg) { return child<QLabel>(dlg, "Panel_Message")->text(); }

    // The platform is declared first, so it is built before the site and torn down after it.
    TestPlatform platform;
    UpdateSite site;
};

TEST_F(UpdaterTest, WindowCarriesItsControlsAndTexts)
{
    auto dlg = makeUpdater();
    EXPECT_EQ(dlg->size(), QSize(401, 166));
    for (const char *name : {"pBackPanel", "Panel_Message", "pDownload", "Label1", "g32ProgressBar"})
        EXPECT_NE(dlg->findChild<QWidget *>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(child<QLabel>(*dlg, "Label1")->text(), QStringLiteral("Checking for Update:"));
    EXPECT_TRUE(child<QWidget>(*dlg, "pDownload")->isHidden());
    EXPECT_FALSE(dlg->ForceUpdate());
    EXPECT_EQ(dlg->mxWebUpdate().runningVersion(), QStringLiteral("4.0.16.55"));
}

TEST_F(UpdaterTest, InformationPageAddressComesFromTheSettingsOrTheSystemConfiguration)
{
    QDir().mkpath(platform.folders->config);
    QFile conf(platform.folders->config + QStringLiteral("pellucan.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write("[Updater]\nUpdateURL=https://updates.example.com/current.html\n");
    conf.close();
    // With only pellucan.conf present, the window takes its address from there; once the encrypted
    // pellucan.ini names the test site and a TdmPellucan exists, a new window takes the ini
    // address instead.
    EXPECT_EQ(TfUpdater().mxWebUpdate().infoUrl(), QUrl(QStringLiteral("https://updates.example.com/current.html")));

    writeEncrypted(platform.dataFolder() + QStringLiteral("pellucan.ini"),
                   "[Updater]\r\nUpdateURL=" + site.infoUrl().toUtf8() + "\r\n");
    TdmPellucan dm;
    EXPECT_EQ(TfUpdater().mxWebUpdate().infoUrl(), QUrl(site.infoUrl()));
}

TEST_F(UpdaterTest, WithoutAnAddressNothingIsAskedOfTheNetwork)
{
    // A page is published even though no address is set, so the zero hit count at the end shows
    // that no request reached the server.
    site.publish(site.items(QStringLiteral("4.0.17.0")));
    TfUpdater dlg;
    EXPECT_TRUE(dlg.mxWebUpdate().infoUrl().isEmpty());
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    // The single box must name the pellucan.conf path in the config folder, which tells the user
    // where to set the address.
    ASSERT_EQ(platform.dialogs->messages.size(), 1);
    const MessageRequest &box = platform.dialogs->messages.first();
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("No update address is configured.\r\n"))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(platform.folders->config + QStringLiteral("pellucan.conf")));
    EXPECT_EQ(box.icon, MsgIcon::Information);
    EXPECT_EQ(box.buttons, MsgButtons::Ok);
    EXPECT_EQ(message(dlg), QStringLiteral("No update address is configured."));
    EXPECT_EQ(site.server.hits(site.infoPath), 0);
}

TEST_F(UpdaterTest, NoUpdateFoundClosesWithNo)
{
    // The published version equals the running version, so no box appears and the window closes
    // rejected.
    site.publish(site.items(QStringLiteral("4.0.16.55")));
    auto dlg = makeUpdater();
    EXPECT_EQ(dlg->exec(), QDialog::Rejected);
    EXPECT_EQ(message(*dlg), QStringLiteral("No update found."));
    EXPECT_TRUE(platform.dialogs->messages.isEmpty());
}

TEST_F(UpdaterTest, DeclinedUpdateAsksOnceAndClosesWithNo)
{
    site.publish(site.items(QStringLiteral("4.0.17.0")));
    // The answers are used in order; a single No answers the one offer that is expected.
    platform.dialogs->answers = {MsgResult::No};
    auto dlg = makeUpdater();
    EXPECT_EQ(dlg->exec(), QDialog::Rejected);
    ASSERT_EQ(platform.dialogs->messages.size(), 1);
    const MessageRequest &ask = platform.dialogs->messages.first();
    EXPECT_EQ(ask.text, QStringLiteral("You are using version 4.0.16.55, but version 4.0.17.0 is available to \r\n"
                                       "download at the author's website.\r\n"
                                       "Do you want to update your application now?"));
    EXPECT_EQ(ask.icon, MsgIcon::Warning);
    EXPECT_EQ(ask.buttons, MsgButtons::YesNo);
    EXPECT_EQ(message(*dlg), QStringLiteral("Update Found"));
    EXPECT_TRUE(child<QWidget>(*dlg, "pDownload")->isHidden());
    EXPECT_EQ(site.server.hits(QStringLiteral("/setup.sh")), 0);
}

TEST_F(UpdaterTest, AcceptedUpdateDownloadsWithProgressStartsItAndClosesWithYes)
{
    // About 200 KiB of padding makes the download long enough to report progress; the file is
    // served again, and items() is called afterwards, so the digest and signature cover the padded
    // bytes.
    site.installer += "# " + QByteArray(200 * 1024, 'x') + "\n";
    site.server.setPage(QStringLiteral("/setup.sh"), site.installer);
    site.publish(site.items(QStringLiteral("4.0.17.0")));
    platform.dialogs->answers = {MsgResult::Yes};
    auto dlg = makeUpdater();
    EXPECT_EQ(dlg->exec(), QDialog::Accepted);
    // Two boxes are expected: the offer, then the notice that installation starts.
    EXPECT_EQ(platform.dialogs->texts().size(), 2);
    EXPECT_EQ(platform.dialogs->messages.value(1).text,
              QStringLiteral("Update has been downloaded and will now be installed."));
    EXPECT_EQ(platform.dialogs->messages.value(1).icon, MsgIcon::Information);
    EXPECT_EQ(message(*dlg), QStringLiteral("Downloading file setup.sh"));
    EXPECT_EQ(child<QLabel>(*dlg, "Label1")->text(), QStringLiteral("Downloading Update:"));
    EXPECT_FALSE(child<QWidget>(*dlg, "pDownload")->isHidden());
    const QProgressBar *bar = child<QProgressBar>(*dlg, "g32ProgressBar");
    // The bar's maximum and final value both equal the installer's byte count, so progress is
    // reported in bytes.
    EXPECT_EQ(bar->maximum(), site.installer.size());
    EXPECT_EQ(bar->value(), site.installer.size());
    EXPECT_EQ(site.waitForMarker(), site.runArguments);
}

TEST_F(UpdaterTest, DigestMismatchSaysNotWorkingAndRunsNothing)
{
    auto items = site.items(QStringLiteral("4.0.17.0"));
    items[QStringLiteral("mxSHA256")] = QString(64, u'0');
    site.publish(items);
    platform.dialogs->answers = {MsgResult::Yes};
    auto dlg = makeUpdater();
    EXPECT_EQ(dlg->exec(), QDialog::Rejected);
    ASSERT_EQ(platform.dialogs->messages.size(), 2);
    EXPECT_EQ(platform.dialogs->messages[1].text, kNotWorking);
    EXPECT_EQ(platform.dialogs->messages[1].icon, MsgIcon::Error);
    // After the mismatch, neither the downloaded file nor the marker exists, so nothing was kept
    // or run.
    EXPECT_FALSE(QFile::exists(site.downloads + QStringLiteral("setup.sh")));
    EXPECT_FALSE(QFile::exists(site.marker));
}

TEST_F(UpdaterTest, UnreachableOrIncompletePageSaysNotWorkingOnce)
{
    struct Case
    {
        const char *name;
        QString url;
        QString drop;
    };
    const Case cases[] = {
        {"unreachable", QStringLiteral("https://127.0.0.1:1/pellucan4/updates/current.html"), {}},
        {"no product", site.infoUrl(), QStringLiteral("mxProduct")},
        {"no version", site.infoUrl(), QStringLiteral("mxVersion")},
    };
    for (const Case &c : cases) {
        // Each case starts with no recorded boxes; erasing an empty key in the unreachable case
        // leaves every item in place.
        platform.dialogs->clear();
        auto items = site.items(QStringLiteral("4.0.17.0"));
        items.erase(c.drop);
        site.publish(items);
        auto dlg = makeUpdater();
        // This overrides the site address that makeUpdater set, so the unreachable case points
        // elsewhere while using the same window setup.
        dlg->mxWebUpdate().setInfoUrl(QUrl(c.url));
        EXPECT_EQ(dlg->exec(), QDialog::Rejected) << c.name;
        EXPECT_EQ(platform.dialogs->texts(), QStringList({kNotWorking})) << c.name;
    }
}

TEST_F(UpdaterTest, ForcedCheckOffersAnOlderPublishedVersion)
{
    site.publish(site.items(QStringLiteral("4.0.9.99")));
    auto dlg = makeUpdater(true);
    EXPECT_EQ(dlg->exec(), QDialog::Rejected);
    ASSERT_EQ(platform.dialogs->messages.size(), 1);
    EXPECT_TRUE(platform.dialogs->messages[0].text.startsWith(
        QStringLiteral("You are using version 4.0.16.55, but version 99.99.99.99 is available")));
}

TEST_F(UpdaterTest, ClosingTheWindowStopsAWaitingCheckQuietly)
{
    // The page is held back 1500 ms; the timer rejects the window at 500 ms while the check is
    // still waiting, and an elapsed time under 1400 ms shows that exec() did not wait for the
    // answer or show any box.
    site.server.setPage(site.infoPath, updatePage(site.items(QStringLiteral("4.0.17.0"))), 200, 1500);
    auto dlg = makeUpdater();
    QTimer::singleShot(500, dlg.get(), [&] {
        EXPECT_TRUE(dlg->mxWebUpdate().busy());
        EXPECT_EQ(message(*dlg), QStringLiteral("Checking for an update"));
        dlg->reject();
    });
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(dlg->exec(), QDialog::Rejected);
    EXPECT_LT(timer.elapsed(), 1400); // did not wait for the answer
    EXPECT_TRUE(platform.dialogs->messages.isEmpty());
}

} // namespace
