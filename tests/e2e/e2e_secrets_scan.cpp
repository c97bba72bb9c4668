// Looks for secrets (passwords, card and account numbers, one per line of
// SECRETS_FILE) in every file under a data folder and in files of program
// output. A file of ours that is stored encrypted is also read decrypted.
// Only the profile files and the tables may hold a secret, and only
// encrypted: a secret anywhere else, or in the clear, fails the scan.
//   e2e_secrets_scan SECRETS_FILE DATA_FOLDER [OUTPUT_FILE...]
#include "platform/atomic_file.h"
#include "settings/dec_ini_file.h"
#include "settings/stored_file_cipher.h"
#include "settings/stored_file_passphrase.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

bool isDigits(const QByteArray &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isDigit(const QByteArray &text, qsizetype at)
{
    return at >= 0 && at < text.size() && text.at(at) >= '0' && text.at(at) <= '9';
}

// The secrets the text holds; a number counts only where no digit touches it.
QList<QByteArray> found(const QByteArray &text, const QList<QByteArray> &secrets)
{
    QList<QByteArray> hits;
    for (const QByteArray &secret : secrets) {
        const bool number = isDigits(secret);
        for (qsizetype at = text.indexOf(secret); at >= 0; at = text.indexOf(secret, at + 1)) {
            if (!number || (!isDigit(text, at - 1) && !isDigit(text, at + secret.size()))) {
                hits.append(secret);
                break;
            }
        }
    }
    return hits;
}

// The profile files and the tables hold the account data by design.
bool mayHoldSecrets(const QString &path)
{
    static const QStringList holders = {QStringLiteral("profile.ini"), QStringLiteral("Invoices.bin"),
                                        QStringLiteral("Invoices.bak"), QStringLiteral("Payscape.Log"),
                                        QStringLiteral("Payscape.bak")};
    return holders.contains(QFileInfo(path).fileName());
}

// The plain content of a file we store encrypted, or nothing.
std::optional<QByteArray> decrypted(const QByteArray &stored)
{
    if (stored.isEmpty())
        return std::nullopt;
    const QByteArray plain = StoredFileCipher(storedFilePassphrase()).decrypt(stored);
    if (plain.startsWith("PELTABLE") || TDecIniFile::looksLikeIniText(plain))
        return plain;
    return std::nullopt;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: e2e_secrets_scan SECRETS_FILE DATA_FOLDER [OUTPUT_FILE...]\n");
        return 2;
    }
    QList<QByteArray> secrets;
    for (const QByteArray &line : readWholeFile(QString::fromLocal8Bit(argv[1])).split('\n'))
        if (!line.trimmed().isEmpty())
            secrets.append(line.trimmed());
    if (secrets.isEmpty()) {
        std::fprintf(stderr, "no secrets to look for\n");
        return 2;
    }

    QStringList files;
    QDirIterator it(QString::fromLocal8Bit(argv[2]), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    const qsizetype dataFiles = files.size();
    for (int i = 3; i < argc; ++i)
        files.append(QString::fromLocal8Bit(argv[i]));

    int leaks = 0;
    int decryptedCount = 0;
    int held = 0;
    for (const QString &file : std::as_const(files)) {
        const QByteArray raw = readWholeFile(file);
        for (const QByteArray &secret : found(raw, secrets)) {
            std::printf("IN THE CLEAR: %s holds %s\n", qPrintable(file), secret.constData());
            ++leaks;
        }
        const std::optional<QByteArray> plain = decrypted(raw);
        if (!plain)
            continue;
        ++decryptedCount;
        const QList<QByteArray> hits = found(*plain, secrets);
        if (mayHoldSecrets(file)) {
            held += int(hits.size());
            continue;
        }
        for (const QByteArray &secret : hits) {
            std::printf("DECRYPTED: %s holds %s\n", qPrintable(file), secret.constData());
            ++leaks;
        }
    }
    if (held == 0) {
        std::printf("no secret found even in the profiles and tables that keep them: the scan does not work\n");
        return 1;
    }
    std::printf("scanned %lld data files (%d decrypted) and %lld output files for %lld secrets: "
                "%d held encrypted by the profiles and tables, %d elsewhere\n",
                qlonglong(dataFiles), decryptedCount, qlonglong(files.size() - dataFiles), qlonglong(secrets.size()),
                held, leaks);
    return leaks == 0 ? 0 : 1;
}
