#include "ranchsettings.h"

#include <QFile>

#include "localsettings.h"
#include "usersettings.h"

namespace tilm {

namespace {
const QString kSection = QStringLiteral("Settings");
const QString kPasswordKey = QStringLiteral("RanchSystemPassword");
}  // namespace

QString RanchFactoryPassword() {
    return GetSetting(SettingsRoot::Product, kSection, QStringLiteral("RanchSystemFactoryPassword"),
                      QString());
}

RanchPasswordRead ReadRanchPassword() {
    const QString stored = GetSetting(SettingsRoot::Product, kSection, kPasswordKey, QString());
    if (stored.isEmpty()) return {RanchFactoryPassword()};
    if (stored != KeyringPasswordMarker()) return {stored};  // kept in plain text
    QString secret;
    SecretStore* store = CurrentSecretStore();
    if (store && store->retrieve(kPasswordKey, &secret)) return {secret};
    return {RanchFactoryPassword(), true};
}

RanchPasswordKept SaveRanchPassword(const QString& password) {
    const QString value = password.isEmpty() ? RanchFactoryPassword() : password;
    SecretStore* store = CurrentSecretStore();
    if (store && store->store(kPasswordKey, value)) {
        SaveSetting(SettingsRoot::Product, kSection, kPasswordKey, KeyringPasswordMarker());
        return RanchPasswordKept::InKeyring;
    }
    // Never dropped: kept where an older version kept it, and the file it
    // stands in is made readable by the user only.
    SaveSetting(SettingsRoot::Product, kSection, kPasswordKey, value);
    QFile::setPermissions(SettingsFilePath(SettingsRoot::Product),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return RanchPasswordKept::InTheClear;
}

int RanchReplyTimeout() {
    bool ok = false;
    const qint64 ms = GetSetting(SettingsRoot::Product, kSection,
                                 QStringLiteral("RanchSystemTimeout"), QStringLiteral("10000"))
                          .trimmed()
                          .toLongLong(&ok);
    return ok && ms >= 1 && ms <= 24 * 3600 * 1000 ? int(ms) : 10000;
}

}  // namespace tilm
