#include "sqlitedb.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "fileplace.h"
#include "mlstrings.h"
#include "usersettings.h"

namespace tilm {

namespace {

// The header of the file at path, none when the file cannot be read.
std::optional<DatabaseHeader> readHeader(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const qint64 size = f.size();
    return DatabaseHeader(f.read(kDatabaseHeaderSize), size);
}

bool isBusy(int rc) {
    return (rc & 0xff) == SQLITE_BUSY;
}

QString errorText(sqlite3* db, int rc) {
    // Another program's lock outlasted the busy timeout: say so in words.
    if (db && isBusy(rc))
        return LoadText(1901).arg(QString::fromUtf8(sqlite3_db_filename(db, "main")));
    if (db) return QString::fromUtf8(sqlite3_errmsg(db));
    return QString::fromUtf8(sqlite3_errstr(rc));
}

// Header bytes 18 to 27 (the read and write versions, then the file change
// counter at offset 24) of the main database of db, read through the
// engine's own handle on the file: a second descriptor, once closed, would
// drop the locks this process holds on the file.
std::optional<std::array<unsigned char, 10>> readHeaderFrom18(sqlite3* db) {
    if (!db) return std::nullopt;
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return std::nullopt;
    std::array<unsigned char, 10> bytes{};
    if (file->pMethods->xRead(file, bytes.data(), int(bytes.size()), 18) != SQLITE_OK)
        return std::nullopt;
    return bytes;
}

// The file change counter of the main database of db; none in
// write-ahead-log mode (versions 2) or when it cannot be read.
std::optional<quint32> readChangeCounter(sqlite3* db) {
    const auto read = readHeaderFrom18(db);
    if (!read) return std::nullopt;
    const auto& bytes = *read;
    if (bytes[0] != 1 || bytes[1] != 1) return std::nullopt;
    return (quint32(bytes[6]) << 24) | (quint32(bytes[7]) << 16) | (quint32(bytes[8]) << 8) |
           quint32(bytes[9]);
}

// Holds the connection's mutex, when it has one, for a scope.
class ConnectionLock {
  public:
    explicit ConnectionLock(sqlite3* db) : m_mutex(db ? sqlite3_db_mutex(db) : nullptr) {
        sqlite3_mutex_enter(m_mutex);
    }
    ~ConnectionLock() { sqlite3_mutex_leave(m_mutex); }
    ConnectionLock(const ConnectionLock&) = delete;
    ConnectionLock& operator=(const ConnectionLock&) = delete;

  private:
    sqlite3_mutex* m_mutex;
};

}  // namespace

// ---------------------------------------------------------------- DatabaseHeader

DatabaseHeader::DatabaseHeader(const QByteArray& head, qint64 size)
    : m_bytes(head.left(kDatabaseHeaderSize)), m_size(size) {}

const QByteArray& DatabaseHeader::magic() {
    static const QByteArray m("SQLite format 3\0", 16);
    return m;
}

bool DatabaseHeader::startsLikeDatabase() const {
    return complete() ? hasMagic() : magic().startsWith(m_bytes.left(magic().size()));
}

quint32 DatabaseHeader::u32(int offset) const {
    return (quint32(quint8(m_bytes[offset])) << 24) | (quint32(quint8(m_bytes[offset + 1])) << 16) |
           (quint32(quint8(m_bytes[offset + 2])) << 8) | quint32(quint8(m_bytes[offset + 3]));
}

qint64 DatabaseHeader::pageSize() const {
    if (!complete() || !hasMagic()) return 0;
    const qint64 size = (quint32(quint8(m_bytes[16])) << 8) | quint32(quint8(m_bytes[17]));
    return size == 1 ? 65536 : size;
}

qint64 DatabaseHeader::promisedSize() const {
    // The page count is valid only when written by the same change as the
    // change counter.
    if (!complete() || !hasMagic() || u32(92) != u32(24)) return 0;
    return pageSize() * qint64(u32(28));
}

QString DatabaseHeader::problem(const QString& shownAs) const {
    if (m_size == 0) return LoadText(1720).arg(shownAs);
    if (!startsLikeDatabase()) return {};
    if (!complete()) return LoadText(1721).arg(shownAs).arg(m_bytes.size());
    if (m_size < promisedSize()) return LoadText(1721).arg(shownAs).arg(m_size);
    return {};
}

// ---------------------------------------------------------------- Statement

Statement::Statement(Statement&& other) noexcept
    : m_db(other.m_db), m_stmt(other.m_stmt), m_names(std::move(other.m_names)) {
    other.m_stmt = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        if (m_stmt) sqlite3_finalize(m_stmt);
        m_db = other.m_db;
        m_stmt = other.m_stmt;
        m_names = std::move(other.m_names);
        other.m_stmt = nullptr;
    }
    return *this;
}

