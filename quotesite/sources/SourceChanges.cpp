#include "quotesite/sources/SourceChanges.h"

#include <chrono>

namespace quotesite {

namespace {

quint64 changes = 0;

}  // namespace

quint64 SourceChangeCount() {
    return changes;
}

void NoteSourceChange() {
    ++changes;
}

qint64 SteadyNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace quotesite
