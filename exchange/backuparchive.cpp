/*
 * Writes and reads the season backup archives, a zip with one database entry. Writing copies the
 * open database through the SQLite online backup into a snapshot in the work folder, then deflates
 * it into a temporary file beside the destination. That temporary is flushed, renamed into place,
 * and recorded until then so that a later start can remove it. Reading finds the one .mdb entry
 * and checks its name, type, encryption, declared size, header and first page before writing
 * anything, then streams it into a new file. Failures throw ExchangeError, or DiskFullError naming
 * a place the farmer knows; the file also names and prunes automatic backups and replaces files
 * through flushed temporaries.
 */
#include "backuparchive.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <memory>

#include "fileplace.h"
#include "leftovers.h"
#include "mlstrings.h"

namespace tilm {

namespace {

// Reads errno when called, so it must come straight after the failing call, before anything else
// can change errno.
QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Renames from over to (see RenameIntoPlace), flushing the folder after.
// Returns the reason of a failure, empty when done; crossDevice tells a
// rename refused because the two lie on different file systems.
QString renameIntoPlace(const QString& from, const QString& to, bool* crossDevice = nullptr) {
    // Cleared first, so the caller sees false on success and on failures that are not a refused
    // rename.
    if (crossDevice) *crossDevice = false;
    try {
        const int error = RenameIntoPlace(from, to, FolderSync::AfterRename);
        if (error == 0) return QString();
        // EXDEV is the answer for a rename across file systems; MoveFileIntoPlace then falls back
        // to copying.
        if (crossDevice) *crossDevice = error == EXDEV;
        return QString::fromLocal8Bit(std::strerror(error));
    } catch (const DbError& e) {
        return e.message();
    }
}

// The engine's answer rc on target says that the disk is full.
bool engineFoundDiskFull(sqlite3* target, int rc) {
    // SQLite keeps the primary result code in the low byte of an extended code, so masking with
    // 0xff also catches extended forms of SQLITE_FULL. Otherwise the connection's extended code
    // and the system errno it saw are checked.
    if ((rc & 0xff) == SQLITE_FULL) return true;
    if (!target) return false;
    return (sqlite3_extended_errcode(target) & 0xff) == SQLITE_FULL ||
           IsDiskFull(sqlite3_system_errno(target));
}

// Writes a consistent copy of db into the new file snapshotPath. A full
// disk is told as such, naming shownAs, the folder the farmer knows.
void snapshotDatabase(SqliteDb& db, const QString& snapshotPath, const QString& shownAs) {
    sqlite3* target = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(snapshotPath).constData(), &target,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE,
                             nullptr);
    if (rc != SQLITE_OK) {
        // A failed open may still hand back a handle. Its message is more specific than the code's
        // generic text, and the handle must still be closed.
        const QString why = QString::fromUtf8(target ? sqlite3_errmsg(target) : sqlite3_errstr(rc));
        const bool full = engineFoundDiskFull(target, rc);
        sqlite3_close(target);
        if (full) throw DiskFullError(DiskFullText(shownAs));
        throw ExchangeError(LoadText(1800).arg(why));
    }
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", db.handle(), "main");
    if (!backup) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(target));
        sqlite3_close(target);
        throw ExchangeError(LoadText(1800).arg(why));
    }
    // A step count of -1 copies every page in one step. finish releases the backup, and its result
    // replaces SQLITE_DONE, so an error met while finishing is not lost.
    rc = sqlite3_backup_step(backup, -1);
    const int finish = sqlite3_backup_finish(backup);
    if (rc == SQLITE_DONE) rc = finish;
    // The reason is read before the handle is closed, since close frees it.
    const QString why = QString::fromUtf8(
        rc == SQLITE_OK || rc == SQLITE_DONE
            ? ""
            : (sqlite3_errcode(target) != SQLITE_OK ? sqlite3_errmsg(target) : sqlite3_errstr(rc)));
    const bool full = rc != SQLITE_OK && rc != SQLITE_DONE && engineFoundDiskFull(target, rc);
    const int closed = sqlite3_close(target);
    // A full disk met while closing counts too, as when the last pages are written out then.
    if (full || (closed & 0xff) == SQLITE_FULL) throw DiskFullError(DiskFullText(shownAs));
    // Any other failure of the copy or of the close becomes text 1800. When the copy gave no
    // reason, the close's code text is used.
    if ((rc != SQLITE_OK && rc != SQLITE_DONE) || closed != SQLITE_OK)
        throw ExchangeError(
            LoadText(1800).arg(why.isEmpty() ? QString::fromUtf8(sqlite3_errstr(closed)) : why));
}

