#include "quote/QuoteLog.h"

namespace quote {
namespace {
constexpr std::string_view kTextExtension = ".txt";
}

std::string CaptureFileName(const std::string& portfolio, const char* suffix) {
    std::string base = portfolio;
    if (base.ends_with(kTextExtension)) {
        base.resize(base.size() - kTextExtension.size());
    }
    return base + suffix;
}

std::string PendingCaptureName(const std::string& name) {
    return name + ".part";
}

platform::File CreateCaptureFile(const std::string& name) {
    return platform::File(std::fopen(name.c_str(), "we"));
}

void ReopenCaptureFile(platform::File& file, const std::string& name) {
    file.reset();
    file.reset(std::fopen(name.c_str(), "ae"));
}

}  // namespace quote