Statement::~Statement() {
    if (m_stmt) sqlite3_finalize(m_stmt);
}

void Statement::check(int rc) const {
    if (rc != SQLITE_OK) throw DbError(errorText(m_db, rc), rc);
}

Statement& Statement::bind(int index, const QVariant& value) {
    if (!value.isValid() || value.isNull()) return bindNull(index);
    switch (value.typeId()) {
        case QMetaType::Bool:
            return bindInt(index, value.toBool() ? 1 : 0);
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::ULongLong:
        case QMetaType::ULong:
            return bindInt(index, value.toLongLong());
        case QMetaType::Double:
        case QMetaType::Float:
            return bindDouble(index, value.toDouble());
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            check(sqlite3_bind_blob(m_stmt, index, bytes.constData(), int(bytes.size()),
                                    SQLITE_TRANSIENT));
            return *this;
        }
        default:
            return bindText(index, value.toString());
    }
}

Statement& Statement::bindAll(const Params& values) {
    int i = 1;
    for (const QVariant& v : values) bind(i++, v);
    return *this;
}

Statement& Statement::bindNull(int index) {
    check(sqlite3_bind_null(m_stmt, index));
    return *this;
}

Statement& Statement::bindInt(int index, qint64 value) {
    check(sqlite3_bind_int64(m_stmt, index, value));
    return *this;
}

Statement& Statement::bindDouble(int index, double value) {
    check(sqlite3_bind_double(m_stmt, index, value));
    return *this;
}

