/*
 * Tests TPelWebUpdate directly against the local HTTPS site, with every callback appended to
 * events and download progress kept apart as (total, received) pairs. The fixture points the
 * checker at the site in SetUp. answerYes scripts the reply to the update offer, and forced makes
 * the after-info hook overwrite the published version. Tests then publish pages, with items
 * dropped or altered, and check the event order, the server hit counts, lastError(),
 * startedFile(), the contents of the download folder and whether the installer's marker appeared.
 * The cases cover version comparison, download and start, digest and signature refusal, page
 * validation, HTTPS-only transport and redirects, client file names, and stopping a download.
 */
#include "update/web_update.h"

#include "platform/busy_state.h"
#include "test_platform.h"
#include "update_page_server.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

// The checker against a local HTTPS page server; every event is recorded.
class WebUpdateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        update.setInfoUrl(QUrl(site.infoUrl()));
        update.setRunningVersion(QStringLiteral("4.0.16.55"));
        update.setTransferSettings({site.server.caFile()});
        update.setDownloadFolder(site.downloads);
        update.setReleaseKey(site.releaseKey.publicKey());
        update.OnBeforeGetInfo = [this] { events << QStringLiteral("BeforeGetInfo"); };
        update.OnAfterGetInfo = [this](UpdatePageItems &items) {
            events << QStringLiteral("AfterGetInfo");
            if (forced)
                items.insert(UpdateTags::Version, QStringLiteral("99.99.99.99"));
        };
        update.OnNoUpdateFound = [this] { events << QStringLiteral("NoUpdateFound"); };
        update.OnUpdateAvailable = [this](const QString &running, const QString &published) {
            events << QStringLiteral("UpdateAvailable %1 %2").arg(running, published);
            // The return value is the answer to the offer, so answerYes decides whether the
            // download starts.
            return answerYes;
        };
        update.OnClientFileExists = [this](const QString &path) {
            events << QStringLiteral("ClientFileExists ") + QFileInfo(path).fileName();
            // Returns true; in the accepted-update test, an earlier setup.sh is then replaced by
            // the new download.
            return true;
        };
        update.OnBeforeDownload = [this](const QString &name) { events << QStringLiteral("BeforeDownload ") + name; };
        update.OnDownload = [this](qint64 total, qint64 received) { progress.append({total, received}); };
        update.OnAfterDownload = [this] { events << QStringLiteral("AfterDownload"); };
        update.OnDownloadError = [this] { events << QStringLiteral("DownloadError"); };
        update.OnStartError = [this](const QString &) { events << QStringLiteral("StartError"); };
    }

    QStringList downloadedFiles() const { return QDir(site.downloads).entryList(QDir::Files); }

    TestPlatform platform;
    UpdateSite site;
    TPelWebUpdate update;
    QStringList events;
    QList<QPair<qint64, qint64>> progress;
    bool answerYes = false;
    bool forced = false;
};

TEST_F(WebUpdateTest, NoUpdateWhenThePublishedVersionIsNotNewer)
{
    for (const QString &published : {QStringLiteral("4.0.16.55"), QStringLiteral("4.0.9.99")}) {
        events.clear();
        site.publish(site.items(published));
        EXPECT_FALSE(update.CheckForUpdate());
        EXPECT_EQ(events, QStringList({QStringLiteral("BeforeGetInfo"), QStringLiteral("AfterGetInfo"),
                                       QStringLiteral("NoUpdateFound")}))
            << published.toStdString();
    }
    EXPECT_EQ(site.server.hits(QStringLiteral("/setup.sh")), 0);
}

TEST_F(WebUpdateTest, DeclinedUpdateDownloadsNothing)
{
    site.publish(site.items(QStringLiteral("4.0.17.0")));
    EXPECT_FALSE(update.CheckForUpdate());
    EXPECT_EQ(events, QStringList({QStringLiteral("BeforeGetInfo"), QStringLiteral("AfterGetInfo"),
                                   QStringLiteral("UpdateAvailable 4.0.16.55 4.0.17.0")}));
    EXPECT_EQ(site.server.hits(QStringLiteral("/setup.sh")), 0);
    EXPECT_TRUE(downloadedFiles().isEmpty());
}

