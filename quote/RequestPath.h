#pragma once

#include <string>

#include "quote/QuoteTable.h"

// The request path of one batch of symbols: "/q/cq?s=" SYM,SYM,... and the page's suffix.
namespace quote {

inline constexpr const char* kPathPrefix = "/q/cq?s=";
inline constexpr const char* kDelayedPathSuffix = "&d=v1";
inline constexpr const char* kRtPathSuffix = "&d=e";
inline constexpr const char* kDummySymbol = "xxxx";  // the pages want at least two symbols
inline constexpr int kBatchSize = 20;

struct RequestPath {
    std::string path;  // empty when the batch has no symbol: the list is exhausted
    int slotsLookedAt = 0;
};

// Percent-encodes every byte outside A-Z a-z 0-9 - . _ ~, so that no portfolio line can add
// a blank, a line break or a query separator to the request.
std::string EncodeSymbol(const char* symbol);
void AppendEncodedSymbol(std::string& out, const char* symbol);

// Cuts the path between the leftmost pair of adjacent commas (second comma at position 9 or
// later) and then drops the last character: the trailing comma of the symbol list.
void TidyCommas(std::string& path);

// The path for slots kBatchSize * batchIndex on: their symbols up to the first empty slot,
// with the dummy symbol after a lone one, then the suffix.
RequestPath BuildRequestPath(const char (&symbols)[kTableCapacity][kSlotSize], int batchIndex,
                             const char* suffix);
// The same into a path the loader keeps for the whole load, so that a batch allocates nothing.
void BuildRequestPath(const char (&symbols)[kTableCapacity][kSlotSize], int batchIndex,
                      const char* suffix, RequestPath& into);

}  // namespace quote
