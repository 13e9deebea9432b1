/*
 * Fills a list widget with the readings files of a folder, one unticked tick box per file. It also
 * turns the ticked items into the files an import or a profile choice needs. Each item shows its
 * list text and keeps the real file name under kReadingsFileRole, where TickedBatchFiles and
 * TickedProfileFiles read it back. Every result keeps the list's order.
 */
#include "readingsfilelist.h"

#include "messages.h"
#include "readingsimport.h"

namespace tilm {

QLabel* NewHeadingLabel(const QString& objectName, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPointSize(12);
    font.setBold(true);
    font.setUnderline(true);
    label->setFont(font);
    return label;
}

void FillReadingsFileList(QListWidget* list, const QString& folder, const QString& extension,
                          ListedFiles which) {
    list->clear();
    for (const DownloadedFile& f : ListDownloadedFiles(folder, extension)) {
        // For ProfileNamed, files whose list text ParseProfileId answers with a negative value are
        // left out.
        if (which == ListedFiles::ProfileNamed && ParseProfileId(f.listText) < 0) continue;
        auto* item = new QListWidgetItem(f.listText, list);
        // The user can tick and select an item but cannot edit its text, so the shown name and the
        // stored file name stay paired.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setData(kReadingsFileRole, f.fileName);
    }
}

QList<QListWidgetItem*> TickedItems(const QListWidget* list) {
    QList<QListWidgetItem*> ticked;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) ticked << list->item(i);
    return ticked;
}

void TickAllItems(QListWidget* list, bool ticked,
                  const std::function<bool(const QListWidgetItem*)>& tickable) {
    // With no current row, for example when the list is empty or nothing has been selected yet, no
    // tick changes.
    if (list->currentRow() < 0) return;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        if (!tickable || tickable(item)) item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
}

QList<BatchFile> TickedBatchFiles(const QListWidget* list, const QString& folder,
                                  const std::function<QString(const QListWidgetItem*)>& profileOf) {
    QList<BatchFile> files;
    // The path is folder, a slash and the stored real name. Folder "/data" and name "a.csv" give
    // "/data/a.csv".
    for (const QListWidgetItem* item : TickedItems(list))
        files.append({folder + QLatin1Char('/') + item->data(kReadingsFileRole).toString(),
                      profileOf ? profileOf(item) : QString()});
    // The caller gets an empty list after the message and should start no batch.
    if (files.isEmpty())
        ShowUserMessage(MessageIcon::Information, QStringLiteral("No files are ticked for import!"),
                        QStringLiteral("Please tick the box next to a file to import it!"));
    return files;
}

QList<DownloadedFile> TickedProfileFiles(const QListWidget* list) {
    // An empty list is told apart from a list with nothing ticked, each under its own message.
    if (list->count() == 0) {
        ShowUserMessage(MessageIcon::Critical, QStringLiteral("No available profile files!"),
                        QStringLiteral("There are no profile files to import!"));
        return {};
    }
    QList<DownloadedFile> ticked;
    for (const QListWidgetItem* item : TickedItems(list))
        ticked.append({item->text(), item->data(kReadingsFileRole).toString()});
    if (ticked.isEmpty())
        ShowUserMessage(MessageIcon::Critical, QStringLiteral("No profiles Selected!"),
                        QStringLiteral("Please select at least one profile!"));
    return ticked;
}

}  // namespace tilm
