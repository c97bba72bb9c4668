// The settings file reader: decrypted bytes of pellucan.ini or a
// profile.ini, as they come from a damaged, foreign or hand-made file.

#include "fuzz_support.h"

#include "settings/dec_ini_file.h"
#include "settings/ini_content.h"
#include "settings/stored_file_cipher.h"
#include "settings/stored_file_passphrase.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzSetUp();
    return 0;
}

namespace {

void readEverything(const IniContent &ini)
{
    for (const QString &section : ini.sections()) {
        FUZZ_CHECK(ini.sectionExists(section));
        for (const QString &key : ini.keys(section)) {
            FUZZ_CHECK(ini.valueExists(section, key));
            ini.readString(section, key, QString());
            ini.readInteger(section, key, 7);
            ini.readBool(section, key, true);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);

    // As plain text, the way a file that passed the text check is read.
    TDecIniFile::looksLikeIniText(bytes);
    IniContent ini;
    ini.setText(bytes);
    readEverything(ini);
    // What was read is written as text that reads back to the same.
    const QByteArray written = ini.text();
    IniContent again;
    again.setText(written);
    FUZZ_CHECK(again.text() == written);
    FUZZ_CHECK(again.sections() == ini.sections());

    // As a file on disk: any bytes decrypt to as many bytes, and encrypt
    // back to themselves; only text that passes the check is parsed.
    static const StoredFileCipher cipher(defaultStoredFilePassphrase());
    const QByteArray plain = cipher.decrypt(bytes);
    FUZZ_CHECK(plain.size() == bytes.size());
    FUZZ_CHECK(cipher.encrypt(plain) == bytes);
    if (TDecIniFile::looksLikeIniText(plain)) {
        IniContent stored;
        stored.setText(plain);
        readEverything(stored);
    }
    return 0;
}
