#pragma once

#include <string>

#include "platform/FileOps.h"

// The capture file of a load: the cleaned text of every quote parsed, beside the portfolio.
namespace quote {

inline constexpr const char* kDelayedCaptureSuffix = "_data_qt1.txt";
inline constexpr const char* kRtCaptureSuffix = "_data_qt2.txt";

// The portfolio name less a final ".txt" (any other name whole), then the suffix. A folder in
// the name stays, so the capture file lies beside the portfolio.
std::string CaptureFileName(const std::string& portfolio, const char* suffix);

// Where a load writes its capture lines until it receives its first page: name + ".part". The
// capture file of the last load that reached the site stays whole until then.
std::string PendingCaptureName(const std::string& name);

// Creates the capture file afresh, or null when it cannot be created (the load then goes on
// without capture lines).
platform::File CreateCaptureFile(const std::string& name);

// Closes the capture file (when open) and opens it again for appending; null on failure.
void ReopenCaptureFile(platform::File& file, const std::string& name);

}  // namespace quote
