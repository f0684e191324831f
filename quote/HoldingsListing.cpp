#include "quote/HoldingsListing.h"

#include "quote/ExportText.h"

#include <algorithm>
#include <optional>

#include "quote/ExactMoney.h"

namespace quote {
namespace {

constexpr const char* kCsvLineEnd = "\r\n";
constexpr const char* kColumnGap = "  ";

constexpr FigureStyle kShown{true, false};
constexpr FigureStyle kShownSigned{true, true};
constexpr FigureStyle kPlain{false, false};

std::string Money(const std::optional<std::int64_t>& units, FigureStyle style) {
    return units ? FormatMoney(*units, style) : std::string();
}

std::string Percent(const std::optional<std::int64_t>& hundredths, FigureStyle style,
                    bool withPercent) {
    return hundredths ? FormatPercent(*hundredths, style, withPercent) : std::string();
}

// What the quote cell says beyond the quote's state: how old, and the rates of a conversion or
// why there was none.
std::string QuoteNote(const HoldingPosition& p) {
    std::string note = QuoteStateText(p.state);
    if (p.state == QuoteState::Stale && !p.quoteDate.empty()) {
        note += " (" + p.quoteDate + ")";  // how old
    }
    for (const std::string& more : {p.noRate, p.costRates}) {
        if (!more.empty()) {
            note += "; " + more;
        }
    }
    return note;
}

void AddNote(std::string& note, const std::string& more) {
    note += (note.empty() ? "" : "; ") + more;
}

HoldingsCells Cells(const HoldingPosition& p, bool shown) {
    const FigureStyle plain = shown ? kShown : kPlain;
    const FigureStyle signed_ = shown ? kShownSigned : kPlain;
    HoldingsCells cells;
    cells[kSymbol] = p.symbol;
    cells[kQuantity] = FormatQuantity(p.quantity, plain);
    cells[kCurrency] = p.currency;
    cells[kPrice] = p.price ? FormatPrice(*p.price, plain) : std::string();
    cells[kLocalValue] = Money(p.localValue, plain);
    cells[kValue] = Money(p.value, plain);
    cells[kDayChange] = Money(p.dayChange, signed_);
    cells[kDayPercent] = Percent(p.dayChangePercent, signed_, shown);
    cells[kCost] = Money(p.cost, plain);
    cells[kGain] = Money(p.gain, signed_);
    cells[kGainPercent] = Percent(p.gainPercent, signed_, shown);
    cells[kWeight] = Percent(p.weightPercent, plain, shown);
    cells[kQuote] = QuoteNote(p);
    return cells;
}

HoldingsCells Cells(const HoldingsTotals& t, bool shown) {
    const FigureStyle plain = shown ? kShown : kPlain;
    const FigureStyle signed_ = shown ? kShownSigned : kPlain;
    HoldingsCells cells;
    cells[kSymbol] = kHoldingsTotalLabel;
    cells[kCurrency] = t.currency;
    cells[kValue] = Money(t.value, plain);
    cells[kDayChange] = Money(t.dayChange, signed_);
    cells[kDayPercent] = Percent(t.dayChangePercent, signed_, shown);
    cells[kCost] = Money(t.cost, plain);
    cells[kGain] = Money(t.gain, signed_);
    cells[kGainPercent] = Percent(t.gainPercent, signed_, shown);
    cells[kQuote] = TotalsNote(t);
    return cells;
}

void AppendCsvLine(std::string& out, const HoldingsCells& cells) {
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        AppendCsvField(out, cells[i]);
    }
    out += kCsvLineEnd;
}

// A JSON member: "name": value, where value is already JSON text.
void AppendMember(std::string& out, const char* name, const std::string& json, bool& first) {
    if (!first) {
        out += ',';
    }
    first = false;
    AppendJsonString(out, name);
    out += ':';
    out += json;
}

std::string JsonMoney(const std::optional<std::int64_t>& units) {
    return units ? FormatMoney(*units) : "null";
}

std::string JsonPercent(const std::optional<std::int64_t>& hundredths) {
    return hundredths ? FormatPercent(*hundredths, {}, false) : "null";
}

std::string JsonText(std::string_view text) {
    std::string out;
    AppendJsonString(out, text);
    return out;
}

}  // namespace

HoldingsCells PositionCells(const HoldingPosition& position) {
    return Cells(position, true);
}

