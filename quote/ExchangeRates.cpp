#include "quote/ExchangeRates.h"

#include <chrono>

#include "quote/AsciiChars.h"
#include "quote/ExactMoney.h"

namespace quote {

namespace {

constexpr std::string_view kIsoDateForm = "YYYY-MM-DD";
constexpr int kShownRateDigits = 2;  // at least, as in "162.35"

platform::Result<Converted> NoRate(const std::string& major, const RatesDay& rates) {
    return platform::Result<Converted>::Fail("no rate for " + major + " in the rates of " +
                                             rates.date);
}

}  // namespace

std::optional<int> DayNumberOf(std::string_view date) {
    if (date.size() != kIsoDateForm.size() || date[4] != '-' || date[7] != '-') {
        return std::nullopt;
    }
    int parts[3] = {0, 0, 0};
    const size_t starts[3] = {0, 5, 8};
    const size_t lengths[3] = {4, 2, 2};
    for (int part = 0; part < 3; ++part) {
        for (size_t i = 0; i < lengths[part]; ++i) {
            const char c = date[starts[part] + i];
            if (!IsDigit(c)) {
                return std::nullopt;
            }
            parts[part] = parts[part] * 10 + (c - '0');
        }
    }
    const std::chrono::year_month_day day{std::chrono::year(parts[0]),
                                          std::chrono::month(static_cast<unsigned>(parts[1])),
                                          std::chrono::day(static_cast<unsigned>(parts[2]))};
    if (!day.ok()) {
        return std::nullopt;
    }
    return static_cast<int>(std::chrono::sys_days(day).time_since_epoch().count());
}

std::optional<std::int64_t> RatesDay::PerEuro(const std::string& major) const {
    if (major == kEuro) {
        return kRateScale;
    }
    const auto it = perEuro.find(major);
    return it == perEuro.end() ? std::nullopt : std::optional<std::int64_t>(it->second);
}

void RateBook::Add(RatesDay day) {
    std::string date = day.date;
    days_.insert_or_assign(std::move(date), std::move(day));
}

const RatesDay* RateBook::Latest() const {
    return days_.empty() ? nullptr : &days_.rbegin()->second;
}

const RatesDay* RateBook::On(std::string_view date) const {
    const std::optional<int> asked = DayNumberOf(date);
    if (!asked) {
        return nullptr;
    }
    auto after = days_.upper_bound(std::string(date));
    if (after == days_.begin()) {
        return nullptr;
    }
    const RatesDay& day = std::prev(after)->second;
    const std::optional<int> published = DayNumberOf(day.date);
    if (!published || *asked - *published > kMaxRateGapDays) {
        return nullptr;
    }
    return &day;
}

platform::Result<Converted> ConvertMoney(std::int64_t amount, const CurrencyUnit& from,
                                         const CurrencyUnit& to, const RatesDay* rates) {
    using Done = platform::Result<Converted>;
    if (from.major == to.major) {
        const std::optional<std::int64_t> same = MulDivRounded(amount, to.perMajor, from.perMajor);
        return same ? Done::Ok({*same, {}}) : Done::Fail("the amount is too large");
    }
    if (rates == nullptr) {
        return Done::Fail("no exchange rates");
    }
    const std::optional<std::int64_t> fromRate = rates->PerEuro(from.major);
    if (!fromRate) {
        return NoRate(from.major, *rates);
    }
    const std::optional<std::int64_t> toRate = rates->PerEuro(to.major);
    if (!toRate) {
        return NoRate(to.major, *rates);
    }
    // amount x (to per euro) / (from per euro), each side in its unit: one rounding in all.
    const std::optional<std::int64_t> multiplier = MulDivRounded(*toRate, to.perMajor, 1);
    const std::optional<std::int64_t> divisor = MulDivRounded(*fromRate, from.perMajor, 1);
    if (!multiplier || !divisor) {
        return Done::Fail("the rate is too large");
    }
    const std::optional<std::int64_t> converted = MulDivRounded(amount, *multiplier, *divisor);
    if (!converted) {
        return Done::Fail("the amount is too large");
    }
    return Done::Ok({*converted, rates->date});
}

std::optional<std::int64_t> ReadRate(std::string_view text) {
    if (text.empty() || text.front() == '-' || text.front() == '+' ||
        text.find(',') != std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> rate = ReadScaled(text, kRateDigits, ExtraDigits::Refuse);
    if (!rate || *rate <= 0) {
        return std::nullopt;
    }
    return rate;
}

std::string FormatRate(std::int64_t rate) {
    int digits = kRateDigits;
    std::int64_t rest = rate;
    while (digits > kShownRateDigits && rest % 10 == 0) {
        rest /= 10;
        --digits;
    }
    return FormatScaled(rate, kRateDigits, digits, {});
}

}  // namespace quote
