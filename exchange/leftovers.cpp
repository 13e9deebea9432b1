#include "leftovers.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace tilm {

namespace {

struct stat entryStat(const QString& path, bool* exists) {
    struct stat st {};
    *exists = ::lstat(QFile::encodeName(path).constData(), &st) == 0;
    return st;
}

bool isRegularFile(const QString& path) {
    bool exists = false;
    const struct stat st = entryStat(path, &exists);
    return exists && S_ISREG(st.st_mode);
}

bool isRealFolder(const QString& path) {
    bool exists = false;
    const struct stat st = entryStat(path, &exists);
    return exists && S_ISDIR(st.st_mode);
}

// Every name in folder (hidden ones too), without "." and "..".
QStringList namesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// Removes the regular files of folder whose names match.
void removeFiles(const QString& folder, const QRegularExpression& names) {
    for (const QString& name : namesIn(folder)) {
        const QString path = folder + QLatin1Char('/') + name;
        if (names.match(name).hasMatch() && isRegularFile(path)) QFile::remove(path);
    }
}

// The work folders of one kind (QTemporaryDir names: the stem and six
// letters or digits): their files of ours go, then the folder when empty.
void removeWorkFolders(const QString& programFolder, const QString& stem,
                       const QRegularExpression& files) {
    const QRegularExpression folders(QStringLiteral("^%1-[A-Za-z0-9]{6}$").arg(stem));
    for (const QString& name : namesIn(programFolder)) {
        const QString path = programFolder + QLatin1Char('/') + name;
        if (!folders.match(name).hasMatch() || !isRealFolder(path)) continue;
        removeFiles(path, files);
        QDir(programFolder).rmdir(name);  // fails while anything else is in it
    }
}

}  // namespace

void RemoveInterruptedLeftovers(const QString& programFolder) {
    const QString journal = QStringLiteral("(-journal)?");
    const QString part = QStringLiteral("\\.[0-9a-f]{16}\\.part");
    removeWorkFolders(programFolder, QStringLiteral("Extracted"),
                      QRegularExpression(QStringLiteral("^[^/]+\\.mdb%1$").arg(journal),
                                         QRegularExpression::CaseInsensitiveOption));
    removeWorkFolders(
        programFolder, QStringLiteral("Merge"),
        QRegularExpression(QStringLiteral("^(imported-copy\\.mdb%1|\\.imported-copy\\.mdb%2)$")
                               .arg(journal, part)));
    removeWorkFolders(programFolder, QStringLiteral("Backup"),
                      QRegularExpression(QStringLiteral("^snapshot-[0-9a-f]{16}%1$").arg(journal)));
    // The ZIP library writes the archive under its own temporary name first.
    removeFiles(
        programFolder + QStringLiteral("/Backup"),
        QRegularExpression(QStringLiteral("^\\..+\\.tvb%1(\\.[A-Za-z0-9]{6})?$").arg(part)));
    removeFiles(programFolder, QRegularExpression(QStringLiteral("^\\..+\\.mdb%1$").arg(part)));
}

}  // namespace tilm
