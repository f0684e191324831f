#pragma once

#include <functional>
#include <string>

// A store of secrets by name whose answers come later: the desktop's secret store answers over
// D-Bus, may first ask the user to unlock it, and may not be there at all. Every call is answered
// exactly once, on the thread that made it, by its event loop; the caller never waits.
namespace platform {

enum class KeyStoreOutcome {
    Done,      // read (the secret is in the answer), written or removed
    NotFound,  // nothing kept under that name (a removal of nothing is Done)
    NoStore,   // no secret store answers here, or it did not answer in time
    Refused,   // the store answered but would not (the user did not unlock it, ...)
};

const char* to_string(KeyStoreOutcome outcome);

struct KeyStoreAnswer {
    KeyStoreOutcome outcome = KeyStoreOutcome::NoStore;
    std::string secret;  // what was read, with Done of a read
    std::string reason;  // why not, in words, with NoStore and Refused; never holds a secret
};

using KeyStoreDone = std::function<void(const KeyStoreAnswer&)>;

class KeyStore {
  public:
    virtual ~KeyStore() = default;
    virtual void Read(const std::string& name, KeyStoreDone done) = 0;
    virtual void Write(const std::string& name, const std::string& secret, KeyStoreDone done) = 0;
    virtual void Remove(const std::string& name, KeyStoreDone done) = 0;
};

}  // namespace platform
