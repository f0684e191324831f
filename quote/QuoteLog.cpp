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

std::FILE* CreateCaptureFile(const std::string& name) {
    return std::fopen(name.c_str(), "we");
}

std::FILE* ReopenCaptureFile(std::FILE* file, const std::string& name) {
    CloseCaptureFile(file);
    return std::fopen(name.c_str(), "ae");
}

void CloseCaptureFile(std::FILE*& file) {
    if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
    }
}

}  // namespace quote
