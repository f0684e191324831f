#pragma once

// The built-in source descriptions and upstream answers as the one reader of the described
// sources takes them, for the tests that read answers without a network.
#include "quotesite/sources/AnswerReader.h"
#include "quotesite/sources/SourceDescription.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sourcetest {

inline const quotesite::SourceDescriptions& BuiltInDescriptions() {
    static const quotesite::SourceDescriptions descriptions = [] {
        auto loaded = quotesite::LoadSourceDescriptions(
            {QStringLiteral(TICKLANE_SOURCE_DIR "/quotesite/descriptions")});
        EXPECT_TRUE(loaded.ok()) << loaded.error();
        return loaded.ok() ? loaded.value() : quotesite::SourceDescriptions{};
    }();
    return descriptions;
}

// The built-in description of a source; the test fails when there is none.
inline const quotesite::SourceDescription& BuiltIn(const char* name) {
    static const quotesite::SourceDescription none;
    const auto it = BuiltInDescriptions().find(name);
    EXPECT_NE(it, BuiltInDescriptions().end()) << name;
    return it == BuiltInDescriptions().end() ? none : *it->second;
}

// The same, to build a source on.
inline std::shared_ptr<const quotesite::SourceDescription> BuiltInShared(const char* name) {
    const auto it = BuiltInDescriptions().find(name);
    EXPECT_NE(it, BuiltInDescriptions().end()) << name;
    return it == BuiltInDescriptions().end() ? nullptr : it->second;
}

// An answer as the upstream fetch hands it over.
inline quotesite::FetchOutcome Answer(const std::string& body, int status = 200,
                                      const char* type = "application/json") {
    quotesite::FetchOutcome outcome;
    outcome.result = status >= 400 ? quotesite::FetchResult::HttpError : quotesite::FetchResult::Ok;
    outcome.status = status;
    outcome.body = QByteArray::fromStdString(body);
    outcome.contentType = type;
    outcome.cause = status >= 400 ? "HTTP " + QByteArray::number(status) : QByteArray();
    outcome.requestSent = true;
    return outcome;
}

}  // namespace sourcetest
