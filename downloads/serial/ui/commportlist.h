#pragma once

// The port lists of the serial loggers (the machine's ports under their
// numbers "Comm 1" to "Comm 10", item data the number; see commports.h),
// their saved port and the probing that removes the ports that cannot be
// opened.

#include <QComboBox>
#include <QMap>
#include <QString>

namespace tilm {

// Fills list with the machine's ports and the paths of the port map, each as
// "Comm N: <device> (<description>)" with item data N, and selects nothing.
// A path of the map that cannot be opened (missing, not allowed, no serial
// device) says so: "Comm N: <device> (cannot be opened: <why>)", with the
// whole message as its tip. A port the user then chooses in the list is
// written to the port map.
void FillCommPortList(QComboBox* list);

// The saved-port settings ("Tilmarvex", section "Settings"): zyvocomm
// (default 1), rivarfcomm (default 1), ranchsystemcomm (default 6).
int SavedCommPort(const QString& key);
void SaveCommPort(const QString& key, int port);
// Selects the entry of the port saved under key; without a match the
// selection stays as it was.
void SelectSavedPort(QComboBox* list, const QString& key);

// Removes every entry of list whose item data is port.
void RemoveCommPortEntry(QComboBox* list, int port);
// Tries port: when it cannot be opened, its entry leaves the list, and why
// receives the message saying why. Returns whether it opened.
bool TryCommPort(QComboBox* list, int port, QString* why = nullptr);
// Tries the ports 1 to 10 the list holds, in order, listing the machine's
// ports once. Returns the message for each port that did not open, by number.
QMap<int, QString> ProbeCommPorts(QComboBox* list);

}  // namespace tilm
