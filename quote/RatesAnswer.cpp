#include "quote/RatesAnswer.h"

#include <algorithm>

#include "quote/Currency.h"

namespace quote {

namespace {

using Read = platform::Result<SiteRates>;

// The lines of a text, without their line ends (LF or CRLF).
std::vector<std::string_view> LinesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

void AddOnce(std::vector<std::string>& list, const std::string& item, int most) {
    if (static_cast<int>(list.size()) < most &&
        std::find(list.begin(), list.end(), item) == list.end()) {
        list.push_back(item);
    }
}

}  // namespace

std::string RatesRequest(const std::vector<std::string>& currencies,
                         const std::vector<std::string>& dates) {
    std::vector<std::string> codes;
    for (const std::string& code : currencies) {
        const std::optional<CurrencyUnit> unit = CurrencyUnitOf(code);
        if (unit && !unit->Minor() && unit->major != kEuro) {
            AddOnce(codes, unit->major, kMaxRatesCurrencies);
        }
    }
    if (codes.empty()) {
        return {};
    }
    std::vector<std::string> days;
    for (const std::string& date : dates) {
        if (DayNumberOf(date)) {
            AddOnce(days, date, kMaxRatesDates);
        }
    }
    std::string path = kRatesPathPrefix;
    for (size_t i = 0; i < codes.size(); ++i) {
        path += (i > 0 ? "," : "") + codes[i];
    }
    if (!days.empty()) {
        path += "&on=";
        for (size_t i = 0; i < days.size(); ++i) {
            path += (i > 0 ? "," : "") + days[i];
        }
    }
    return path;
}

Read ReadRatesAnswer(std::string_view answer) {
    const std::vector<std::string_view> lines = LinesOf(answer);
    if (lines.size() < 2) {
        return Read::Fail("the rates' answer is cut short");
    }
    SiteRates rates;
    rates.source = ReadSourceStatement(lines[0].data(), static_cast<int>(lines[0].size()));
    if (rates.source.kind == SourceKind::Unknown) {
        return Read::Fail("the rates' answer states no source");
    }
    if (lines[1] != kRatesHeader) {
        return Read::Fail("not the rates' header: \"" + std::string(lines[1].substr(0, 40)) + "\"");
    }
    if (static_cast<int>(lines.size()) - 2 > kMaxRatesLines) {
        return Read::Fail("more rates than were asked for");
    }
    std::map<std::string, RatesDay> days;
    for (size_t i = 2; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const size_t first = line.find(',');
        const size_t second = first == std::string_view::npos ? first : line.find(',', first + 1);
        const std::string line_number = std::to_string(i + 1);
        if (second == std::string_view::npos) {
            return Read::Fail("line " + line_number + " is not a rate");
        }
        const std::string date(line.substr(0, first));
        const std::string code(line.substr(first + 1, second - first - 1));
        const std::optional<CurrencyUnit> unit = CurrencyUnitOf(code);
        const std::optional<std::int64_t> rate = ReadRate(line.substr(second + 1));
        if (!DayNumberOf(date) || !unit || unit->Minor() || !rate) {
            return Read::Fail("line " + line_number + " is not a rate: \"" +
                              std::string(line.substr(0, 40)) + "\"");
        }
        RatesDay& day = days[date];
        day.date = date;
        day.perEuro[code] = *rate;
    }
    for (auto& [date, day] : days) {
        rates.book.Add(std::move(day));
    }
    return Read::Ok(std::move(rates));
}

}  // namespace quote
