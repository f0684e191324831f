#pragma once

// Settings shared by the benchmark programs.
namespace bench {

// Recorded pages: the parsers' fixtures when present, otherwise the ones recorded for the
// benchmarks (scripts/bench records them when neither exists).
inline constexpr const char* kFixtureFolders[] = {"tests/fixtures", "bench/fixtures"};
inline constexpr const char* kDelayedPageFile = "quotesite_delayed_20.bin";
inline constexpr const char* kRtPageFile = "quotesite_realtime_20.bin";
inline constexpr const char* kSymbolsFile = "symbols_20.txt";

inline constexpr int kSortRows = 4000;
inline constexpr unsigned kSortSeed = 20261215;

}  // namespace bench
