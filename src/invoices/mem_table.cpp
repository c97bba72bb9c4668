/*
 * Keeps one table in memory. The table is opened on first use from an encrypted binary file and
 * written back, with a .bak copy, on SaveTable, on CloseTable or on destruction. Table builds the
 * columns through DefineFields, loads the file if it exists and runs AfterOpen. BinaryFormat
 * encrypts and decrypts through DoCompress and DoDeCompress. Restructure changes a table's columns
 * while saving is suspended and carries the rows across as CSV.
 */
#include "invoices/mem_table.h"

#include "invoices/memory_table.h"
#include "invoices/record_stream.h"
#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "settings/stored_file_cipher.h"
#include "settings/stored_file_passphrase.h"

#include <QFileInfo>
#include <QtDebug>

TPelMemTable::TPelMemTable(QString folder) : m_folder(std::move(folder)) {}

TPelMemTable::~TPelMemTable()
{
    try {
        CloseTable();
    } catch (const std::exception &e) {
        // Errors are logged, not thrown, since a destructor must not let them out.
        qWarning("Writing a table on release failed: %s", e.what());
    }
}

void TPelMemTable::DefineFields(MemoryTable &) {}
void TPelMemTable::AfterOpen() {}
QString TPelMemTable::GetFileName() const { return QStringLiteral("Default.bin"); }

QByteArray TPelMemTable::DoCompress(const QByteArray &plain)
{
    return StoredFileCipher(storedFilePassphrase()).encrypt(plain);
}

QByteArray TPelMemTable::DoDeCompress(const QByteArray &source)
{
    return StoredFileCipher(storedFilePassphrase()).decrypt(source);
}

QString TPelMemTable::BackupPath() const
{
    return backupPathFor(FilePath());
}

QString TPelMemTable::backupPathFor(const QString &path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    // Swaps the last suffix for .bak: "a/Invoices.bin" gives "a/Invoices.bak", "a.tar.gz" gives
    // "a.tar.bak", and a path without a suffix just gains ".bak".
    const QString base = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
    return base + QStringLiteral(".bak");
}

BinaryTableFormat &TPelMemTable::BinaryFormat()
{
    if (!m_format)
        m_format = std::make_unique<BinaryTableFormat>([this](const QByteArray &p) { return DoCompress(p); },
                                                       [this](const QByteArray &s) { return DoDeCompress(s); });
    return *m_format;
}

bool TPelMemTable::IsModified() const
{
    // Judged by the row count against the count taken after opening.
    return m_table && m_table->rowCount() != m_openCount;
}

MemoryTable &TPelMemTable::Table()
{
    if (m_table)
        return *m_table;
    auto table = std::make_unique<MemoryTable>();
    DefineFields(*table);
    table->createTable();
    const QString path = FilePath();
    bool exists = false;
    const QByteArray data = readWholeFile(path, &exists);
    // A missing file opens an empty table.
    if (exists)
        BinaryFormat().load(*table, data, path);
    m_table = std::move(table);
    m_boundPath = path;
    m_persistent = true;
    try {
        AfterOpen();
    } catch (...) {
        // Nothing was changed on disk; the table stays closed.
        m_table.reset();
        throw;
    }
    // Taken after AfterOpen, so rows that AfterOpen adds do not count as modifications.
    m_openCount = m_table->rowCount();
    return *m_table;
}

void TPelMemTable::writeFile(const QString &path)
{
    writeFileAtomicallyKeepingBackup(path, BinaryFormat().save(*m_table), backupPathFor(path));
}

void TPelMemTable::SaveTable()
{
    if (!m_table || !m_persistent)
        return;
    writeFile(m_boundPath);
}

void TPelMemTable::CloseTable()
{
    SaveTable();
    m_table.reset();
    // The format is dropped with the table, since its callbacks point at this object.
    m_format.reset();
}

void TPelMemTable::Restructure(MemoryTable &table, const std::function<void(MemoryTable &)> &change)
{
    if (!change)
        return;
    // Saving is off during the change so that SaveTable cannot write a half-built table; Restore
    // turns it back on at every exit.
    m_persistent = false;
    struct Restore
    {
        bool &persistent;
        ~Restore() { persistent = true; }
    } restore{m_persistent};
    // On failure the table gets its old columns and rows back, so that no
    // later save writes a table that lost rows.
    const QByteArray before = RecordStream::write(table);
    try {
        const QByteArray rows = CsvStream::write(table);
        table.fieldDefs() = table.fields();
        table.indexDefs() = table.indexes();
        change(table);
        table.createTable();
        // Rows come back by column name, so columns the change removed are dropped and new columns
        // keep newRecord's defaults.
        CsvStream::read(table, rows);
    } catch (...) {
        RecordStream::read(table, before, m_boundPath);
        throw;
    }
}
