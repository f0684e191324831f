#pragma once

#include "platform/Browser.h"

class QObject;

namespace ui {

// The desktop's opener of web addresses: xdg-open with the address as its one argument (no
// shell), the desktop's own way to the user's default browser. It does not wait for the browser:
// when xdg-open cannot be started, or ends with a failure (no browser, no handler for the
// address), a box says so with its reason, since nothing else on the screen would. The running
// xdg-open belongs to `owner`.
platform::UrlOpener DesktopUrlOpener(QObject* owner);

// The box's text for an address no browser opened, with the reason.
std::string NoBrowserText(const std::string& url, const std::string& reason);

}  // namespace ui
