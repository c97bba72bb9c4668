/*
 * Tests the Ed25519 release signature check and the sign-release script against each other.
 * ReleaseKey is built from a base64 public key string and reports an error for anything but an
 * Ed25519 key. Its verify checks bytes, and its verifyFile checks a file's content, against raw
 * signatures made by TestReleaseKey. ReleaseKey::configured falls back to builtIn unless the
 * system config folder sets Updater/ReleasePublicKey. The script test feeds the script's output to
 * readUpdatePage, so page format, key text and signature bytes must all match the program's parser
 * and verifier.
 */
#include "update/release_signature.h"

#include "platform/errors.h"
#include "settings/dec_ini_file.h"
#include "test_platform.h"
#include "update/update_info_page.h"
#include "update_page_server.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <gtest/gtest.h>

namespace {

// WriteOnly truncates, so rewriting a path replaces its old content; a failed open returns from
// this helper only, not from the calling test.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(ReleaseKey, AcceptsOnlyTheSignatureOfTheseBytesByThisKey)
{
    const TestReleaseKey key, other;
    const ReleaseKey release(key.publicKey());
    const QByteArray data = "#!/bin/sh\necho installing\n";
    QByteArray flipped = data;
    // Flips the low bit of byte 3, so the data differs by a single bit.
    flipped[3] = char(flipped[3] ^ 1);
    QByteArray badSignature = key.sign(data);
    // Flips bit 0x40 of signature byte 10 to show that any altered signature bit is rejected.
    badSignature[10] = char(badSignature[10] ^ 0x40);

    EXPECT_TRUE(release.verify(data, key.sign(data)));
    EXPECT_FALSE(release.verify(flipped, key.sign(data)));
    EXPECT_FALSE(release.verify(data, other.sign(data)));
    EXPECT_FALSE(release.verify(data, badSignature));
    // An Ed25519 signature is 64 bytes, so one byte short and one byte extra must both fail rather
    // than be trimmed or padded.
    EXPECT_FALSE(release.verify(data, key.sign(data).left(63)));
    EXPECT_FALSE(release.verify(data, key.sign(data) + 'x'));
    EXPECT_FALSE(release.verify(data, {}));
    // Empty data still has a valid signature that must verify.
    EXPECT_TRUE(release.verify({}, key.sign({})));
}

TEST(ReleaseKey, VerifiesFilesIncludingEmptyOnes)
{
    TestPlatform platform;
    const TestReleaseKey key;
    const ReleaseKey release(key.publicKey());
    const QString path = platform.root() + QStringLiteral("setup.run");
    // 3 * 1048576 + 17 = 3145745 bytes, a size that is not a round number of megabytes.
    const QByteArray big(3 * 1024 * 1024 + 17, 'z');
    writeFile(path, big);
    EXPECT_TRUE(release.verifyFile(path, key.sign(big)));
    // A signature over all but the last byte fails, so every trailing byte is checked.
    EXPECT_FALSE(release.verifyFile(path, key.sign(big.left(big.size() - 1))));
    writeFile(path, {});
    EXPECT_TRUE(release.verifyFile(path, key.sign({})));
    // A missing file must yield an error message rather than a plain false.
    EXPECT_NE(messageOf([&] { release.verifyFile(platform.root() + QStringLiteral("absent"), key.sign({})); }),
              QStringLiteral("<no error>"));
}

TEST(ReleaseKey, RefusesAnythingButAnEd25519PublicKey)
{
    // A key of another kind that has the same size: X25519.
    EVP_PKEY *x25519 = EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519");
    ASSERT_NE(x25519, nullptr);
    unsigned char *der = nullptr;
    // DER SubjectPublicKeyInfo; an X25519 key has the same 32-byte length as an Ed25519 key, so
    // only the algorithm identifier tells them apart.
    const int size = i2d_PUBKEY(x25519, &der);
    const QString otherKind = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(der), size).toBase64());
    OPENSSL_free(der);
    EVP_PKEY_free(x25519);
    // Empty text, non-base64 text, base64 that decodes to only three bytes, the wrong key kind,
    // and a truncated real key.
    for (const QString &bad : {QString(), QStringLiteral("not base64!"), QStringLiteral("AAAA"), otherKind,
                               TestReleaseKey().publicKey().left(40)})
        EXPECT_EQ(messageOf([&] { ReleaseKey key(bad); }),
                  QStringLiteral("The release key is not an Ed25519 public key."))
            << bad.toStdString();
    EXPECT_NO_THROW(ReleaseKey key(ReleaseKey::builtIn()));
}

