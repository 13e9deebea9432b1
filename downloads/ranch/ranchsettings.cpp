#include "ranchsettings.h"

#include "localsettings.h"
#include "usersettings.h"

namespace tilm {

namespace {
const QString kSection = QStringLiteral("Settings");
const QString kPasswordKey = QStringLiteral("RanchSystemPassword");
}  // namespace

QString RanchFactoryPassword() {
    return GetSetting(SettingsRoot::Product, kSection,
                      QStringLiteral("RanchSystemFactoryPassword"), QString());
}

QString ReadRanchPassword() {
    const QString stored = GetSetting(SettingsRoot::Product, kSection, kPasswordKey, QString());
    if (stored.isEmpty()) return RanchFactoryPassword();
    if (stored != KeyringPasswordMarker()) return stored;  // kept in plain text before
    QString secret;
    SecretStore* store = CurrentSecretStore();
    if (store && store->retrieve(kPasswordKey, &secret)) return secret;
    return RanchFactoryPassword();
}

bool SaveRanchPassword(const QString& password) {
    const QString value = password.isEmpty() ? RanchFactoryPassword() : password;
    SecretStore* store = CurrentSecretStore();
    const bool kept = store && store->store(kPasswordKey, value);
    SaveSetting(SettingsRoot::Product, kSection, kPasswordKey,
                kept ? KeyringPasswordMarker() : QString());
    return kept;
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
