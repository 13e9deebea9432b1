#pragma once

// The Ranch Systems unit password and the window's other settings.
// The password lives in the user's keyring; the settings file holds only a
// marker. Without a keyring that takes it, the password is kept in memory
// until the program ends (the caller warns the user) and never written in the
// clear. A password found in plain text (older settings) is read as it
// stands, and moves to the keyring when it is next saved.

#include <QString>

namespace tilm {

// The unit's factory password: the setting RanchSystemFactoryPassword
// ("Tilmarvex", section "Settings"), empty when the installation sets none.
QString RanchFactoryPassword();

struct RanchPasswordRead {
    QString password;  // the saved one, or the factory default
    // The settings say the keyring holds the password, but the keyring did
    // not give it: password is the factory default.
    bool keyringUnreadable = false;
};
RanchPasswordRead ReadRanchPassword();

enum class RanchPasswordKept {
    InKeyring,
    ForThisRun,  // the keyring refused it: read back until the program ends
};
// Saves the password (the factory default when empty).
RanchPasswordKept SaveRanchPassword(const QString& password);
// Whether the warning that a typed password is kept for this run only is
// still to be given: true the first time in a run (for the settings file in
// use), false after that.
bool TakeRanchRunOnlyWarning();

// The reply timeout in milliseconds: RanchSystemTimeout, default 10000; a
// value that is no whole number from 1 to 24 hours' worth gives the default.
int RanchReplyTimeout();

}  // namespace tilm