Statement& Statement::bindText(int index, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    check(sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    const QString message = errorText(m_db, rc);
    sqlite3_reset(m_stmt);
    throw DbError(message, rc);
}

int Statement::exec() {
    while (step()) {
    }
    return sqlite3_changes(m_db);
}

void Statement::reset() {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const { return sqlite3_column_count(m_stmt); }

QString Statement::columnName(int column) const {
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

int Statement::columnIndex(const QString& name) const {
    if (m_names.empty()) {
        const int n = columnCount();
        m_names.reserve(n);
        for (int i = 0; i < n; ++i) m_names.push_back(columnName(i));
    }
    for (size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

QVariant Statement::value(int column) const {
    switch (sqlite3_column_type(m_stmt, column)) {
        case SQLITE_INTEGER:
            return QVariant(qint64(sqlite3_column_int64(m_stmt, column)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(m_stmt, column));
        case SQLITE_TEXT:
            return QVariant(toText(column));
        case SQLITE_BLOB: {
            const void* data = sqlite3_column_blob(m_stmt, column);
            const int size = sqlite3_column_bytes(m_stmt, column);
            return QVariant(QByteArray(static_cast<const char*>(data), size));
        }
        default:
            return QVariant();
    }
}

QVariant Statement::value(const QString& name) const {
    const int i = columnIndex(name);
    if (i < 0) throw DbError(QStringLiteral("No column named %1").arg(name));
    return value(i);
}

qint64 Statement::toInt(int column) const { return sqlite3_column_int64(m_stmt, column); }

double Statement::toDouble(int column) const { return sqlite3_column_double(m_stmt, column); }

QString Statement::toText(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    const int size = sqlite3_column_bytes(m_stmt, column);
    return text ? QString::fromUtf8(text, size) : QString();
}

// The column's value is read once and looked at under the connection's
// mutex, which a connection for one thread does not have.
std::optional<double> Statement::toOptionalDouble(int column) const {
    const ConnectionLock lock(m_db);
    sqlite3_value* v = sqlite3_column_value(m_stmt, column);
    if (sqlite3_value_type(v) == SQLITE_NULL) return std::nullopt;
    return sqlite3_value_double(v);
}

QByteArrayView Statement::textView(int column) const {
    const ConnectionLock lock(m_db);
    sqlite3_value* v = sqlite3_column_value(m_stmt, column);
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return text ? QByteArrayView(text, sqlite3_value_bytes(v)) : QByteArrayView();
}

// ---------------------------------------------------------------- SqliteDb

SqliteDb::~SqliteDb() { close(); }

SqliteDb::SqliteDb(SqliteDb&& other) noexcept
    : m_db(other.m_db),
      m_path(other.m_path),
      m_device(other.m_device),
      m_inode(other.m_inode),
      m_readers(std::move(other.m_readers)) {
    other.m_db = nullptr;
}

SqliteDb& SqliteDb::operator=(SqliteDb&& other) noexcept {
    if (this != &other) {
        close();
        m_db = other.m_db;
        m_path = other.m_path;
        m_device = other.m_device;
        m_inode = other.m_inode;
        m_readers = std::move(other.m_readers);
        other.m_db = nullptr;
    }
    return *this;
}

void SqliteDb::fail(int rc, const QString& context) const {
    QString message = errorText(m_db, rc);
    if (!context.isEmpty()) message = context + QStringLiteral(": ") + message;
    throw DbError(message, rc);
}

void SqliteDb::openHandle(const QString& path, int flags) {
    close();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                   flags | SQLITE_OPEN_EXRESCODE, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db))
                                   : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        throw DbError(QStringLiteral("%1: %2").arg(path, message), rc);
    }
    m_db = db;
    m_path = path;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        m_device = quint64(st.st_dev);
        m_inode = quint64(st.st_ino);
    }
}

namespace {
std::atomic<int> g_busyTimeoutMs{SqliteDb::kBusyTimeoutMs};
}

void SqliteDb::SetBusyTimeoutForTesting(int milliseconds) {
    g_busyTimeoutMs = milliseconds < 0 ? kBusyTimeoutMs : milliseconds;
}

void SqliteDb::configure() {
    sqlite3_busy_timeout(m_db, g_busyTimeoutMs);
    sqlite3_extended_result_codes(m_db, 1);
    // Case-insensitive LIKE is SQLite's default; names are compared
    // case-insensitively by the engine already.
}

void SqliteDb::checkOurs() {
    qint64 id = 0;
    try {
        Statement st = prepare(QStringLiteral("PRAGMA application_id"));
        if (st.step()) id = st.toInt(0);
    } catch (const DbError& e) {
        if (isBusy(e.code())) throw;
        throw DbError(LoadText(1726).arg(m_path));
    }
    if (id != kApplicationId) throw DbError(LoadText(1726).arg(m_path));
}

void SqliteDb::open(const QString& path, Mode mode, Threads threads) {
    if (!QFileInfo(path).isFile())
        throw DbError(LoadText(1727).arg(path), SQLITE_CANTOPEN);
    if (const auto header = readHeader(path)) {
        const QString problem = header->problem(path);
        if (!problem.isEmpty()) throw DbError(problem, SQLITE_CORRUPT);
    }
    int flags = mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    flags |= threads == Threads::One ? SQLITE_OPEN_NOMUTEX : SQLITE_OPEN_FULLMUTEX;
    openHandle(path, flags);
    configure();
    try {
        checkOurs();
        // A file of a newer program may hold what this one would misread.
        const qint64 version = scalar(QStringLiteral("PRAGMA user_version")).toLongLong();
        if (version > kSchemaVersion)
            throw DbError(LoadText(1722).arg(path).arg(version).arg(kSchemaVersion),
                          SQLITE_CANTOPEN);
        if (mode == Mode::ReadWrite) exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    } catch (const DbError& e) {
        close();
        // Another program holds the file locked (its lock outlasted the busy
        // timeout): the file may well be ours, so say what keeps it closed.
        if (isBusy(e.code())) throw DbError(LoadText(1900).arg(path), SQLITE_BUSY);
        throw;
    }
}

int SqliteDb::FileSchemaVersion(const QString& path) {
    const auto h = readHeader(path);
    if (!h || !h->complete() || !h->hasMagic()) return -1;
    return int(h->u32(60));
}

qint64 SqliteDb::FileApplicationId(const QString& path) {
    const auto h = readHeader(path);
    if (!h || !h->complete() || !h->hasMagic()) return -1;
    return qint64(h->u32(68));
}

void SqliteDb::create(const QString& path) {
    if (QFileInfo::exists(path))
        throw DbError(LoadText(1728).arg(path), SQLITE_CANTOPEN);
    const mode_t old = umask(0077);
    try {
        openHandle(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    } catch (...) {
        umask(old);
        throw;
    }
    umask(old);
    configure();
    execScript(QStringLiteral("PRAGMA journal_mode=DELETE; PRAGMA application_id=%1; "
                              "PRAGMA user_version=%2;")
                   .arg(kApplicationId)
                   .arg(kSchemaVersion));
}

void SqliteDb::close() {
    m_readers.clear();
    m_device = m_inode = 0;
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

Statement SqliteDb::prepare(const QString& sql) {
    if (!m_db) throw DbError(LoadText(1785));
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) fail(rc, QString());
    return Statement(m_db, stmt);
}

int SqliteDb::exec(const QString& sql, const Params& params) {
    Statement st = prepare(sql);
    st.bindAll(params);
    return st.exec();
}

void SqliteDb::execScript(const QString& sql) {
    if (!m_db) throw DbError(LoadText(1785));
    char* err = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString message = err && !isBusy(rc) ? QString::fromUtf8(err) : errorText(m_db, rc);
        sqlite3_free(err);
        throw DbError(message, rc);
    }
}

QVariant SqliteDb::scalar(const QString& sql, const Params& params) {
    Statement st = prepare(sql);
    st.bindAll(params);
    if (st.step()) return st.value(0);
    return QVariant();
}

qint64 SqliteDb::lastInsertId() const { return sqlite3_last_insert_rowid(m_db); }

int SqliteDb::changes() const { return sqlite3_changes(m_db); }

bool SqliteDb::inTransaction() const { return m_db && !sqlite3_get_autocommit(m_db); }

std::optional<quint32> SqliteDb::changeCounter() const {
    return readChangeCounter(m_db);
}

void SqliteDb::abandonTransaction() noexcept {
    if (!inTransaction()) return;
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    if (inTransaction()) close();
}

std::vector<SqliteDb*> SqliteDb::readers(size_t count) {
    std::vector<SqliteDb*> out;
    if (!m_db || m_inode == 0 || inTransaction()) return out;
    // Nor while a statement of this connection is part way through its rows:
    // its read holds the file, and a writer waiting for it to end would keep
    // new readers out until both time out.
    for (sqlite3_stmt* st = sqlite3_next_stmt(m_db, nullptr); st; st = sqlite3_next_stmt(m_db, st))
        if (sqlite3_stmt_busy(st)) return out;
    while (m_readers.size() < count) {
        auto reader = std::make_unique<SqliteDb>();
        try {
            reader->open(m_path, Mode::ReadOnly, Threads::One);
        } catch (const DbError&) {
            break;
        }
        // It must have found the file this connection has open, not one put
        // in its place since.
        if (reader->m_device != m_device || reader->m_inode != m_inode) break;
        m_readers.push_back(std::move(reader));
    }
    for (size_t i = 0; i < std::min(count, m_readers.size()); ++i) out.push_back(m_readers[i].get());
    return out;
}

QStringList SqliteDb::tableNames() {
    QStringList names;
    Statement st = prepare(QStringLiteral(
        "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
        "ESCAPE '\\' ORDER BY rowid"));
    while (st.step()) names << st.toText(0);
    return names;
}

bool SqliteDb::hasTable(const QString& table) {
    return scalar(QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND "
                                 "name = ?1 COLLATE NOCASE"),
                  {table})
               .toLongLong() > 0;
}

std::vector<ColumnInfo> SqliteDb::columns(const QString& table) {
    std::vector<ColumnInfo> result;
    Statement st = prepare(QStringLiteral(
        "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1)"));
    st.bind(1, table);
    while (st.step()) {
        ColumnInfo c;
        c.name = st.toText(0);
        c.type = st.toText(1);
        c.notNull = st.toInt(2) != 0;
        c.defaultValue = st.value(3);
        c.primaryKey = st.toInt(4) != 0;
        result.push_back(c);
    }
    return result;
}

QStringList SqliteDb::columnNames(const QString& table) {
    QStringList names;
    for (const ColumnInfo& c : columns(table)) names << c.name;
    return names;
}

bool SqliteDb::hasColumn(const QString& table, const QString& column) {
    for (const ColumnInfo& c : columns(table))
        if (c.name.compare(column, Qt::CaseInsensitive) == 0) return true;
    return false;
}

std::vector<IndexInfo> SqliteDb::indexes(const QString& table) {
    std::vector<IndexInfo> result;
    Statement st =
        prepare(QStringLiteral("SELECT name, \"unique\", origin FROM pragma_index_list(?1)"));
    st.bind(1, table);
    while (st.step()) {
        IndexInfo info;
        info.name = st.toText(0);
        info.unique = st.toInt(1) != 0;
        info.primary = st.toText(2) == QLatin1String("pk");
        result.push_back(info);
    }
    for (IndexInfo& info : result) {
        Statement cols =
            prepare(QStringLiteral("SELECT name FROM pragma_index_info(?1) ORDER BY seqno"));
        cols.bind(1, info.name);
        while (cols.step()) info.columns << cols.toText(0);
    }
    // An INTEGER PRIMARY KEY has no index entry of its own; report it as the
    // primary index so callers see the table's key.
    bool hasPrimary = false;
    for (const IndexInfo& info : result) hasPrimary = hasPrimary || info.primary;
    if (!hasPrimary) {
        for (const ColumnInfo& c : columns(table)) {
            if (c.primaryKey) {
                IndexInfo pk;
                pk.name = QStringLiteral("PrimKey");
                pk.unique = true;
                pk.primary = true;
                pk.columns << c.name;
                result.insert(result.begin(), pk);
                break;
            }
        }
    }
    return result;
}

void SqliteDb::addColumn(const QString& table, const QString& column, const QString& typeDecl,
                         const QVariant& defaultValue) {
    QString sql = QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                      .arg(QuoteIdent(table), QuoteIdent(column), typeDecl);
    if (defaultValue.isValid() && !defaultValue.isNull()) {
        // Defaults are numbers or texts from our own schema, never from outside input.
        bool isNumber = false;
        defaultValue.toString().toDouble(&isNumber);
        QString text = defaultValue.toString();
        if (!isNumber) text = QStringLiteral("'%1'").arg(text.replace('\'', QStringLiteral("''")));
        sql += QStringLiteral(" DEFAULT %1").arg(text);
    }
    exec(sql);
}

void SqliteDb::dropColumn(const QString& table, const QString& column) {
    exec(
        QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(QuoteIdent(table), QuoteIdent(column)));
}

void SqliteDb::attach(const QString& path, const QString& alias) {
    if (!QFileInfo(path).isFile())
        throw DbError(LoadText(1727).arg(path), SQLITE_CANTOPEN);
    exec(QStringLiteral("ATTACH DATABASE ?1 AS %1").arg(QuoteIdent(alias)), {path});
}

void SqliteDb::detach(const QString& alias) {
    exec(QStringLiteral("DETACH DATABASE %1").arg(QuoteIdent(alias)));
}

void SqliteDb::vacuumInto(const QString& destination) {
    if (QFileInfo::exists(destination))
        throw DbError(LoadText(1728).arg(destination), SQLITE_CANTOPEN);
    const mode_t old = umask(0077);
    try {
        exec(QStringLiteral("VACUUM INTO ?1"), {destination});
    } catch (...) {
        umask(old);
        throw;
    }
    umask(old);
}

// ---------------------------------------------------------------- Transaction

namespace {
std::atomic<quint64> g_savepointCounter{0};
}

Transaction::Transaction(SqliteDb& db, Kind kind) : m_db(db) {
    m_outermost = !m_db.inTransaction();
    if (m_outermost) {
        // A deferred transaction that has read and then writes is refused
        // at once while another connection writes (the engine cannot wait
        // for it without risking a deadlock); one that takes the file for
        // writing at its start waits through the busy timeout. A read-only
        // connection never writes.
        const bool write = kind == Kind::Write && sqlite3_db_readonly(m_db.handle(), "main") == 0;
        m_db.exec(write ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
        return;
    }
    m_name = QStringLiteral("tilm_sp_%1").arg(++g_savepointCounter);
    m_db.exec(QStringLiteral("SAVEPOINT %1").arg(m_name));
}

Transaction::~Transaction() {
    if (!m_done) {
        try {
            rollback();
        } catch (...) {
        }
    }
}

void Transaction::commit() {
    if (m_done) return;
    m_done = true;
    try {
        // When the commit fails (SQLITE_BUSY) the engine keeps the
        // transaction open for a retry.
        m_db.exec(m_outermost ? QStringLiteral("COMMIT")
                              : QStringLiteral("RELEASE %1").arg(m_name));
    } catch (const DbError&) {
        m_db.abandonTransaction();
        throw;
    }
}

void Transaction::rollback() {
    if (m_done) return;
    m_done = true;
    // An error the engine met may have rolled everything back already.
    if (!m_db.inTransaction()) return;
    try {
        if (m_outermost) {
            m_db.exec(QStringLiteral("ROLLBACK"));
        } else {
            m_db.exec(QStringLiteral("ROLLBACK TO %1").arg(m_name));
            m_db.exec(QStringLiteral("RELEASE %1").arg(m_name));
        }
    } catch (const DbError&) {
        m_db.abandonTransaction();
        throw;
    }
}

// ---------------------------------------------------------------- ReplacementGuard

namespace {
bool entryExists(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// The files beside a database file that belong to it: its rollback journal,
// its write-ahead log and the log's index.
QStringList filesBeside(const QString& path) {
    return {JournalPath(path), WalPath(path), SharedMemoryPath(path)};
}

// The first of the files beside path that are there; empty when none is.
QString firstLeftBeside(const QString& path) {
    for (const QString& file : filesBeside(path))
        if (entryExists(file)) return file;
    return {};
}

// Whether db's file at path is in write-ahead-log mode, or has a log or its
// index beside it.
bool inWalMode(sqlite3* db, const QString& path) {
    const auto bytes = readHeaderFrom18(db);
    return (bytes && ((*bytes)[0] == 2 || (*bytes)[1] == 2)) || entryExists(WalPath(path)) ||
           entryExists(SharedMemoryPath(path));
}

// Moves the log of db's file into the file and puts the file back in
// rollback mode, which removes the log and its index. The engine does that
// only while no other connection has the file open: another program that
// uses the log keeps the file in its mode, and the result is SQLITE_BUSY.
int toRollbackMode(sqlite3* db) {
    // The first read opens the log (or plays back a journal left behind).
    int rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=DELETE", -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(st);
    const bool rollback =
        rc == SQLITE_ROW &&
        qstricmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "delete") == 0;
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) rc = rollback ? SQLITE_OK : SQLITE_BUSY;
    sqlite3_finalize(st);
    return rc;
}
}  // namespace

QString JournalPath(const QString& path) {
    return path + QStringLiteral("-journal");
}

QString WalPath(const QString& path) {
    return path + QStringLiteral("-wal");
}

QString SharedMemoryPath(const QString& path) {
    return path + QStringLiteral("-shm");
}

namespace {
std::mutex g_setAsideMutex;
std::vector<SetAsideFile> g_setAside;

void recordSetAside(const SetAsideFile& file) {
    const std::lock_guard<std::mutex> lock(g_setAsideMutex);
    g_setAside.push_back(file);
}

// The record of the files set aside that no box has named yet, in the
// user's settings folder: a line per file, written before its rename, so
// that a run stopped before its notice (a kill, a power cut) leaves them to
// be named at the next start. Cleared once a box has named them.
QString setAsideRecordPath() {
    return QFileInfo(SettingsFilePath(SettingsRoot::Product)).absolutePath() +
           QStringLiteral("/set-aside-files.txt");
}

QByteArray whoseWord(SetAsideFile::Whose whose) {
    return whose == SetAsideFile::Whose::MovedFile ? QByteArrayLiteral("moved-season-file")
                                                   : QByteArrayLiteral("another-program");
}

// Adds file, about to be moved to keptAs, to the record. The record only
// helps a later start: a record that cannot be written stops nothing, the
// notice of this run names the file all the same.
void noteInRecord(const QString& file, const QString& keptAs, SetAsideFile::Whose whose) {
    const QByteArray line = whoseWord(whose) + '\t' + QUrl::toPercentEncoding(file) + '\t' +
                            QUrl::toPercentEncoding(keptAs) + '\n';
    const std::lock_guard<std::mutex> lock(g_setAsideMutex);
    AppendRecordLine(setAsideRecordPath(), line);
}

// Moves file, which lies beside a path with no file, out of the way of the
// file that takes the name, by a rename only, under a free name that says
// whose it is. Returns 0 and fills kept, else the errno of the refusal with
// nothing moved.
int moveAside(const QString& file, SetAsideFile::Whose whose, const QString& stamp,
              SetAsideFile& kept) {
    constexpr int kTries = 100;
    for (int n = 1; n <= kTries; ++n) {
        const QString keptAs = SetAsideName(file, whose, stamp, n);
        if (entryExists(keptAs)) continue;
        noteInRecord(file, keptAs, whose);
        if (RenameWithoutReplacing(file, keptAs)) {
            kept = {file, keptAs, whose};
            return 0;
        }
        // Another file took the name in the meantime: the next one.
        if (errno != EEXIST) return errno != 0 ? errno : EIO;
    }
    return EEXIST;
}

// Moves aside the journal, log and index beside path, whose file is gone.
// When one cannot be moved, those moved before go back and DbError says
// which file stays in the way and what to do.
void moveAsideWhatIsBeside(const QString& path) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const std::pair<QString, SetAsideFile::Whose> beside[] = {
        {JournalPath(path), SetAsideFile::Whose::MovedFile},
        {WalPath(path), SetAsideFile::Whose::AnotherProgram},
        {SharedMemoryPath(path), SetAsideFile::Whose::AnotherProgram}};
    std::vector<SetAsideFile> moved;
    for (const auto& [file, whose] : beside) {
        if (!entryExists(file)) continue;
        SetAsideFile kept;
        const int error = moveAside(file, whose, stamp, kept);
        if (error == 0) {
            moved.push_back(kept);
            continue;
        }
        bool unchanged = true;
        for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
            if (RenameWithoutReplacing(it->keptAs, it->original)) continue;
            // It stays kept aside, and the user is told where.
            unchanged = false;
            recordSetAside(*it);
        }
        // A disk too full to take the new name: space is the way on.
        if (IsDiskFull(error))
            throw DbError(unchanged ? DiskFullText(path) : LoadText(1940).arg(path), SQLITE_FULL);
        QString text = LoadText(whose == SetAsideFile::Whose::MovedFile ? 1907 : 1906)
                           .arg(path, file, QString::fromLocal8Bit(std::strerror(error)),
                                QFileInfo(path).absolutePath());
        if (unchanged) text += QLatin1Char(' ') + LoadText(1908);
        throw DbError(text, SQLITE_CANTOPEN);
    }
    for (const SetAsideFile& kept : moved) recordSetAside(kept);
}
}  // namespace

