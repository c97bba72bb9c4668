#include "ini_tool.h"

#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "settings/dec_ini_file.h"
#include "settings/stored_file_cipher.h"
#include "settings/stored_file_passphrase.h"

#include <QFileInfo>

namespace {

const char *const kUsage =
    "usage: pellucan-ini [--passphrase TEXT] COMMAND FILE [ARGS]\n"
    "  show FILE                       print the decrypted INI text\n"
    "  decrypt FILE OUT                write the decrypted text to OUT\n"
    "  encrypt FILE OUT                encrypt the plain text FILE into OUT\n"
    "  get FILE SECTION KEY            print one value\n"
    "  set FILE SECTION KEY VALUE      change one value in place\n"
    "The passphrase defaults to the one the program uses (see the README).\n";

IniToolResult failure(const QString &message, int code = 1)
{
    return {code, {}, message};
}

// Decrypts a file and refuses one that does not turn into settings text:
// it was written with another passphrase or is not one of ours. Text of
// earlier versions (Windows-1252) comes out as UTF-8.
QByteArray readPlain(const QString &file, const QString &passphrase)
{
    bool exists = false;
    const QByteArray stored = readWholeFile(file, &exists);
    if (!exists)
        throw PelIoError(QStringLiteral("No such file: %1").arg(file));
    const std::optional<QString> text = TDecIniFile::settingsText(StoredFileCipher(passphrase).decrypt(stored));
    if (!text)
        throw PelFormatError(QStringLiteral("%1 does not decrypt to settings text: wrong passphrase, "
                                            "or not a Pellucan settings file. Nothing was changed.")
                                 .arg(file));
    return text->toUtf8();
}

} // namespace

IniToolResult runIniTool(const QStringList &input)
{
    QStringList args = input;
    QString passphrase = storedFilePassphrase();
    if (args.size() >= 2 && args[0] == QStringLiteral("--passphrase")) {
        passphrase = args[1];
        args = args.mid(2);
    }
    if (args.size() < 2)
        return failure(QString::fromLatin1(kUsage), 2);
    const QString command = args[0];
    const QString file = args[1];
    try {
        if (command == QStringLiteral("show") && args.size() == 2)
            return {0, readPlain(file, passphrase), {}};
        if (command == QStringLiteral("decrypt") && args.size() == 3) {
            writeFileAtomically(args[2], readPlain(file, passphrase));
            return {};
        }
        if (command == QStringLiteral("encrypt") && args.size() == 3) {
            QByteArray plain = readWholeFile(file);
            // The program ends every settings file with a line break and
            // takes a file without one for a cut one.
            if (!plain.trimmed().isEmpty() && !plain.endsWith('\n'))
                plain += "\r\n";
            const std::optional<QString> text = TDecIniFile::settingsText(plain);
            if (!text)
                return failure(QStringLiteral("%1 is not plain settings text. Nothing was written.").arg(file));
            writeFileAtomically(args[2], StoredFileCipher(passphrase).encrypt(text->toUtf8()));
            return {};
        }
        if (command == QStringLiteral("get") && args.size() == 4) {
            IniContent ini;
            ini.setText(readPlain(file, passphrase));
            if (!ini.valueExists(args[2], args[3]))
                return failure(QStringLiteral("No key %1 in section %2.").arg(args[3], args[2]));
            return {0, ini.readString(args[2], args[3], {}).toUtf8() + '\n', {}};
        }
        if (command == QStringLiteral("set") && args.size() == 5) {
            IniContent ini;
            ini.setText(readPlain(file, passphrase));
            ini.writeString(args[2], args[3], args[4]);
            writeFileAtomically(file, StoredFileCipher(passphrase).encrypt(ini.text()));
            return {};
        }
    } catch (const PelError &e) {
        return failure(e.message());
    }
    return failure(QString::fromLatin1(kUsage), 2);
}
