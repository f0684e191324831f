#pragma once

// The texts the quote loaders show, in one place.
namespace quote {

inline constexpr const char* kStatusGettingQuotes = "Getting quotes...";
inline constexpr const char* kStatusConnecting = "Connecting to remote server";
inline constexpr const char* kStatusDone = "Done getting quotes";
inline constexpr const char* kStatusConnectionLost = "Connection lost...Reload quotes";
inline constexpr const char* kFileInUseText = "File in use by another application.";
inline constexpr const char* kErrorCaption = "Alter";

}  // namespace quote