HoldingsCells TotalCells(const HoldingsTotals& totals) {
    return Cells(totals, true);
}

bool InHoldingsCurrency(int column) {
    return column == kValue || column == kDayChange || column == kCost || column == kGain;
}

std::string HoldingsHeader(int column, const HoldingsTotals& totals) {
    std::string header = kHoldingsColumns[column];
    if (InHoldingsCurrency(column)) {
        header += " (" + totals.currency + ")";
    }
    return header;
}

std::string TotalsNote(const HoldingsTotals& totals) {
    std::string note;
    if (!totals.sessionDate.empty()) {
        note = "session of " + totals.sessionDate;
    }
    if (totals.leftOut > 0) {
        AddNote(note, std::to_string(totals.leftOut) + " left out (no current quote)");
    }
    if (totals.noRate > 0) {
        AddNote(note, std::to_string(totals.noRate) + " left out (no exchange rate)");
    }
    if (totals.withoutCost > 0) {
        AddNote(note, std::to_string(totals.withoutCost) + " without cost");
    }
    // Where no quote or lot names a currency, all is in one: nothing to say.
    if (totals.assumed > 0 && totals.currenciesStated) {
        AddNote(note, std::to_string(totals.assumed) +
                          (totals.assumed == 1 ? " quote states" : " quotes state") +
                          " no currency: taken in " + totals.currency);
    }
    if (!totals.ratesDate.empty()) {
        AddNote(note,
                "rates of " + totals.ratesDate +
                    (totals.ratesSource.empty() ? std::string() : " (" + totals.ratesSource + ")"));
    }
    if (!totals.noRates.empty()) {
        AddNote(note, "no exchange rates: " + totals.noRates);
    }
    return note;
}

namespace {

HoldingsCells Headers(const HoldingsTotals& totals) {
    HoldingsCells header;
    for (int column = 0; column < kHoldingsColumnCount; ++column) {
        header[static_cast<size_t>(column)] = HoldingsHeader(column, totals);
    }
    return header;
}

}  // namespace

std::string HoldingsText(const HoldingsReport& report) {
    std::vector<HoldingsCells> lines;
    lines.push_back(Headers(report.totals));
    for (const HoldingPosition& position : report.positions) {
        lines.push_back(PositionCells(position));
    }
    lines.push_back(TotalCells(report.totals));
    std::array<size_t, kHoldingsColumnCount> widths{};
    for (const HoldingsCells& line : lines) {
        for (size_t i = 0; i < widths.size(); ++i) {
            widths[i] = std::max(widths[i], line[i].size());
        }
    }
    std::string out;
    for (const HoldingsCells& line : lines) {
        std::string text;
        for (size_t i = 0; i < widths.size(); ++i) {
            if (i > 0) {
                text += kColumnGap;
            }
            // The symbol and the quote note read from the left, the figures from the right.
            const size_t pad = widths[i] - line[i].size();
            if (i == kSymbol || i == kCurrency || i == kQuote) {
                text += line[i] + std::string(pad, ' ');
            } else {
                text += std::string(pad, ' ') + line[i];
            }
        }
        text.erase(text.find_last_not_of(' ') + 1);
        out += text + '\n';
    }
    return out;
}

std::string HoldingsCsv(const HoldingsReport& report) {
    std::string out;
    AppendCsvLine(out, Headers(report.totals));
    for (const HoldingPosition& position : report.positions) {
        AppendCsvLine(out, Cells(position, false));
    }
    AppendCsvLine(out, Cells(report.totals, false));
    return out;
}

