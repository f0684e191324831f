#include "quote/ListingWriter.h"

namespace quote {
namespace {

constexpr const char* kAnsiReset = "\033[0m";

std::string_view WithoutTrailingBlanks(std::string_view text) {
    const auto last = text.find_last_not_of(' ');
    return text.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

void WriteAll(std::FILE* out, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), out);
}

void WriteAlertLines(std::FILE* out, const std::vector<std::string>* alerts) {
    if (alerts == nullptr) {
        return;
    }
    for (const std::string& alert : *alerts) {
        std::fprintf(out, "%s%s\n", kAlertLinePrefix, alert.c_str());
    }
}

}  // namespace

std::optional<ListingFormat> ParseListingFormat(std::string_view name) {
    if (name == "text") {
        return ListingFormat::Text;
    }
    if (name == "csv") {
        return ListingFormat::Csv;
    }
    if (name == "json") {
        return ListingFormat::Json;
    }
    return std::nullopt;
}

void WriteDelayedListing(ListingStreams streams, ListingFormat format, const QuoteTable& table,
                         const std::vector<DelayedFields>& rows, const MoveCounts& counts,
                         const LoadSource& source, const std::optional<TerminalColours>& colours,
                         const std::vector<std::string>* alerts) {
    std::FILE* out = streams.out;
    switch (format) {
        case ListingFormat::Text:
            for (int row = 0; row < table.RowsStored; ++row) {
                // Printed from the table in place: no copy per row.
                const std::string_view text = WithoutTrailingBlanks(table.Rows[row].Text);
                const int length = static_cast<int>(text.size());
                if (colours && HasPctChange(table.PctChanges[row])) {
                    const std::string& ansi =
                        table.PctChanges[row] < 0 ? colours->fall : colours->rise;
                    std::fprintf(out, "%s%.*s%s\n", ansi.c_str(), length, text.data(), kAnsiReset);
                } else {
                    std::fprintf(out, "%.*s\n", length, text.data());
                }
            }
            std::fprintf(out, "Adv %d  Decl %d  UnChg %d\n", counts.advancers, counts.decliners,
                         counts.unchanged);
            WriteAlertLines(out, alerts);
            break;
        case ListingFormat::Csv:
            WriteAll(out, DelayedCsv(rows));
            WriteAlertLines(streams.err, alerts);
            break;
        case ListingFormat::Json:
            WriteAll(out, DelayedJson(rows, counts, source, alerts));
            break;
    }
    std::fflush(out);
}

void WriteRtListing(ListingStreams streams, ListingFormat format,
                    const std::vector<std::string>& lines, const std::vector<RtFields>& rows,
                    const LoadSource& source, const std::vector<std::string>* alerts) {
    std::FILE* out = streams.out;
    switch (format) {
        case ListingFormat::Text:
            for (const std::string& line : lines) {
                std::fprintf(out, "%s\n", line.c_str());
            }
            WriteAlertLines(out, alerts);
            break;
        case ListingFormat::Csv:
            WriteAll(out, RtCsv(rows));
            WriteAlertLines(streams.err, alerts);
            break;
        case ListingFormat::Json:
            WriteAll(out, RtJson(rows, source, alerts));
            break;
    }
    std::fflush(out);
}

}  // namespace quote
