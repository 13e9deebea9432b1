#pragma once

// Where the program keeps its files: the per-user program folder with the
// season databases, the template, the settings file and the data folders.

#include <QLockFile>
#include <QString>

namespace tilm {

// $TILMARVEX_HOME when set, else $XDG_DATA_HOME/Tilmarvex (default
// ~/.local/share/Tilmarvex). No trailing "/".
QString ProgramFolder();
// ProgramFolder() + "/data/" (with the trailing "/").
QString DataFolder();
QString BackupFolder();
QString LocalSettingsPath();
// The template's path inside the program folder.
QString TemplateDatabasePath();
// The installed copy of the template, next to the executable's share folder
// or in the installed share folder; empty when neither exists.
QString InstalledTemplatePath();
// Read-only installed resources (help documents, pictures).
QString SharedResourceFolder();
// Tests: the installed template is at path (empty: where it is installed).
void SetInstalledTemplateForTesting(const QString& path);

// Creates the program folder and its sub-folders (Backup, data/Zyvosonde,
// data/Rivasonde, data/FTPDownloads, data/Diviner, data/Probec, Images,
// Other). Returns false when one could not be created.
bool EnsureProgramFolders();

// The lock that keeps a second copy of the program out of the program folder.
enum class ProgramLock {
    Taken,          // this copy holds it
    OtherInstance,  // a copy running on this computer holds it
    Failed,         // it cannot be taken (reason says why)
    Refused,        // it is another's, or cannot be removed: reason is the
                    // whole message, with what holds the folder and what to do
};
// Takes the lock file. A lock left by a copy that no longer runs, or an
// empty or garbled lock file, is replaced, unless a live process holds it
// (whatever it names: a copy that has made it but not yet written its id
// holds it too); a copy running on this computer keeps it, and the start
// ends without a word. A lock that names another computer (its copy may run
// there) or that cannot be removed (a read-only folder, a lock file the
// system will not let be changed) is named with its reason and what to do.
ProgramLock TakeProgramLock(QLockFile& lock, QString* reason);

// What the start of the program found in its program folder, before any
// window opens.
struct ProgramFolderStart {
    enum class Outcome {
        Go,             // the folders are there and this copy holds the lock
        OtherInstance,  // a running copy holds the lock: end without a word
        Refused,        // the folder cannot serve: message says why and what to do
    };
    Outcome outcome = Outcome::Go;
    QString message;
};
// Makes the user's language the current one (so every message of the start
// is in it), then checks that the program folder lets files be renamed and
// removed, makes its folders and takes the lock. A folder that cannot be
// written (read-only), an append-only folder and a full disk are each told
// as such, with what to do; nothing is left behind.
ProgramFolderStart OpenProgramFolder(QLockFile& lock);

// Copies the installed template into the program folder when it is missing
// there or the installed one is newer. Returns true when the program folder
// then holds a template. When it holds none because the copy failed, problem
// says why and what to do (a full disk is told as such); it stays empty when
// there is no template to copy.
bool EnsureTemplateInProgramFolder(QString* problem = nullptr);
// True when the installed template has a higher schema version than the
// copy, or the same version and a later modification time.
bool InstalledTemplateIsNewer(const QString& installed, const QString& copy);

}  // namespace tilm
