#pragma once

// A secret store in memory, in place of the user's keyring.

#include <QHash>

#include "localsettings.h"

namespace tilmtest {

class MemorySecrets : public tilm::SecretStore {
  public:
    bool store(const QString& key, const QString& secret) override {
        if (refuse) return false;
        values[key] = secret;
        return true;
    }
    bool retrieve(const QString& key, QString* secret) override {
        if (unreadable || !values.contains(key)) return false;
        *secret = values[key];
        return true;
    }
    QHash<QString, QString> values;
    bool refuse = false;      // the keyring does not take secrets
    bool unreadable = false;  // nor give them back
};

}  // namespace tilmtest
