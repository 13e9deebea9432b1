#include "programfolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "fileplace.h"
#include "mlstrings.h"
#include "sqlitedb.h"

#ifndef TILMARVEX_SHARE_DIR
#define TILMARVEX_SHARE_DIR "/usr/local/share/tilmarvex"
#endif

namespace tilm {

QString ProgramFolder() {
    const QString home = qEnvironmentVariable("TILMARVEX_HOME");
    if (!home.isEmpty()) return QDir::cleanPath(QDir(home).absolutePath());
    QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (xdg.isEmpty()) xdg = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(xdg + QStringLiteral("/Tilmarvex"));
}

QString DataFolder() {
    return ProgramFolder() + QStringLiteral("/data/");
}

QString BackupFolder() {
    return ProgramFolder() + QStringLiteral("/Backup");
}

QString LocalSettingsPath() {
    return ProgramFolder() + QStringLiteral("/localsettings.txt");
}

QString TemplateDatabasePath() {
    return ProgramFolder() + QStringLiteral("/TilmDefDB.mdb");
}

QString SharedResourceFolder() {
    QStringList candidates;
    if (QCoreApplication::instance()) {
        candidates << QCoreApplication::applicationDirPath() +
                          QStringLiteral("/../share/tilmarvex");
        candidates << QCoreApplication::applicationDirPath();
    }
    candidates << QStringLiteral(TILMARVEX_SHARE_DIR);
    for (const QString& c : candidates) {
        if (QFileInfo::exists(c + QStringLiteral("/TilmDefDB.mdb"))) return QDir::cleanPath(c);
    }
    return QDir::cleanPath(QStringLiteral(TILMARVEX_SHARE_DIR));
}

namespace {
QString g_installedTemplateForTesting;
}  // namespace

void SetInstalledTemplateForTesting(const QString& path) {
    g_installedTemplateForTesting = path;
}

QString InstalledTemplatePath() {
    const QString p = !g_installedTemplateForTesting.isEmpty()
                          ? g_installedTemplateForTesting
                          : SharedResourceFolder() + QStringLiteral("/TilmDefDB.mdb");
    return QFileInfo::exists(p) ? p : QString();
}

namespace {

// Makes folder and the folders above it; 0 when it is there, else the errno
// of the first one that could not be made, named in failed.
int makeFolder(const QString& folder, QString* failed) {
    const QString parent = QFileInfo(folder).absolutePath();
    if (parent != folder && !QFileInfo(parent).isDir())
        if (const int error = makeFolder(parent, failed)) return error;
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) == 0) return 0;
    const int error = errno;
    if (error == EEXIST && QFileInfo(folder).isDir()) return 0;
    if (failed) *failed = folder;
    return error;
}

// Makes the program folder and its sub-folders; 0 when done, else as
// makeFolder.
int makeProgramFolders(QString* failed) {
    const QString pf = ProgramFolder();
    const QStringList subs = {QStringLiteral("Backup"),         QStringLiteral("data/Zyvosonde"),
                              QStringLiteral("data/Rivasonde"), QStringLiteral("data/FTPDownloads"),
                              QStringLiteral("data/Diviner"),   QStringLiteral("data/Probec"),
                              QStringLiteral("Images"),         QStringLiteral("Other")};
    if (const int error = makeFolder(pf, failed)) return error;
    for (const QString& s : subs)
        if (const int error = makeFolder(pf + QLatin1Char('/') + s, failed)) return error;
    return 0;
}

// The attributes of the folder, or of the file (FS_APPEND_FL,
// FS_IMMUTABLE_FL); 0 where the file system keeps none.
int folderAttributes(const QString& folder, bool isFolder = true) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(),
               O_RDONLY | (isFolder ? O_DIRECTORY : O_NOFOLLOW) | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) flags = 0;
    ::close(fd);
    return flags;
}

