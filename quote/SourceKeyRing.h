#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/KeyStore.h"
#include "quote/SourceKeys.h"

// The keys of the keyed sources for this session: read from the desktop's secret store when first
// needed (so a user of key-less sources is never asked to unlock it), kept there when the user
// sets one, or for this run only where no store answers. It never waits: the store's answers
// come later, and whoever asked is called back then.
namespace quote {

enum class KeyPlace { None, SecretStore, ThisRun };

class SourceKeyRing {
  public:
    // store: the desktop's secret store; nullptr where there is none at all.
    explicit SourceKeyRing(platform::KeyStore* store);
    SourceKeyRing(const SourceKeyRing&) = delete;
    SourceKeyRing& operator=(const SourceKeyRing&) = delete;

    // then() once the store has answered for the key of every keyed source: at once when it has,
    // else later (the first call asks it).
    void WhenLoaded(std::function<void()> then);
    bool Loaded() const { return loaded_; }

    // False once the store did not answer (none here, or none in time); why, in words.
    bool StoreAnswers() const { return storeAnswers_; }
    const std::string& StoreProblem() const { return storeProblem_; }

    SourceKeys Keys() const;
    KeyPlace PlaceOf(const std::string& source) const;

    // Makes the keys those of wanted (a keyed source not in it, or with an empty key, has none).
    // Each change goes to the store, or with thisRunOnly stays in this run's memory; done() once
    // the store has answered every change: Done, or the first outcome that was not, with its
    // reason. A change the store did not take leaves that source's key as it was.
    void Apply(const SourceKeys& wanted, bool thisRunOnly,
               std::function<void(const platform::KeyStoreAnswer&)> done);

  private:
    struct Kept {
        std::string key;
        KeyPlace place = KeyPlace::None;
    };
    void NoteStoreAnswer(const platform::KeyStoreAnswer& answer);

    platform::KeyStore* store_;
    std::map<std::string, Kept> kept_;
    bool loading_ = false;
    bool loaded_ = false;
    std::vector<std::function<void()>> waiting_;
    bool storeAnswers_ = true;
    std::string storeProblem_;
    // Answers that arrive after the ring is gone find it expired.
    std::shared_ptr<SourceKeyRing*> self_;
};

}  // namespace quote
