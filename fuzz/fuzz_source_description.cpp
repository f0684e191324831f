// Any text through the reader of source descriptions, the files a user or an office adds: it
// must not crash, and a description it accepts must hold what the generic source relies on.
#include "quotesite/sources/SourceDescription.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto read = quotesite::ReadSourceDescription(text, QStringLiteral("fuzz.source"));
    if (!read.ok()) {
        if (read.error().rfind("fuzz.source", 0) != 0) {
            std::abort();  // every refusal names its file
        }
        return 0;
    }
    const quotesite::SourceDescription& d = read.value();
    if (d.name.isEmpty() || d.title.isEmpty() || !d.upstream.isValid() || d.symbols.empty() ||
        !d.quotes.given || d.quotes.batch < 1 || d.quotes.maxBytes <= 0 || d.inFlight < 1 ||
        d.requestsPerMinute() < 1 || (d.key != quotesite::KeyNeed::None && d.keyQuery.isEmpty())) {
        std::abort();
    }
    return 0;
}