// Whether a file can be written in folder: 0, or the errno of the refusal.
// The trial file has no name, so nothing of it is ever left; a file system
// that cannot make such a file gives no answer (0).
int writeTrial(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) return errno == EOPNOTSUPP || errno == EISDIR ? 0 : errno;
    // As much as a lock file holds.
    const QByteArray bytes(256, 'x');
    int error = 0;
    if (::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
        error = errno != 0 ? errno : ENOSPC;
    else if (::fsync(fd) != 0)
        error = errno;
    ::close(fd);
    return error;
}

bool refusesWriting(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

// What the user is told when file in the program folder could not be made
// or written for error; empty when error is none of the causes the user can
// mend (a full disk, a folder that cannot be written).
QString startRefusal(const QString& file, int error) {
    const QString folder = ProgramFolder();
    if (IsDiskFull(error))
        return LoadText(1943).arg(folder) + QLatin1Char('\n') + DiskFullText(file);
    if (refusesWriting(error))
        return LoadText(1941).arg(folder, QString::fromLocal8Bit(std::strerror(error)));
    return QString();
}

}  // namespace

bool EnsureProgramFolders() {
    return makeProgramFolders(nullptr) == 0;
}

ProgramFolderStart OpenProgramFolder(QLockFile& lock) {
    // Before the first word: the messages below are in the user's language.
    const LanguageChoice language = ReadLanguageChoice();
    SetCurrentLanguage(language.languageId, language.languageName);

    ProgramFolderStart start;
    start.outcome = ProgramFolderStart::Outcome::Refused;
    const QString folder = ProgramFolder();
    // A folder that takes new files but lets none be renamed or removed
    // would keep every file made in it, a lock file too: it is refused
    // before anything is made there.
    const int attributes = QFileInfo(folder).isDir() ? folderAttributes(folder) : 0;
    if (attributes & FS_APPEND_FL) {
        start.message = LoadText(1942).arg(folder);
        return start;
    }
    QString failed;
    if (const int error = makeProgramFolders(&failed)) {
        start.message = startRefusal(failed, error);
        if (start.message.isEmpty()) start.message = LoadText(1711).arg(folder);
        return start;
    }
    QString reason;
    switch (TakeProgramLock(lock, &reason)) {
        case ProgramLock::Taken:
            start.outcome = ProgramFolderStart::Outcome::Go;
            return start;
        case ProgramLock::OtherInstance:
            start.outcome = ProgramFolderStart::Outcome::OtherInstance;
            return start;
        case ProgramLock::Refused:
            start.message = reason;
            return start;
        case ProgramLock::Failed:
            break;
    }
    // The lock does not say what the system answered: a trial write does.
    start.message = startRefusal(lock.fileName(), writeTrial(folder));
    if (start.message.isEmpty()) start.message = LoadText(1712).arg(folder, reason);
    return start;
}

