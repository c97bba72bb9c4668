/*
 * Known-answer tests for StoredFileCipher, read from the cipher test data folder. key.txt holds
 * the key and chaining value derived from a fixed passphrase. Each line of vectors.txt holds a
 * passphrase, the plaintext in hex and the ciphertext in hex, separated by tabs. A sample settings
 * file comes with its stored form. Encryption keeps the length: whole 8-byte blocks are chained,
 * and a shorter tail follows them.
 */
#include "settings/stored_file_cipher.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

namespace {

QByteArray testFile(const char *name)
{
    QFile f(QStringLiteral(PELLUCAN_TESTDATA_DIR "/cipher/") + QLatin1StringView(name));
    // A file that cannot be opened records a failure and reads as empty, so the later checks fail
    // instead of crashing.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

struct Vector
{
    QString passphrase;
    QByteArray plain;
    QByteArray cipher;
};

QList<Vector> vectors()
{
    QList<Vector> out;
    for (const QByteArray &line : testFile("vectors.txt").split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> f = line.split('\t');
        // A line without exactly three fields is reported and skipped.
        EXPECT_EQ(f.size(), 3) << line.left(40).constData();
        if (f.size() == 3)
            out.append({QString::fromLatin1(f[0]), QByteArray::fromHex(f[1]), QByteArray::fromHex(f[2])});
    }
    return out;
}

} // namespace

TEST(StoredFileCipher, KeyAndInitialValueMatchKnownAnswer)
{
    const QByteArray keyFile = testFile("key.txt");
    StoredFileCipher cipher(QStringLiteral("Jtambrelo7X"));
    // Only the first 20 key bytes and 8 chaining-value bytes are used; each must appear as hex in
    // key.txt after its label.
    const QByteArray key(reinterpret_cast<const char *>(cipher.key().data()), 20);
    const QByteArray iv(reinterpret_cast<const char *>(cipher.initialChainingValue().data()), 8);
    EXPECT_TRUE(keyFile.contains(QByteArray(QByteArray("key: ") + key.toHex())));
    EXPECT_TRUE(keyFile.contains(QByteArray(QByteArray("iv: ") + iv.toHex())));
}

TEST(StoredFileCipher, EveryVectorEncryptsAndDecryptsByteForByte)
{
    const auto all = vectors();
    // Besides the count, the loop below requires each of the listed plaintext lengths to occur.
    ASSERT_GE(all.size(), 17);
    QList<qsizetype> lengths;
    for (const Vector &v : all) {
        StoredFileCipher cipher(v.passphrase);
        const QByteArray encrypted = cipher.encrypt(v.plain);
        EXPECT_EQ(encrypted.toHex(), v.cipher.toHex()) << "passphrase '" << v.passphrase.toStdString()
                                                        << "' length " << v.plain.size();
        EXPECT_EQ(cipher.decrypt(v.cipher), v.plain);
        lengths.append(v.plain.size());
    }
    // Tails of 1 to 7 bytes and streams past one 8192-byte chunk are covered.
    for (qsizetype n : {0, 1, 5, 7, 13, 8191, 8192, 8193, 20000})
        EXPECT_TRUE(lengths.contains(n)) << n;
}

TEST(StoredFileCipher, SampleFileRoundTrips)
{
    const QByteArray plain = testFile("sample.ini");
    const QByteArray stored = testFile("sample.ini.enc");
    ASSERT_EQ(plain.size(), 87);
    StoredFileCipher cipher(QStringLiteral("Jtambrelo7X"));
    EXPECT_EQ(cipher.decrypt(stored), plain);
    EXPECT_EQ(cipher.encrypt(plain), stored);
}

TEST(StoredFileCipher, ThirteenBytesAreOneBlockAndAFiveByteTail)
{
    StoredFileCipher cipher(QStringLiteral("Jtambrelo7X"));
    const QByteArray plain("[Setting]\r\nab");
    const QByteArray encrypted = cipher.encrypt(plain);
    // 13 bytes stay 13: one 8-byte block and a 5-byte tail, with no padding.
    EXPECT_EQ(encrypted.size(), 13);
    EXPECT_NE(encrypted, plain);
    EXPECT_EQ(cipher.decrypt(encrypted), plain);
    // The block part chains: the same first block under another passphrase differs.
    EXPECT_NE(StoredFileCipher(QStringLiteral("secret")).encrypt(plain).left(8), encrypted.left(8));
}
