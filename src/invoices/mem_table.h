#pragma once

#include <QString>

#include <functional>
#include <memory>

class BinaryTableFormat;
class MemoryTable;

// A local table kept in one encrypted file: created and loaded on first
// use, written back whole, the previous file kept as ".bak".
//
// Saving keeps a table file on disk at every instant: the old file is
// linked (or copied) to the backup name, then the new content, fully
// written and flushed, atomically takes the table file's name.
class TPelMemTable
{
public:
    explicit TPelMemTable(QString folder);
    // Closes the table, which writes it; a failure can only be logged here,
    // so owners that can report it call CloseTable() first.
    virtual ~TPelMemTable();
    TPelMemTable(const TPelMemTable &) = delete;
    TPelMemTable &operator=(const TPelMemTable &) = delete;

    // The open table; the first call creates it, loads the file and calls
    // AfterOpen(). Throws PelFormatError (naming the file) or PelIoError
    // when the file cannot be read; nothing is open then.
    MemoryTable &Table();
    bool IsOpen() const { return m_table != nullptr; }
    BinaryTableFormat &BinaryFormat();
    QString FilePath() const { return m_folder + GetFileName(); }
    QString BackupPath() const;
    // The table file name with its extension replaced by ".bak".
    static QString backupPathFor(const QString &path);
    const QString &Folder() const { return m_folder; }

    // The row count differs from the one the table had when it was opened.
    virtual bool IsModified() const;

    // Writes the table now (when it is open).
    void SaveTable();
    // Writes the table if it is open, then frees it. Throws when writing
    // fails, and the table then stays open with its rows, so that the user
    // can be told and the save tried again.
    void CloseTable();

    // Rebuilds the table with the columns `change` defines, keeping the
    // rows; nothing happens without a callback.
    void Restructure(MemoryTable &table, const std::function<void(MemoryTable &)> &change);

protected:
    virtual void DefineFields(MemoryTable &table);
    virtual void AfterOpen();
    virtual QString GetFileName() const;
    // Save and load hooks of the binary format: encrypt and decrypt the
    // record stream with the stored-file cipher.
    virtual QByteArray DoCompress(const QByteArray &plain);
    virtual QByteArray DoDeCompress(const QByteArray &source);

    void setFolder(const QString &folder) { m_folder = folder; }
    int openCount() const { return m_openCount; }

private:
    void writeFile(const QString &path);

    QString m_folder;
    int m_openCount = 0;
    std::unique_ptr<MemoryTable> m_table;
    std::unique_ptr<BinaryTableFormat> m_format;
    QString m_boundPath; // the file the open table belongs to
    bool m_persistent = true;
};
