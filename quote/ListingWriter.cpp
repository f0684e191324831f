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

TerminalColours TerminalColoursOf(const Palette& palette) {
    return {TerminalCode(palette.rise), TerminalCode(palette.fall)};
}

namespace {

// Either tab's listing: writeText prints the text form's rows (and what follows them before the
// alerts); csv and json make the other forms.
template <typename WriteText, typename Csv, typename Json>
void WriteListing(ListingStreams streams, ListingFormat format,
                  const std::vector<std::string>* alerts, WriteText writeText, Csv csv, Json json) {
    std::FILE* out = streams.out;
    switch (format) {
        case ListingFormat::Text:
            writeText(out);
            WriteAlertLines(out, alerts);
            break;
        case ListingFormat::Csv:
            WriteAll(out, csv());
            WriteAlertLines(streams.err, alerts);
            break;
        case ListingFormat::Json:
            WriteAll(out, json());
            break;
    }
    std::fflush(out);
}

}  // namespace

void WriteDelayedListing(ListingStreams streams, ListingFormat format, const QuoteTable& table,
                         const std::vector<Quote>& rows, const MoveCounts& counts,
                         const LoadSource& source, const std::optional<TerminalColours>& colours,
                         const std::vector<std::string>* alerts) {
    const auto writeText = [&](std::FILE* out) {
        for (int row = 0; row < table.RowsStored; ++row) {
            // Printed from the table in place: no copy per row.
            const std::string_view text = WithoutTrailingBlanks(table.Rows[row].Text);
            const int length = static_cast<int>(text.size());
            const Move move = row < static_cast<int>(rows.size())
                                  ? DelayedMove(rows[static_cast<size_t>(row)])
                                  : Move::Plain;
            if (colours && move != Move::Plain) {
                const std::string& ansi = move == Move::Fall ? colours->fall : colours->rise;
                std::fprintf(out, "%s%.*s%s\n", ansi.c_str(), length, text.data(), kAnsiReset);
            } else {
                std::fprintf(out, "%.*s\n", length, text.data());
            }
        }
        std::fprintf(out, "Adv %d  Decl %d  UnChg %d\n", counts.advancers, counts.decliners,
                     counts.unchanged);
    };
    WriteListing(
        streams, format, alerts, writeText, [&] { return DelayedCsv(rows); },
        [&] { return DelayedJson(rows, counts, source, alerts); });
}

void WriteRtListing(ListingStreams streams, ListingFormat format,
                    const std::vector<std::string>& lines, const std::vector<Quote>& rows,
                    const LoadSource& source, const std::vector<std::string>* alerts) {
    const auto writeText = [&](std::FILE* out) {
        for (const std::string& line : lines) {
            std::fprintf(out, "%s\n", line.c_str());
        }
    };
    WriteListing(
        streams, format, alerts, writeText, [&] { return RtCsv(rows); },
        [&] { return RtJson(rows, source, alerts); });
}

}  // namespace quote
