#pragma once

// What the download windows build alike: their heading, the list of readings
// files with a tick box on every file, and the ticked files taken for an
// import.

#include <QLabel>
#include <QList>
#include <QListWidget>
#include <QString>
#include <functional>

#include "downloadedfiles.h"
#include "importbatchrunner.h"

namespace tilm {

// The window's heading: centred, 12 points, bold and underlined.
QLabel* NewHeadingLabel(const QString& objectName, QWidget* parent);

// The role of a listed file's item that holds the file's real name.
constexpr int kReadingsFileRole = Qt::UserRole;

enum class ListedFiles {
    All,           // every file with the extension
    ProfileNamed,  // only those whose name up to its first "." is a profile id
};

// Refills list with one unticked item per file of folder whose name ends in
// extension: the name up to its first "." as its text, the real name under
// kReadingsFileRole.
void FillReadingsFileList(QListWidget* list, const QString& folder, const QString& extension,
                          ListedFiles which = ListedFiles::All);

// The ticked items, in the list's order.
QList<QListWidgetItem*> TickedItems(const QListWidget* list);

// Ticks (or unticks) every item that tickable accepts (every item when not
// given). Nothing changes while no item of the list is current.
void TickAllItems(QListWidget* list, bool ticked,
                  const std::function<bool(const QListWidgetItem*)>& tickable = {});

// The ticked files of folder as a batch, each with the profile profileOf
// gives for its item (none when not given). Empty after the message "No files
// are ticked for import!" when nothing is ticked.
QList<BatchFile> TickedBatchFiles(
    const QListWidget* list, const QString& folder,
    const std::function<QString(const QListWidgetItem*)>& profileOf = {});

// The ticked files of a list of profile files (text and real name). Empty
// after a message when the list is empty or nothing is ticked.
QList<DownloadedFile> TickedProfileFiles(const QListWidget* list);

}  // namespace tilm
