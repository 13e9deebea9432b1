#pragma once

// Putting a file in its place: flushing files and folders to the disk, and
// the rename that gives a file a season file's name.

#include <QString>
#include <functional>
#include <vector>

namespace tilm {

// Flushes the open file fd (path names it) to the disk; false on failure,
// with errno telling why.
bool SyncFileDescriptor(int fd, const QString& path);
// Flushes the file or folder at path to the disk; false on failure, with
// errno telling why.
bool SyncFile(const QString& path);
// Flushes the names the folder at path holds; a file system that cannot
// flush a folder (EINVAL, ENOTSUP) has nothing more to give, which counts
// as done.
bool SyncFolder(const QString& path);
// Tests: told the path of every file or folder flushed to the disk, just
// before it is flushed. Null ends it.
void SetFileSyncObserverForTesting(std::function<void(const QString& path)> observer);

// A rename from one path to another: false on failure, with errno telling
// why where it can.
using RenameFunction = bool (*)(const QString& from, const QString& to);
// The system's rename(), which replaces a file at to in one step.
bool SystemRename(const QString& from, const QString& to);
// Gives the file at from the name to in one step of the file system, never
// over anything that has the name to (EEXIST) and never by a copy: a program
// that holds the file open keeps writing into the file under its new name.
// Where the file system cannot rename without replacing, to becomes a second
// link to the file and from is then unlinked; one that has neither refuses.
// False on a refusal, with errno telling why and both names as they were.
bool RenameWithoutReplacing(const QString& from, const QString& to);

// Copies the file at from to the new file to (mode 0600, never over a file
// that has that name), flushed to the disk. Returns 0 when done, else the
// errno of the failure, with nothing left at to.
int CopyToNewFile(const QString& from, const QString& to);

// A free name beside path for a temporary file of ours, marked as ours:
// ".<file name>.tilmarvex-<16 hex digits>.part". What a stopped run left
// under such a name goes at the next start.
QString TemporaryNameBeside(const QString& path);

// Whether the errno value error says that the disk, or the user's share of
// it, is full.
bool IsDiskFull(int error);
// Tells the user that file could not be written because its disk is full,
// and to free space on it.
QString DiskFullText(const QString& file);

// The record of the temporary files and work folders of ours that a stop
// (a kill, a power cut) would leave behind, in the user's settings folder:
// each is noted before it is made and taken out once it is renamed into
// place or removed, so that the next start finds them wherever they lie (a
// backup written to a folder the user chose too). A record that cannot be
// written stops nothing: it only helps a later start.
enum class TemporaryKind {
    Archive,  // a backup archive under a temporary name (TemporaryNameBeside)
    Folder,   // a work folder
};
struct RecordedTemporary {
    TemporaryKind kind = TemporaryKind::Archive;
    QString path;
};
// Notes path, about to be made by this run.
void RecordTemporary(TemporaryKind kind, const QString& path);
// Appends line to the record file at path (made, readable by its owner
// only, when missing) in one write, so the line is whole or not there; the
// caller holds the record's lock.
void AppendRecordLine(const QString& path, const QByteArray& line);
// Writes the record file at path anew with text, whole, by a rename over
// it; empty text leaves no record. The caller holds the record's lock.
void RewriteRecord(const QString& path, const QByteArray& text);
// Takes path out of the record.
void ForgetTemporary(const QString& path);
// What runs that no longer run left in the record: entries of this
// computer whose process has ended (or is this one: the record is read at
// start-up, before this run made anything). A copy of the program running
// now, here or on another computer that shares the settings folder, keeps
// its own.
std::vector<RecordedTemporary> TemporariesOfEndedRuns();
// Takes those entries out of the record.
void ForgetTemporaries(const std::vector<RecordedTemporary>& entries);
// Removes the copies of the records in the user's settings folder (this
// one, and the list of files set aside) that a run stopped while it wrote
// them anew: each is written under a temporary name of ours, then renamed
// over the record.
void RemoveInterruptedRecordCopies();
// Whether the process pid of this computer runs the program file named
// program (only its file name counts); a process whose program cannot be
// read counts as running it.
bool ProcessRuns(qint64 pid, const QString& program);

enum class FolderSync { Skip, AfterRename };

class ReplacementGuard;
// Asked under the guard, just before the rename: false keeps the file at to
// as it is.
using ReplacementCheck = std::function<bool(const ReplacementGuard& guard)>;

// Gives the file at from the name to, under a ReplacementGuard of to (see
// there): a journal left beside the file at to is resolved before the rename,
// and a guard that cannot resolve it throws DbError with nothing renamed.
// With FolderSync::AfterRename the folder of to is flushed after the rename,
// so the new name survives a power cut. Returns 0 when done, ECANCELED when
// check refused the replacement (nothing renamed), else the errno of the
// failed rename or flush (EIO for a rename that failed without one).
int RenameIntoPlace(const QString& from, const QString& to, FolderSync sync,
                    RenameFunction rename = SystemRename, const ReplacementCheck& check = {});

}  // namespace tilm
