/*
 * Implements a command-line tool that shows, decrypts, encrypts, reads and changes one value in
 * encrypted settings files. runIniTool parses the options, chooses the passphrase, and dispatches
 * on the command name and exact argument count. Every command that reads an encrypted file goes
 * through readPlain, which refuses output that is not settings text, and every write goes through
 * writeFileAtomically. Nothing is printed here: the output, message and exit code come back in an
 * IniToolResult. A PelError becomes exit code 1 and a usage error exit code 2.
 */
#include "ini_tool.h"

#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "platform/version_info.h"
#include "settings/dec_ini_file.h"
#include "settings/stored_file_cipher.h"
#include "settings/stored_file_passphrase.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace {

const char *const kDescription =
    "Shows, decrypts, encrypts and edits Pellucan's encrypted settings files.\n"
    "\n"
    "Commands:\n"
    "  show FILE                       print the decrypted INI text\n"
    "  decrypt FILE OUT                write the decrypted text to OUT\n"
    "  encrypt FILE OUT                encrypt the plain text FILE into OUT\n"
    "  get FILE SECTION KEY            print one value\n"
    "  set FILE SECTION KEY VALUE      change one value in place\n"
    "\n"
    "The passphrase defaults to the one the program uses: StoredFilePassphrase\n"
    "in the section [Security] of /etc/pellucan4/pellucan.conf, else the built-in one.";

// Exit code 1 by default, with no output and only the message.
IniToolResult failure(const QString &message, int code = 1)
{
    return {code, {}, message};
}

IniToolResult usageError(const QString &message)
{
    // Usage errors use exit code 2 and append the hint to run with --help.
    return failure(message + QStringLiteral("\nTry 'pellucan-ini --help' for more information."), 2);
}

// Decrypts a file and refuses one that does not turn into settings text:
// it was written with another passphrase or is not one of ours. Text of
// earlier versions (Windows-1252) comes out as UTF-8.
QByteArray readPlain(const QString &file, const QString &passphrase)
{
    bool exists = false;
    const QByteArray stored = readWholeFile(file, &exists);
    // A missing file is reported as such before any decryption is tried.
    if (!exists)
        throw PelIoError(QStringLiteral("No such file: %1").arg(file));
    // settingsText yields nothing when the decrypted bytes are not settings text, which is how a
    // wrong passphrase is told apart from a good one.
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
    QCommandLineParser parser;
    // Options come before the command; after it everything is an argument,
    // so a value may begin with "-".
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    parser.setApplicationDescription(QString::fromLatin1(kDescription));
    const QCommandLineOption passphraseOption(QStringLiteral("passphrase"),
                                              QStringLiteral("Encrypt and decrypt with <text>."), QStringLiteral("text"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    parser.addOption(passphraseOption);
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("One of the commands above."),
                                 QStringLiteral("COMMAND FILE [ARGS]"));
    // QCommandLineParser treats the first entry as the program name, so one is put in front of the
    // caller's arguments.
    if (!parser.parse(QStringList{QStringLiteral("pellucan-ini")} + input))
        return usageError(parser.errorText());
    if (parser.isSet(help)) {
        // The parser names the program by its full path; users call it pellucan-ini.
        QString text = parser.helpText();
        // Everything up to the first line break of the generated help is the usage line; only that
        // line is replaced.
        text = QStringLiteral("Usage: pellucan-ini [options] COMMAND FILE [ARGS]") + text.mid(text.indexOf(u'\n'));
        return {0, text.toUtf8(), {}};
    }
    if (parser.isSet(version))
        return {0, QStringLiteral("pellucan-ini (Pellucan) %1\n").arg(Platform::version().fileVersion()).toUtf8(), {}};

    const QStringList args = parser.positionalArguments();
    // --passphrase, when given, wins over storedFilePassphrase().
    const QString passphrase = parser.isSet(passphraseOption) ? parser.value(passphraseOption) : storedFilePassphrase();
    if (args.size() < 2)
        return usageError(QStringLiteral("A command and a file are needed."));
    const QString command = args[0];
    const QString file = args[1];
    try {
        // Each command requires an exact argument count; a wrong count falls through every branch
        // to the usage error at the end.
        if (command == QStringLiteral("show") && args.size() == 2)
            return {0, readPlain(file, passphrase), {}};
        if (command == QStringLiteral("decrypt") && args.size() == 3) {
            writeFileAtomically(args[2], readPlain(file, passphrase));
            // An empty result means exit code 0 with no output.
            return {};
        }
        if (command == QStringLiteral("encrypt") && args.size() == 3) {
            QByteArray plain = readWholeFile(file);
            // The program ends every settings file with a line break and
            // takes a file without one for a cut one.
            if (!plain.trimmed().isEmpty() && !plain.endsWith('\n'))
                plain += "\r\n";
            // The text is validated before anything is written, so a failure leaves OUT untouched.
            const std::optional<QString> text = TDecIniFile::settingsText(plain);
            if (!text)
                return failure(QStringLiteral("%1 is not plain settings text. Nothing was written.").arg(file));
            writeFileAtomically(args[2], StoredFileCipher(passphrase).encrypt(text->toUtf8()));
            return {};
        }
        if (command == QStringLiteral("get") && args.size() == 4) {
            IniContent ini;
            ini.setText(readPlain(file, passphrase));
            // valueExists separates a missing key, which fails, from a key whose value is empty,
            // which prints an empty line.
            if (!ini.valueExists(args[2], args[3]))
                return failure(QStringLiteral("No key %1 in section %2.").arg(args[3], args[2]));
            return {0, ini.readString(args[2], args[3], {}).toUtf8() + '\n', {}};
        }
        if (command == QStringLiteral("set") && args.size() == 5) {
            IniContent ini;
            ini.setText(readPlain(file, passphrase));
            ini.writeString(args[2], args[3], args[4]);
            // set rewrites FILE itself, encrypted with the same passphrase that read it.
            writeFileAtomically(file, StoredFileCipher(passphrase).encrypt(ini.text()));
            return {};
        }
    } catch (const PelError &e) {
        // PelIoError and PelFormatError from readPlain, and errors from writing, end up here.
        return failure(e.message());
    }
    return usageError(QStringLiteral("Unknown command or wrong number of arguments: %1.").arg(args.join(u' ')));
}
