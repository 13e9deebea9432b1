#pragma once

// What the two automatic download utilities' status windows do with texts,
// and how the utilities are started.

#include <QString>
#include <QStringList>

namespace tilm {

// The differences between the RF and the Ranch Systems status windows.
struct AutoUtility {
    QString tag;              // registry key of the status window
    QString repeatSetting;    // per-user setting (application title, "Settings")
    QString programSetting;   // setting ("Tilmarvex", "Settings") with the utility's path
    QString programName;      // the utility in the data folder Rivasonde
    QString windowTitle;      // title the utility answers to
    quint32 kind = 0;         // message kind
    QString firstLine;        // first line of the message list
};
const AutoUtility& RivaRFAutoUtility();
const AutoUtility& RanchSystemAutoUtility();
// The utility of a message kind; nullptr for any other kind.
const AutoUtility* AutoUtilityOfKind(quint32 kind);

// The utility's program: its setting, a relative path taken from the program
// folder, or the program in the data folder Rivasonde when the setting is empty.
QString AutoUtilityProgram(const AutoUtility& utility);
// The utility's one argument: the data folder Rivasonde with every blank
// replaced by "_".
QString AutoUtilityArgument();
// The set-up texts sent after the start, in order.
QStringList AutoUtilitySetupTexts(const QString& mainCaption, const QString& databasePath);

// Where a received text is shown.
struct StatusLines {
    QString text;
    bool toMessages = false;  // the message list
    bool toErrors = false;    // the list labelled "Other:"
};
// A text "key:value": a value that reads as a date or time goes to both lists
// between "**"; "Message:" to the message list, "Error:" to the other list;
// anything else nowhere.
StatusLines ClassifyUtilityText(const QString& text);
// A date, a time, or a date with a time in the user's locale or one of the
// common numeric forms (year first with "/" or "-", day or month first with
// "/"), with hours and minutes and optional seconds.
bool ReadsAsDateOrTime(const QString& text);

}  // namespace tilm
