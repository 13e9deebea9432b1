#pragma once

// The GPRS password in the user's keyring (Secret Service through QtKeychain).

#include "localsettings.h"

namespace tilm {

class KeyringStore : public SecretStore {
  public:
    bool store(const QString& key, const QString& secret) override;
    bool retrieve(const QString& key, QString* secret) override;
};

}  // namespace tilm