TEST_F(WebUpdateTest, AcceptedUpdateIsDownloadedVerifiedAndStartedWithItsParameters)
{
    // An earlier file with the same name already exists, so the ClientFileExists event is expected
    // and the old content must be replaced.
    QDir().mkpath(site.downloads);
    QFile old(site.downloads + QStringLiteral("setup.sh"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an earlier download");
    old.close();
    // Large enough for several progress steps.
    site.installer += "# " + QByteArray(300 * 1024, 'x') + "\n";
    site.server.setPage(QStringLiteral("/setup.sh"), site.installer);
    site.publish(site.items(QStringLiteral("4.0.17.0")));
    answerYes = true;

    ASSERT_TRUE(update.CheckForUpdate()) << update.lastError().toStdString();

    EXPECT_EQ(events, QStringList({QStringLiteral("BeforeGetInfo"), QStringLiteral("AfterGetInfo"),
                                   QStringLiteral("UpdateAvailable 4.0.16.55 4.0.17.0"),
                                   QStringLiteral("ClientFileExists setup.sh"),
                                   QStringLiteral("BeforeDownload setup.sh"), QStringLiteral("AfterDownload")}));
    ASSERT_FALSE(progress.isEmpty());
    const qint64 size = site.installer.size();
    // The last progress report must be (size, size), so the final callback covers every byte.
    EXPECT_EQ(progress.last(), qMakePair(size, size));
    const QString path = site.downloads + QStringLiteral("setup.sh");
    EXPECT_EQ(update.startedFile(), path);
    EXPECT_EQ(site.waitForMarker(), site.runArguments);
    // No file named pwned appears in the download folder, and the marker holds the four literal
    // words.
    EXPECT_FALSE(QFile::exists(site.downloads + QStringLiteral("pwned")));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), site.installer);
    // The saved installer must be unreadable by group and others and not executable by others, yet
    // executable by its owner.
    EXPECT_EQ(saved.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther),
              QFileDevice::Permissions());
    EXPECT_TRUE(saved.permissions() & QFileDevice::ExeOwner);
    // Only setup.sh remains, so no partial or temporary file is left beside it.
    EXPECT_EQ(downloadedFiles(), QStringList({QStringLiteral("setup.sh")}));
}

TEST_F(WebUpdateTest, DigestMismatchRunsNothingAndKeepsNothing)
{
    auto items = site.items(QStringLiteral("4.0.17.0"));
    items[QStringLiteral("mxSHA256")] = QString(64, u'a');
    site.publish(items);
    answerYes = true;
    EXPECT_FALSE(update.CheckForUpdate());
    EXPECT_EQ(events.last(), QStringLiteral("DownloadError"));
    EXPECT_FALSE(events.contains(QStringLiteral("AfterDownload")));
    // The installer is fetched exactly once and then refused: lastError names SHA-256, nothing is
    // started, and the download folder is empty.
    EXPECT_EQ(site.server.hits(QStringLiteral("/setup.sh")), 1);
    EXPECT_TRUE(update.lastError().contains(QStringLiteral("SHA-256")));
    EXPECT_TRUE(update.startedFile().isEmpty());
    EXPECT_TRUE(downloadedFiles().isEmpty());
    EXPECT_FALSE(QFile::exists(site.marker));
}

