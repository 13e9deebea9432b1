/*
 * Wraps POSIX calls for flushing, renaming without replacing, and copying files. It also keeps a
 * line-based record of temporaries: RecordTemporary appends "kind TAB pid TAB host TAB path"
 * lines, with host and path percent-encoded. recordLines parses them back, TemporariesOfEndedRuns
 * picks the lines of processes gone from this host, and ForgetTemporaries drops lines by path
 * through RewriteRecord. RewriteRecord writes a temporary name beside the record and renames it
 * over. The functions that take g_recordMutex read or write the record under it.
 */
#include "fileplace.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>

#include "mlstrings.h"
#include "sqlitedb.h"
#include "usersettings.h"

namespace tilm {

namespace {
// Called with the path before each fsync made through SyncFileDescriptor; an empty function means
// no call.
std::function<void(const QString&)> g_syncObserver;
}  // namespace

bool SyncFileDescriptor(int fd, const QString& path) {
    if (g_syncObserver) g_syncObserver(path);
    return ::fsync(fd) == 0;
}

bool SyncFile(const QString& path) {
    // Read-only access is enough to fsync and also opens folders, so SyncFolder can reuse this;
    // O_NOFOLLOW makes a symbolic link at path fail instead of flushing its target.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    const bool synced = SyncFileDescriptor(fd, path);
    // close may overwrite errno, so fsync's errno is kept for the caller.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return synced;
}

bool SyncFolder(const QString& path) {
    // errno here is whatever SyncFile left, from open or from fsync.
    return SyncFile(path) || errno == EINVAL || errno == ENOTSUP;
}

void SetFileSyncObserverForTesting(std::function<void(const QString& path)> observer) {
    g_syncObserver = std::move(observer);
}

bool SystemRename(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool RenameWithoutReplacing(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return true;
    // Only a file system that cannot keep a name from being replaced says
    // so; any other answer is its refusal of the rename itself.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    // link fails with EEXIST on an existing name, so the fallback still never replaces.
    if (::link(source.constData(), target.constData()) != 0) return false;
    // When the source cannot be unlinked, the second link is removed again and errno reports the
    // unlink's refusal.
    if (::unlink(source.constData()) == 0) return true;
    const int refused = errno;
    ::unlink(target.constData());
    errno = refused;
    return false;
}

int CopyToNewFile(const QString& from, const QString& to) {
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    const int out = ::open(QFile::encodeName(to).constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = 0;
    const std::unique_ptr<char[]> buffer(new char[1 << 16]);
    while (error == 0) {
        const ssize_t n = ::read(in, buffer.get(), 1 << 16);
        if (n < 0) {
            // An interrupted read is retried; any other error ends the outer loop through its
            // condition.
            if (errno != EINTR) error = errno;
            continue;
        }
        if (n == 0) break;
        // Short writes resume at the offset reached. For example, n = 65536 and a write of 40000
        // leave 25536 bytes, which are written from offset 40000.
        for (ssize_t done = 0; done < n && error == 0;) {
            const ssize_t w = ::write(out, buffer.get() + done, size_t(n - done));
            if (w >= 0)
                done += w;
            else if (errno != EINTR)
                error = errno;
        }
    }
    if (error == 0 && !SyncFileDescriptor(out, to)) error = errno;
    // A close error is reported only when nothing failed earlier.
    if (::close(out) != 0 && error == 0) error = errno;
    ::close(in);
    // Any failure removes the partial copy.
    if (error != 0) ::unlink(QFile::encodeName(to).constData());
    return error;
}

QString TemporaryNameBeside(const QString& path) {
    const QFileInfo fi(path);
    // 64 random bits as 16 zero-padded hex digits, for example 0xabc gives "0000000000000abc".
    // This is the form RemoveInterruptedRecordCopies matches.
    const QString random = QStringLiteral("%1").arg(QRandomGenerator::global()->generate64(), 16,
                                                    16, QLatin1Char('0'));
    return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() +
           QStringLiteral(".tilmarvex-") + random + QStringLiteral(".part");
}

bool IsDiskFull(int error) {
    return error == ENOSPC || error == EDQUOT;
}

QString DiskFullText(const QString& file) {
    return LoadText(1909).arg(file);
}

namespace {
// Serialises record access among this process's threads only.
std::mutex g_recordMutex;

QString temporaryRecordPath() {
    return QFileInfo(SettingsFilePath(SettingsRoot::Product)).absolutePath() +
           QStringLiteral("/temporary-files.txt");
}

QByteArray kindWord(TemporaryKind kind) {
    return kind == TemporaryKind::Folder ? QByteArrayLiteral("folder")
                                         : QByteArrayLiteral("archive");
}

struct RecordLine {
    RecordedTemporary entry;
    qint64 pid = 0;
    QString host;
    QByteArray line;
};

// The record's whole lines (a line cut short by a stop is none).
std::vector<RecordLine> recordLines() {
    std::vector<RecordLine> lines;
    QFile record(temporaryRecordPath());
    if (!record.open(QIODevice::ReadOnly)) return lines;
    QList<QByteArray> all = record.readAll().split('\n');
    // A complete record ends in '\n' and leaves an empty last piece. Otherwise the last piece is
    // an append cut short. Either way it is dropped: "a\nb" keeps only "a".
    all.removeLast();  // what follows the last line end
    for (const QByteArray& line : all) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 4) continue;
        RecordLine l;
        if (fields[0] == kindWord(TemporaryKind::Folder))
            l.entry.kind = TemporaryKind::Folder;
        else if (fields[0] == kindWord(TemporaryKind::Archive))
            l.entry.kind = TemporaryKind::Archive;
        else
            continue;
        bool ok = false;
        l.pid = fields[1].toLongLong(&ok);
        if (!ok) continue;
        l.host = QUrl::fromPercentEncoding(fields[2]);
        l.entry.path = QUrl::fromPercentEncoding(fields[3]);
        if (!QFileInfo(l.entry.path).isAbsolute()) continue;
        // The raw line is kept so a rewrite reproduces it byte for byte.
        l.line = line;
        lines.push_back(l);
    }
    return lines;
}

// Writes the record anew with the lines kept, in one rename; no record when
// none is kept.
void rewriteRecord(const std::vector<RecordLine>& lines, const std::vector<bool>& keep) {
    QByteArray rest;
    for (size_t i = 0; i < lines.size(); ++i)
        if (keep[i]) rest += lines[i].line + '\n';
    RewriteRecord(temporaryRecordPath(), rest);
}

bool endedRun(const RecordLine& l) {
    // An empty host counts as this computer; a line of another host never counts as ended here.
    if (!l.host.isEmpty() && l.host != QSysInfo::machineHostName()) return false;
    if (l.pid == qint64(::getpid())) return true;
    // Compared with this program's file name, so a reused pid running another program counts as
    // ended.
    return !ProcessRuns(l.pid, QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
}
}  // namespace

bool ProcessRuns(qint64 pid, const QString& program) {
    if (pid <= 0) return false;
    // Signal 0 only probes. Only ESRCH means gone; EPERM (process exists, not ours) counts as
    // running.
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) return false;
    const QString running = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    if (running.isEmpty() || program.isEmpty()) return true;
    // The kernel marks the program file of a process that was replaced.
    QString name = QFileInfo(running).fileName();
    // Drops the 10-character " (deleted)" suffix before comparing names.
    if (name.endsWith(QLatin1String(" (deleted)"))) name.chop(10);
    return name == QFileInfo(program).fileName();
}

void RecordTemporary(TemporaryKind kind, const QString& path) {
    const QString record = temporaryRecordPath();
    const QByteArray line = kindWord(kind) + '\t' + QByteArray::number(qint64(::getpid())) + '\t' +
                            QUrl::toPercentEncoding(QSysInfo::machineHostName()) + '\t' +
                            QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath()) + '\n';
    const std::lock_guard<std::mutex> lock(g_recordMutex);
    AppendRecordLine(record, line);
}