std::string HoldingsJson(const HoldingsReport& report, const std::string& portfolio,
                         const std::string& holdingsFile, const LoadSource& source) {
    std::string out = "{";
    bool first = true;
    AppendMember(out, "portfolio", JsonText(portfolio), first);
    AppendMember(out, "holdingsFile", JsonText(holdingsFile), first);
    AppendMember(out, "loadTime", JsonText(source.loadTime), first);
    AppendMember(out, "sourceHost", JsonText(source.host), first);
    AppendMember(out, "source", SourceJson(source), first);
    const HoldingsTotals& t = report.totals;
    AppendMember(out, "holdingsCurrency", JsonText(t.currency), first);
    std::string rates = "null";
    if (!t.ratesDate.empty()) {
        rates = "{";
        bool firstRate = true;
        AppendMember(rates, "source", JsonText(t.ratesSource), firstRate);
        AppendMember(rates, "date", JsonText(t.ratesDate), firstRate);
        rates += "}";
    }
    AppendMember(out, "rates", rates, first);
    AppendMember(out, "noRates", t.noRates.empty() ? "null" : JsonText(t.noRates), first);
    std::string positions = "[";
    for (const HoldingPosition& p : report.positions) {
        if (positions.size() > 1) {
            positions += ',';
        }
        std::string item = "{";
        bool firstMember = true;
        AppendMember(item, "symbol", JsonText(p.symbol), firstMember);
        AppendMember(item, "quantity", FormatQuantity(p.quantity), firstMember);
        AppendMember(item, "lots", std::to_string(p.lots), firstMember);
        AppendMember(item, "quote", JsonText(QuoteStateText(p.state)), firstMember);
        AppendMember(item, "quoteDate", p.quoteDate.empty() ? "null" : JsonText(p.quoteDate),
                     firstMember);
        AppendMember(item, "counted", p.counted ? "true" : "false", firstMember);
        AppendMember(item, "currency", JsonText(p.currency), firstMember);
        AppendMember(item, "currencyAssumed", p.currencyAssumed ? "true" : "false", firstMember);
        AppendMember(item, "price", p.price ? FormatPrice(*p.price) : "null", firstMember);
        AppendMember(item, "localValue", JsonMoney(p.localValue), firstMember);
        AppendMember(item, "value", JsonMoney(p.value), firstMember);
        AppendMember(item, "dayChange", JsonMoney(p.dayChange), firstMember);
        AppendMember(item, "dayChangePercent", JsonPercent(p.dayChangePercent), firstMember);
        AppendMember(item, "cost", JsonMoney(p.cost), firstMember);
        AppendMember(item, "gain", JsonMoney(p.gain), firstMember);
        AppendMember(item, "gainPercent", JsonPercent(p.gainPercent), firstMember);
        AppendMember(item, "weightPercent", JsonPercent(p.weightPercent), firstMember);
        AppendMember(item, "costRates", p.costRates.empty() ? "null" : JsonText(p.costRates),
                     firstMember);
        AppendMember(item, "noRate", p.noRate.empty() ? "null" : JsonText(p.noRate), firstMember);
        positions += item + "}";
    }
    positions += "]";
    AppendMember(out, "positions", positions, first);
    std::string totals = "{";
    bool firstTotal = true;
    AppendMember(totals, "session", t.sessionDate.empty() ? "null" : JsonText(t.sessionDate),
                 firstTotal);
    AppendMember(totals, "currency", JsonText(t.currency), firstTotal);
    AppendMember(totals, "value", JsonMoney(t.value), firstTotal);
    AppendMember(totals, "dayChange", JsonMoney(t.dayChange), firstTotal);
    AppendMember(totals, "dayChangePercent", JsonPercent(t.dayChangePercent), firstTotal);
    AppendMember(totals, "cost", JsonMoney(t.cost), firstTotal);
    AppendMember(totals, "gain", JsonMoney(t.gain), firstTotal);
    AppendMember(totals, "gainPercent", JsonPercent(t.gainPercent), firstTotal);
    AppendMember(totals, "positionsCounted", std::to_string(t.counted), firstTotal);
    AppendMember(totals, "positionsLeftOut", std::to_string(t.leftOut), firstTotal);
    AppendMember(totals, "positionsWithoutRate", std::to_string(t.noRate), firstTotal);
    AppendMember(totals, "positionsAssumedInCurrency", std::to_string(t.assumed), firstTotal);
    AppendMember(totals, "positionsWithoutCost", std::to_string(t.withoutCost), firstTotal);
    AppendMember(out, "totals", totals + "}", first);
    out += "}\n";
    return out;
}

void WriteHoldingsListing(std::FILE* out, ListingFormat format, const HoldingsReport& report,
                          const std::string& portfolio, const std::string& holdingsFile,
                          const LoadSource& source) {
    std::string text;
    switch (format) {
        case ListingFormat::Text:
            text = HoldingsText(report);
            break;
        case ListingFormat::Csv:
            text = HoldingsCsv(report);
            break;
        case ListingFormat::Json:
            text = HoldingsJson(report, portfolio, holdingsFile, source);
            break;
    }
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
}

}  // namespace quote
