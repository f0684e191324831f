#include "quote/Holdings.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>

#include "platform/FileOps.h"
#include "quote/EntryLines.h"
#include "quote/ExactMoney.h"
#include "quote/QuoteLog.h"
#include "quote/QuoteTable.h"
#include "quote/TradeSession.h"

namespace quote {
namespace {

constexpr size_t kLeastWords = 2;
constexpr size_t kMostWords = 4;
constexpr std::string_view kDateForm = "YYYY-MM-DD";

// A calendar date written YYYY-MM-DD.
bool IsDate(std::string_view word) {
    if (word.size() != kDateForm.size() || word[4] != '-' || word[7] != '-') {
        return false;
    }
    int parts[3] = {0, 0, 0};
    const size_t starts[3] = {0, 5, 8};
    const size_t lengths[3] = {4, 2, 2};
    for (int part = 0; part < 3; ++part) {
        for (size_t i = 0; i < lengths[part]; ++i) {
            const char c = word[starts[part] + i];
            if (c < '0' || c > '9') {
                return false;
            }
            parts[part] = parts[part] * 10 + (c - '0');
        }
    }
    const std::chrono::year_month_day date{std::chrono::year(parts[0]),
                                           std::chrono::month(static_cast<unsigned>(parts[1])),
                                           std::chrono::day(static_cast<unsigned>(parts[2]))};
    return date.ok();
}

platform::Result<HoldingLot> ParseLot(std::string_view line, int number) {
    using Parsed = platform::Result<HoldingLot>;
    const std::vector<std::string_view> words = EntryWords(line);
    if (words.size() < kLeastWords || words.size() > kMostWords) {
        return Parsed::Fail("expected SYMBOL QUANTITY [PRICE_PAID [YYYY-MM-DD]]");
    }
    HoldingLot lot;
    lot.line = number;
    lot.symbol = AsciiUpper(words[0]);
    if (lot.symbol.size() > static_cast<size_t>(kSlotMaxLength)) {
        return Parsed::Fail("symbol " + QuotedWord(words[0]) + " is longer than " +
                            std::to_string(kSlotMaxLength) + " characters");
    }
    const std::optional<std::int64_t> quantity =
        ReadScaled(words[1], kQuantityDigits, ExtraDigits::Refuse);
    if (!quantity) {
        return Parsed::Fail("quantity " + QuotedWord(words[1]) + " is not a number with at most " +
                            std::to_string(kQuantityDigits) + " decimals");
    }
    lot.quantity = *quantity;
    if (words.size() > 2) {
        const std::string_view paid = words[2];
        lot.pricePaid = ReadScaled(paid, kMoneyDigits, ExtraDigits::Refuse);
        if (!lot.pricePaid || paid.front() == '-' || paid.front() == '+') {
            return Parsed::Fail("price paid " + QuotedWord(paid) + " is not a price with at most " +
                                std::to_string(kMoneyDigits) + " decimals");
        }
    }
    if (words.size() > 3) {
        if (!IsDate(words[3])) {
            return Parsed::Fail("date " + QuotedWord(words[3]) + " is not a date written " +
                                std::string(kDateForm));
        }
        lot.date = std::string(words[3]);
    }
    return Parsed::Ok(std::move(lot));
}

std::optional<std::int64_t> Sum(const std::optional<std::int64_t>& a,
                                const std::optional<std::int64_t>& b) {
    if (!a || !b) {
        return std::nullopt;
    }
    return CheckedSum(*a, *b);
}

std::optional<std::int64_t> Minus(const std::optional<std::int64_t>& a,
                                  const std::optional<std::int64_t>& b) {
    if (!a || !b) {
        return std::nullopt;
    }
    return CheckedSum(*a, -*b);
}

// part against the size of whole, so that a short position's rise is a loss.
std::optional<std::int64_t> PercentOfSize(const std::optional<std::int64_t>& part,
                                          const std::optional<std::int64_t>& whole) {
    if (!part || !whole) {
        return std::nullopt;
    }
    return PercentOf(*part, *whole < 0 ? -*whole : *whole);
}

// The first row of each symbol of the load, by upper-case symbol.
std::map<std::string, const Quote*> FirstRows(const std::vector<Quote>& rows) {
    std::map<std::string, const Quote*> first;
    for (const Quote& row : rows) {
        first.try_emplace(AsciiUpper(row.symbol), &row);
    }
    return first;
}

// The figures of a position from its quote row, of a load whose last session is `last`.
void Price(HoldingPosition& position, const Quote& row, const LastSession& last) {
    if (!row.Found()) {
        position.state = QuoteState::NotFound;
        return;
    }
    const std::optional<std::int64_t> price =
        row.HasFigures() && row.price.value ? row.price.value->Scaled(kMoneyDigits) : std::nullopt;
    const std::optional<std::int64_t> change = row.HasFigures() && row.change.value
                                                   ? row.change.value->Scaled(kMoneyDigits)
                                                   : std::nullopt;
    if (!price || !change) {
        position.state = QuoteState::Unavailable;
        return;
    }
    const TradeSession session = TradeSessionOf(row.time);
    position.state = last.IsOlder(session) ? QuoteState::Stale : QuoteState::Current;
    position.quoteDate = session.date;
    position.price = price;
    position.value = MoneyTimes(position.quantity, *price);
    position.dayChange = MoneyTimes(position.quantity, *change);
    position.dayChangePercent =
        PercentOfSize(position.dayChange, Minus(position.value, position.dayChange));
    position.gain = Minus(position.value, position.cost);
    position.gainPercent = PercentOfSize(position.gain, position.cost);
    position.counted =
        position.state == QuoteState::Current && position.value && position.dayChange;
}

}  // namespace

HoldingsFile ParseHoldings(std::string_view text) {
    HoldingsFile result;
    ForEachEntryLine(text, [&result](std::string_view line, int number) {
        if (platform::Result<HoldingLot> lot = ParseLot(line, number)) {
            result.lots.push_back(std::move(lot.value()));
        } else {
            result.errors.push_back({number, lot.error()});
        }
    });
    return result;
}

std::string HoldingsFileName(const std::string& portfolio) {
    return CaptureFileName(portfolio, kHoldingsSuffix);
}

platform::Result<HoldingsFile> ReadHoldingsFile(const std::string& path) {
    const platform::Result<std::string> text = platform::ReadWholeFile(path);
    if (!text) {
        return platform::Result<HoldingsFile>::Fail(text.error());
    }
    return platform::Result<HoldingsFile>::Ok(ParseHoldings(text.value()));
}

const char* QuoteStateText(QuoteState state) {
    switch (state) {
        case QuoteState::Current:
            return "current";
        case QuoteState::Stale:
            return "stale";
        case QuoteState::NotFound:
            return "not found";
        case QuoteState::Unavailable:
            return "unavailable";
        case QuoteState::NotInPortfolio:
            return "not in portfolio";
        case QuoteState::NotLoaded:
            return "no quotes yet";
    }
    return "";
}

HoldingsReport ComputeHoldings(const std::vector<HoldingLot>& lots,
                               const std::vector<Quote>* rows) {
    HoldingsReport report;
    std::map<std::string, size_t> indexOf;
    for (const HoldingLot& lot : lots) {
        auto [it, added] = indexOf.try_emplace(lot.symbol, report.positions.size());
        if (added) {
            HoldingPosition position;
            position.symbol = lot.symbol;
            position.cost = 0;
            report.positions.push_back(std::move(position));
        }
        HoldingPosition& position = report.positions[it->second];
        position.lots += 1;
        position.quantity = CheckedSum(position.quantity, lot.quantity).value_or(position.quantity);
        position.cost = lot.pricePaid ? Sum(position.cost, MoneyTimes(lot.quantity, *lot.pricePaid))
                                      : std::nullopt;
    }

    HoldingsTotals& totals = report.totals;
    std::optional<std::int64_t> value = 0;
    std::optional<std::int64_t> dayChange = 0;
    std::optional<std::int64_t> cost = 0;
    std::optional<std::int64_t> gain = 0;
    int withCost = 0;
    const std::map<std::string, const Quote*> quoteRows =
        rows ? FirstRows(*rows) : std::map<std::string, const Quote*>();
    LastSession last;
    for (const auto& [symbol, row] : quoteRows) {
        if (row->HasFigures()) {
            last.Add(TradeSessionOf(row->time));
        }
    }
    for (HoldingPosition& position : report.positions) {
        const auto row = quoteRows.find(position.symbol);
        if (rows == nullptr) {
            position.state = QuoteState::NotLoaded;
        } else if (row != quoteRows.end()) {
            Price(position, *row->second, last);
        } else {
            position.state = QuoteState::NotInPortfolio;
        }
        if (!position.counted) {
            totals.leftOut += 1;
            continue;
        }
        totals.counted += 1;
        value = Sum(value, position.value);
        dayChange = Sum(dayChange, position.dayChange);
        if (position.cost && position.gain) {
            withCost += 1;
            cost = Sum(cost, position.cost);
            gain = Sum(gain, position.gain);
        } else {
            totals.withoutCost += 1;
        }
    }
    if (totals.counted > 0) {
        totals.sessionDate = last.Session().date;
        totals.value = value;
        totals.dayChange = dayChange;
        totals.dayChangePercent = PercentOfSize(dayChange, Minus(value, dayChange));
    }
    if (withCost > 0) {
        totals.cost = cost;
        totals.gain = gain;
        totals.gainPercent = PercentOfSize(gain, cost);
    }
    for (HoldingPosition& position : report.positions) {
        if (position.counted) {
            position.weightPercent = PercentOfSize(position.value, totals.value);
        }
    }
    return report;
}

}  // namespace quote
