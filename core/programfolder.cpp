#include "programfolder.h"

#include "mlstrings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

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

bool EnsureTemplateInProgramFolder() {
    const QString target = TemplateDatabasePath();
    if (QFileInfo::exists(target)) return true;
    const QString source = InstalledTemplatePath();
    if (source.isEmpty()) return false;
    // Copy under a temporary name, then rename into place.
    const QString tmp = target + QStringLiteral(".part");
    QFile::remove(tmp);
    if (!QFile::copy(source, tmp)) return false;
    QFile::setPermissions(tmp, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!QFile::rename(tmp, target)) {
        QFile::remove(tmp);
        return QFileInfo::exists(target);
    }
    return true;
}

}  // namespace tilm
