#include "leftovers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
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

// Removes path; false when it is still there.
bool removed(const QString& path) {
    return QFile::remove(path) || !entryExists(path);
}

// Removes the regular files of folder whose names match and that are ours
// by their content; then the journals of those names whose file is gone.
// False when one of them would not go.
bool removeFiles(const QString& folder, const QRegularExpression& names,
                 bool (*ours)(const QString& path)) {
    bool allGone = true;
    const QStringList all = namesIn(folder);
    for (const QString& name : all) {
        const QString path = folder + QLatin1Char('/') + name;
        if (names.match(name).hasMatch() && isRegularFile(path) && ours(path))
            allGone = removed(path) && allGone;
    }
    const QString suffix = QStringLiteral("-journal");
    for (const QString& name : all) {
        if (!name.endsWith(suffix)) continue;
        const QString path = folder + QLatin1Char('/') + name;
        const QString file = name.chopped(suffix.size());
        if (names.match(file).hasMatch() && isRegularFile(path) &&
            !entryExists(folder + QLatin1Char('/') + file))
            allGone = removed(path) && allGone;
    }
    return allGone;
}

// A folder that is there to be looked in: not one on a disk that is away
// (a USB stick taken out, its folder gone with it).
bool folderIsThere(const QString& folder) {
    return ::access(QFile::encodeName(folder).constData(), R_OK | X_OK) == 0 &&
           QFileInfo(folder).isDir();
}

QRegularExpression workFolderNames(const QString& stem) {
    return QRegularExpression(QStringLiteral("^%1-[A-Za-z0-9]{6}$").arg(stem));
}

// One work folder of a kind, at path: its databases of ours go, then the
// folder with its mark when nothing else is in it. A folder without a whole
// mark goes only when recorded as ours (see RecordTemporary) and it holds
// nothing, or nothing but a mark cut short: a run stopped as it made it.
// An empty folder of the same name that is not in the record may be the
// user's, and stays.
void removeWorkFolder(const QString& path, const QString& stem, const QRegularExpression& databases,
                      bool recorded) {
    if (!workFolderNames(stem).match(QFileInfo(path).fileName()).hasMatch() || !isRealFolder(path))
        return;
    const QByteArray folder = QFile::encodeName(path);
    if (recorded && holdsNothingOfAnyone(path, stem)) {
        QFile::remove(path + QLatin1Char('/') + kMarkName);
        ::rmdir(folder.constData());
        return;
    }
    if (!hasOurMark(path, stem)) return;
    removeFiles(path, databases, &IsOwnDatabaseFile);
    if (namesIn(path) != QStringList{kMarkName}) return;
    QFile::remove(path + QLatin1Char('/') + kMarkName);
    ::rmdir(folder.constData());  // fails while anything else is in it
}

// A temporary name of ours (see TemporaryNameBeside).
const QString kTemporaryName = QStringLiteral("^\\..+\\.%1[0-9a-f]{16}\\.part$");

// A backup archive recorded as ours, written anywhere: it goes, with the
// ZIP library's temporary file of its name, when still a ZIP file (or
// holding nothing yet) under our temporary name; a link never. True when
// nothing of ours is left under its name, in a folder that is there: its
// record may go. A folder that is away (a USB stick taken out) or a file
// that would not go (a write-protected stick) keeps it recorded, so the
// start that finds it again removes it.
bool removeRecordedArchive(const QString& path) {
    const QFileInfo fi(path);
    const QString name = fi.fileName();
    if (!QRegularExpression(kTemporaryName.arg(kTemporaryMark)).match(name).hasMatch()) return true;
    if (!folderIsThere(fi.absolutePath())) return false;
    return removeFiles(
        fi.absolutePath(),
        QRegularExpression(
            QStringLiteral("^%1(\\.[A-Za-z0-9]{6})?$").arg(QRegularExpression::escape(name))),
        &isArchiveOrUnwritten);
}

// Whether the record of the work folder at path may go: it is gone, or what
// has its name is no folder of ours, in a folder that is there. One of ours
// that would not go, or one in a folder that is away, stays recorded.
bool recordedFolderIsGone(const QString& path) {
    if (!folderIsThere(QFileInfo(path).absolutePath())) return false;
    if (!isRealFolder(path)) return true;
    for (const WorkFolderKind kind :
         {WorkFolderKind::Extracted, WorkFolderKind::Merge, WorkFolderKind::Backup}) {
        const QString stem = stemOf(kind);
        if (workFolderNames(stem).match(QFileInfo(path).fileName()).hasMatch() &&
            (hasOurMark(path, stem) || holdsNothingOfAnyone(path, stem)))
            return false;
    }
    return true;
}

}  // namespace

