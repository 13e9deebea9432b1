/*
 * Builds zip archives through libzip for the backup tests, either from in-memory entries or as a
 * single entry streamed from a head plus zeros. In-memory entries may be flagged as symbolic links
 * or AES-encrypted, and any archive can be read back as its list of entry names. Beside these are
 * file helpers that return permission bits, whole contents or a recursive listing. The remaining
 * helpers seed a season database through SqliteDb: a profile row with its readings table, single
 * readings, and Settings rows. A date-ordered dump of one readings table is used for comparisons.
 */
#pragma once

// Season files and archives for the backup tests.

#include <sys/stat.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <vector>

#include "messages.h"
#include "moddb.h"
#include "programfolder.h"
#include "schema.h"
#include "sqlitedb.h"
#include "testenv.h"

namespace tilmtest {

struct ZipEntry {
    QByteArray name;
    QByteArray data;
    // Marks the entry as a Unix symbolic link, in which case data is the link target.
    bool symlink = false;
    // Requests AES-256 with a fixed password; MakeZip then fails where libzip has no crypto
    // support.
    bool encrypted = false;
};

// Writes an archive with the given entries; returns false when the library
// cannot write one of them (encryption without crypto support).
inline bool MakeZip(const QString& path, const std::vector<ZipEntry>& entries) {
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za) return false;
    for (const ZipEntry& e : entries) {
        // The last argument 0 leaves the buffer with the caller, and libzip reads it only when
        // zip_close writes the archive, so the entries must stay alive for the whole call.
        zip_source_t* s = zip_source_buffer(za, e.data.constData(), zip_uint64_t(e.data.size()), 0);
        const zip_int64_t i = zip_file_add(za, e.name.constData(), s, ZIP_FL_ENC_RAW);
        // A failed add leaves the source with the caller, so it is freed here, and the half-built
        // archive is dropped without being written.
        if (i < 0) {
            zip_source_free(s);
            zip_discard(za);
            return false;
        }
        // Unix mode bits sit in the upper 16 bits of the external attributes, so S_IFLNK with 0777
        // shifted by 16 makes readers treat the entry as a link.
        if (e.symlink)
            zip_file_set_external_attributes(za, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(S_IFLNK | 0777) << 16);
        if (e.encrypted &&
            zip_file_set_encryption(za, zip_uint64_t(i), ZIP_EM_AES_256, "pw") != 0) {
            zip_discard(za);
            return false;
        }
    }
    // Nothing reaches the disk until zip_close, which also reports any write error.
    return zip_close(za) == 0;
}

// Writes an archive of one entry: head, then zeros up to size bytes in all,
// compressed as it is written (no buffer of that size is ever held).
inline bool MakeZeroPaddedZip(const QString& path, const char* name, const QByteArray& head,
                              quint64 size) {
    // Reading state for the streamed entry; once zip_source_function succeeds, libzip owns it and
    // deletes it through the FREE command.
    struct Source {
        QByteArray head;
        quint64 size = 0, offset = 0;
        zip_error_t error;
    };
    auto* source = new Source{head, size, 0, {}};
    zip_error_init(&source->error);
    auto callback = [](void* userdata, void* data, zip_uint64_t len,
                       zip_source_cmd_t cmd) -> zip_int64_t {
        auto* s = static_cast<Source*>(userdata);
        switch (cmd) {
            case ZIP_SOURCE_OPEN:
                s->offset = 0;
                return 0;
            case ZIP_SOURCE_READ: {
                // Each read fills up to len bytes with zeros and overlays whichever head bytes
                // fall in that window. With a 100-byte head and a 64 KiB first read, bytes 0 to 99
                // are the head and the rest are zeros. Once offset reaches size, n is 0 and the
                // entry ends; a head longer than size is cut at size.
                const quint64 n = std::min<quint64>(len, s->size - s->offset);
                auto* out = static_cast<char*>(data);
                std::memset(out, 0, n);
                for (quint64 i = 0; i < n && s->offset + i < quint64(s->head.size()); ++i)
                    out[i] = s->head[qsizetype(s->offset + i)];
                s->offset += n;
                return zip_int64_t(n);
            }
            case ZIP_SOURCE_CLOSE:
                return 0;
            // Reports size as the entry's uncompressed length.
            case ZIP_SOURCE_STAT: {
                auto* st = static_cast<zip_stat_t*>(data);
                zip_stat_init(st);
                st->size = s->size;
                st->valid |= ZIP_STAT_SIZE;
                return sizeof(zip_stat_t);
            }
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&s->error, data, len);
            // The state is deleted only here once libzip owns it, whether the archive was written
            // or the add failed.
            case ZIP_SOURCE_FREE:
                zip_error_fini(&s->error);
                delete s;
                return 0;
            // Only the commands listed here are supported; any other command falls to the default
            // branch and is answered with an unsupported-operation error.
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                      ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                      ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
            default:
                zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
                return -1;
        }
    };
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // Until zip_source_function succeeds, the state still belongs to this function, which is why
    // these two paths delete it directly.
    if (!za) {
        delete source;
        return false;
    }
    zip_source_t* zs = zip_source_function(za, callback, source);
    if (!zs) {
        delete source;
        zip_discard(za);
        return false;
    }
    const zip_int64_t i = zip_file_add(za, name, zs, ZIP_FL_ENC_RAW);
    // Level 1 deflate keeps compressing long runs of zeros quick. After a successful add the
    // archive owns the source and zip_discard releases it; only a failed add frees it directly.
    if (i < 0 || zip_set_file_compression(za, zip_uint64_t(i), ZIP_CM_DEFLATE, 1) != 0) {
        if (i < 0) zip_source_free(zs);
        zip_discard(za);
        return false;
    }
    return zip_close(za) == 0;
}

