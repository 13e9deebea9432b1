#pragma once

// The checks of a backup import before anything of the user's is touched:
// the target name taken from the archive's name, the unpacking into a fresh
// temporary folder and the test that the unpacked file is a season database.

#include <QString>
#include <memory>

#include "backuparchive.h"
#include "leftovers.h"

namespace tilm {

// <programFolder>/<archive title>.mdb, where the title is the archive's file
// name without its last extension. Refuses (ExchangeError) a title that is
// empty, holds a separator or a control character, or names the template
// TilmDefDB (any case); and a name the compaction of another file uses for
// its copy ("new" and a season file's name such as 2024.mdb, or the name of
// a file in programFolder), or a new file whose compaction copy name is
// taken in programFolder.
QString ImportTargetPath(const QString& archivePath, const QString& programFolder);

// Refuses (ExchangeError) a file that is not one of our season databases or
// has no Settings table. The message names the file as shownAs (by default
// its file name).
void CheckImportedDatabase(const QString& path, const QString& shownAs = QString());

struct PreparedImport {
    std::unique_ptr<WorkFolder> folder;  // removed with the object
    QString extracted;                   // the unpacked database
    QString target;                      // where it goes
};

// Works out the target, unpacks the archive into a fresh work folder of
// programFolder (WorkFolderKind::Extracted) and checks the unpacked database. Throws ExchangeError;
// nothing outside the temporary folder is written.
PreparedImport PrepareBackupImport(const QString& archivePath, const QString& programFolder,
                                   qint64 sizeLimit = kDefaultImportSizeLimit);

}  // namespace tilm
