#include "backupimport.h"

#include <QFileInfo>

#include "fileplace.h"
#include "mlstrings.h"
#include "season.h"

namespace tilm {

namespace {
const QString kCompactionPrefix = QStringLiteral("new");

bool fileIn(const QString& folder, const QString& name) {
    return QFileInfo::exists(folder + QLatin1Char('/') + name);
}
}  // namespace

QString ImportTargetPath(const QString& archivePath, const QString& programFolder) {
    const QString name = QFileInfo(archivePath).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString title = dot < 0 ? name : name.left(dot);
    const QString file = title + QStringLiteral(".mdb");
    // The compaction of a season file writes its copy under "new" and the
    // file's name, and takes a database of ours under that name for a copy
    // it left: a restored file never pairs with another that way.
    const QString partner = title.mid(kCompactionPrefix.size()) + QStringLiteral(".mdb");
    const bool compactionCopyName =
        title.startsWith(kCompactionPrefix) &&
        (IsSeasonDatabaseFileName(partner) || fileIn(programFolder, partner));
    const bool hasCompactionCopy =
        !fileIn(programFolder, file) && fileIn(programFolder, kCompactionPrefix + file);
    if (!IsPlainFileName(title) ||
        title.compare(QLatin1String("TilmDefDB"), Qt::CaseInsensitive) == 0 || compactionCopyName ||
        hasCompactionCopy)
        throw ExchangeError(LoadText(1809).arg(name));
    return programFolder + QLatin1Char('/') + file;
}

void CheckImportedDatabase(const QString& path, const QString& shownAs) {
    const QString shown = shownAs.isEmpty() ? QFileInfo(path).fileName() : shownAs;
    SqliteDb db;
    try {
        db.open(path, SqliteDb::Mode::ReadOnly);
        if (!db.hasTable(QStringLiteral("Settings")))
            throw ExchangeError(LoadText(1810).arg(shown));
    } catch (const DbError& e) {
        // The reasons name the file they opened, which is a temporary one.
        QString message = e.message();
        if (!shownAs.isEmpty() && message.contains(path)) {
            message.replace(path, shownAs);
            throw ExchangeError(message);
        }
        throw ExchangeError(LoadText(1811).arg(shown, message));
    }
}

PreparedImport PrepareBackupImport(const QString& archivePath, const QString& programFolder,
                                   qint64 sizeLimit) {
    PreparedImport prepared;
    prepared.target = ImportTargetPath(archivePath, programFolder);
    prepared.folder = std::make_unique<WorkFolder>(programFolder, WorkFolderKind::Extracted);
    // The folder lies on the disk the season file goes to, and nothing of
    // the archive was read yet: what refused it is the user's to mend there.
    if (!prepared.folder->isValid()) {
        if (IsDiskFull(prepared.folder->error()))
            throw DiskFullError(DiskFullText(prepared.target));
        throw ExchangeError(LoadText(1808).arg(prepared.target, prepared.folder->errorString()));
    }
    try {
        prepared.extracted = ExtractBackupArchive(archivePath, prepared.folder->path(), sizeLimit);
    } catch (const DiskFullError&) {
        // The unpacked copy lies on the disk the season file goes to: the
        // user is told of that one.
        throw DiskFullError(DiskFullText(prepared.target));
    }
    CheckImportedDatabase(prepared.extracted,
                          ArchiveEntryName(archivePath, QFileInfo(prepared.extracted).fileName()));
    return prepared;
}

}  // namespace tilm