// Compresses file into a new archive at archivePath as its one entry; a
// full disk names shownAs, the archive the farmer chose.
void zipOneFile(const QString& file, const QString& entryName, const QString& archivePath,
                const QString& shownAs) {
    int error = 0;
    // ZIP_EXCL makes the open fail when the archive already exists, so no file is overwritten
    // here.
    zip_t* za = zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        const QString why = QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        throw ExchangeError(LoadText(1801).arg(archivePath, why));
    }
    // Discards the unfinished archive, so nothing partial is written, before throwing.
    auto fail = [&](const QString& why) {
        zip_discard(za);
        throw ExchangeError(LoadText(1801).arg(archivePath, why));
    };
    zip_source_t* source = zip_source_file(za, QFile::encodeName(file).constData(), 0, 0);
    if (!source) fail(QString::fromUtf8(zip_strerror(za)));
    const zip_int64_t index =
        zip_file_add(za, entryName.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // A source that zip_file_add refused still belongs to the caller and is freed here. An
        // added source belongs to the archive.
        zip_source_free(source);
        fail(QString::fromUtf8(zip_strerror(za)));
    }
    if (zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE,
                                 kArchiveCompressionLevel) != 0)
        fail(QString::fromUtf8(zip_strerror(za)));
    // libzip writes the archive only at zip_close, so errors from reading the snapshot,
    // compressing or writing appear here.
    if (zip_close(za) != 0) {
        // A full disk is no fault of the archive: the farmer frees space.
        if (IsDiskFull(zip_error_code_system(zip_get_error(za)))) {
            zip_discard(za);
            throw DiskFullError(DiskFullText(shownAs));
        }
        fail(QString::fromUtf8(zip_strerror(za)));
    }
}

}  // namespace

void WriteBackupArchive(SqliteDb& db, const QString& entryName, const QString& destination,
                        const QString& workFolder) {
    // A random 64-bit number in 16 zero-padded hex digits names the snapshot; the number 255 gives
    // "snapshot-00000000000000ff".
    const QString snapshot =
        workFolder + QStringLiteral("/snapshot-%1")
                         .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    const QString temporary = TemporaryNameBeside(destination);
    // The work folder lies in the folder the farmer knows (the program
    // folder), the temporary archive beside the archive he chose.
    const QString workPlace = QFileInfo(workFolder).absolutePath();
    // Reads errno, so it is called right after the failing system call. ENOSPC-like errors become
    // DiskFullError naming the destination.
    const auto failed = [&] {
        if (IsDiskFull(errno)) throw DiskFullError(DiskFullText(destination));
        throw ExchangeError(LoadText(1801).arg(destination, systemError()));
    };
    // Wherever it is written, the next start finds it should this run stop
    // before it is renamed or removed.
    RecordTemporary(TemporaryKind::Archive, temporary);
    try {
        snapshotDatabase(db, snapshot, workPlace);
        zipOneFile(snapshot, entryName, temporary, destination);
        QFile::remove(snapshot);
        // Mode 0600 makes the archive readable and writable by its owner only.
        if (::chmod(QFile::encodeName(temporary).constData(), S_IRUSR | S_IWUSR) != 0) failed();
        // The archive is on the disk before it takes its name: a power cut
        // never leaves an empty archive under the name of a good one.
        if (!SyncFile(temporary)) failed();
        // The temporary lies beside the destination, so the rename stays within one file system.
        if (::rename(QFile::encodeName(temporary).constData(),
                     QFile::encodeName(destination).constData()) != 0)
            failed();
        // Once renamed, the temporary name no longer exists, so its record is dropped before the
        // folder is flushed.
        ForgetTemporary(temporary);
        if (!SyncFolder(QFileInfo(destination).absolutePath())) failed();
    } catch (...) {
        // The cleanup runs for every failure, and the rethrow keeps the original error for the
        // caller.
        QFile::remove(snapshot);
        QFile::remove(temporary);
        // Recorded until it is gone: one on a stick pulled out is removed
        // by the start that finds it again.
        RemoveRecordedArchive(temporary);
        throw;
    }
}