QString SetAsideName(const QString& file, SetAsideFile::Whose whose, const QString& stamp, int n) {
    QString name =
        file +
        (whose == SetAsideFile::Whose::MovedFile ? QStringLiteral(".of-a-moved-season-file-")
                                                 : QStringLiteral(".left-by-another-program-")) +
        stamp;
    if (n > 1) name += QStringLiteral("-%1").arg(n);
    return name;
}

std::vector<SetAsideFile> TakeSetAsideFiles() {
    const std::lock_guard<std::mutex> lock(g_setAsideMutex);
    std::vector<SetAsideFile> taken;
    taken.swap(g_setAside);
    return taken;
}

namespace {
// The record's entries, in order, each with its line.
std::vector<std::pair<SetAsideFile, QByteArray>> recordEntries() {
    std::vector<std::pair<SetAsideFile, QByteArray>> entries;
    QFile record(setAsideRecordPath());
    if (!record.open(QIODevice::ReadOnly)) return entries;
    const QList<QByteArray> lines = record.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 3) continue;
        SetAsideFile f;
        f.whose = fields[0] == whoseWord(SetAsideFile::Whose::MovedFile)
                      ? SetAsideFile::Whose::MovedFile
                      : SetAsideFile::Whose::AnotherProgram;
        f.original = QUrl::fromPercentEncoding(fields[1]);
        f.keptAs = QUrl::fromPercentEncoding(fields[2]);
        // Only what a set-aside named and still lies there: a file put back
        // or never moved is none.
        if (!f.keptAs.startsWith(f.original + QLatin1Char('.')) || !entryExists(f.keptAs)) continue;
        entries.emplace_back(f, line);
    }
    return entries;
}
}  // namespace

