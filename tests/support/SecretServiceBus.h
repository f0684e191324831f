#pragma once

#include <QProcess>
#include <QString>

#include <string>

#include "support/TestSupport.h"

// A private session bus for one test, with the real Secret Service on it (gnome-keyring-daemon,
// its keyring made and unlocked from standard input, its files in a folder of the test's), or
// with no secret store at all (and none that the bus could start). The test process and every
// program it starts from then on talk to this bus; the old address is back afterwards.
namespace testsupport {

class SecretServiceBus {
  public:
    enum class Store { Keyring, None };
    explicit SecretServiceBus(Store store);
    ~SecretServiceBus();
    SecretServiceBus(const SecretServiceBus&) = delete;
    SecretServiceBus& operator=(const SecretServiceBus&) = delete;

    // False, with the reason, where dbus-daemon or gnome-keyring-daemon is not installed or did
    // not start; the test is skipped then.
    bool started() const { return failure_.isEmpty(); }
    const QString& failure() const { return failure_; }

    // What a second client of the store (secret-tool) reads for a name Ticklane keeps under the
    // service; empty when there is none or secret-tool is missing.
    std::string Lookup(const std::string& name, const QString& service = "Ticklane") const;
    // The keyring's own files: nothing of a secret in the clear may be in them.
    const std::string& keyringHome() const { return home_.path(); }
    // Stops and resumes the store's process: a store that takes the calls and never answers.
    void Freeze(bool frozen);

  private:
    bool StartBus();
    bool StartKeyring();

    TempDir home_;
    QProcess bus_;
    QProcess keyring_;
    QString address_;
    QByteArray oldAddress_;
    bool hadAddress_ = false;
    QString failure_;
};

}  // namespace testsupport
