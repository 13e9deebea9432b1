#include "ranchimport.h"

#include "messages.h"
#include "readingsimport.h"

namespace tilm {

ImportMember RanchImportMember() {
    ImportMember member;
    member.fileErrorOpening = QStringLiteral("There was a major error in file ");
    return member;
}

bool CheckRanchSelection(const QList<DownloadedFile>& listed, const QList<DownloadedFile>& ticked) {
    if (listed.isEmpty()) {
        ShowUserMessage(MessageIcon::Critical, QStringLiteral("No available profile files!"),
                        QStringLiteral("There are no profile files to import!"));
        return false;
    }
    if (ticked.isEmpty()) {
        ShowUserMessage(MessageIcon::Critical, QStringLiteral("No profiles Selected!"),
                        QStringLiteral("Please select at least one profile!"));
        return false;
    }
    return true;
}

RanchBatch ImportRanchFiles(SqliteDb& db, const QString& folder,
                            const QList<DownloadedFile>& ticked) {
    RanchBatch out;
    ReadingsImport batch(db, RanchImportMember());
    if (!batch.beginBatch()) return out;
    out.ran = true;
    for (const DownloadedFile& f : ticked)
        batch.ImportReadingsFile(folder + QLatin1Char('/') + f.fileName, f.listText);
    out.batchError = batch.batchError();
    if (out.batchError)
        ShowUserMessage(
            MessageIcon::Information, QStringLiteral("Errors in file!"),
            QStringLiteral("There were some errors in the file. These records were not imported!"));
    out.summary = batch.summaryText();
    return out;
}

}  // namespace tilm
