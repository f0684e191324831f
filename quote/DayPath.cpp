#include "quote/DayPath.h"

#include "quote/AsciiChars.h"
#include "quote/ExactMoney.h"
#include "quote/RequestPath.h"

namespace quote {

namespace {

constexpr std::size_t kDateChars = 10;     // "2026-12-15"
constexpr std::size_t kClockStart = 11;    // after the "T"
constexpr std::size_t kMinTimeChars = 16;  // "2026-12-15T09:30"
constexpr int kMinutesPerHour = 60;
constexpr int kHoursPerDay = 24;
constexpr int kNoonHour = 12;

bool AllDigits(std::string_view text) {
    for (const char c : text) {
        if (!IsDigit(c)) {
            return false;
        }
    }
    return !text.empty();
}

int TwoDigits(std::string_view text) {
    return (text[0] - '0') * 10 + (text[1] - '0');
}

// "2026-12-15T09:30:00-05:00": its date and its minute of the day.
std::optional<DayPoint> ReadTime(std::string_view text) {
    if (text.size() < kMinTimeChars || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || !AllDigits(text.substr(0, 4)) || !AllDigits(text.substr(5, 2)) ||
        !AllDigits(text.substr(8, 2)) || !AllDigits(text.substr(kClockStart, 2)) ||
        !AllDigits(text.substr(14, 2))) {
        return std::nullopt;
    }
    const int hour = TwoDigits(text.substr(kClockStart, 2));
    const int minute = TwoDigits(text.substr(14, 2));
    if (hour >= kHoursPerDay || minute >= kMinutesPerHour) {
        return std::nullopt;
    }
    DayPoint point;
    point.date = std::string(text.substr(0, kDateChars));
    point.minuteOfDay = hour * kMinutesPerHour + minute;
    return point;
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(
            line.substr(start, comma == std::string_view::npos ? line.npos : comma - start));
        if (comma == std::string_view::npos) {
            return fields;
        }
        start = comma + 1;
    }
}

platform::Result<DayPath> Refused(int line, const std::string& why) {
    return platform::Result<DayPath>::Fail("the day's path, line " + std::to_string(line) + ": " +
                                           why);
}

}  // namespace

std::string DayPathRequest(const std::string& symbol) {
    const std::size_t first = symbol.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    const std::size_t last = symbol.find_last_not_of(' ');
    std::string path = kDayPathPrefix;
    AppendEncodedSymbol(path, symbol.substr(first, last - first + 1).c_str());
    return path;
}

platform::Result<DayPath> ReadDayPath(std::string_view csv) {
    DayPath path;
    int lineNumber = 0;
    std::size_t at = 0;
    while (at < csv.size()) {
        std::size_t end = csv.find('\n', at);
        if (end == std::string_view::npos) {
            end = csv.size();
        }
        std::string_view line = csv.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (lineNumber == 1) {
            if (line != kDayPathHeader) {
                return Refused(1, "not the header " + std::string(kDayPathHeader));
            }
            continue;
        }
        if (line.empty() && at >= csv.size()) {
            break;
        }
        const std::vector<std::string_view> fields = Fields(line);
        if (fields.size() != 3) {
            return Refused(lineNumber, "not three fields");
        }
        std::optional<DayPoint> point = ReadTime(fields[0]);
        const std::optional<std::int64_t> price =
            ReadScaled(fields[1], kMoneyDigits, ExtraDigits::Refuse);
        if (!point || !price || *price <= 0) {
            return Refused(lineNumber, "not a time and a price");
        }
        point->price = *price;
        if (!fields[2].empty()) {
            if (!AllDigits(fields[2])) {
                return Refused(lineNumber, "not a volume");
            }
            point->volume = ReadScaled(fields[2], 0, ExtraDigits::Refuse);
            if (!point->volume) {
                return Refused(lineNumber, "not a volume");
            }
        }
        if (!path.points.empty()) {
            const DayPoint& previous = path.points.back();
            if (previous.date != point->date) {
                return Refused(lineNumber, "a second date");
            }
            if (previous.minuteOfDay >= point->minuteOfDay) {
                return Refused(lineNumber, "not later than the line before");
            }
        }
        if (static_cast<int>(path.points.size()) == kMaxDayPoints) {
            return Refused(lineNumber, "more points than a day has minutes");
        }
        path.points.push_back(std::move(*point));
    }
    if (lineNumber == 0) {
        return Refused(1, "empty");
    }
    return platform::Result<DayPath>::Ok(std::move(path));
}

std::string ClockTimeText(int minuteOfDay) {
    const int hour = minuteOfDay / kMinutesPerHour;
    const int minute = minuteOfDay % kMinutesPerHour;
    const int shownHour = hour % kNoonHour == 0 ? kNoonHour : hour % kNoonHour;
    std::string text = std::to_string(shownHour) + ':';
    if (minute < 10) {
        text += '0';
    }
    text += std::to_string(minute);
    text += hour < kNoonHour ? "am" : "pm";
    return text;
}

}  // namespace quote
