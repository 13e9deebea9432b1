#pragma once

// A small wrapper over the sqlite3 C API: a connection, prepared statements
// with bound values, a transaction guard and schema introspection.
// Every value reaches SQL as a bound parameter; identifiers are built only
// from integers (see ReadingsTableName, PercepColumnName) and quoted.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <QByteArrayView>

#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tilm {

// Thrown on every engine failure; what() carries the engine's description.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message, int code = 0)
        : std::runtime_error(message.toStdString()), m_code(code) {}
    int code() const { return m_code; }
    QString message() const { return QString::fromStdString(what()); }

private:
    int m_code;
};

struct ColumnInfo {
    QString name;
    QString type;  // declared type, e.g. "REAL", "INTEGER", "TEXT"
    bool notNull = false;
    QVariant defaultValue;  // the default as SQL text, or null
    bool primaryKey = false;
};

struct IndexInfo {
    QString name;
    bool unique = false;
    bool primary = false;  // the table's primary key (INTEGER PRIMARY KEY or pk index)
    QStringList columns;
};

using Params = std::vector<QVariant>;

// The bytes of a database file's header.
constexpr int kDatabaseHeaderSize = 100;

// What the first bytes of a database file (up to kDatabaseHeaderSize of
// them) tell about it, together with the size of the whole file.
class DatabaseHeader {
  public:
    DatabaseHeader(const QByteArray& head, qint64 size);

    bool complete() const { return m_bytes.size() == kDatabaseHeaderSize; }
    bool hasMagic() const { return m_bytes.startsWith(magic()); }
    // The bytes begin as a database's do, as far as there are any.
    bool startsLikeDatabase() const;
    // The big-endian number at offset of a complete header.
    quint32 u32(int offset) const;
    // The page size the header gives (1 stands for 65536), 0 without a
    // complete database header.
    qint64 pageSize() const;
    // The size the header promises, 0 when it promises none.
    qint64 promisedSize() const;
    // What keeps the file from being opened, judged from its header: it is
    // empty, or it is cut off before the end of its header or of the pages
    // the header promises. Names the file shownAs; empty when the header
    // gives no reason.
    QString problem(const QString& shownAs) const;

  private:
    static const QByteArray& magic();
    QByteArray m_bytes;
    qint64 m_size;
};

class Statement {
public:
    Statement() = default;
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    bool isValid() const { return m_stmt != nullptr; }

    // Binds value (1-based). An invalid QVariant binds NULL.
    Statement& bind(int index, const QVariant& value);
    Statement& bindAll(const Params& values);
    Statement& bindNull(int index);
    Statement& bindInt(int index, qint64 value);
    Statement& bindDouble(int index, double value);
    Statement& bindText(int index, const QString& value);

    // Advances to the next row; false when the statement is done.
    bool step();
    // Runs the statement to its end and returns the number of changed rows.
    int exec();
    // Resets for another run; bindings are cleared.
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    int columnIndex(const QString& name) const;  // case-insensitive, -1 when absent

    bool isNull(int column) const;
    QVariant value(int column) const;
    QVariant value(const QString& name) const;
    qint64 toInt(int column) const;
    double toDouble(int column) const;
    QString toText(int column) const;
    // The column's number, none when it is Null: the column is read once.
    std::optional<double> toOptionalDouble(int column) const;
    // The column's text as UTF-8, valid until the next step or reset.
    QByteArrayView textView(int column) const;

private:
    friend class SqliteDb;
    Statement(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}
    void check(int rc) const;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    mutable std::vector<QString> m_names;  // filled lazily for name lookups
};

class SqliteDb {
public:
    enum class Mode { ReadWrite, ReadOnly };
    // Shared: the engine serializes calls from several threads on the
    // connection (the default). One: only one thread uses the connection and
    // its statements at a time, so the engine takes no mutex for each call.
    enum class Threads { Shared, One };

    // Files made by this program carry this application id.
    static constexpr int kApplicationId = 0x544C4D58;  // "TLMX"
    static constexpr int kSchemaVersion = 1;

    SqliteDb() = default;
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;
    SqliteDb(SqliteDb&& other) noexcept;
    SqliteDb& operator=(SqliteDb&& other) noexcept;