TEST_F(WebUpdateTest, InstallerWithoutTheReleaseKeysSignatureNeverRuns)
{
    // Whoever controls the page and the file can publish a matching digest,
    // but cannot sign with the release key.
    const TestReleaseKey stranger;
    const QByteArray evil = "#!/bin/sh\ntouch '" + site.marker.toUtf8() + "'\n";
    struct Case
    {
        const char *name;
        QByteArray served;
        QByteArray signature;
    };
    // Each case recomputes the digest from the bytes actually served, so the digest always matches
    // and only the signature check can refuse the file.
    const Case cases[] = {
        {"signed by another key", site.installer, stranger.sign(site.installer)},
        {"changed after signing", evil, site.releaseKey.sign(site.installer)},
        {"signature of another file", site.installer, site.releaseKey.sign(evil)},
    };
    int downloads = 0;
    for (const Case &c : cases) {
        events.clear();
        site.server.setPage(QStringLiteral("/setup.sh"), c.served);
        auto items = site.items(QStringLiteral("4.0.17.0"));
        items[QStringLiteral("mxSHA256")] =
            QString::fromLatin1(QCryptographicHash::hash(c.served, QCryptographicHash::Sha256).toHex());
        items[QStringLiteral("mxSignature")] = QString::fromLatin1(c.signature.toBase64());
        site.publish(items);
        answerYes = true;
        EXPECT_FALSE(update.CheckForUpdate()) << c.name;
        // The hit count grows by one per case, which shows that each installer is downloaded
        // before the signature refuses it.
        EXPECT_EQ(site.server.hits(QStringLiteral("/setup.sh")), ++downloads) << c.name;
        EXPECT_EQ(events.last(), QStringLiteral("DownloadError")) << c.name;
        EXPECT_TRUE(update.lastError().contains(QStringLiteral("release key"))) << c.name;
        EXPECT_TRUE(update.startedFile().isEmpty()) << c.name;
        EXPECT_TRUE(downloadedFiles().isEmpty()) << c.name;
    }
    EXPECT_FALSE(QFile::exists(site.marker));
}

TEST_F(WebUpdateTest, IncompleteOrUnsafePagesAreNotWorking)
{
    struct Case
    {
        const char *name;
        QString drop;              // item left out
        QString replace, with;     // item changed
        bool force;
    };
    // The download address is kept so the http case can swap its scheme while keeping the host,
    // port and path.
    const QString dl = site.server.url(QStringLiteral("/setup.sh"));
    const Case cases[] = {
        {"no product", QStringLiteral("mxProduct"), {}, {}, false},
        {"no version", QStringLiteral("mxVersion"), {}, {}, false},
        {"forced, no product", QStringLiteral("mxProduct"), {}, {}, true},
        {"no digest", QStringLiteral("mxSHA256"), {}, {}, false},
        {"bad digest", {}, QStringLiteral("mxSHA256"), QStringLiteral("abc"), false},
        {"http download", {}, QStringLiteral("mxDownload"), QString(dl).replace(QStringLiteral("https:"), QStringLiteral("http:")), false},
        {"no download", QStringLiteral("mxDownload"), {}, {}, false},
        {"no signature", QStringLiteral("mxSignature"), {}, {}, false},
        {"short signature", {}, QStringLiteral("mxSignature"), QStringLiteral("c2hvcnQ="), false},
        {"signature not base64", {}, QStringLiteral("mxSignature"), QString(88, u'*'), false},
    };
    // Each case republishes a full page with one item dropped or replaced; the forced case shows
    // that forcing does not excuse a missing product.
    for (const Case &c : cases) {
        events.clear();
        forced = c.force;
        auto items = site.items(QStringLiteral("4.0.17.0"));
        if (!c.drop.isEmpty())
            items.erase(c.drop);
        if (!c.replace.isEmpty())
            items[c.replace] = c.with;
        site.publish(items);
        answerYes = true;
        EXPECT_FALSE(update.CheckForUpdate()) << c.name;
        EXPECT_EQ(events.last(), QStringLiteral("DownloadError")) << c.name;
        // Never offered: an update that cannot be installed safely is no update.
        EXPECT_TRUE(events.filter(QStringLiteral("UpdateAvailable")).isEmpty()) << c.name;
    }
    // None of the refused pages leads to a download, because each is rejected before any offer.
    EXPECT_EQ(site.server.hits(QStringLiteral("/setup.sh")), 0);
}

