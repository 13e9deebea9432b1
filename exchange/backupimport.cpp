#include "backupimport.h"

#include <QFileInfo>

#include "mlstrings.h"

namespace tilm {

QString ImportTargetPath(const QString& archivePath, const QString& programFolder) {
    const QString name = QFileInfo(archivePath).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString title = dot < 0 ? name : name.left(dot);
    if (!IsPlainFileName(title) ||
        title.compare(QLatin1String("TilmDefDB"), Qt::CaseInsensitive) == 0 ||
        title.startsWith(QLatin1String("new")))
        throw ExchangeError(LoadText(1809).arg(name));
    return programFolder + QLatin1Char('/') + title + QStringLiteral(".mdb");
}

void CheckImportedDatabase(const QString& path) {
    SqliteDb db;
    try {
        db.open(path, SqliteDb::Mode::ReadOnly);
        if (!db.hasTable(QStringLiteral("Settings")))
            throw ExchangeError(LoadText(1810).arg(QFileInfo(path).fileName()));
    } catch (const DbError& e) {
        throw ExchangeError(LoadText(1811).arg(QFileInfo(path).fileName(), e.message()));
    }
}

PreparedImport PrepareBackupImport(const QString& archivePath, const QString& programFolder,
                                   qint64 sizeLimit) {
    PreparedImport prepared;
    prepared.target = ImportTargetPath(archivePath, programFolder);
    prepared.folder =
        std::make_unique<QTemporaryDir>(programFolder + QStringLiteral("/Extracted-XXXXXX"));
    if (!prepared.folder->isValid())
        throw ExchangeError(LoadText(1802).arg(archivePath, prepared.folder->errorString()));
    prepared.extracted = ExtractBackupArchive(archivePath, prepared.folder->path(), sizeLimit);
    CheckImportedDatabase(prepared.extracted);
    return prepared;
}

}  // namespace tilm
