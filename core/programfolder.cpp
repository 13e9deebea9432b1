#include "programfolder.h"

#include <fcntl.h>
#include <linux/fs.h>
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

}  // namespace

ProgramLock TakeProgramLock(QLockFile& lock, QString* reason) {
    lock.setStaleLockTime(0);
    const QByteArray lockFile = QFile::encodeName(lock.fileName());
    for (int attempt = 0; attempt < 2; ++attempt) {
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
        // No copy holds it: a copy that ended without removing it, or a
        // file that names none. Removed the way the lock removes a stale
        // one (two copies started at once never both take it); only when
        // that fails is the system asked why.
        if (lock.removeStaleLockFile()) continue;
        if (::unlink(lockFile.constData()) != 0 && errno != ENOENT) {
            if (reason) *reason = lockNotRemoved(lock.fileName(), errno);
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