WorkFolder::WorkFolder(const QString& programFolder, WorkFolderKind kind) {
    // As mkdtemp makes it, but under a name noted in the record first: a
    // run stopped before its mark leaves a folder the next start knows.
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name;
    for (int attempt = 0;; ++attempt) {
        QString suffix;
        for (int i = 0; i < 6; ++i)
            suffix += QLatin1Char(letters[QRandomGenerator::global()->bounded(62)]);
        m_path = programFolder + QLatin1Char('/') + stemOf(kind) + QLatin1Char('-') + suffix;
        name = QFile::encodeName(m_path);
        RecordTemporary(TemporaryKind::Folder, m_path);
        if (::mkdir(name.constData(), S_IRWXU) == 0) break;
        const int error = errno != 0 ? errno : EIO;
        ForgetTemporary(m_path);
        if (error != EEXIST || attempt >= 100) {
            m_error = error;
            m_path.clear();
            return;
        }
    }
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
        if (::rmdir(name.constData()) == 0) ForgetTemporary(m_path);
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
    if (::rmdir(QFile::encodeName(m_path).constData()) == 0) ForgetTemporary(m_path);
}

QString WorkFolder::errorString() const {
    return m_error == 0 ? QString() : QString::fromLocal8Bit(std::strerror(m_error));
}

void RemoveRecordedArchive(const QString& path) {
    if (removeRecordedArchive(path)) ForgetTemporary(path);
}

void RemoveInterruptedLeftovers(const QString& programFolder) {
    // What runs that no longer run recorded: archives wherever they were
    // written, and the work folders they were making.
    RemoveInterruptedRecordCopies();
    const std::vector<RecordedTemporary> recorded = TemporariesOfEndedRuns();
    // What is taken out of the record: only what is gone.
    std::vector<RecordedTemporary> gone;
    QStringList recordedFolders;
    for (const RecordedTemporary& r : recorded) {
        if (r.kind != TemporaryKind::Archive)
            recordedFolders << QDir::cleanPath(r.path);
        else if (removeRecordedArchive(r.path))
            gone.push_back(r);
    }

    const QString part = QStringLiteral("\\.%1[0-9a-f]{16}\\.part").arg(kTemporaryMark);
    const std::pair<WorkFolderKind, QRegularExpression> kinds[] = {
        {WorkFolderKind::Extracted, QRegularExpression(QStringLiteral("^[^/]+\\.mdb$"),
                                                       QRegularExpression::CaseInsensitiveOption)},
        {WorkFolderKind::Merge,
         QRegularExpression(
             QStringLiteral("^(imported-copy\\.mdb|\\.imported-copy\\.mdb%1)$").arg(part))},
        {WorkFolderKind::Backup, QRegularExpression(QStringLiteral("^snapshot-[0-9a-f]{16}$"))},
    };
    // The folders of the program folder, and those recorded elsewhere (a run
    // with another program folder).
    QStringList folders;
    for (const QString& name : namesIn(programFolder))
        folders << QDir::cleanPath(programFolder + QLatin1Char('/') + name);
    for (const QString& folder : recordedFolders)
        if (!folders.contains(folder)) folders << folder;
    for (const QString& folder : folders)
        for (const auto& [kind, databases] : kinds)
            removeWorkFolder(folder, stemOf(kind), databases, recordedFolders.contains(folder));

    // The ZIP library writes the archive under its own temporary name first.
    removeFiles(programFolder + QStringLiteral("/Backup"),
                QRegularExpression(QStringLiteral("^\\..+\\.tvb%1(\\.[A-Za-z0-9]{6})?$").arg(part)),
                &isArchiveOrUnwritten);
    removeFiles(programFolder,
                QRegularExpression(QStringLiteral("^\\..+\\.mdb%1$").arg(part),
                                   QRegularExpression::CaseInsensitiveOption),
                &IsOwnDatabaseFile);
    for (const RecordedTemporary& r : recorded)
        if (r.kind == TemporaryKind::Folder && recordedFolderIsGone(r.path)) gone.push_back(r);
    ForgetTemporaries(gone);
}

}  // namespace tilm