TEST_F(WebUpdateTest, ForcedCheckOffersWhateverThePublishedVersion)
{
    forced = true;
    // The same forced offer must appear whether the page carries an older version or none at all.
    for (const bool withVersion : {true, false}) {
        events.clear();
        auto items = site.items(QStringLiteral("4.0.9.99"));
        if (!withVersion)
            items.erase(QStringLiteral("mxVersion"));
        site.publish(items);
        EXPECT_FALSE(update.CheckForUpdate());
        EXPECT_EQ(events.last(), QStringLiteral("UpdateAvailable 4.0.16.55 99.99.99.99")) << withVersion;
    }
}

TEST_F(WebUpdateTest, UnreachableOrMissingPageIsNotWorking)
{
    update.setInfoUrl(QUrl(QStringLiteral("https://127.0.0.1:1/pellucan4/updates/current.html")));
    EXPECT_FALSE(update.CheckForUpdate());
    // An unreachable server ends the check right after BeforeGetInfo, with no AfterGetInfo event.
    EXPECT_EQ(events, QStringList({QStringLiteral("BeforeGetInfo"), QStringLiteral("DownloadError")}));
    EXPECT_FALSE(update.lastError().isEmpty());

    events.clear();
    update.setInfoUrl(QUrl(site.server.url(QStringLiteral("/nothing-here.html"))));
    EXPECT_FALSE(update.CheckForUpdate());
    EXPECT_EQ(events, QStringList({QStringLiteral("BeforeGetInfo"), QStringLiteral("DownloadError")}));
    // A missing page gets the server's 404, and lastError carries that status.
    EXPECT_TRUE(update.lastError().contains(QStringLiteral("404")));
}

TEST_F(WebUpdateTest, PlainHttpPageIsRefusedWithoutAsking)
{
    site.publish(site.items(QStringLiteral("4.0.17.0")));
    update.setInfoUrl(QUrl(site.infoUrl().replace(QStringLiteral("https:"), QStringLiteral("http:"))));
    EXPECT_FALSE(update.CheckForUpdate());
    EXPECT_EQ(events.last(), QStringLiteral("DownloadError"));
    // The info page records no hit, so the http address is refused.
    EXPECT_EQ(site.server.hits(site.infoPath), 0);
}

TEST_F(WebUpdateTest, UntrustedCertificateOrOtherHostIsRefused)
{
    site.publish(site.items(QStringLiteral("4.0.17.0")));
    update.setTransferSettings({}); // the system's trust store does not know the test certificate
    EXPECT_FALSE(update.CheckForUpdate());
    EXPECT_EQ(events.last(), QStringLiteral("DownloadError"));

    // Trusted certificate, but it names 127.0.0.1, not localhost.
    events.clear();
    update.setTransferSettings({site.server.caFile()});
    update.setInfoUrl(QUrl(QStringLiteral("https://localhost:%1%2").arg(site.server.port()).arg(site.infoPath)));
    EXPECT_FALSE(update.CheckForUpdate());
    EXPECT_EQ(events.last(), QStringLiteral("DownloadError"));
    EXPECT_FALSE(events.contains(QStringLiteral("AfterGetInfo")));
}

TEST_F(WebUpdateTest, HttpRedirectsAreFollowedToHttpsOnly)
{
    site.server.setPage(QStringLiteral("/real.html"), updatePage(site.items(QStringLiteral("4.0.17.0"))));
    // An HTTP 302 to an https address is followed, and the target's page produces the offer.
    site.server.setRedirect(site.infoPath, site.server.url(QStringLiteral("/real.html")));
    EXPECT_FALSE(update.CheckForUpdate());
    EXPECT_EQ(events.last(), QStringLiteral("UpdateAvailable 4.0.16.55 4.0.17.0"));

    events.clear();
    site.server.setRedirect(site.infoPath, QStringLiteral("http://127.0.0.1:%1/real.html").arg(site.server.port()));
    EXPECT_FALSE(update.CheckForUpdate());
    EXPECT_EQ(events.last(), QStringLiteral("DownloadError"));
    EXPECT_TRUE(update.lastError().contains(QStringLiteral("protocol"), Qt::CaseInsensitive))
        << update.lastError().toStdString();
    // A 302 to http is refused with an error that mentions the protocol; real.html was requested
    // only once, by the first check, so the http target was never fetched.
    EXPECT_EQ(site.server.hits(QStringLiteral("/real.html")), 1);
}

