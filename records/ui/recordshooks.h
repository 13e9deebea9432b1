#pragma once

// What the records windows ask of windows that live elsewhere: the main
// window and the report and graph windows set these when they are built.
// Message boxes also go through here so tests can answer them.

#include <QIcon>
#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

namespace tilm {

struct RecordsHooks {
    // Opens the irrigation report under "Report" (or activates the open one).
    std::function<void()> openReport;
    // The main window's OpenGraph: opens the graph window of the block.
    std::function<void(qint64 blockId)> openGraph;
    // Refreshes the QuickGraph panel of the status bar.
    std::function<void()> showQuickGraphState;
    // Enables or disables the main toolbar's "readings" and "graph" buttons.
    std::function<void(bool enabled)> enableBlockCommands;
    // The picture of the main toolbar's cultivar button.
    std::function<QIcon()> cultivarIcon;
    // Replace the message boxes (tests); unset, QMessageBox is used.
    std::function<void(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                       const QString& text)>
        message;
    std::function<bool(QWidget* parent, const QString& title, const QString& text)> askYesNo;
};

RecordsHooks& RecordsWindowHooks();

// A message box with an OK button.
void RecordsMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                    const QString& text);
// A question with Yes and No; true for Yes.
bool RecordsAskYesNo(QWidget* parent, const QString& title, const QString& text);

}  // namespace tilm
