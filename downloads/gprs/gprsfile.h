#pragma once

// The GPRS units' telemetry files and their import, the GPRS member of the
// readings import.
//
// A file is a sequence of records, each ended by "#"; carriage returns are
// ignored, line feeds are ordinary characters, text after the last "#" is
// ignored. A record's first character is dropped (normally the line feed
// after the previous "#"), then its lead-in up to and including the first
// comma ("$GPRS,"); the rest is an RF event record (profile id, YYMMDDhhmm,
// moisture, temperature and tail fields in hexadecimal).
//
// Unlike the shared import, readings dated later than now are stored, and
// the local copy stays where it was fetched. A record with fewer than five
// fields fails the file: as with every import, nothing of a failed file is
// stored.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

#include "eventrecord.h"
#include "readingsimport.h"

namespace tilm {

// The 17 comma-separated fields of a readings line, without any double
// quote, of a record's fields 0 to 4 (the text after its lead-in).
QByteArray DecodeGPRSRecord(QByteArrayView fields);
QByteArray DecodeGPRSRecord(const EventFields& fields);

// Reads one record (without its "#"). A record after the last "#"
// (terminated false) is ignored; one whose time or values are garbled is not
// readable.
LineStatus ReadGPRSRecord(QByteArrayView record, bool terminated, Reading& out);

// The GPRS member of the readings import.
ImportMember GPRSImportMember();

// Imports the local copy of one telemetry file into the readings table of
// profileId (decimal text). A failed file shows the file-error box through
// showMessage (ShowUserMessage when not set).
FileImportResult ImportGPRSFile(
    SqliteDb& db, const QString& localPath, const QString& profileId,
    const std::function<void(MessageIcon, const QString&, const QString&)>& showMessage = {});

}  // namespace tilm
