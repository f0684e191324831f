#pragma once

#include <QObject>
#include <QString>

#include "platform/KeyStore.h"

// The desktop's secret store (the freedesktop Secret Service: GNOME Keyring, KWallet, KeePassXC)
// through QtKeychain, whose jobs answer on the event loop. Secrets are kept under the service
// name "Ticklane", one entry per name; nothing is ever written in the clear when no store is
// there. A call the store has not answered within kSecretStoreWaitMs is answered NoStore, and
// its late answer is dropped.
namespace platform {

inline constexpr int kSecretStoreWaitMs = 10000;

class SecretServiceStore : public KeyStore {
  public:
    // service: the entries' service name (tests use one of their own).
    explicit SecretServiceStore(QString service = QStringLiteral("Ticklane"),
                                int waitMs = kSecretStoreWaitMs);
    // Calls not yet answered are never answered.
    ~SecretServiceStore() override;
    SecretServiceStore(const SecretServiceStore&) = delete;
    SecretServiceStore& operator=(const SecretServiceStore&) = delete;

    void Read(const std::string& name, KeyStoreDone done) override;
    void Write(const std::string& name, const std::string& secret, KeyStoreDone done) override;
    void Remove(const std::string& name, KeyStoreDone done) override;

  private:
    QString service_;
    int waitMs_;
    // The context of the jobs' answers and their time limits: once the store is gone, no answer
    // reaches a caller.
    QObject answers_;
};

}  // namespace platform