void WriteBackupArchive(const QString& databasePath, const QString& destination,
                        const QString& workFolder) {
    SqliteDb db;
    try {
        // The database is opened read-only; a failure to open becomes ExchangeError with text
        // 1800.
        db.open(databasePath, SqliteDb::Mode::ReadOnly);
    } catch (const DbError& e) {
        throw ExchangeError(LoadText(1800).arg(e.message()));
    }
    // The zip entry takes the database's own file name.
    WriteBackupArchive(db, QFileInfo(databasePath).fileName(), destination, workFolder);
}

QString AutoBackupFileName(const QString& title, const QDateTime& when) {
    // The name is the title, " - ", an eight-digit date, a space, a six-digit time and ".tvb".
    // IsAutoBackupOf checks that same form.
    return QStringLiteral("%1 - %2.tvb")
        .arg(title, when.toString(QStringLiteral("yyyyMMdd HHmmss")));
}

bool IsAutoBackupOf(const QString& name, const QString& title) {
    const QString prefix = title + QStringLiteral(" - ");
    if (!name.startsWith(prefix) || !name.endsWith(QLatin1String(".tvb"))) return false;
    // The stamp lies between the prefix and the 4 characters of ".tvb".
    const QString stamp = name.mid(prefix.size(), name.size() - prefix.size() - 4);
    static const QRegularExpression form(QStringLiteral("^\\d{8} \\d{6}$"));
    if (!form.match(stamp).hasMatch()) return false;
    // The pattern only checks digits, so the parse refuses stamps that are no real date and time,
    // such as a month of 13.
    return QDateTime::fromString(stamp, QStringLiteral("yyyyMMdd HHmmss")).isValid();
}

// Only this title's automatic backups count. The candidate is the earliest one created strictly
// before today's midnight, and on equal times the first in listing wins. One is returned only when
// there are more than 3 in all, so with four backups, one made today, the earliest of the other
// three is pruned, and with three nothing is.
std::optional<QString> AutoBackupToPrune(const std::vector<SeasonFileEntry>& listing,
                                         const QString& title, const QDate& today) {
    const QDateTime midnight(today, QTime(0, 0));
    int count = 0;
    std::optional<QString> candidate;
    QDateTime earliest = midnight;
    for (const SeasonFileEntry& e : listing) {
        if (!IsAutoBackupOf(e.name, title)) continue;
        ++count;
        if (e.created < earliest) {
            earliest = e.created;
            candidate = e.name;
        }
    }
    if (count > 3) return candidate;
    return std::nullopt;
}

// Empty, "." and "..", control characters, DEL, slash, backslash, colon and U+FFFD are refused. Qt
// puts U+FFFD in place of bytes that are not valid UTF-8.
bool IsPlainFileName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    for (const QChar c : name) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == 0x7f || c == QLatin1Char('/') || c == QLatin1Char('\\') ||
            c == QLatin1Char(':') || c == QChar::ReplacementCharacter)
            return false;
    }
    return true;
}