// Entry names of an archive.
inline QStringList ZipNames(const QString& path) {
    QStringList names;
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!za) return names;
    // Names are taken as stored and read as UTF-8; an archive that cannot be opened yields an
    // empty list.
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i)
        names << QString::fromUtf8(zip_get_name(za, zip_uint64_t(i), 0));
    zip_discard(za);
    return names;
}

// The permission bits of a file.
inline int FileMode(const QString& path) {
    struct stat st {};
    // Masks to the permission, setuid, setgid and sticky bits, so a result can be compared
    // directly with 0600; returns -1 when stat fails.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

inline QByteArray FileBytes(const QString& path) {
    QFile f(path);
    // An unreadable file and an empty file both give an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file below folder, relative.
inline QStringList FilesBelow(const QString& folder) {
    QStringList out;
    QDir dir(folder);
    for (const QFileInfo& fi :
         dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        // Directories are descended into rather than listed, so an empty folder leaves no trace. A
        // link to a directory is listed as one entry and not followed. Hidden files count, and
        // each level is sorted by name.
        if (fi.isDir() && !fi.isSymLink())
            for (const QString& sub : FilesBelow(fi.absoluteFilePath()))
                out << fi.fileName() + QLatin1Char('/') + sub;
        else
            out << fi.fileName();
    }
    return out;
}

// Rows of a readings table as "date time depth1", in date order.
inline QStringList Readings(tilm::SqliteDb& db, qint64 profile) {
    QStringList out;
    tilm::Statement st =
        db.prepare(QStringLiteral("SELECT Reading_Date, Reading_Time, Depth_1 FROM %1 "
                                  "ORDER BY Reading_Date, Reading_Time")
                       .arg(tilm::QuoteIdent(tilm::ReadingsTableName(profile))));
    // Depth is printed with QString::number, so 30.5 reads "30.5".
    while (st.step())
        out << st.toText(0) + QLatin1Char(' ') + st.toText(1) + QLatin1Char(' ') +
                   QString::number(st.toDouble(2));
    return out;
}

inline void AddReading(tilm::SqliteDb& db, qint64 profile, const char* date, const char* time,
                       double depth1, double temp1 = 20, qint64 id = 0) {
    const QString table = tilm::QuoteIdent(tilm::ReadingsTableName(profile));
    // A positive id sets the row's ID explicitly; otherwise the database assigns it.
    if (id > 0)
        db.exec(QStringLiteral("INSERT INTO %1 (ID, Reading_Date, Reading_Time, Depth_1, Temp_1) "
                               "VALUES (?1, ?2, ?3, ?4, ?5)")
                    .arg(table),
                {id, QString::fromLatin1(date), QString::fromLatin1(time), depth1, temp1});
    else
        db.exec(QStringLiteral("INSERT INTO %1 (Reading_Date, Reading_Time, Depth_1, Temp_1) "
                               "VALUES (?1, ?2, ?3, ?4)")
                    .arg(table),
                {QString::fromLatin1(date), QString::fromLatin1(time), depth1, temp1});
}

inline void AddProfile(tilm::SqliteDb& db, qint64 id, double uraw, double lraw) {
    // Hardware_ID and senFact are fixed values; the readings table is created only after the
    // profile row exists.
    db.exec(QStringLiteral("INSERT INTO Profile (Profile_ID, Hardware_ID, URAW, LRAW, senFact) "
                           "VALUES (?1, 7, ?2, ?3, 1)"),
            {id, uraw, lraw});
    tilm::CreateReadingsTable(db, id);
}

inline void SetSetting(tilm::SqliteDb& db, const QString& key, const QString& value) {
    // Updates first and inserts only when the update changed no row, so repeated calls keep a
    // single row per key.
    if (db.exec(QStringLiteral("UPDATE Settings SET Value = ?2 WHERE Setting = ?1"),
                {key, value}) == 0)
        db.exec(QStringLiteral("INSERT INTO Settings (Setting, Value) VALUES (?1, ?2)"),
                {key, value});
}

inline QString GetSettingRow(tilm::SqliteDb& db, const QString& key) {
    return db.scalar(QStringLiteral("SELECT Value FROM Settings WHERE Setting = ?1"), {key})
        .toString();
}

}  // namespace tilmtest
