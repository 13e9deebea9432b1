#pragma once

// The settings file localsettings.txt in the program folder: the user's and
// the farm's details, the agronomist addresses and the GPRS login, as
// "key=value" lines under a "[Local]" line.

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

namespace tilm {

struct UserDetailsRecord {
    QString BusinessName, Name, Surname, Email, Telephone, Fax, CellPhone, FarmName;
    QString Agronomist, AgronomistCc;
    QString GprsUser, GprsPassword;
};
// The details as last read from the file.
extern UserDetailsRecord UserDetails;

// The twelve user keys in the order of the user-details dialog's boxes:
// bn, n, s, e, t, f, m, pln, gprsuser, gprspass, agr, agrcc.
const std::array<QString, 12>& LocalSettingKeys();

// Where secrets are kept: the user's keyring in the program, a fake store in
// tests. store() and retrieve() return false when the keyring fails.
class SecretStore {
  public:
    virtual ~SecretStore() = default;
    virtual bool store(const QString& key, const QString& secret) = 0;
    virtual bool retrieve(const QString& key, QString* secret) = 0;
};
void SetSecretStore(SecretStore* store);
SecretStore* CurrentSecretStore();

// A secret that no keyring takes (none is running, or it refuses) is kept in
// memory until the program ends and written nowhere. Each belongs to the
// settings file that refers to it (owner): under another file it is not
// found.
enum class SecretKept { InKeyring, ForThisRun };
// Puts the secret into the keyring, else keeps it for this run. A secret
// the keyring took ends the one kept for the run under that key.
SecretKept KeepSecret(const QString& key, const QString& secret, const QString& owner);
// The secret kept for this run under key for owner, if any.
std::optional<QString> SecretKeptForThisRun(const QString& key, const QString& owner);
void ForgetSecretKeptForThisRun(const QString& key);

// The text that stands in the file for a password kept in the keyring.
QString KeyringPasswordMarker();

// Called after every reading of the file to select the mobile probe's saved
// port (the probe kinds window installs it).
void SetSavedPortSelector(std::function<void()> selector);

// Sets the UserDetails field of one line's key (letter case ignored).
void ParseLocalSetting(const QString& line);
// Reads the file into UserDetails, then refreshes QuickGraphText and the
// port selection. A missing file shows its message and changes nothing.
void ReadLocalSettingsFile();
void LoadLocalSettings();

// Writes the file as the program ships it ("[Local]" and an empty line per
// user key, no GPRS login) when the program folder has none yet. Returns
// true when the folder then holds the file.
bool InstallDefaultLocalSettings();

// Brings the file to the current key set: an older layout is converted, the
// GPRS lines are added when missing, each user key stands once in its one
// spelling, and a password found in the clear moves to the keyring. A file
// that cannot be read is left as it is (the reader reports it); one that
// cannot be parsed is kept as a copy before it is replaced. Returns false
// when the file is missing (the message has been shown and the program must
// end).
bool UpgradeLocalSettings();

// Rewrites the file with the given values of the twelve user keys (in the
// order of LocalSettingKeys). Each user key is written once, in its one
// spelling, where it first stood; line breaks in a value become blanks.
// Lines of other keys are copied unchanged; a user key without a line gets
// one at the end. Returns false when the file could not be read or
// rewritten (it is then left as it was).
// A GPRS password that no keyring takes serves for the rest of the run (the
// file says "0", the reader gives it back from memory); the first time in a
// run the user is told that it must be entered again after the next start.
bool WriteLocalSettings(const std::array<QString, 12>& values);

// The file's lines as read (LF ends a line, CR dropped; UTF-8, else 8-bit
// text); nothing when the file cannot be read.
std::optional<QStringList> ReadSettingsLines(const QString& path);
QStringList SettingsLinesFromBytes(const QByteArray& data);

// The older layout: no "[Local]" line and none of the current layout's keys
// (pln, agr, agrcc, gprsuser, gprspass).
bool IsOldSettingsLayout(const QStringList& lines);
// The GPRS password when the file holds it in the clear, else empty.
QString ClearTextPassword(const QStringList& lines);
// The lines brought to the current key set (see UpgradeLocalSettings); a
// non-null passwordValue replaces the GPRS password's value. No value found
// is dropped.
QStringList ConvertSettingsLines(const QStringList& lines, const QString& passwordValue);

}  // namespace tilm
