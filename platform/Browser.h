#pragma once

#include <functional>
#include <string>

namespace platform {

// Hands an address to the user's web browser, never through a shell.
using UrlOpener = std::function<bool(const std::string& url)>;

// The window installs the desktop's opener; tests install one that records the address.
void SetUrlOpener(UrlOpener opener);

// Returns false when no opener is installed or the opener failed.
bool OpenUrl(const std::string& url);

}  // namespace platform
