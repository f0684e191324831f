#include "quotesite/Figures.h"

#include <charconv>
#include <cstdlib>

namespace quotesite {

namespace {

constexpr int kMinutesPerHour = 60;
constexpr int kNoonHour = 12;

void AppendTwoDigits(QByteArray& out, qint64 value) {
    out.append(static_cast<char>('0' + value / 10));
    out.append(static_cast<char>('0' + value % 10));
}

void AppendHundredths(QByteArray& out, qint64 absolute) {
    AppendInteger(out, absolute / 100);
    out.append('.');
    AppendTwoDigits(out, absolute % 100);
}

}  // namespace

void AppendInteger(QByteArray& out, qint64 value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr - buffer);
}

void AppendCents(QByteArray& out, qint64 cents) {
    AppendHundredths(out, std::llabs(cents));
}

qint64 PercentHundredths(qint64 changeCents, qint64 baseCents) {
    if (baseCents == 0) {
        return 0;
    }
    // Rounded half away from zero, in integers so the figure never depends on the platform.
    const qint64 scaled = changeCents * 10000;
    const qint64 half = std::llabs(baseCents) / 2;
    return scaled >= 0 ? (scaled + half) / baseCents : -((-scaled + half) / baseCents);
}

void AppendSignedPercent(QByteArray& out, qint64 hundredths) {
    out.append(hundredths < 0 ? '-' : '+');
    AppendUnsignedPercent(out, hundredths);
}

void AppendUnsignedPercent(QByteArray& out, qint64 hundredths) {
    AppendHundredths(out, std::llabs(hundredths));
    out.append('%');
}

void AppendGrouped(QByteArray& out, qint64 value) {
    if (value < 0) {
        out.append('-');
        value = -value;
    }
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    const auto count = result.ptr - digits;
    for (auto i = 0; i < count; ++i) {
        if (i > 0 && (count - i) % 3 == 0) {
            out.append(',');
        }
        out.append(digits[i]);
    }
}

void AppendClockTime(QByteArray& out, int minuteOfDay) {
    const int hour = minuteOfDay / kMinutesPerHour;
    const int minute = minuteOfDay % kMinutesPerHour;
    const int hour12 = hour % kNoonHour == 0 ? kNoonHour : hour % kNoonHour;
    AppendInteger(out, hour12);
    out.append(':');
    AppendTwoDigits(out, minute);
    out.append(hour < kNoonHour ? "am" : "pm");
}

}  // namespace quotesite