    // Opens an existing season file. A missing file is an error; a file that
    // is not one of ours, is cut off, or comes from a newer program (a higher
    // schema version) is refused with a message that names the file and
    // says what is wrong with it. Nothing is ever created here.
    void open(const QString& path, Mode mode = Mode::ReadWrite,
              Threads threads = Threads::Shared);
    // The schema version (user_version) in the header of the file at path,
    // -1 when the file is no database.
    static int FileSchemaVersion(const QString& path);
    // The application id in the header of the file at path, -1 when the file
    // is no database.
    static qint64 FileApplicationId(const QString& path);
    // Creates a new, empty database file marked as ours (mode 0600). Fails
    // when the file exists.
    void create(const QString& path);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    QString path() const { return m_path; }

    Statement prepare(const QString& sql);
    // Runs one statement with bound values; returns the changed rows.
    int exec(const QString& sql, const Params& params = {});
    // Runs a script of several statements without parameters (schema text).
    void execScript(const QString& sql);
    // First column of the first row, or an invalid QVariant when no row.
    QVariant scalar(const QString& sql, const Params& params = {});
    qint64 lastInsertId() const;
    int changes() const;

    // Introspection.
    QStringList tableNames();  // user tables, in creation order
    bool hasTable(const QString& table);
    std::vector<ColumnInfo> columns(const QString& table);
    QStringList columnNames(const QString& table);
    bool hasColumn(const QString& table, const QString& column);
    std::vector<IndexInfo> indexes(const QString& table);

    // Schema changes (identifiers are quoted here).
    void addColumn(const QString& table, const QString& column, const QString& typeDecl,
                   const QVariant& defaultValue = QVariant());
    void dropColumn(const QString& table, const QString& column);

    // Attaches another database file under alias; the path is bound.
    void attach(const QString& path, const QString& alias);
    void detach(const QString& alias);

    // Writes a compacted copy of the database to destination (which must not exist).
    void vacuumInto(const QString& destination);

    bool inTransaction() const;
    // The file change counter in the header of the file, read through this
    // connection's own handle on it (so no lock of this process is lost):
    // the engine counts every commit there in rollback-journal mode. It stays
    // put only while the connection holds the file, inside a transaction
    // that has read it. None when the header cannot be read or the file is in
    // write-ahead-log mode, where commits leave it as it is.
    std::optional<quint32> changeCounter() const;
    // Ends whatever transaction the connection is in with a plain ROLLBACK.
    // Should even that leave it inside a transaction, the connection is
    // closed (which rolls back), so no later write can land in a transaction
    // that is never committed. Never throws.
    void abandonTransaction() noexcept;
    sqlite3* handle() const { return m_db; }

    // How long a connection waits for another connection's lock before its
    // statement fails with "database is locked", for the connections opened
    // from now on. Tests lower it; a negative value restores the default.
    static constexpr int kBusyTimeoutMs = 5000;
    static void SetBusyTimeoutForTesting(int milliseconds);

    // Other connections to this file, for reading the pieces of a large
    // range side by side, one thread each (read-only, opened when first
    // asked for, closed with this one). None while this connection is inside
    // a transaction (they would not see its changes) or is part way through
    // a statement's rows; fewer than count when no more can be opened, or
    // when another file was put in its place on disk since it was opened.
    // Asked for by the thread that uses this connection.
    std::vector<SqliteDb*> readers(size_t count);

private:
    void openHandle(const QString& path, int flags);
    void configure();
    void checkOurs();
    [[noreturn]] void fail(int rc, const QString& context) const;

    sqlite3* m_db = nullptr;
    QString m_path;
    quint64 m_device = 0, m_inode = 0;  // the file opened at m_path
    std::vector<std::unique_ptr<SqliteDb>> m_readers;
};

// Transaction guard; guards nest. The outermost one begins the connection's
// transaction: a write transaction takes the file for writing at once
// (BEGIN IMMEDIATE), so that while another program writes it waits for its
// turn, up to the busy timeout, instead of failing when it first writes; a
// read transaction (and any transaction on a read-only connection) asks for
// no write lock. Inner guards are savepoints. Rolls back unless commit() was
// called. A commit or rollback that fails (another program holding the file
// past the busy timeout, a full disk) throws, and before it does the whole
// transaction of the connection is rolled back with a plain ROLLBACK: the
// connection is never left inside a transaction, so nothing written later
// can seem saved and vanish when the connection closes. The outer guards of
// a failed inner one then fail on their commit too.
class Transaction {
public:
    enum class Kind { Write, Read };
    explicit Transaction(SqliteDb& db, Kind kind = Kind::Write);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();
    void rollback();

private:
    SqliteDb& m_db;
    QString m_name;  // the savepoint of an inner guard
    bool m_outermost = false;
    bool m_done = false;
};