TEST(ReleaseKey, OnlyTheSystemConfigurationReplacesTheBuiltInKey)
{
    TestPlatform platform;
    const TestReleaseKey key;
    EXPECT_EQ(ReleaseKey::configured(), ReleaseKey::builtIn());
    // pellucan.ini may be written by any user of the data folder.
    writeEncrypted(platform.dataFolder() + QStringLiteral("pellucan.ini"),
                   "[Updater]\r\nReleasePublicKey=" + key.publicKey().toLatin1() + "\r\n");
    // The data-folder file leaves the configured key unchanged.
    EXPECT_EQ(ReleaseKey::configured(), ReleaseKey::builtIn());

    QDir().mkpath(platform.folders->config);
    writeFile(platform.folders->config + QStringLiteral("pellucan.conf"),
              "[Updater]\nReleasePublicKey = " + key.publicKey().toLatin1() + "\n");
    // Only the config-folder file, with spaces around '=', changes the key.
    EXPECT_EQ(ReleaseKey::configured(), key.publicKey());
}

// scripts/sign-release, as a release manager runs it, against the program's check.
TEST(SignReleaseScript, MakesKeysAndPageItemsTheProgramAccepts)
{
    TestPlatform platform;
    const QString script = QStringLiteral(PELLUCAN_SOURCE_DIR) + QStringLiteral("/scripts/sign-release");
    const QString keys = platform.root() + QStringLiteral("keys");
    const QString installer = platform.root() + QStringLiteral("pellucan-4.0.17.0.run");
    const QByteArray content = "#!/bin/sh\necho 4.0.17.0\n";
    writeFile(installer, content);

    // Waits up to 30 seconds; a timeout fails the expectation, but the exit code and output are
    // still returned.
    auto run = [&](const QStringList &args, QByteArray *out) {
        QProcess p;
        p.start(QStringLiteral("bash"), QStringList{script} + args);
        EXPECT_TRUE(p.waitForFinished(30000));
        *out = p.readAllStandardOutput();
        return p.exitCode();
    };
    QByteArray out;
    ASSERT_EQ(run({QStringLiteral("new-key"), keys}, &out), 0) << out.constData();
    // Uses the first output line naming the key; section from field 1 to the end keeps any '='
    // padding of the base64 key.
    const QString publicLine = QString::fromUtf8(out).split(u'\n').filter(QStringLiteral("ReleasePublicKey=")).value(0);
    const QString publicKey = publicLine.section(u'=', 1).trimmed();
    const auto privatePermissions = QFile(keys + QStringLiteral("/release-key.pem")).permissions();
    // The private key file must not be readable by group or others.
    EXPECT_FALSE(privatePermissions & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
    EXPECT_NE(run({QStringLiteral("new-key"), keys}, &out), 0); // never over an existing key

    ASSERT_EQ(run({QStringLiteral("sign"), keys + QStringLiteral("/release-key.pem"), installer}, &out), 0);
    // The sign output is read as an update page, so it must use the META item format.
    const UpdatePageItems items = readUpdatePage(out);
    const QByteArray signature = QByteArray::fromBase64(items.value(UpdateTags::Signature).toLatin1());
    EXPECT_EQ(items.value(UpdateTags::Sha256),
              QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()));
    EXPECT_TRUE(ReleaseKey(publicKey).verifyFile(installer, signature));
    QFile sig(installer + QStringLiteral(".sig"));
    ASSERT_TRUE(sig.open(QIODevice::ReadOnly));
    // The .sig file holds the raw decoded signature bytes, not base64.
    EXPECT_EQ(sig.readAll(), signature);

    // A key made elsewhere signs the same way.
    const TestReleaseKey other;
    // A PEM private key that the script did not create must sign the same way.
    writeFile(platform.root() + QStringLiteral("other.pem"), other.privatePem());
    ASSERT_EQ(run({QStringLiteral("sign"), platform.root() + QStringLiteral("other.pem"), installer}, &out), 0);
    EXPECT_TRUE(ReleaseKey(other.publicKey())
                    .verify(content, QByteArray::fromBase64(readUpdatePage(out).value(UpdateTags::Signature).toLatin1())));
}

} // namespace
