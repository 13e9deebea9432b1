#include "moddb.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>

#include "filecreation.h"
#include "fileplace.h"
#include "mlstrings.h"
#include "progress.h"

namespace tilm {

namespace {
QString g_activePath;
std::unique_ptr<SqliteDb> g_connection;

RenameFunction g_rename = SystemRename;
void (*g_copied)(const QString& path) = nullptr;
int g_progressDelayMs = kCompactionProgressDelayMs;

qsizetype lastSeparator(const QString& path) {
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}
}  // namespace

QString ActiveDatabasePath() {
    return g_activePath;
}

void SetActiveDatabasePath(const QString& path) {
    g_activePath = path;
}

void OpenDatabaseConnection() {
    // The program's connection belongs to the window thread; work on other
    // threads opens connections of its own.
    auto db = std::make_unique<SqliteDb>();
    db->open(g_activePath, SqliteDb::Mode::ReadWrite, SqliteDb::Threads::One);
    g_connection = std::move(db);
}

void CloseDatabaseConnection() {
    g_connection.reset();
}

bool IsDatabaseConnectionOpen() {
    return g_connection && g_connection->isOpen();
}

SqliteDb& DbConnection() {
    if (!g_connection) throw DbError(LoadText(1785));
    return *g_connection;
}

bool IsCompactionLeftover(const QString& path) {
    return IsOwnDatabaseFile(path);
}

bool IsOwnDatabaseFile(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile()) return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray header = f.read(100);
    // A copy cut off before its first page was written holds nothing yet.
    if (header.count('\0') == header.size()) return true;
    return SqliteDb::FileApplicationId(path) == SqliteDb::kApplicationId;
}

namespace {

// Tells a share of the compaction's work while SQLite runs a long statement
// on db: every few thousand steps, done() gives the share of the statement's
// work that is done, from 0 to 1, and the progress is told as that share of
// the phase from..to. Removed again when it goes out of scope.
class PhaseProgress {
  public:
    PhaseProgress(SqliteDb& db, const CompactionProgress& progress, double from, double to,
                  std::function<double()> done)
        : m_db(db.handle()), m_progress(progress), m_from(from), m_to(to), m_done(std::move(done)) {
        if (m_progress) sqlite3_progress_handler(m_db, 1000, &PhaseProgress::tick, this);
    }
    ~PhaseProgress() {
        if (m_progress) sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    }
    PhaseProgress(const PhaseProgress&) = delete;
    PhaseProgress& operator=(const PhaseProgress&) = delete;

  private:
    static int tick(void* self) {
        auto* p = static_cast<PhaseProgress*>(self);
        const double share = std::clamp(p->m_done(), 0.0, 1.0);
        p->m_progress(p->m_from + (p->m_to - p->m_from) * share);
        return 0;  // go on
    }

    sqlite3* m_db;
    const CompactionProgress& m_progress;
    double m_from, m_to;
    std::function<double()> m_done;
};

// The pages db has read from its file since the count was last reset.
qint64 pagesRead(SqliteDb& db, bool reset = false) {
    int current = 0, highest = 0;
    sqlite3_db_status(db.handle(), SQLITE_DBSTATUS_CACHE_MISS, &current, &highest, reset ? 1 : 0);
    return current;
}

}  // namespace

bool CompactDatabase(const QString& path) {
    return CompactDatabase(path, {});
}