std::vector<SetAsideFile> UnnamedSetAsideFiles() {
    std::vector<SetAsideFile> files;
    const std::lock_guard<std::mutex> lock(g_setAsideMutex);
    for (const auto& [f, line] : recordEntries()) {
        const bool seen = std::any_of(files.begin(), files.end(),
                                      [&](const SetAsideFile& o) { return o.keptAs == f.keptAs; });
        if (!seen) files.push_back(f);
    }
    return files;
}

void ForgetNamedSetAsideFiles(const std::vector<SetAsideFile>& named) {
    const std::lock_guard<std::mutex> lock(g_setAsideMutex);
    QByteArray rest;
    for (const auto& [f, line] : recordEntries()) {
        const bool wasNamed = std::any_of(named.begin(), named.end(), [&](const SetAsideFile& o) {
            return o.keptAs == f.keptAs;
        });
        if (!wasNamed) rest += line + '\n';
    }
    const QString record = setAsideRecordPath();
    QFile current(record);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == rest) return;
    current.close();
    // What is still to be named stays, whole, whatever stops this.
    RewriteRecord(record, rest);
}

QString SetAsideNotice(const std::vector<SetAsideFile>& files) {
    // The files of one folder under one heading, by their names alone.
    QStringList folders;
    for (const SetAsideFile& f : files) {
        const QString folder = QFileInfo(f.keptAs).absolutePath();
        if (!folders.contains(folder)) folders << folder;
    }
    QStringList parts;
    for (const QString& folder : folders) {
        QStringList lines{LoadText(2411).arg(folder)};
        for (const SetAsideFile& f : files)
            if (QFileInfo(f.keptAs).absolutePath() == folder)
                lines << QStringLiteral("    ") + QFileInfo(f.keptAs).fileName();
        parts << lines.join(QLatin1Char('\n'));
    }
    const auto any = [&](SetAsideFile::Whose whose) {
        return std::any_of(files.begin(), files.end(),
                           [whose](const SetAsideFile& f) { return f.whose == whose; });
    };
    if (any(SetAsideFile::Whose::AnotherProgram)) parts << LoadText(2412);
    if (any(SetAsideFile::Whose::MovedFile)) parts << LoadText(2413);
    if (folders.isEmpty()) return QString();
    return parts.join(QStringLiteral("\n\n"));
}

