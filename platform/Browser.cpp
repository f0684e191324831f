#include "platform/Browser.h"

#include <mutex>

namespace platform {
namespace {
std::mutex openerMutex;
UrlOpener& Opener() {
    static UrlOpener opener;
    return opener;
}
}  // namespace

void SetUrlOpener(UrlOpener opener) {
    std::lock_guard<std::mutex> lock(openerMutex);
    Opener() = std::move(opener);
}

bool OpenUrl(const std::string& url) {
    UrlOpener opener;
    {
        std::lock_guard<std::mutex> lock(openerMutex);
        opener = Opener();
    }
    return opener ? opener(url) : false;
}

}  // namespace platform