bool CompactDatabase(const QString& path, const CompactionProgress& progress) {
    const QString destination = CompactionCopyPath(path);
    bool copyMade = false;
    try {
        SqliteDb source;
        source.open(path, SqliteDb::Mode::ReadOnly);
        qint64 pages = 0, freePages = 0;
        std::optional<quint32> counter;
        {
            // Read while the file is held for reading: the counter belongs
            // to the file as it stood before the copy began, so any commit
            // made from then on shows as a change.
            Transaction read(source, Transaction::Kind::Read);
            pages = source.scalar(QStringLiteral("PRAGMA page_count")).toLongLong();
            freePages = source.scalar(QStringLiteral("PRAGMA freelist_count")).toLongLong();
            counter = source.changeCounter();
            read.commit();
        }
        // The original opens: a copy of ours left by an interrupted compaction
        // goes, with the journal a write to it may have left, so that the file
        // is compacted again. Anything else under that name is not ours to
        // remove, and the file stays as it is.
        const QFileInfo leftover(destination);
        if (leftover.exists() || leftover.isSymLink()) {
            if (!IsCompactionLeftover(destination) || !QFile::remove(destination)) return false;
            const QString journal = JournalPath(destination);
            if (QFileInfo::exists(journal)) QFile::remove(journal);
        }
        if (pages <= 0 || double(freePages) < kCompactionFreeShare * double(pages)) return false;
        // A file whose commits cannot be counted is never replaced.
        if (!counter) return false;
        // The compacted copy keeps the moment the file was created.
        const QDateTime created = FileCreationMoment(path);
        copyMade = true;
        {
            // The copy's share of the work: its size against the pages in use.
            const qint64 expected = (pages - freePages) *
                                    source.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
            const PhaseProgress told(source, progress, 0.0, kCompactionCopyShare, [&] {
                return expected > 0 ? double(QFileInfo(destination).size()) / double(expected)
                                    : 0.0;
            });
            source.vacuumInto(destination);
        }
        source.close();
        if (progress) progress(kCompactionCopyShare);
        {
            // The copy must open and pass a check before it replaces anything;
            // the check reads each page of the copy about twice over.
            SqliteDb copy;
            copy.open(destination);
            StoreCreationMoment(copy, created);
            const qint64 copyPages = copy.scalar(QStringLiteral("PRAGMA page_count")).toLongLong();
            pagesRead(copy, true);
            QString check;
            {
                const PhaseProgress told(copy, progress, kCompactionCopyShare, 0.99, [&] {
                    return copyPages > 0 ? double(pagesRead(copy)) / double(2 * copyPages) : 0.0;
                });
                check = copy.scalar(QStringLiteral("PRAGMA quick_check")).toString();
            }
            if (check != QLatin1String("ok")) {
                copy.close();
                QFile::remove(destination);
                return false;
            }
        }
        if (g_copied) g_copied(path);
        // A journal left beside the original is played back into it before
        // the copy takes its name; the original is then held exclusively
        // until the rename. Another program (an auto-download utility) may
        // have committed to it since the copy began: the copy lacks that
        // change, so it is dropped and the original stays as it is. The
        // rename replaces the original atomically; on failure the copy stays
        // under its "new" name and the original is untouched.
        const int error = RenameIntoPlace(
            destination, path, FolderSync::Skip, g_rename, [&](const ReplacementGuard& guard) {
                return guard.holdsFile() && guard.changeCounter() == counter;
            });
        if (error == ECANCELED) QFile::remove(destination);
        if (error == 0 && progress) progress(1.0);
        return error == 0;
    } catch (const DbError&) {
        // A half-written copy of ours is removed; the original was never touched.
        if (copyMade) QFile::remove(destination);
        return false;
    }
}

QString CompactionCopyPath(const QString& path) {
    return PathFolder(path) + QStringLiteral("new") + PathFileName(path);
}

bool CompactDatabaseShowingProgress(const QString& path) {
    if (!QCoreApplication::instance() ||
        QThread::currentThread() != QCoreApplication::instance()->thread())
        return CompactDatabase(path);
    try {
        SqliteDb db;
        db.open(path, SqliteDb::Mode::ReadOnly);
        const qint64 pages = db.scalar(QStringLiteral("PRAGMA page_count")).toLongLong();
        const qint64 freePages = db.scalar(QStringLiteral("PRAGMA freelist_count")).toLongLong();
        // Nothing to copy: done at once, on this thread.
        if (pages <= 0 || double(freePages) < kCompactionFreeShare * double(pages)) {
            db.close();
            return CompactDatabase(path);
        }
    } catch (const DbError&) {
        return false;
    }
    QEventLoop loop;
    std::atomic<bool> result{false};
    constexpr int kSteps = 100;
    std::atomic<int> doneSteps{0};
    std::thread worker([&] {
        result = CompactDatabase(path, [&](double done) { doneSteps = int(done * kSteps); });
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // The window keeps painting while the file is compacted; a compaction
    // long enough to notice shows the progress window, filled as the copy is
    // written and then checked, and full once it has taken the file's place.
    int shownSteps = 0;
    bool shown = false;
    auto advance = [&] {
        if (!shown) {
            ProgressSetSteps(kSteps);
            ProgressShow();
            shown = true;
        }
        for (const int due = std::min(kSteps, doneSteps.load()); shownSteps < due; ++shownSteps)
            ProgressStep();
    };
    QTimer delay;
    delay.setSingleShot(true);
    QTimer ticks;
    ticks.setInterval(100);
    QObject::connect(&delay, &QTimer::timeout, &loop, [&] {
        advance();
        ticks.start();
    });
    QObject::connect(&ticks, &QTimer::timeout, &loop, advance);
    if (g_progressDelayMs <= 0) {
        advance();
        ticks.start();
    } else {
        delay.start(g_progressDelayMs);
    }
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    if (shown) ProgressHide();
    return result;
}

void SetCompactionProgressDelayForTesting(int milliseconds) {
    g_progressDelayMs = milliseconds < 0 ? kCompactionProgressDelayMs : milliseconds;
}

void SetCompactionRenameForTesting(bool (*rename)(const QString&, const QString&)) {
    g_rename = rename ? rename : SystemRename;
}

void SetCompactionCopiedForTesting(void (*copied)(const QString& path)) {
    g_copied = copied;
}

QString DatabasePath() {
    return g_activePath;
}

QString DatabaseFileName() {
    return PathFileName(g_activePath);
}

QString DatabaseTitle() {
    return PathTitle(g_activePath);
}

QString DatabaseFolder() {
    return PathFolder(g_activePath);
}

double MmToInch(double x) {
    return x / 25.0;
}

double InchToMm(double x) {
    return x * 25.0;
}

QString PathFileName(const QString& path) {
    return path.mid(lastSeparator(path) + 1);
}

QString PathTitle(const QString& path) {
    const QString name = PathFileName(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? name.left(dot) : name;
}

QString PathFolder(const QString& path) {
    return path.left(lastSeparator(path) + 1);
}

}  // namespace tilm
