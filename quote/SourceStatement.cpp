#include "quote/SourceStatement.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "quote/PrintableText.h"

namespace quote {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The statement's characters from just after the opening to the closing; false when it does
// not close in time.
bool StatementText(const char* page, int pageLength, int from, std::string& text) {
    const std::string_view rest(
        page + from, static_cast<size_t>(std::min(pageLength - from, kMaxSourceStatementBytes)));
    const size_t closing = rest.find(kSourceStatementClosing);
    if (closing == std::string_view::npos) {
        return false;
    }
    text.assign(rest.substr(0, closing));
    return true;
}

bool Decode(std::string_view value, std::string& out) {
    out.clear();
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i + 2 >= value.size()) {
            return false;
        }
        const int high = HexValue(value[i + 1]);
        const int low = HexValue(value[i + 2]);
        if (high < 0 || low < 0) {
            return false;
        }
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

bool DecodeList(std::string_view value, std::vector<std::string>& out) {
    out.clear();
    size_t start = 0;
    while (start <= value.size()) {
        const size_t comma = value.find(',', start);
        const std::string_view item = value.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        std::string symbol;
        if (!Decode(item, symbol) || symbol.empty()) {
            return false;
        }
        out.push_back(PrintableText(symbol));
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    return true;
}

bool ReadKind(std::string_view value, SourceKind& kind) {
    for (const SourceKind candidate : {SourceKind::Simulated, SourceKind::Live, SourceKind::File}) {
        if (value == SourceKindName(candidate)) {
            kind = candidate;
            return true;
        }
    }
    return false;
}

// Fills the statement from its pairs; false when one of the known fields cannot be read.
bool ReadPairs(std::string_view text, SourceStatement& statement) {
    bool hasKind = false;
    bool hasName = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view pair = text.substr(start, end - start);
        start = end + 1;
        const size_t equals = pair.find('=');
        if (equals == std::string_view::npos) {
            return false;
        }
        const std::string_view key = pair.substr(0, equals);
        const std::string_view value = pair.substr(equals + 1);
        bool read = true;
        if (key == "kind") {
            read = hasKind = ReadKind(value, statement.kind);
        } else if (key == "name") {
            read = hasName = Decode(value, statement.name) && !statement.name.empty();
            statement.name = PrintableText(statement.name);
        } else if (key == "trouble") {
            read = Decode(value, statement.trouble);
            if (statement.trouble.size() > kMaxStatementTroubleChars) {
                statement.trouble.resize(kMaxStatementTroubleChars);
            }
            statement.trouble = PrintableText(statement.trouble);
        } else if (key == "unavailable") {
            read = DecodeList(value, statement.unavailable);
        } else if (key == "delisted") {
            read = DecodeList(value, statement.delisted);
        } else if (key == "currency") {
            std::vector<std::string> pairs;
            read = DecodeList(value, pairs);
            for (const std::string& pair : pairs) {
                const size_t colon = pair.rfind(':');
                read = read && colon != std::string::npos && colon > 0 && colon + 1 < pair.size();
                if (read) {
                    statement.currencies.emplace_back(pair.substr(0, colon),
                                                      pair.substr(colon + 1));
                }
            }
        } else if (key == "rates") {
            read = Decode(value, statement.rates);
            statement.rates = PrintableText(statement.rates);
        } else if (key == "cached") {
            int count = 0;
            read = !value.empty() && value.size() < 6;
            for (const char c : value) {
                read = read && c >= '0' && c <= '9';
                count = count * 10 + (c - '0');
            }
            statement.cached = read ? count : 0;
        }
        // Other keys are left for later sites to add.
        if (!read) {
            return false;
        }
    }
    return hasKind && hasName;
}

}  // namespace

const char* SourceKindName(SourceKind kind) {
    switch (kind) {
        case SourceKind::Simulated:
            return "simulated";
        case SourceKind::Live:
            return "live";
        case SourceKind::File:
            return "file";
        case SourceKind::Unknown:
            break;
    }
    return "unknown";
}

std::optional<std::string> StatedCurrency(const SourceStatement& statement,
                                          std::string_view symbol) {
    for (const auto& [stated, code] : statement.currencies) {
        if (stated == symbol) {
            return code;
        }
    }
    return std::nullopt;
}

SourceStatement ReadSourceStatement(const char* page, int pageLength) {
    if (page == nullptr || pageLength <= 0) {
        return {};
    }
    const std::string_view head(page,
                                static_cast<size_t>(std::min(pageLength, kSourceStatementReach)));
    const size_t opening = head.find(kSourceStatementOpening);
    if (opening == std::string_view::npos) {
        return {};
    }
    std::string text;
    const int from = static_cast<int>(opening + std::strlen(kSourceStatementOpening));
    SourceStatement statement;
    if (!StatementText(page, pageLength, from, text) || !ReadPairs(text, statement)) {
        return {};
    }
    return statement;
}

}  // namespace quote
