#include "quote/RequestPath.h"

#include <cstring>

namespace quote {
namespace {

constexpr std::size_t kFirstTidyPosition = 9;

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string EncodeSymbol(const char* symbol) {
    std::string out;
    AppendEncodedSymbol(out, symbol);
    return out;
}

void AppendEncodedSymbol(std::string& out, const char* symbol) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char* p = symbol; *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (IsUnreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
}

void TidyCommas(std::string& path) {
    for (std::size_t second = kFirstTidyPosition; second < path.size(); ++second) {
        if (path[second] == ',' && path[second - 1] == ',') {
            path.resize(second);
            break;
        }
    }
    if (!path.empty()) {
        path.pop_back();
    }
}

RequestPath BuildRequestPath(const char (&symbols)[kTableCapacity][kSlotSize], int batchIndex,
                             const char* suffix) {
    RequestPath result;
    BuildRequestPath(symbols, batchIndex, suffix, result);
    return result;
}

void BuildRequestPath(const char (&symbols)[kTableCapacity][kSlotSize], int batchIndex,
                      const char* suffix, RequestPath& into) {
    std::string& path = into.path;
    into.slotsLookedAt = 0;
    path.assign(kPathPrefix);
    int appended = 0;
    const int first = kBatchSize * batchIndex;
    for (int slot = first; slot < first + kBatchSize && slot < kTableCapacity; ++slot) {
        ++into.slotsLookedAt;
        if (SlotIsEmpty(symbols[slot])) {
            if (appended == 1) {
                path += kDummySymbol;
                path += ',';
            }
            break;
        }
        AppendEncodedSymbol(path, symbols[slot]);
        path += ',';
        ++appended;
    }
    if (appended > 0) {
        TidyCommas(path);
    }
    if (appended == 0 || path == kPathPrefix) {
        path.clear();
        return;
    }
    path += suffix;
}

}  // namespace quote
