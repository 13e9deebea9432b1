#pragma once

// The readings files a download window lists, and the external converter
// that the cable logger window starts.

#include <QList>
#include <QString>

namespace tilm {

struct DownloadedFile {
    QString listText;  // the name up to its first "." (the profile id for readings files)
    QString fileName;  // the real name, as the folder holds it
};

// The files of folder whose name ends in extension (compared in upper case,
// e.g. ".CSV"), sorted by name.
QList<DownloadedFile> ListDownloadedFiles(const QString& folder, const QString& extension);

// The cable logger's converter: the setting RivasondeConverter ("Tilmarvex",
// section "Settings"); empty means RivasondeCSV.exe in the cable logger's
// data folder; a relative path is taken from the program folder.
QString RivasondeConverterPath();

// Starts program without arguments, detached, in its own folder, and returns
// at once. On failure returns false with a message for the user in error.
bool StartConverterProgram(const QString& program, QString* error);

}  // namespace tilm
