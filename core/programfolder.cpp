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

QString DataFolder() { return ProgramFolder() + QStringLiteral("/data/"); }

QString BackupFolder() { return ProgramFolder() + QStringLiteral("/Backup"); }

QString LocalSettingsPath() { return ProgramFolder() + QStringLiteral("/localsettings.txt"); }

QString TemplateDatabasePath() { return ProgramFolder() + QStringLiteral("/TilmDefDB.mdb"); }

QString SharedResourceFolder() {
    QStringList candidates;
    if (QCoreApplication::instance()) {
        candidates << QCoreApplication::applicationDirPath() + QStringLiteral("/../share/tilmarvex");
        candidates << QCoreApplication::applicationDirPath();
    }
    candidates << QStringLiteral(TILMARVEX_SHARE_DIR);
    for (const QString& c : candidates) {
        if (QFileInfo::exists(c + QStringLiteral("/TilmDefDB.mdb"))) return QDir::cleanPath(c);
    }
    return QDir::cleanPath(QStringLiteral(TILMARVEX_SHARE_DIR));
}

QString InstalledTemplatePath() {
    const QString p = SharedResourceFolder() + QStringLiteral("/TilmDefDB.mdb");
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

// The attributes of the folder (FS_APPEND_FL, FS_IMMUTABLE_FL); 0 where the
// file system keeps none.
int folderAttributes(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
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
        case ProgramLock::Failed:
            break;
    }
    // The lock does not say what the system answered: a trial write does.
    start.message = startRefusal(lock.fileName(), writeTrial(folder));
    if (start.message.isEmpty()) start.message = LoadText(1712).arg(folder, reason);
    return start;
}

ProgramLock TakeProgramLock(QLockFile& lock, QString* reason) {
    lock.setStaleLockTime(0);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (lock.tryLock(0)) return ProgramLock::Taken;
        if (lock.error() == QLockFile::PermissionError) {
            if (reason) *reason = LoadText(1713);
            return ProgramLock::Failed;
        }
        if (lock.error() != QLockFile::LockFailedError) break;
        // A lock of a copy that no longer runs is removed by tryLock itself;
        // one that names no process was left by no running copy.
        qint64 pid = 0;
        QString host, application;
        if (lock.getLockInfo(&pid, &host, &application) && pid > 0)
            return ProgramLock::OtherInstance;
        if (!lock.removeStaleLockFile()) break;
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

bool EnsureTemplateInProgramFolder() {
    const QString target = TemplateDatabasePath();
    const QString source = InstalledTemplatePath();
    if (source.isEmpty()) return QFileInfo::exists(target);
    if (QFileInfo::exists(target) && !InstalledTemplateIsNewer(source, target)) return true;
    // Copy under a temporary name, then rename over the old copy in one step.
    const QString tmp = target + QStringLiteral(".part");
    QFile::remove(tmp);
    QFile copy(tmp);
    if (!QFile::copy(source, tmp) ||
        !copy.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        !copy.open(QIODevice::ReadWrite) ||
        !copy.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime)) {
        copy.close();
        QFile::remove(tmp);
        return QFileInfo::exists(target);
    }
    copy.close();
    if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(target).constData()) !=
        0) {
        QFile::remove(tmp);
        return QFileInfo::exists(target);
    }
    return true;
}

}  // namespace tilm