TEST_F(WebUpdateTest, RedirectionIsFollowedOnce)
{
    site.publish({{QStringLiteral("mxRedirection"), QStringLiteral("/moved/current.html")},
                  {QStringLiteral("mxProduct"), QStringLiteral("Pellucan")},
                  {QStringLiteral("mxVersion"), QStringLiteral("1.0.0.0")}});
    auto moved = site.items(QStringLiteral("4.0.17.0"));
    moved[QStringLiteral("mxRedirection")] = QStringLiteral("/third.html");
    site.server.setPage(QStringLiteral("/moved/current.html"), updatePage(moved));
    site.server.setPage(QStringLiteral("/third.html"), updatePage(site.items(QStringLiteral("4.0.18.0"))));

    EXPECT_FALSE(update.CheckForUpdate());
    EXPECT_EQ(events.last(), QStringLiteral("UpdateAvailable 4.0.16.55 4.0.17.0"));
    EXPECT_EQ(site.server.hits(QStringLiteral("/moved/current.html")), 1);
    EXPECT_EQ(site.server.hits(QStringLiteral("/third.html")), 0);
}

TEST_F(WebUpdateTest, ClientSideNameCannotLeaveTheDownloadFolder)
{
    auto items = site.items(QStringLiteral("4.0.17.0"));
    // Only the last path part of the name is kept, with its space intact, so the file is saved
    // inside the download folder and started from there.
    items[QStringLiteral("mxClientSideName")] = QStringLiteral("../../Pellucan Setup.sh");
    site.publish(items);
    answerYes = true;
    ASSERT_TRUE(update.CheckForUpdate()) << update.lastError().toStdString();
    EXPECT_EQ(update.startedFile(), site.downloads + QStringLiteral("Pellucan Setup.sh"));
    EXPECT_TRUE(events.contains(QStringLiteral("BeforeDownload Pellucan Setup.sh")));
    EXPECT_EQ(site.waitForMarker(), site.runArguments);
    EXPECT_EQ(downloadedFiles(), QStringList({QStringLiteral("Pellucan Setup.sh")}));
}

} // namespace

// A download stopped midway, by the window (closed) or by the program
// (ending), is neither an error to report nor a file to keep or run.
TEST_F(WebUpdateTest, StoppedDownloadIsQuietAndLeavesNothing)
{
    // The two ways a download can be stopped: cancel() on the checker, or the process-wide
    // BusyState cancel request.
    const std::pair<const char *, std::function<void()>> stops[] = {
        {"window closed", [this] { update.cancel(); }},
        {"program ending", [] { BusyState::instance().requestCancel(); }},
    };
    // The installer is held back long enough to be stopped while waited for.
    site.server.setPage(QStringLiteral("/setup.sh"), site.installer, 200, 1500);
    site.publish(site.items(QStringLiteral("4.0.17.0")));
    answerYes = true;
    for (const auto &[name, stop] : stops) {
        SCOPED_TRACE(name);
        events.clear();
        // This replaces the recording hook, and the lambda holds its own copy of the current stop
        // function, so it still works after the loop moves on.
        update.OnBeforeDownload = [stop = stop](const QString &) { QTimer::singleShot(200, stop); };
        EXPECT_FALSE(update.CheckForUpdate());
        // A stopped download reports exactly "Cancelled.", raises neither DownloadError nor
        // AfterDownload, starts nothing and leaves the folder empty.
        EXPECT_EQ(update.lastError(), QStringLiteral("Cancelled."));
        EXPECT_FALSE(events.contains(QStringLiteral("DownloadError")));
        EXPECT_FALSE(events.contains(QStringLiteral("AfterDownload")));
        EXPECT_TRUE(update.startedFile().isEmpty());
        EXPECT_TRUE(downloadedFiles().isEmpty()) << downloadedFiles().join(u' ').toStdString();
        // The busy state must be clear after each stop; the second case then starts from a state
        // that is not busy.
        EXPECT_FALSE(BusyState::instance().isBusy());
    }
}
