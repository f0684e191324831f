#include "platform/KeyStore.h"

namespace platform {

const char* to_string(KeyStoreOutcome outcome) {
    switch (outcome) {
        case KeyStoreOutcome::Done:
            return "done";
        case KeyStoreOutcome::NotFound:
            return "not found";
        case KeyStoreOutcome::NoStore:
            return "no secret store";
        case KeyStoreOutcome::Refused:
            return "refused";
    }
    return "no secret store";
}

}  // namespace platform