void RewriteRecord(const QString& path, const QByteArray& text) {
    if (text.isEmpty()) {
        // A record that cannot be removed is truncated, so it reads as empty.
        if (!QFile::remove(path) && QFileInfo::exists(path)) QFile(path).resize(0);
        return;
    }
    // What the record holds stays, whole, whatever stops this.
    const QString temporary = TemporaryNameBeside(path);
    QFile out(temporary);
    // The data is flushed and synced before the rename, so the name never points at unwritten
    // text; NewOnly refuses an existing temporary name.
    if (out.open(QIODevice::WriteOnly | QIODevice::NewOnly) && out.write(text) == text.size() &&
        out.flush() && SyncFileDescriptor(out.handle(), temporary)) {
        out.close();
        if (SystemRename(temporary, path)) return;
    }
    // On any failure the temporary goes and the old record stays untouched.
    out.close();
    QFile::remove(temporary);
}

void AppendRecordLine(const QString& path, const QByteArray& line) {
    // Makes the settings folder when it is missing.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const int fd =
        ::open(QFile::encodeName(path).constData(),
               O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return;
    // One write: the line is whole or not there.
    if (::write(fd, line.constData(), size_t(line.size())) == line.size()) ::fsync(fd);
    ::close(fd);
}

void RemoveInterruptedRecordCopies() {
    const QString folder = QFileInfo(temporaryRecordPath()).absolutePath();
    static const QRegularExpression copies(QStringLiteral(
        "^\\.(temporary-files|set-aside-files)\\.txt\\.tilmarvex-[0-9a-f]{16}\\.part$"));
    const std::lock_guard<std::mutex> lock(g_recordMutex);
    for (const QFileInfo& fi :
         QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        // Symbolic links with a matching name are left alone.
        if (!copies.match(fi.fileName()).hasMatch() || fi.isSymLink()) continue;
        QFile::remove(fi.absoluteFilePath());
    }
}

void ForgetTemporary(const QString& path) {
    // The kind is irrelevant: ForgetTemporaries matches on path only.
    ForgetTemporaries({{TemporaryKind::Archive, path}});
}

std::vector<RecordedTemporary> TemporariesOfEndedRuns() {
    const std::lock_guard<std::mutex> lock(g_recordMutex);
    std::vector<RecordedTemporary> ended;
    for (const RecordLine& l : recordLines())
        if (endedRun(l)) ended.push_back(l.entry);
    return ended;
}

void ForgetTemporaries(const std::vector<RecordedTemporary>& entries) {
    if (entries.empty()) return;
    const std::lock_guard<std::mutex> lock(g_recordMutex);
    const std::vector<RecordLine> lines = recordLines();
    std::vector<bool> keep(lines.size(), true);
    bool changed = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const QString path = lines[i].entry.path;
        const bool forgotten =
            std::any_of(entries.begin(), entries.end(), [&](const RecordedTemporary& e) {
                // Made absolute because RecordTemporary stored the absolute path, so a relative
                // argument still matches.
                return QFileInfo(e.path).absoluteFilePath() == path;
            });
        if (forgotten) {
            keep[i] = false;
            changed = true;
        }
    }
    // Nothing matched means no rewrite.
    if (changed) rewriteRecord(lines, keep);
}

int RenameIntoPlace(const QString& from, const QString& to, FolderSync sync, RenameFunction rename,
                    const ReplacementCheck& check) {
    {
        // The guard's scope ends before the folder flush.
        const ReplacementGuard guard(to);
        if (check && !check(guard)) return ECANCELED;
        // Cleared so a rename function that fails without setting errno yields EIO rather than a
        // stale value.
        errno = 0;
        if (!rename(from, to)) return errno != 0 ? errno : EIO;
    }
    if (sync == FolderSync::AfterRename && !SyncFolder(QFileInfo(to).absolutePath()))
        return errno != 0 ? errno : EIO;
    return 0;
}

}  // namespace tilm
