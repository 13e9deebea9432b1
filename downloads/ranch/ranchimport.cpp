/*
 * Imports each ticked readings file through one ReadingsImport batch set up by RanchImportMember
 * and collects the profiles whose file came through whole. When the batch cannot begin, the result
 * stays not ran and no file is read. After the last file, a batch error gives one information box,
 * and the batch's summary text is copied into the result.
 */
#include "ranchimport.h"

#include "messages.h"
#include "readingsimport.h"

namespace tilm {

ImportMember RanchImportMember() {
    return {
        .fileErrorOpening = QStringLiteral("There was a major error in file "),
    };
}

RanchBatch ImportRanchFiles(SqliteDb& db, const QString& folder,
                            const QList<DownloadedFile>& ticked) {
    RanchBatch out;
    ReadingsImport batch(db, RanchImportMember());
    if (!batch.beginBatch()) return out;
    out.ran = true;
    for (const DownloadedFile& f : ticked) {
        const FileImportResult r =
            batch.ImportReadingsFile(folder + QLatin1Char('/') + f.fileName, f.listText);
        // Only an Imported outcome counts, and the profile comes from the list text, not from the
        // file name.
        if (r.outcome == FileImportResult::Outcome::Imported)
            out.imported.insert(ParseProfileId(f.listText));
    }
    out.batchError = batch.batchError();
    if (out.batchError)
        ShowUserMessage(
            MessageIcon::Information, QStringLiteral("Errors in file!"),
            QStringLiteral("There were some errors in the file. These records were not imported!"));
    out.summary = batch.summaryText();
    return out;
}

}  // namespace tilm
