#include "programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>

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

bool EnsureProgramFolders() {
    QDir dir;
    const QString pf = ProgramFolder();
    bool ok = dir.mkpath(pf);
    const QStringList subs = {QStringLiteral("Backup"),           QStringLiteral("data/Zyvosonde"),
                              QStringLiteral("data/Rivasonde"),   QStringLiteral("data/FTPDownloads"),
                              QStringLiteral("data/Diviner"),     QStringLiteral("data/Probec"),
                              QStringLiteral("Images"),           QStringLiteral("Other")};
    for (const QString& s : subs) ok = dir.mkpath(pf + QLatin1Char('/') + s) && ok;
    return ok;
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