ReplacementGuard::ReplacementGuard(const QString& path) {
    if (!entryExists(path)) {
        moveAsideWhatIsBeside(path);
        return;
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, g_busyTimeoutMs);
        // A log would be played into whichever file next has the name, and
        // in that mode the exclusive hold below keeps no reader out: the
        // file goes back to rollback mode first, its log moved into it.
        if (inWalMode(db, path)) rc = toRollbackMode(db);
    }
    // Taking the file for writing plays a hot journal back into it.
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        m_db = db;
        // Held in rollback mode, the file has nobody in write-ahead-log mode
        // on it: a log or an index still beside it is left over.
        for (const QString& file : {WalPath(path), SharedMemoryPath(path)}) {
            if (entryExists(file) && !QFile::remove(file)) {
                sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
                sqlite3_close(m_db);
                m_db = nullptr;
                throw DbError(LoadText(1902).arg(path, file, LoadText(1903)), SQLITE_CANTOPEN);
            }
        }
        return;
    }
    const QString why = errorText(db, rc);
    sqlite3_close(db);
    // Nothing is left to be played into the file that takes the name.
    const QString left = firstLeftBeside(path);
    if (left.isEmpty()) return;
    if (isBusy(rc)) throw DbError(LoadText(1900).arg(path), rc);
    throw DbError(LoadText(1902).arg(path, left, why), rc);
}

std::optional<quint32> ReplacementGuard::changeCounter() const {
    return readChangeCounter(m_db);
}

ReplacementGuard::~ReplacementGuard() {
    if (!m_db) return;
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(m_db);
}

// ---------------------------------------------------------------- names

QString QuoteIdent(const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString ReadingsTableName(qint64 profileId) {
    return QStringLiteral("Data_Prof_%1").arg(profileId);
}

QString PercepColumnName(qint64 blockId) { return QStringLiteral("Block_%1").arg(blockId); }

}  // namespace tilm
