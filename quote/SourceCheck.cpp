#include "quote/SourceCheck.h"

#include <algorithm>
#include <array>

#include "quote/AsciiChars.h"
#include "quote/PortfolioReader.h"

namespace quote {
namespace {

constexpr size_t kMaxMsDigits = 7;
// A portfolio's first line longer than this is no symbol.
constexpr size_t kMaxSymbolChars = 16;

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (size_t tab = line.find('\t'); tab != std::string_view::npos;
         tab = line.find('\t', start)) {
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
}

platform::Result<SourceCheckRow> ReadRow(std::string_view line, const SourceKeys& keys) {
    using RowResult = platform::Result<SourceCheckRow>;
    const std::vector<std::string_view> fields = Fields(line);
    if (fields.size() != 4) {
        return RowResult::Fail("4 fields separated by tabs were expected, not " +
                               std::to_string(fields.size()));
    }
    SourceCheckRow row;
    if (fields[0].empty()) {
        return RowResult::Fail("no source name");
    }
    row.source = MaskKeys(std::string(fields[0]), keys);
    const std::optional<CheckResult> result = platform::CheckResultNamed(fields[1]);
    if (!result) {
        return RowResult::Fail("not a result: " + MaskKeys(std::string(fields[1]), keys));
    }
    row.result = *result;
    if (!fields[2].empty()) {
        if (fields[2].size() > kMaxMsDigits) {
            return RowResult::Fail("not a time in milliseconds");
        }
        int ms = 0;
        for (const char c : fields[2]) {
            if (!IsDigit(c)) {
                return RowResult::Fail("not a time in milliseconds");
            }
            ms = ms * 10 + (c - '0');
        }
        row.ms = ms;
    }
    row.detail = MaskKeys(std::string(fields[3]), keys);
    return RowResult::Ok(std::move(row));
}

}  // namespace

std::vector<std::string> SourceCheckArguments(const std::string& siteSource,
                                              const std::string& keysFolder,
                                              const std::string& symbol) {
    std::vector<std::string> arguments{"--source", siteSource};
    if (!keysFolder.empty()) {
        arguments.insert(arguments.end(), {"--keys-dir", keysFolder});
    }
    arguments.insert(arguments.end(), {"--check-sources", symbol, "--tsv"});
    return arguments;
}

platform::Result<std::vector<SourceCheckRow>> ParseSourceCheck(std::string_view tsv,
                                                               const SourceKeys& keys) {
    using TableResult = platform::Result<std::vector<SourceCheckRow>>;
    std::vector<SourceCheckRow> rows;
    int number = 0;
    while (!tsv.empty()) {
        const size_t end = tsv.find('\n');
        std::string_view line = tsv.substr(0, end);
        tsv.remove_prefix(end == std::string_view::npos ? tsv.size() : end + 1);
        ++number;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            continue;
        }
        platform::Result<SourceCheckRow> row = ReadRow(line, keys);
        if (!row) {
            return TableResult::Fail("line " + std::to_string(number) + ": " + row.error());
        }
        rows.push_back(std::move(row.value()));
    }
    if (rows.empty()) {
        return TableResult::Fail("no source was named");
    }
    return TableResult::Ok(std::move(rows));
}

std::string CheckResultText(const SourceCheckRow& row, const std::string& symbol) {
    const std::string why = row.detail.empty() ? std::string() : ": " + row.detail;
    switch (row.result) {
        case CheckResult::Answered:
            return row.ms ? "answered in " + std::to_string(*row.ms) + " ms" : "answered";
        case CheckResult::Refused:
            return "refused" + why;
        case CheckResult::NotKnown:
            return "does not know " + symbol;
        case CheckResult::NotAsked:
            return row.detail.empty() ? "not asked (no key)" : "not asked (" + row.detail + ")";
        case CheckResult::Unreachable:
            return "unreachable" + why;
        case CheckResult::Failed:
            break;
    }
    return "failed" + why;
}

std::string FirstPortfolioSymbol(const std::string& portfolio) {
    platform::Result<platform::File> file = OpenPortfolio(portfolio);
    if (!file) {
        return kDefaultCheckSymbol;
    }
    // Few sources quote an index: the first share says more of the chain, an index only when the
    // portfolio has no share before a line that cannot be asked.
    std::string index;
    std::array<char, 256> line{};
    while (std::fgets(line.data(), static_cast<int>(line.size()), file.value().get()) != nullptr) {
        std::string_view text(line.data());
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                                 text.back() == '\t')) {
            text.remove_suffix(1);
        }
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
            text.remove_prefix(1);
        }
        if (text.empty()) {
            continue;
        }
        const bool plain =
            text.size() <= kMaxSymbolChars && text.front() != '-' &&
            std::all_of(text.begin(), text.end(), [](char c) {
                return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7f;
            });
        if (!plain) {
            break;
        }
        if (text.front() != '^') {
            return std::string(text);
        }
        if (index.empty()) {
            index = text;
        }
    }
    return index.empty() ? kDefaultCheckSymbol : index;
}

}  // namespace quote