QString ExtractBackupArchive(const QString& archivePath, const QString& folder, qint64 sizeLimit) {
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &error);
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        const QString why = QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        throw ExchangeError(LoadText(1802).arg(archivePath, why));
    }
    // The archive is opened read-only, and the guard discards it on every way out.
    std::unique_ptr<zip_t, void (*)(zip_t*)> guard(za, [](zip_t* z) { zip_discard(z); });

    const zip_int64_t count = zip_get_num_entries(za, 0);
    zip_int64_t found = -1;
    QString entryName;
    for (zip_int64_t i = 0; i < count; ++i) {
        // Raw bytes are used so the name can be checked to survive a round trip through UTF-8
        // unchanged.
        const char* raw = zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (!raw) continue;
        const QByteArray bytes(raw);
        const QString name = QString::fromUtf8(bytes);
        // Entries not ending in .mdb, in any case, are skipped. A second .mdb entry is refused,
        // and so is an archive with none.
        if (!name.endsWith(QLatin1String(".mdb"), Qt::CaseInsensitive)) continue;
        if (!IsPlainFileName(name) || name.toUtf8() != bytes)
            throw ExchangeError(LoadText(1803).arg(name));
        if (found >= 0) throw ExchangeError(LoadText(1804));
        found = i;
        entryName = name;
    }
    if (found < 0) throw ExchangeError(LoadText(1805));

    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    // For Unix entries the high 16 bits of the external attributes hold the file mode. A stated
    // type other than a regular file, such as a link, is refused; entries without Unix attributes
    // pass.
    if (zip_file_get_external_attributes(za, zip_uint64_t(found), 0, &opsys, &attributes) == 0 &&
        opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) != 0 &&
        ((attributes >> 16) & S_IFMT) != S_IFREG)
        throw ExchangeError(LoadText(1803).arg(entryName));
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, zip_uint64_t(found), 0, &st) != 0)
        throw ExchangeError(LoadText(1802).arg(archivePath, QString::fromUtf8(zip_strerror(za))));
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
        throw ExchangeError(LoadText(1806).arg(entryName));
    // The size must be known and no larger than sizeLimit before any of the entry is read.
    if (!(st.valid & ZIP_STAT_SIZE) || st.size > zip_uint64_t(sizeLimit))
        throw ExchangeError(LoadText(1807).arg(entryName));

    zip_file_t* zf = zip_fopen_index(za, zip_uint64_t(found), 0);
    if (!zf)
        throw ExchangeError(LoadText(1802).arg(archivePath, QString::fromUtf8(zip_strerror(za))));
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> entry(zf, zip_fclose);
    const QString shownAs = ArchiveEntryName(archivePath, entryName);

    // The header comes first: an entry that is no season database, or whose
    // header gives another size than the archive declares, is refused before
    // anything of it is written.
    QByteArray head;
    // zip_fread may return fewer bytes than asked for, so the loop repeats. At the entry's end it
    // stops with a short head, which EntryHeaderProblem then judges.
    while (head.size() < kDatabaseHeaderSize) {
        char chunk[kDatabaseHeaderSize];
        const zip_int64_t n = zip_fread(zf, chunk, zip_uint64_t(kDatabaseHeaderSize - head.size()));
        if (n < 0)
            throw ExchangeError(
                LoadText(1802).arg(archivePath, QString::fromUtf8(zip_file_strerror(zf))));
        if (n == 0) break;
        head.append(chunk, qsizetype(n));
    }
    if (const QString problem = EntryHeaderProblem(head, st.size, shownAs); !problem.isEmpty())
        throw ExchangeError(problem);
    // Then the whole first page: an entry whose header is consistent but is
    // not ours, or whose first page does not start the way a database's
    // does, is refused before anything of it is written, however large it
    // says it is.
    QByteArray first = head;
    // The page size comes from the header that has just passed its checks. An entry ending before
    // one full page is refused as text 1807.
    const qint64 pageSize = DatabaseHeader(head, qint64(st.size)).pageSize();
    first.resize(pageSize);
    for (qint64 have = head.size(); have < pageSize;) {
        const zip_int64_t n = zip_fread(zf, first.data() + have, zip_uint64_t(pageSize - have));
        if (n < 0)
            throw ExchangeError(
                LoadText(1802).arg(archivePath, QString::fromUtf8(zip_file_strerror(zf))));
        if (n == 0) throw ExchangeError(LoadText(1807).arg(entryName));
        have += n;
    }
    if (const QString problem = EntryFirstPageProblem(first, st.size, shownAs); !problem.isEmpty())
        throw ExchangeError(problem);

    const QString target = QDir(folder).filePath(entryName);
    // O_EXCL and O_NOFOLLOW refuse an existing file or a link at the target, so nothing already
    // there is written through. The new file is 0600.
    const int fd = ::open(QFile::encodeName(target).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        if (IsDiskFull(errno)) throw DiskFullError(DiskFullText(target));
        throw ExchangeError(LoadText(1808).arg(target, systemError()));
    }
    QString failure;
    bool diskFull = false;
    // A failed write, flush or close of the unpacked file: the disk may be
    // full, which is no fault of the archive.
    const auto notWritten = [&] {
        diskFull = IsDiskFull(errno);
        return diskFull ? DiskFullText(target) : LoadText(1808).arg(target, systemError());
    };
    auto writeAll = [&](const char* data, qint64 size) {
        for (qint64 done = 0; done < size;) {
            const ssize_t w = ::write(fd, data + done, size_t(size - done));
            if (w < 0) {
                // A write interrupted by a signal is retried; a short write continues from where
                // it stopped.
                if (errno == EINTR) continue;
                failure = notWritten();
                return;
            }
            done += w;
        }
    };
    qint64 total = first.size();
    writeAll(first.constData(), first.size());
    std::unique_ptr<char[]> buffer(new char[1 << 20]);
    while (failure.isEmpty()) {
        const zip_int64_t n = zip_fread(zf, buffer.get(), 1 << 20);
        if (n < 0) {
            failure = LoadText(1802).arg(archivePath, QString::fromUtf8(zip_file_strerror(zf)));
            break;
        }
        if (n == 0) break;
        total += n;
        // Streaming stops as soon as the bytes pass sizeLimit or the declared size. An entry that
        // understates its size cannot fill the disk beyond the limit.
        if (total > sizeLimit || zip_uint64_t(total) > st.size) {
            failure = LoadText(1807).arg(entryName);
            break;
        }
        writeAll(buffer.get(), n);
    }
    // The entry is closed before the size check and the flush.
    entry.reset();
    // An entry shorter than it declared is refused too.
    if (failure.isEmpty() && zip_uint64_t(total) != st.size)
        failure = LoadText(1807).arg(entryName);
    if (failure.isEmpty() && !SyncFileDescriptor(fd, target)) failure = notWritten();
    // The descriptor is always closed; its failure is reported only when nothing failed earlier.
    if (::close(fd) != 0 && failure.isEmpty()) failure = notWritten();
    if (!failure.isEmpty()) {
        // The partly written file is removed before throwing.
        QFile::remove(target);
        if (diskFull) throw DiskFullError(failure);
        throw ExchangeError(failure);
    }
    return target;
}

