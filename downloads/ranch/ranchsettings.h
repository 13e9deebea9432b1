#pragma once

// The Ranch Systems unit password and the window's other settings.
// The password lives in the user's keyring; the settings file holds only a
// marker. A password found there in plain text (older settings) is still
// read, and moves to the keyring when it is next saved.

#include <QString>

namespace tilm {

// The unit's factory password: the setting RanchSystemFactoryPassword
// ("Tilmarvex", section "Settings"), empty when the installation sets none.
QString RanchFactoryPassword();
// The saved password, or the factory default when none is saved.
QString ReadRanchPassword();
// Saves the password (the factory default when empty) in the keyring.
// Returns false when the keyring did not take it; nothing is then kept in
// the clear.
bool SaveRanchPassword(const QString& password);

// The reply timeout in milliseconds: RanchSystemTimeout, default 10000; a
// value that is no whole number from 1 to 24 hours' worth gives the default.
int RanchReplyTimeout();

}  // namespace tilm
