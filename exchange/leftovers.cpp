#include "leftovers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>

#include "moddb.h"
#include "sqlitedb.h"

namespace tilm {

namespace {

// The mark of a work folder: a file of this name holding markText(kind).
const QString kMarkName = QStringLiteral(".tilmarvex-work");
// The mark of a temporary file's name (see TemporaryNameBeside).
const QString kTemporaryMark = QStringLiteral("tilmarvex-");

QString stemOf(WorkFolderKind kind) {
    switch (kind) {
        case WorkFolderKind::Extracted:
            return QStringLiteral("Extracted");
        case WorkFolderKind::Merge:
            return QStringLiteral("Merge");
        case WorkFolderKind::Backup:
            break;
    }
    return QStringLiteral("Backup");
}

QByteArray markText(const QString& stem) {
    return QByteArrayLiteral("Tilmarvex work folder: ") + stem.toLatin1() + '\n';
}

struct stat entryStat(const QString& path, bool* exists) {
    struct stat st {};
    *exists = ::lstat(QFile::encodeName(path).constData(), &st) == 0;
    return st;
}

bool entryExists(const QString& path) {
    bool exists = false;
    entryStat(path, &exists);
    return exists;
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

bool hasOurMark(const QString& folder, const QString& stem) {
    const QString path = folder + QLatin1Char('/') + kMarkName;
    if (!isRegularFile(path)) return false;
    QFile mark(path);
    if (!mark.open(QIODevice::ReadOnly)) return false;
    return mark.read(256) == markText(stem);
}

// A folder that holds nothing, or nothing but a mark cut short: the first
// moments of a work folder, before its mark was whole.
bool holdsNothingOfAnyone(const QString& folder, const QString& stem) {
    const QStringList names = namesIn(folder);
    if (names.isEmpty()) return true;
    if (names != QStringList{kMarkName}) return false;
    const QString path = folder + QLatin1Char('/') + kMarkName;
    if (!isRegularFile(path)) return false;
    QFile mark(path);
    if (!mark.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = mark.read(256);
    return text.size() < markText(stem).size() && markText(stem).startsWith(text);
}

// Removes path with everything below it, never following a link; false
// when something stays.
bool removeTree(const QString& path) {
    bool exists = false;
    const struct stat st = entryStat(path, &exists);
    if (!exists) return true;
    if (!S_ISDIR(st.st_mode)) return ::unlink(QFile::encodeName(path).constData()) == 0;
    bool all = true;
    for (const QString& name : namesIn(path))
        all = removeTree(path + QLatin1Char('/') + name) && all;
    return all && ::rmdir(QFile::encodeName(path).constData()) == 0;
}

// A ZIP archive, or a file that holds nothing yet.
bool isArchiveOrUnwritten(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = f.read(4);
    return head.count('\0') == head.size() || head == QByteArrayLiteral("PK\x03\x04") ||
           head == QByteArrayLiteral("PK\x05\x06");
}

// Removes the regular files of folder whose names match and that are ours
// by their content; then the journals of those names whose file is gone.
void removeFiles(const QString& folder, const QRegularExpression& names,
                 bool (*ours)(const QString& path)) {
    const QStringList all = namesIn(folder);
    for (const QString& name : all) {
        const QString path = folder + QLatin1Char('/') + name;
        if (names.match(name).hasMatch() && isRegularFile(path) && ours(path)) QFile::remove(path);
    }
    const QString suffix = QStringLiteral("-journal");
    for (const QString& name : all) {
        if (!name.endsWith(suffix)) continue;
        const QString path = folder + QLatin1Char('/') + name;
        const QString file = name.chopped(suffix.size());
        if (names.match(file).hasMatch() && isRegularFile(path) &&
            !entryExists(folder + QLatin1Char('/') + file))
            QFile::remove(path);
    }
}

// The marked work folders of one kind: their databases of ours go, then the
// folder with its mark when nothing else is in it.
void removeWorkFolders(const QString& programFolder, WorkFolderKind kind,
                       const QRegularExpression& databases) {
    const QString stem = stemOf(kind);
    const QRegularExpression folders(QStringLiteral("^%1-[A-Za-z0-9]{6}$").arg(stem));
    for (const QString& name : namesIn(programFolder)) {
        const QString path = programFolder + QLatin1Char('/') + name;
        if (!folders.match(name).hasMatch() || !isRealFolder(path)) continue;
        if (holdsNothingOfAnyone(path, stem)) {
            QFile::remove(path + QLatin1Char('/') + kMarkName);
            QDir(programFolder).rmdir(name);
            continue;
        }
        if (!hasOurMark(path, stem)) continue;
        removeFiles(path, databases, &IsOwnDatabaseFile);
        if (namesIn(path) != QStringList{kMarkName}) continue;
        QFile::remove(path + QLatin1Char('/') + kMarkName);
        QDir(programFolder).rmdir(name);  // fails while anything else is in it
    }
}

}  // namespace

WorkFolder::WorkFolder(const QString& programFolder, WorkFolderKind kind) {
    QByteArray name = QFile::encodeName(programFolder + QLatin1Char('/') + stemOf(kind) +
                                        QStringLiteral("-XXXXXX"));
    if (!::mkdtemp(name.data())) {
        m_error = errno != 0 ? errno : EIO;
        return;
    }
    m_path = QFile::decodeName(name);
    // The mark in one write: it is whole or cut short, never anything else.
    const QByteArray mark = QFile::encodeName(m_path + QLatin1Char('/') + kMarkName);
    const QByteArray text = markText(stemOf(kind));
    const int fd = ::open(mark.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
        ssize_t written = -1;
        do {
            written = ::write(fd, text.constData(), size_t(text.size()));
        } while (written < 0 && errno == EINTR);
        if (written != text.size()) error = written < 0 ? errno : ENOSPC;
        if (::close(fd) != 0 && error == 0) error = errno;
    }
    if (error != 0) {
        m_error = error;
        ::unlink(mark.constData());
        ::rmdir(name.constData());
        m_path.clear();
    }
}

WorkFolder::~WorkFolder() {
    if (m_error != 0 || !m_autoRemove) return;
    // Everything but the mark first: a folder left by a stop part way keeps
    // its mark as long as anything of ours is in it.
    bool all = true;
    for (const QString& name : namesIn(m_path))
        if (name != kMarkName) all = removeTree(m_path + QLatin1Char('/') + name) && all;
    if (!all) return;
    QFile::remove(m_path + QLatin1Char('/') + kMarkName);
    ::rmdir(QFile::encodeName(m_path).constData());
}

QString WorkFolder::errorString() const {
    return m_error == 0 ? QString() : QString::fromLocal8Bit(std::strerror(m_error));
}

void RemoveInterruptedLeftovers(const QString& programFolder) {
    const QString part = QStringLiteral("\\.%1[0-9a-f]{16}\\.part").arg(kTemporaryMark);
    removeWorkFolders(programFolder, WorkFolderKind::Extracted,
                      QRegularExpression(QStringLiteral("^[^/]+\\.mdb$"),
                                         QRegularExpression::CaseInsensitiveOption));
    removeWorkFolders(
        programFolder, WorkFolderKind::Merge,
        QRegularExpression(
            QStringLiteral("^(imported-copy\\.mdb|\\.imported-copy\\.mdb%1)$").arg(part)));
    removeWorkFolders(programFolder, WorkFolderKind::Backup,
                      QRegularExpression(QStringLiteral("^snapshot-[0-9a-f]{16}$")));
    // The ZIP library writes the archive under its own temporary name first.
    removeFiles(programFolder + QStringLiteral("/Backup"),
                QRegularExpression(QStringLiteral("^\\..+\\.tvb%1(\\.[A-Za-z0-9]{6})?$").arg(part)),
                &isArchiveOrUnwritten);
    removeFiles(programFolder,
                QRegularExpression(QStringLiteral("^\\..+\\.mdb%1$").arg(part),
                                   QRegularExpression::CaseInsensitiveOption),
                &IsOwnDatabaseFile);
}

}  // namespace tilm