namespace {

// Who a lock file names as its holder: the process, its program and its
// computer, and the boot of that computer it was written in.
struct LockOwner {
    bool known = false;
    qint64 pid = 0;
    QString program;
    QString host;
    QByteArray bootId;
};

LockOwner lockOwner(const QLockFile& lock) {
    LockOwner owner;
    owner.known = lock.getLockInfo(&owner.pid, &owner.host, &owner.program) && owner.pid > 0;
    QFile file(lock.fileName());
    if (owner.known && file.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = file.read(4096).split('\n');
        if (lines.size() > 4) owner.bootId = lines[4].trimmed();
    }
    return owner;
}

bool onThisComputer(const LockOwner& owner) {
    return owner.host.isEmpty() || owner.host == QSysInfo::machineHostName();
}

// A copy of the program that runs on this computer now holds the lock.
bool heldByRunningCopy(const LockOwner& owner) {
    if (!owner.known || !onThisComputer(owner)) return false;
    // A lock written before this computer last started names no process
    // that runs now.
    if (!owner.bootId.isEmpty() && owner.bootId != QSysInfo::bootUniqueId()) return false;
    return ProcessRuns(owner.pid, owner.program);
}

// What the user is told of a lock file that no running copy holds and that
// the system would not let be removed for error.
QString lockNotRemoved(const QString& lockFile, int error) {
    const QString reason = QString::fromLocal8Bit(std::strerror(error));
    const int attributes = folderAttributes(lockFile, false);
    if (attributes & (FS_IMMUTABLE_FL | FS_APPEND_FL))
        return LoadText(1912).arg(lockFile, ProgramFolder(), reason);
    return LoadText(1911).arg(ProgramFolder(), lockFile, reason);
}

// Whether a process has the file (device, inode) open for reading and
// writing: the lock makes its file so and keeps it open while held, so a
// copy that has just made it, before it could lock it or write its id,
// shows here. Readers of the file (a start looking who holds it) open it
// for reading only.
bool openForWritingByAProcess(dev_t device, ino_t inode) {
    DIR* processes = ::opendir("/proc");
    if (!processes) return false;
    bool found = false;
    while (const dirent* process = ::readdir(processes)) {
        const char* pid = process->d_name;
        if (*pid < '1' || *pid > '9') continue;
        const QByteArray fdFolder = QByteArray("/proc/") + pid + "/fd";
        DIR* fds = ::opendir(fdFolder.constData());
        if (!fds) continue;  // ended, or another user's
        while (const dirent* fd = ::readdir(fds)) {
            if (fd->d_name[0] < '0' || fd->d_name[0] > '9') continue;
            struct stat st {};
            if (::stat((fdFolder + '/' + fd->d_name).constData(), &st) != 0 ||
                st.st_dev != device || st.st_ino != inode)
                continue;
            QFile info(QString::fromLatin1(QByteArray("/proc/") + pid + "/fdinfo/" + fd->d_name));
            if (!info.open(QIODevice::ReadOnly)) continue;
            for (const QByteArray& line : info.readAll().split('\n')) {
                if (!line.startsWith("flags:")) continue;
                bool ok = false;
                const int flags = line.mid(6).trimmed().toInt(&ok, 8);
                if (ok && (flags & O_ACCMODE) == O_RDWR) found = true;
            }
            if (found) break;
        }
        ::closedir(fds);
        if (found) break;
    }
    ::closedir(processes);
    return found;
}

enum class Removal {
    Removed,  // it is gone: the lock can be taken
    Gone,     // another removed or replaced it meanwhile: look again
    Held,     // a live process holds it, or is replacing it
    Refused,  // the system would not let it be removed (error says why)
};

// Removes the lock file at path, which names no copy that runs here, unless
// a live process holds it. The lock file is only ever removed by one who
// holds its lock: the lock of a stale file, taken here as the lock's own
// removal takes it (under the same guard, so the two never remove one file
// at once), then the file removed only while it is still the one locked.
// Nothing is removed to learn why it cannot be: the removal's own refusal
// says why.
Removal removeUnheldLock(const QString& path, int* error) {
    // The lock's own removal of a stale file holds this guard; while another
    // start holds it, that start is replacing the lock and takes it.
    QLockFile guard(path + QStringLiteral(".rmlock"));
    if (!guard.tryLock(0) && guard.error() == QLockFile::LockFailedError) return Removal::Held;
    // Without a guard (a folder where it cannot be made), no lock's own
    // removal runs either.

    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return Removal::Gone;
        *error = errno;
        return Removal::Refused;
    }
    Removal result = Removal::Removed;
    struct stat locked {};
    struct stat now {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        result = Removal::Held;
    } else if (::fstat(fd, &locked) != 0 || ::stat(name.constData(), &now) != 0 ||
               locked.st_dev != now.st_dev || locked.st_ino != now.st_ino) {
        // Removed, or replaced by another's, since it was opened.
        result = Removal::Gone;
    } else {
        // A copy may have written its id since the file was read: looked
        // at again from the top.
        const LockOwner owner = lockOwner(QLockFile(path));
        if (heldByRunningCopy(owner) || (owner.known && !onThisComputer(owner))) {
            result = Removal::Gone;
        } else if (openForWritingByAProcess(locked.st_dev, locked.st_ino)) {
            result = Removal::Held;
        } else if (::unlink(name.constData()) != 0) {
            *error = errno;
            result = *error == ENOENT ? Removal::Gone : Removal::Refused;
        }
    }
    ::close(fd);
    return result;
}

}  // namespace

