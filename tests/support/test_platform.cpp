/*
 * Replaces each process-wide Platform service with a test double on construction, keeps the
 * previous instance the setter returns, and puts all of them back in the destructor. The public
 * raw pointers refer to the doubles that Platform now owns, so they are valid only while those
 * stay installed. The free helpers read and write encrypted settings files with the default
 * passphrase and turn a thrown PelError into its message.
 */
#include "test_platform.h"

#include "platform/errors.h"

#include "platform/atomic_file.h"
#include "platform/platform.h"
#include "settings/stored_file_cipher.h"
#include "settings/stored_file_passphrase.h"

#include <QDir>

TestPlatform::TestPlatform()
{
    auto r = std::make_unique<FixedRegionalSettings>();
    // The raw pointer is taken before the move, since the unique_ptr is empty afterwards.
    regional = r.get();
    m_oldRegional = Platform::setRegional(std::move(r));
    auto c = std::make_unique<FixedClock>(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
    clock = c.get();
    m_oldClock = Platform::setClock(std::move(c));
    // The folders live below m_dir, which is constructed before this body runs.
    auto f = std::make_unique<FixedSpecialFolders>(m_dir.path());
    folders = f.get();
    m_oldFolders = Platform::setFolders(std::move(f));
    auto d = std::make_unique<ScriptedDialogService>();
    dialogs = d.get();
    m_oldDialogs = Platform::setDialogs(std::move(d));
    // No pointer is kept because tests never change the version.
    m_oldVersion = Platform::setVersion(std::make_unique<FixedVersion>(QStringLiteral("4.0.16.55")));
    auto l = std::make_unique<RecordingLauncher>();
    launcher = l.get();
    m_oldLauncher = Platform::setLauncher(std::move(l));
}

TestPlatform::~TestPlatform()
{
    Platform::setRegional(std::move(m_oldRegional));
    Platform::setClock(std::move(m_oldClock));
    Platform::setFolders(std::move(m_oldFolders));
    Platform::setDialogs(std::move(m_oldDialogs));
    Platform::setVersion(std::move(m_oldVersion));
    Platform::setLauncher(std::move(m_oldLauncher));
}

void TestPlatform::useRegional(const FixedRegionalSettings &settings)
{
    auto r = std::make_unique<FixedRegionalSettings>(settings);
    regional = r.get();
    // The double being replaced comes back from setRegional and is destroyed; m_oldRegional still
    // holds the original for the destructor.
    Platform::setRegional(std::move(r));
}

QString decryptedText(const QString &path)
{
    return QString::fromUtf8(StoredFileCipher(defaultStoredFilePassphrase()).decrypt(readWholeFile(path)));
}

void writeEncrypted(const QString &path, const QByteArray &iniText)
{
    // Drops the last path element to create the parent folder, e.g. "a/b/c.ini" gives "a/b".
    QDir().mkpath(path.section(u'/', 0, -2));
    writeFileAtomically(path, StoredFileCipher(defaultStoredFilePassphrase()).encrypt(iniText));
}

QString messageOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const PelError &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}