QString ArchiveEntryName(const QString& archivePath, const QString& entryName) {
    return LoadText(1904).arg(entryName, archivePath);
}

QString EntryHeaderProblem(const QByteArray& head, quint64 size, const QString& shownAs) {
    const DatabaseHeader header(head, qint64(size));
    // An entry of declared size 0 skips the start and page-size checks and goes straight to the
    // header's own problem check.
    if (size != 0) {
        if (!header.startsLikeDatabase()) return LoadText(1726).arg(shownAs);
        const qint64 pageSize = header.pageSize();
        // A complete header's page size must be a power of two of at least 512. For 4096, 4096 &
        // 4095 is 0 and passes; for 3000, 3000 & 2999 is not 0 and it is refused.
        if (header.complete() && (pageSize < 512 || (pageSize & (pageSize - 1)) != 0))
            return LoadText(1726).arg(shownAs);
    }
    if (const QString problem = header.problem(shownAs); !problem.isEmpty()) return problem;
    // Without a page count the header can trust, the entry must still be
    // whole pages.
    const qint64 promised = header.promisedSize();
    // With a promised size the entry must match it exactly. Otherwise it must be whole pages: 8192
    // bytes with 4096-byte pages pass, and 8200 do not.
    if (promised != 0 ? qint64(size) != promised : qint64(size) % header.pageSize() != 0)
        return LoadText(1905).arg(shownAs).arg(size).arg(promised);
    return QString();
}

namespace {
// Fields of the database file are big-endian.
quint32 u16At(const QByteArray& bytes, qsizetype offset) {
    return (quint32(quint8(bytes[offset])) << 8) | quint32(quint8(bytes[offset + 1]));
}

quint32 u32At(const QByteArray& bytes, qsizetype offset) {
    return (u16At(bytes, offset) << 16) | u16At(bytes, offset + 2);
}

// The first page of a database file, size bytes in all, holds the root of
// its schema table after the header: a table b-tree page whose header, cell
// pointers and free space lie where a sound page has them.
bool soundFirstPage(const QByteArray& page, quint64 size) {
    const qsizetype pageSize = page.size();
    // Usable bytes of each page, and the payload fractions every database has.
    const qsizetype usable = pageSize - quint8(page[20]);
    if (usable < 480 || quint8(page[21]) != 64 || quint8(page[22]) != 32 || quint8(page[23]) != 32)
        return false;
    constexpr qsizetype b = kDatabaseHeaderSize;
    // On the first page the b-tree page header starts right after the database header.
    const quint8 type = quint8(page[b]);
    if (type != 0x0D && type != 0x05) return false;  // table b-tree leaf, interior
    // An interior page's header has 4 more bytes than a leaf's, for the right-most child pointer.
    const qsizetype headerEnd = b + (type == 0x05 ? 12 : 8);
    const qsizetype cells = u16At(page, b + 3);
    const qsizetype pointersEnd = headerEnd + 2 * cells;
    // Offset 3 gives the cell count and offset 5 the start of the cell content area, where 0
    // stands for 65536.
    qsizetype content = u16At(page, b + 5);
    if (content == 0) content = 65536;
    if (pointersEnd > usable || content < pointersEnd || content > usable) return false;
    if (quint8(page[b + 7]) > 60) return false;  // fragmented free bytes
    const qsizetype freeBlock = u16At(page, b + 1);
    // The first freeblock, when there is one, must lie in the content area with room for its own
    // 4-byte header.
    if (freeBlock != 0 && (freeBlock < content || freeBlock > usable - 4)) return false;
    for (qsizetype i = 0; i < cells; ++i) {
        const qsizetype cell = u16At(page, headerEnd + 2 * i);
        if (cell < content || cell > usable - 4) return false;
    }
    if (type == 0x05) {
        const quint64 child = u32At(page, b + 8);
        // The right-most child must be a page after the first and within the file: 16384 bytes of
        // 4096-byte pages allow children 2 to 4.
        if (child < 2 || child > size / quint64(pageSize)) return false;
    }
    return true;
}
}  // namespace

