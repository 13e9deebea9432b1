/*
 * Turns GPRS telemetry records into readings. ReadGPRSRecord trims each "#"-ended record down to
 * its event fields and checks them. DecodeGPRSRecord then renders those fields as a plain readings
 * line, which goes to the shared CSV parser. GPRSImportMember packages this reader with the file's
 * import settings, and ImportGPRSFile runs the shared ReadingsImport with it on one local file.
 */
#include "gprsfile.h"

#include "eventrecord.h"

namespace tilm {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

}  // namespace

QByteArray DecodeGPRSRecord(const EventFields& fields) {
    QByteArray out;
    out.reserve(160);
    AppendEventRecordPlain(fields, out);
    return out;
}

QByteArray DecodeGPRSRecord(QByteArrayView fields) {
    return DecodeGPRSRecord(SplitEventRecord(fields));
}

LineStatus ReadGPRSRecord(QByteArrayView record, bool terminated, Reading& out) {
    if (!terminated) return LineStatus::Empty;
    // The first character is dropped before the blank test, so a record holding only the line feed
    // after the previous "#" counts as empty.
    if (!record.isEmpty()) record = record.sliced(1);
    bool blank = true;
    for (char c : record) blank = blank && isBlank(c);
    if (blank) return LineStatus::Empty;
    const qsizetype leadIn = record.indexOf(',');
    if (leadIn >= 0) record = record.sliced(leadIn + 1);
    // Four commas make the five fields 0 to 4; a record with fewer is returned as Broken rather
    // than Unreadable.
    if (record.count(',') < 4) return LineStatus::Broken;
    // A record whose time or values are garbled is no reading (not one of
    // zeros): it is counted among the lines not readable.
    const EventFields fields = SplitEventRecord(record);
    if (!EventFieldsReadable(fields)) return LineStatus::Unreadable;
    return ParseReadingsCsvLine(DecodeGPRSRecord(fields), true, out);
}

ImportMember GPRSImportMember() {
    return {
        .readLine = ReadGPRSRecord,
        .recordEnd = '#',
        .leaveFileInPlace = true,
        .storeFutureReadings = true,
    };
}

FileImportResult ImportGPRSFile(
    SqliteDb& db, const QString& localPath, const QString& profileId,
    const std::function<void(MessageIcon, const QString&, const QString&)>& showMessage) {
    ReadingsImport import(db, GPRSImportMember());
    if (showMessage) import.showMessage = showMessage;
    return import.ImportReadingsFile(QString(), localPath, profileId);
}

}  // namespace tilm