ProgramLock TakeProgramLock(QLockFile& lock, QString* reason) {
    lock.setStaleLockTime(0);
    // Each new attempt follows another's removal or replacement of the file.
    for (int attempt = 0; attempt < 16; ++attempt) {
        if (lock.tryLock(0)) return ProgramLock::Taken;
        if (lock.error() == QLockFile::PermissionError) {
            if (reason) *reason = LoadText(1713);
            return ProgramLock::Failed;
        }
        if (lock.error() != QLockFile::LockFailedError) break;
        const LockOwner owner = lockOwner(lock);
        if (heldByRunningCopy(owner)) return ProgramLock::OtherInstance;
        if (owner.known && !onThisComputer(owner)) {
            // Whether it still runs there cannot be seen from here.
            if (reason) {
                const QDateTime since = QFileInfo(lock.fileName()).lastModified();
                *reason = LoadText(1910).arg(ProgramFolder(), owner.host,
                                             since.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                                             lock.fileName());
            }
            return ProgramLock::Refused;
        }
        // It names no copy that runs: a copy that ended without removing
        // it, or a file that names none (a copy stopped, or cut off by a
        // power cut, before it wrote its id). Only a file no live process
        // holds goes.
        int error = 0;
        switch (removeUnheldLock(lock.fileName(), &error)) {
            case Removal::Removed:
            case Removal::Gone:
                continue;
            case Removal::Held:
                return ProgramLock::OtherInstance;
            case Removal::Refused:
                if (reason) *reason = lockNotRemoved(lock.fileName(), error);
                return ProgramLock::Refused;
        }
    }
    if (reason) *reason = LoadText(1714);
    return ProgramLock::Failed;
}

bool InstalledTemplateIsNewer(const QString& installed, const QString& copy) {
    const int installedVersion = SqliteDb::FileSchemaVersion(installed);
    const int copyVersion = SqliteDb::FileSchemaVersion(copy);
    if (installedVersion < 0) return false;
    if (installedVersion != copyVersion) return installedVersion > copyVersion;
    // The copy carries the installed file's time; a later installed file is
    // a later build of the same schema version.
    return QFileInfo(installed).lastModified() > QFileInfo(copy).lastModified();
}

bool EnsureTemplateInProgramFolder(QString* problem) {
    const QString target = TemplateDatabasePath();
    const QString source = InstalledTemplatePath();
    if (source.isEmpty()) return QFileInfo::exists(target);
    if (QFileInfo::exists(target) && !InstalledTemplateIsNewer(source, target)) return true;
    // Copy under a temporary name, then rename over the old copy in one step.
    const QString tmp = target + QStringLiteral(".part");
    QFile::remove(tmp);
    int error = CopyToNewFile(source, tmp);
    if (error == 0) {
        QFile copy(tmp);
        if (!copy.open(QIODevice::ReadWrite) ||
            !copy.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime))
            error = errno != 0 ? errno : EIO;
    }
    if (error == 0 &&
        std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(target).constData()) != 0)
        error = errno != 0 ? errno : EIO;
    if (error == 0) return true;
    QFile::remove(tmp);
    // An older copy still serves.
    if (QFileInfo::exists(target)) return true;
    if (problem) {
        const QString start = LoadText(1943).arg(ProgramFolder()) + QLatin1Char('\n');
        *problem = start +
                   (IsDiskFull(error)
                        ? DiskFullText(target)
                        : LoadText(1913).arg(target, QString::fromLocal8Bit(std::strerror(error))));
    }
    return false;
}

}  // namespace tilm