QString EntryFirstPageProblem(const QByteArray& page, quint64 size, const QString& shownAs) {
    const DatabaseHeader header(page, qint64(size));
    // A page that is too short, lacks the magic or carries another application id at offset 68 is
    // not a database of this program (text 1726). One of ours that fails the structure checks gets
    // text 2300.
    if (page.size() < 512 || !header.hasMagic() ||
        header.u32(68) != quint32(SqliteDb::kApplicationId))
        return LoadText(1726).arg(shownAs);
    if (!soundFirstPage(page, size)) return LoadText(2300).arg(shownAs);
    return QString();
}

// Copies source into a new temporary beside destination, flushes and closes it, then renames it
// over destination. Any failure removes the temporary and throws text 1808, or DiskFullError when
// a write, flush or close found the disk full.
void ReplaceFileAtomically(const QString& source, const QString& destination) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw ExchangeError(LoadText(1808).arg(destination, in.errorString()));
    const QString temporary = TemporaryNameBeside(destination);
    const int fd = ::open(QFile::encodeName(temporary).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        if (IsDiskFull(errno)) throw DiskFullError(DiskFullText(destination));
        throw ExchangeError(LoadText(1808).arg(destination, systemError()));
    }
    QString failure;
    bool diskFull = false;
    // A failed write, flush or close: the disk may be full.
    const auto notWritten = [&] {
        diskFull = IsDiskFull(errno);
        // Reads errno of the call that just failed, before anything else can change it.
        return systemError();
    };
    std::unique_ptr<char[]> buffer(new char[1 << 20]);
    for (;;) {
        const qint64 n = in.read(buffer.get(), 1 << 20);
        if (n < 0) {
            failure = in.errorString();
            break;
        }
        if (n == 0) break;
        for (qint64 done = 0; done < n;) {
            const ssize_t w = ::write(fd, buffer.get() + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                failure = notWritten();
                break;
            }
            done += w;
        }
        if (!failure.isEmpty()) break;
    }
    if (failure.isEmpty() && !SyncFileDescriptor(fd, temporary)) failure = notWritten();
    if (::close(fd) != 0 && failure.isEmpty()) failure = notWritten();
    // The rename runs only when copy, flush and close all succeeded.
    if (failure.isEmpty()) failure = renameIntoPlace(temporary, destination);
    if (!failure.isEmpty()) {
        QFile::remove(temporary);
        if (diskFull) throw DiskFullError(DiskFullText(destination));
        throw ExchangeError(LoadText(1808).arg(destination, failure));
    }
}

void MoveFileIntoPlace(const QString& source, const QString& destination) {
    bool crossDevice = false;
    // A plain rename is tried first. Only a rename refused across file systems falls back to the
    // copy, after which the source is removed; any other refusal throws.
    const QString failure = renameIntoPlace(source, destination, &crossDevice);
    if (failure.isEmpty()) return;
    if (!crossDevice) throw ExchangeError(LoadText(1808).arg(destination, failure));
    ReplaceFileAtomically(source, destination);
    QFile::remove(source);
}

}  // namespace tilm