// Taken before another file is renamed to a season file's path (a restore,
// a compaction, a new season file) and held until the rename is done. A
// journal that a writer stopped part way (a killed process, a power cut) left
// beside path belongs to the file at path: the engine plays it back into that
// file when it takes the file for writing, which the guard does, so it is
// never played into the file that takes the name. A file that another
// program put in write-ahead-log mode has its log moved into it and goes
// back to rollback mode first, which removes the log and its index; a log or
// index still beside the file then is removed. The guard then holds the file
// exclusively, so no other connection starts a write before the rename.
// A journal, a log or an index beside a path with no file is moved aside
// by a rename only (see TakeSetAsideFiles), never removed, never copied and
// never played into the new file: a journal may be the only repair of the
// file moved elsewhere, a log and its index are another program's and may
// hold what it committed. A rename that is refused refuses the replacement:
// what was moved aside goes back, and the guard throws DbError naming the
// file, why, and that it is to be moved out of the folder.
// When another program reads the file in rollback mode, the guard holds
// nothing and the file may still be replaced, unless a journal, a log or an
// index stays; one that stays unresolved (another program writing the file
// or holding it open in write-ahead-log mode, a file that is no database)
// makes the guard throw DbError naming the file and the reason.
class ReplacementGuard {
  public:
    explicit ReplacementGuard(const QString& path);
    ~ReplacementGuard();
    ReplacementGuard(const ReplacementGuard&) = delete;
    ReplacementGuard& operator=(const ReplacementGuard&) = delete;

    // The file is held exclusively: nobody reads or writes it until the
    // guard goes.
    bool holdsFile() const { return m_db != nullptr; }
    // The file change counter of the held file (see
    // SqliteDb::changeCounter), none when the guard holds nothing.
    std::optional<quint32> changeCounter() const;

  private:
    sqlite3* m_db = nullptr;
};

// A journal, a write-ahead log or its index that lay beside a path with no
// file, and the name it is kept under now.
struct SetAsideFile {
    // Whose it is: a log or its index is another program's (this program
    // never makes one); a journal belongs to the file that was at the path,
    // moved or deleted since.
    enum class Whose { AnotherProgram, MovedFile };
    QString original;
    QString keptAs;
    Whose whose = Whose::AnotherProgram;
};
// The name file is kept under when it is moved aside: it says whose it is
// and when it was moved; n > 1 tells apart files moved in the same second.
QString SetAsideName(const QString& file, SetAsideFile::Whose whose, const QString& stamp,
                     int n = 1);
// The files the guards moved aside since the last call, in order.
std::vector<SetAsideFile> TakeSetAsideFiles();
// The files set aside that no box has named yet and that still lie under
// their kept names: a record kept since each was moved aside, also by a run
// stopped before it named them (a kill, a power cut), says which.
std::vector<SetAsideFile> UnnamedSetAsideFiles();
// Takes the files a box has named out of that record, and with them those
// no longer kept.
void ForgetNamedSetAsideFiles(const std::vector<SetAsideFile>& named);
// One notice for the user of the files moved aside: where they are, their
// names now, whose they are and what may be done with them; empty when none
// was moved.
QString SetAsideNotice(const std::vector<SetAsideFile>& files);

// The rollback journal the engine keeps beside a database file.
QString JournalPath(const QString& path);
// The write-ahead log beside a database file in that mode, and its index.
QString WalPath(const QString& path);
QString SharedMemoryPath(const QString& path);

// Quotes an identifier for SQL ("a""b").
QString QuoteIdent(const QString& name);
// "Data_Prof_<n>" for a profile number.
QString ReadingsTableName(qint64 profileId);
// "Block_<n>" for a block id.
QString PercepColumnName(qint64 blockId);

}  // namespace tilm
