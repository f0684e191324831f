#include "quote/ChartPageReader.h"

#include "quote/ExactMoney.h"

namespace quote {

namespace {

constexpr std::string_view kDrawingStart = "<svg";
constexpr std::string_view kTipStart = "<title>";
constexpr std::string_view kTipEnd = "</title>";
constexpr std::string_view kCloseWord = ": close ";
constexpr std::string_view kVolumeWord = ", volume ";
constexpr std::string_view kHeadingStart = "<h2>";
constexpr std::string_view kHeadingEnd = "</h2>";
constexpr std::string_view kPreviousCloseStart = "Previous close: <b>";
constexpr std::string_view kBoldEnd = "</b>";
constexpr std::size_t kMaxHeadingChars = 200;

// The text between two marks after `from`; empty when either is missing.
std::string_view Between(std::string_view page, std::string_view open, std::string_view close,
                         std::size_t from = 0) {
    const std::size_t start = page.find(open, from);
    if (start == std::string_view::npos) {
        return {};
    }
    const std::size_t end = page.find(close, start + open.size());
    if (end == std::string_view::npos) {
        return {};
    }
    return page.substr(start + open.size(), end - start - open.size());
}

// The page's own escapes undone: &amp; &lt; &gt; &quot; and numeric references below 128.
std::string Unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size() && out.size() < kMaxHeadingChars; ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        const std::size_t end = text.find(';', i);
        const std::string_view name =
            end == std::string_view::npos ? std::string_view() : text.substr(i + 1, end - i - 1);
        char plain = 0;
        if (name == "amp") {
            plain = '&';
        } else if (name == "lt") {
            plain = '<';
        } else if (name == "gt") {
            plain = '>';
        } else if (name == "quot") {
            plain = '"';
        } else if (name.size() > 1 && name[0] == '#') {
            const std::optional<std::int64_t> code =
                ReadScaled(name.substr(1), 0, ExtraDigits::Refuse);
            plain = code && *code >= 32 && *code < 127 ? static_cast<char>(*code) : '?';
        }
        if (plain == 0) {
            out += '&';
            continue;
        }
        out += plain;
        i = end;
    }
    return out;
}

std::optional<ChartDay> ReadTip(std::string_view tip) {
    const std::size_t close = tip.find(kCloseWord);
    const std::size_t volume = tip.find(kVolumeWord);
    if (close == std::string_view::npos || volume == std::string_view::npos || volume < close) {
        return std::nullopt;
    }
    const std::size_t priceStart = close + kCloseWord.size();
    const std::optional<std::int64_t> price =
        ReadScaled(tip.substr(priceStart, volume - priceStart), kMoneyDigits, ExtraDigits::Refuse);
    const std::optional<std::int64_t> shares =
        ReadScaled(tip.substr(volume + kVolumeWord.size()), 0, ExtraDigits::Refuse);
    if (!price || !shares || *price <= 0 || *shares < 0) {
        return std::nullopt;
    }
    return ChartDay{std::string(tip.substr(0, close)), *price, *shares};
}

}  // namespace

platform::Result<YearChart> ReadChartPage(std::string_view page) {
    YearChart chart;
    chart.source = ReadSourceStatement(page.data(), static_cast<int>(page.size()));
    chart.heading = Unescaped(Between(page, kHeadingStart, kHeadingEnd));
    chart.previousClose =
        ReadScaled(Between(page, kPreviousCloseStart, kBoldEnd), kMoneyDigits, ExtraDigits::Refuse);
    const std::size_t drawing = page.find(kDrawingStart);
    if (drawing == std::string_view::npos) {
        return platform::Result<YearChart>::Fail("not a chart page: it has no chart");
    }
    std::size_t at = drawing;
    for (;;) {
        const std::size_t start = page.find(kTipStart, at);
        if (start == std::string_view::npos) {
            break;
        }
        const std::size_t end = page.find(kTipEnd, start);
        if (end == std::string_view::npos) {
            break;
        }
        at = end + kTipEnd.size();
        const std::optional<ChartDay> day =
            ReadTip(page.substr(start + kTipStart.size(), end - start - kTipStart.size()));
        if (!day) {
            continue;
        }
        if (static_cast<int>(chart.days.size()) == kMaxChartDays) {
            chart.days.erase(chart.days.begin());
        }
        chart.days.push_back(*day);
    }
    if (chart.days.empty()) {
        return platform::Result<YearChart>::Fail("not a chart page: it shows no day");
    }
    return platform::Result<YearChart>::Ok(std::move(chart));
}

}  // namespace quote
