/*
 * Reads and saves the Ranch unit password and reads the reply timeout from the product settings'
 * "Settings" section. Reading tries the secret kept for this run, then the stored value. Plain
 * text is returned as it stands, and the keyring is asked only when the stored value is the
 * marker. An empty value or a keyring that fails gives the factory password. Saving writes the
 * marker only once the keyring has taken the password, and otherwise leaves the setting as it was.
 */
#include "ranchsettings.h"

#include <optional>

#include "localsettings.h"
#include "usersettings.h"

namespace tilm {

namespace {
const QString kSection = QStringLiteral("Settings");
const QString kPasswordKey = QStringLiteral("RanchSystemPassword");
// The settings file for which the run-only warning was given.
std::optional<QString> g_runOnlyWarned;
}  // namespace

QString RanchFactoryPassword() {
    return GetSetting(SettingsRoot::Product, kSection, QStringLiteral("RanchSystemFactoryPassword"),
                      QString());
}

RanchPasswordRead ReadRanchPassword() {
    if (const auto kept =
            SecretKeptForThisRun(kPasswordKey, SettingsFilePath(SettingsRoot::Product)))
        return {*kept};
    const QString stored = GetSetting(SettingsRoot::Product, kSection, kPasswordKey, QString());
    // The factory default here sets no keyringUnreadable, because nothing was stored.
    if (stored.isEmpty()) return {RanchFactoryPassword()};
    if (stored != KeyringPasswordMarker()) return {stored};  // kept in plain text
    QString secret;
    SecretStore* store = CurrentSecretStore();
    if (store && store->retrieve(kPasswordKey, &secret)) return {secret};
    return {RanchFactoryPassword(), true};
}

RanchPasswordKept SaveRanchPassword(const QString& password) {
    const QString value = password.isEmpty() ? RanchFactoryPassword() : password;
    if (KeepSecret(kPasswordKey, value, SettingsFilePath(SettingsRoot::Product)) ==
        SecretKept::InKeyring) {
        SaveSetting(SettingsRoot::Product, kSection, kPasswordKey, KeyringPasswordMarker());
        return RanchPasswordKept::InKeyring;
    }
    // Never written in the clear: the settings file keeps what it held, and
    // the password serves until the program ends.
    return RanchPasswordKept::ForThisRun;
}

bool TakeRanchRunOnlyWarning() {
    const QString settingsFile = SettingsFilePath(SettingsRoot::Product);
    // An unset optional never equals a path, so the first call warns. A different settings file
    // warns again.
    if (g_runOnlyWarned == settingsFile) return false;
    g_runOnlyWarned = settingsFile;
    return true;
}

int RanchReplyTimeout() {
    bool ok = false;
    const qint64 ms = GetSetting(SettingsRoot::Product, kSection,
                                 QStringLiteral("RanchSystemTimeout"), QStringLiteral("10000"))
                          .trimmed()
                          .toLongLong(&ok);
    // Accepts 1 to 86,400,000 after trimming. For example, " 5000 " gives 5000, while "0" or "abc"
    // gives 10000.
    return ok && ms >= 1 && ms <= 24 * 3600 * 1000 ? int(ms) : 10000;
}

}  // namespace tilm
