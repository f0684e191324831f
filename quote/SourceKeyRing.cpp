#include "quote/SourceKeyRing.h"

#include <utility>
#include <vector>

namespace quote {
namespace {

using platform::KeyStoreAnswer;
using platform::KeyStoreOutcome;

constexpr const char* kNoStoreHere = "there is no secret store here";

// Calls done() once every one of `count` answers is in, with the first that was not Done.
class Answers {
  public:
    Answers(int count, std::function<void(const KeyStoreAnswer&)> done)
        : left_(count), done_(std::move(done)) {}
    void Add(const KeyStoreAnswer& answer) {
        if (first_.outcome == KeyStoreOutcome::Done && answer.outcome != KeyStoreOutcome::Done) {
            first_ = answer;
        }
        if (--left_ == 0 && done_) {
            done_(first_);
        }
    }

  private:
    int left_;
    KeyStoreAnswer first_{KeyStoreOutcome::Done, {}, {}};
    std::function<void(const KeyStoreAnswer&)> done_;
};

}  // namespace

SourceKeyRing::SourceKeyRing(platform::KeyStore* store)
    : store_(store), self_(std::make_shared<SourceKeyRing*>(this)) {
    if (store_ == nullptr) {
        storeAnswers_ = false;
        storeProblem_ = kNoStoreHere;
    }
}

void SourceKeyRing::NoteStoreAnswer(const KeyStoreAnswer& answer) {
    if (answer.outcome == KeyStoreOutcome::NoStore) {
        storeAnswers_ = false;
        storeProblem_ = answer.reason;
    } else if (answer.outcome != KeyStoreOutcome::Refused) {
        storeAnswers_ = true;
        storeProblem_.clear();
    }
}

void SourceKeyRing::WhenLoaded(std::function<void()> then) {
    if (store_ == nullptr) {
        loaded_ = true;
    }
    if (loaded_) {
        if (then) {
            then();
        }
        return;
    }
    waiting_.push_back(std::move(then));
    if (loading_) {
        return;
    }
    loading_ = true;
    const std::weak_ptr<SourceKeyRing*> self = self_;
    auto answers = std::make_shared<Answers>(
        static_cast<int>(kKeyedSources.size()), [self](const KeyStoreAnswer&) {
            const auto ring = self.lock();
            if (!ring) {
                return;
            }
            SourceKeyRing& keys = **ring;
            keys.loading_ = false;
            keys.loaded_ = true;
            for (const std::function<void()>& waiter : std::exchange(keys.waiting_, {})) {
                if (waiter) {
                    waiter();
                }
            }
        });
    for (const KeyedSource& source : kKeyedSources) {
        const std::string name = source.name;
        store_->Read(name, [self, answers, name](const KeyStoreAnswer& answer) {
            if (const auto ring = self.lock()) {
                SourceKeyRing& keys = **ring;
                keys.NoteStoreAnswer(answer);
                // A key set for this run while the store was being asked stays.
                if (answer.outcome == KeyStoreOutcome::Done && !answer.secret.empty() &&
                    keys.PlaceOf(name) == KeyPlace::None) {
                    keys.kept_[name] = {answer.secret, KeyPlace::SecretStore};
                }
            }
            answers->Add(answer);
        });
    }
}

SourceKeys SourceKeyRing::Keys() const {
    SourceKeys keys;
    for (const auto& [name, kept] : kept_) {
        if (kept.place != KeyPlace::None && !kept.key.empty()) {
            keys[name] = kept.key;
        }
    }
    return keys;
}

KeyPlace SourceKeyRing::PlaceOf(const std::string& source) const {
    const auto found = kept_.find(source);
    return found == kept_.end() ? KeyPlace::None : found->second.place;
}

void SourceKeyRing::Apply(const SourceKeys& wanted, bool thisRunOnly,
                          std::function<void(const KeyStoreAnswer&)> done) {
    struct Change {
        std::string name;
        std::string key;  // empty: the key goes
    };
    std::vector<Change> toStore;
    for (const KeyedSource& source : kKeyedSources) {
        const std::string name = source.name;
        const auto found = wanted.find(name);
        const std::string key = found == wanted.end() ? std::string() : found->second;
        const auto kept = kept_.find(name);
        const bool same = kept == kept_.end() ? key.empty() : kept->second.key == key;
        if (thisRunOnly) {
            if (!same) {
                kept_[name] = {key, key.empty() ? KeyPlace::None : KeyPlace::ThisRun};
            }
            continue;
        }
        // A key of this run that the user now keeps is written to the store too.
        const bool runOnly = kept != kept_.end() && kept->second.place == KeyPlace::ThisRun;
        if (!same || (runOnly && !key.empty())) {
            toStore.push_back({name, key});
        }
    }
    if (toStore.empty() || store_ == nullptr) {
        const KeyStoreAnswer answer =
            toStore.empty() ? KeyStoreAnswer{KeyStoreOutcome::Done, {}, {}}
                            : KeyStoreAnswer{KeyStoreOutcome::NoStore, {}, kNoStoreHere};
        if (done) {
            done(answer);
        }
        return;
    }
    const std::weak_ptr<SourceKeyRing*> self = self_;
    auto answers = std::make_shared<Answers>(static_cast<int>(toStore.size()), std::move(done));
    for (const Change& change : toStore) {
        auto stored = [self, answers, change](const KeyStoreAnswer& answer) {
            if (const auto ring = self.lock()) {
                SourceKeyRing& keys = **ring;
                keys.NoteStoreAnswer(answer);
                if (answer.outcome == KeyStoreOutcome::Done) {
                    keys.kept_[change.name] = {
                        change.key, change.key.empty() ? KeyPlace::None : KeyPlace::SecretStore};
                }
            }
            answers->Add(answer);
        };
        if (change.key.empty()) {
            store_->Remove(change.name, std::move(stored));
        } else {
            store_->Write(change.name, change.key, std::move(stored));
        }
    }
}

}  // namespace quote
