#pragma once

// The port lists of the serial loggers ("Comm 1" to "Comm 10", item data the
// port number), their saved port and the probing that removes the ports
// that cannot be opened.

#include <QComboBox>
#include <QString>

namespace tilm {

// Fills list with "Comm 1" to "Comm 10" (item data 1 to 10; the device path
// as tooltip) and selects nothing.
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
// Tries port: when it cannot be opened, its entry leaves the list.
void TryCommPort(QComboBox* list, int port);
// Tries the ports 1 to 10 in order.
void ProbeCommPorts(QComboBox* list);

}  // namespace tilm
