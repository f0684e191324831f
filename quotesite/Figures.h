#pragma once

#include <QByteArray>

// Number formats of the quote pages, appended to a page buffer without temporaries.
namespace quotesite {

// "182.34": the absolute value of an amount in cents.
void AppendCents(QByteArray& out, qint64 cents);

// Hundredths of a percent of change relative to base, rounded; 0 when base is 0.
qint64 PercentHundredths(qint64 changeCents, qint64 baseCents);

// "+0.69%", "-0.50%", "+0.00%": sign always shown.
void AppendSignedPercent(QByteArray& out, qint64 hundredths);

// "0.69%": no sign.
void AppendUnsignedPercent(QByteArray& out, qint64 hundredths);

// "3,456,789".
void AppendGrouped(QByteArray& out, qint64 value);

// "4:01pm", "12:00pm", "9:30am" for minutes since midnight.
void AppendClockTime(QByteArray& out, int minuteOfDay);

// Appends a decimal integer.
void AppendInteger(QByteArray& out, qint64 value);

}  // namespace quotesite
