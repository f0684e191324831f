#include "quote/Holdings.h"

#include <algorithm>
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
constexpr size_t kMostWords = 5;
constexpr std::string_view kDateForm = "YYYY-MM-DD";
constexpr const char* kLotForm = "SYMBOL QUANTITY [PRICE_PAID [CURRENCY] [YYYY-MM-DD]]";

bool HasDigit(std::string_view word) {
    return std::any_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The words after the price paid: a currency and a date, each at most once, in either order.
platform::Status ReadLotTail(const std::vector<std::string_view>& words, HoldingLot& lot) {
    for (size_t i = 3; i < words.size(); ++i) {
        const std::string_view word = words[i];
        std::optional<CurrencyUnit> unit = TypedCurrencyUnit(word);
        if ((DayNumberOf(word) && !lot.date.empty()) || (unit && lot.currency)) {
            return platform::Status::Fail(std::string("one ") + (unit ? "currency" : "date") +
                                          " a lot: " + QuotedWord(word) + " is a second");
        }
        if (DayNumberOf(word)) {
            lot.date = std::string(word);
        } else if (unit) {
            lot.currency = std::move(unit);
        } else if (HasDigit(word)) {
            return platform::Status::Fail("date " + QuotedWord(word) + " is not a date written " +
                                          std::string(kDateForm));
        } else {
            return platform::Status::Fail("currency " + QuotedWord(word) +
                                          " is not a currency code such as USD, EUR or GBp");
        }
    }
    return platform::Succeeded();
}

platform::Result<HoldingLot> ParseLot(std::string_view line, int number) {
    using Parsed = platform::Result<HoldingLot>;
    const std::vector<std::string_view> words = EntryWords(line);
    if (words.size() < kLeastWords || words.size() > kMostWords) {
        return Parsed::Fail(std::string("expected ") + kLotForm);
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
    if (const platform::Status tail = ReadLotTail(words, lot); !tail) {
        return Parsed::Fail(tail.error());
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
std::map<std::string, const Quote*> FirstRows(const std::vector<Quote>* rows) {
    std::map<std::string, const Quote*> first;
    if (rows != nullptr) {
        for (const Quote& row : *rows) {
            first.try_emplace(AsciiUpper(row.symbol), &row);
        }
    }
    return first;
}

// The currency a quote states for its prices; empty when it states none (or none that reads).
std::optional<CurrencyUnit> StatedUnit(const Quote* row) {
    if (row == nullptr || !row->HasFigures() || !row->currency) {
        return std::nullopt;
    }
    return CurrencyUnitOf(*row->currency);
}

// The lots of each symbol, in the order of the symbol's first lot.
std::vector<std::vector<const HoldingLot*>> LotsBySymbol(const std::vector<HoldingLot>& lots) {
    std::vector<std::vector<const HoldingLot*>> groups;
    std::map<std::string, size_t> indexOf;
    for (const HoldingLot& lot : lots) {
        auto [it, added] = indexOf.try_emplace(lot.symbol, groups.size());
        if (added) {
            groups.emplace_back();
        }
        groups[it->second].push_back(&lot);
    }
    return groups;
}

// Converts an amount, or says why it cannot be: a figure converted is exact or absent.
std::optional<std::int64_t> Convert(const std::optional<std::int64_t>& amount,
                                    const CurrencyUnit& from, const CurrencyUnit& to,
                                    const RatesDay* rates, const std::string& noRates,
                                    std::string& why) {
    if (!amount) {
        return std::nullopt;
    }
    platform::Result<Converted> converted = ConvertMoney(*amount, from, to, rates);
    if (!converted) {
        if (why.empty()) {
            why = rates == nullptr && !noRates.empty() ? "no exchange rates: " + noRates
                                                       : converted.error();
        }
        return std::nullopt;
    }
    return converted.value().amount;
}

// What converting a position's figures needs and gives: the holdings currency, the rates.
struct Conversion {
    CurrencyUnit into;
    const RateBook* rates = nullptr;
    std::string noRates;
    const RatesDay* Today() const { return rates ? rates->Latest() : nullptr; }
};

// The cost of a position's lots in the holdings currency, each at the rates of its date (today's
// without one); empty when a lot has no price paid or no rate.
void Cost(HoldingPosition& position, const std::vector<const HoldingLot*>& lots,
          const CurrencyUnit& quoted, const Conversion& conversion) {
    std::optional<std::int64_t> cost = 0;
    std::vector<std::string> dates;
    bool today = false;
    for (const HoldingLot* lot : lots) {
        if (!lot->pricePaid) {
            cost = std::nullopt;
            continue;
        }
        const CurrencyUnit& paidIn = lot->currency ? *lot->currency : quoted;
        const std::optional<std::int64_t> local = MoneyTimes(lot->quantity, *lot->pricePaid);
        const RatesDay* day = nullptr;
        if (paidIn.major != conversion.into.major) {
            if (lot->date.empty()) {
                day = conversion.Today();
                today = true;
            } else {
                day = conversion.rates ? conversion.rates->On(lot->date) : nullptr;
                if (day == nullptr && conversion.rates != nullptr && position.noRate.empty()) {
                    position.noRate = "no rate of " + lot->date + " for the cost";
                }
                // The note names the rates taken: a weekend's lot takes the Friday's.
                const std::string& ratesDate = day != nullptr ? day->date : lot->date;
                if (std::find(dates.begin(), dates.end(), ratesDate) == dates.end()) {
                    dates.push_back(ratesDate);
                }
            }
        }
        cost = Sum(cost, Convert(local, paidIn, conversion.into, day, conversion.noRates,
                                 position.noRate));
    }
    position.cost = cost;
    if (cost && (!dates.empty() || today)) {
        position.costRates = dates.empty()                 ? "cost at today's rates"
                             : dates.size() == 1 && !today ? "cost at the rates of " + dates.front()
                                                           : "cost at the rates of each lot's date";
    }
}

// The figures of a position from its quote row, of a load whose last session is `last`.
void Price(HoldingPosition& position, const Quote& row, const LastSession& last,
           const CurrencyUnit& quoted, const Conversion& conversion) {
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
    position.localValue = MoneyTimes(position.quantity, *price);
    const std::optional<std::int64_t> localChange = MoneyTimes(position.quantity, *change);
    position.dayChangePercent = PercentOfSize(localChange, Minus(position.localValue, localChange));
    const RatesDay* today = quoted.major == conversion.into.major ? nullptr : conversion.Today();
    position.value = Convert(position.localValue, quoted, conversion.into, today,
                             conversion.noRates, position.noRate);
    position.dayChange =
        Convert(localChange, quoted, conversion.into, today, conversion.noRates, position.noRate);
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

CurrencyUnit HoldingsCurrencyOf(const std::vector<HoldingLot>& lots, const std::vector<Quote>* rows,
                                const std::optional<CurrencyUnit>& chosen) {
    if (chosen) {
        return MajorUnit(chosen->major);
    }
    const std::map<std::string, const Quote*> quoteRows = FirstRows(rows);
    std::vector<std::pair<std::string, int>> counts;  // in the order first seen
    for (const std::vector<const HoldingLot*>& group : LotsBySymbol(lots)) {
        const auto row = quoteRows.find(group.front()->symbol);
        if (const std::optional<CurrencyUnit> unit =
                StatedUnit(row == quoteRows.end() ? nullptr : row->second)) {
            auto count = std::find_if(counts.begin(), counts.end(),
                                      [&unit](const auto& c) { return c.first == unit->major; });
            if (count == counts.end()) {
                counts.emplace_back(unit->major, 1);
            } else {
                ++count->second;
            }
        }
    }
    const auto most =
        std::max_element(counts.begin(), counts.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    return MajorUnit(most == counts.end() ? kDefaultHoldingsCurrency : most->first);
}

RatesWanted RatesNeeded(const std::vector<HoldingLot>& lots, const std::vector<Quote>* rows,
                        const std::optional<CurrencyUnit>& chosen) {
    const CurrencyUnit into = HoldingsCurrencyOf(lots, rows, chosen);
    const std::map<std::string, const Quote*> quoteRows = FirstRows(rows);
    RatesWanted wanted;
    const auto add = [](std::vector<std::string>& list, const std::string& item) {
        if (std::find(list.begin(), list.end(), item) == list.end()) {
            list.push_back(item);
        }
    };
    for (const std::vector<const HoldingLot*>& group : LotsBySymbol(lots)) {
        const auto row = quoteRows.find(group.front()->symbol);
        const CurrencyUnit quoted =
            StatedUnit(row == quoteRows.end() ? nullptr : row->second).value_or(into);
        if (quoted.major != into.major) {
            add(wanted.currencies, quoted.major);
        }
        for (const HoldingLot* lot : group) {
            const CurrencyUnit& paidIn = lot->currency ? *lot->currency : quoted;
            if (lot->pricePaid && paidIn.major != into.major) {
                add(wanted.currencies, paidIn.major);
                if (!lot->date.empty()) {
                    add(wanted.dates, lot->date);
                }
            }
        }
    }
    if (!wanted.currencies.empty()) {
        add(wanted.currencies, into.major);
    }
    return wanted;
}

HoldingsReport ComputeHoldings(const std::vector<HoldingLot>& lots, const std::vector<Quote>* rows,
                               const HoldingsMoney& money) {
    HoldingsReport report;
    HoldingsTotals& totals = report.totals;
    Conversion conversion{HoldingsCurrencyOf(lots, rows, money.currency), money.rates,
                          money.noRates};
    totals.currency = conversion.into.code;
    totals.currencyChosen = money.currency.has_value();
    const std::map<std::string, const Quote*> quoteRows = FirstRows(rows);
    LastSession last;
    for (const auto& [symbol, row] : quoteRows) {
        if (row->HasFigures()) {
            last.Add(TradeSessionOf(row->time));
        }
    }
    std::optional<std::int64_t> value = 0;
    std::optional<std::int64_t> dayChange = 0;
    std::optional<std::int64_t> cost = 0;
    std::optional<std::int64_t> gain = 0;
    int withCost = 0;
    bool converted = false;
    bool ratesMissing = false;
    for (const std::vector<const HoldingLot*>& group : LotsBySymbol(lots)) {
        HoldingPosition position;
        position.symbol = group.front()->symbol;
        for (const HoldingLot* lot : group) {
            position.lots += 1;
            position.quantity =
                CheckedSum(position.quantity, lot->quantity).value_or(position.quantity);
        }
        const auto row = quoteRows.find(position.symbol);
        const Quote* quote = row == quoteRows.end() ? nullptr : row->second;
        const std::optional<CurrencyUnit> stated = StatedUnit(quote);
        const CurrencyUnit quoted = stated.value_or(conversion.into);
        totals.currenciesStated =
            totals.currenciesStated || stated ||
            std::any_of(group.begin(), group.end(),
                        [](const HoldingLot* lot) { return lot->currency.has_value(); });
        position.currency = quoted.code;
        position.currencyAssumed = !stated;
        Cost(position, group, quoted, conversion);
        if (rows == nullptr) {
            position.state = QuoteState::NotLoaded;
        } else if (quote != nullptr) {
            Price(position, *quote, last, quoted, conversion);
        } else {
            position.state = QuoteState::NotInPortfolio;
        }
        if (position.state == QuoteState::Current) {
            totals.assumed += position.currencyAssumed ? 1 : 0;
            converted =
                converted || quoted.major != conversion.into.major || !position.costRates.empty();
            ratesMissing = ratesMissing || !position.noRate.empty();
        }
        if (!position.counted) {
            if (position.state == QuoteState::Current && !position.noRate.empty()) {
                totals.noRate += 1;
            } else {
                totals.leftOut += 1;
            }
            report.positions.push_back(std::move(position));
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
        report.positions.push_back(std::move(position));
    }
    if ((converted || ratesMissing) && money.rates != nullptr && money.rates->Latest() != nullptr) {
        totals.ratesSource = money.ratesSource;
        totals.ratesDate = money.rates->Latest()->date;
    }
    if (ratesMissing && (money.rates == nullptr || money.rates->Latest() == nullptr)) {
        totals.noRates = money.noRates.empty() ? "the quote site gave none" : money.noRates;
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
