#pragma once

// The Probec and Diviner window's mode, folders and dump utilities, kept in
// the per-user settings (application title, section "Settings": the mode
// ProbecDiviner, the folders ProbecDir and DivinerDir; product name: the
// utilities' paths ProbecUtility and DivinerUtility).

#include <QString>

namespace tilm {

enum class ProbecMode { Probec = 0, Diviner = 1 };

// The saved mode; a value other than 0 and 1 reads as Probec.
ProbecMode SavedProbecMode();
void SaveProbecMode(ProbecMode mode);

// The mode's folder: the saved one, else <data>/Probec or <data>/Diviner.
QString ProbecModeFolder(ProbecMode mode);
void SaveProbecModeFolder(ProbecMode mode, const QString& folder);

// The folder Browse keeps for a chosen file: the file's own folder; for a
// Diviner file inside the utility's "Diviner Backup" folder, the folder
// above it.
QString BrowsedFolder(ProbecMode mode, const QString& chosenFile);

// "*.DAT" files in Probec mode, "*.CSV" in Diviner mode (any case).
QString ProbecModeExtension(ProbecMode mode);

// The mode's dump utility: the setting, else Probec.exe in <data>/Probec or
// DivinerUtilities.exe in <data>/Diviner; a relative path is taken from the
// program folder.
QString DumpUtilityPath(ProbecMode mode);
// Starts the utility without arguments in its own folder and returns at
// once. On failure returns false with the user's message in error.
bool StartDumpUtility(ProbecMode mode, QString* error);

}  // namespace tilm
