#include "quotesite/sources/NasdaqJson.h"

#include "quotesite/SiteClock.h"
#include "quotesite/sources/JsonFigures.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <array>

namespace quotesite {

namespace {

constexpr int kUnknownSymbolCode = 400;
constexpr int kNoonHour = 12;
constexpr qsizetype kMaxNameChars = 80;

constexpr std::array<const char*, 12> kMonths{"jan", "feb", "mar", "apr", "may", "jun",
                                              "jul", "aug", "sep", "oct", "nov", "dec"};

// One side of the answer: a trade (the regular session's or the extended hours').
struct Side {
    std::optional<qint64> priceCents;
    std::optional<qint64> netChangeCents;
    std::optional<qint64> bidCents;
    std::optional<qint64> askCents;
    std::optional<qint64> volume;
    QDateTime time;
    bool timeKnown = false;
};

Side ReadSide(const QJsonObject& data) {
    Side side;
    side.priceCents = PriceCents(data.value(QLatin1String("lastSalePrice")));
    side.netChangeCents = ChangeCents(data.value(QLatin1String("netChange")));
    side.bidCents = QuotedCents(data.value(QLatin1String("bidPrice")));
    side.askCents = QuotedCents(data.value(QLatin1String("askPrice")));
    side.volume = CountOf(data.value(QLatin1String("volume")));
    side.time = ReadNasdaqTime(
        data.value(QLatin1String("lastTradeTimestamp")).toString().toLatin1(), &side.timeKnown);
    return side;
}

int MonthOf(const QString& name) {
    const QByteArray folded = name.left(3).toLower().toLatin1();
    for (size_t i = 0; i < kMonths.size(); ++i) {
        if (folded == kMonths[i]) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

// The regular session's trade and the extended hours' one, when the answer holds both.
bool ExtendedHours(const QJsonObject& data, const Side& secondary) {
    const QString status = data.value(QLatin1String("marketStatus")).toString();
    return secondary.priceCents.has_value() &&
           status.compare(QLatin1String("Open"), Qt::CaseInsensitive) != 0;
}

QuoteFigures FiguresOf(const QByteArray& symbol, const QJsonObject& data) {
    QuoteFigures figures;
    figures.symbol = symbol;
    figures.name = data.value(QLatin1String("companyName")).toString().left(kMaxNameChars).toUtf8();
    if (figures.name.isEmpty()) {
        figures.name = symbol;
    }
    const Side primary = ReadSide(data.value(QLatin1String("primaryData")).toObject());
    const Side secondary = ReadSide(data.value(QLatin1String("secondaryData")).toObject());
    const bool extended = ExtendedHours(data, secondary);
    const Side& regular = extended ? secondary : primary;
    if (!regular.priceCents) {
        // Listed, but no price to show: every figure stays "N/A".
        figures.state = QuoteState::Unavailable;
        return figures;
    }
    figures.state = QuoteState::Trades;
    figures.lastCents = *regular.priceCents;
    if (regular.netChangeCents && *regular.priceCents - *regular.netChangeCents >= 0) {
        figures.previousCloseCents = *regular.priceCents - *regular.netChangeCents;
    }
    figures.tradeTime = regular.time;
    figures.timeKnown = regular.timeKnown;
    figures.volume = regular.volume ? regular.volume : primary.volume;
    // Bid and ask are the latest quotes, in whichever session that is.
    figures.bidCents = primary.bidCents;
    figures.askCents = primary.askCents;
    if (extended && primary.priceCents) {
        figures.afterHoursChangeCents = *primary.priceCents - *regular.priceCents;
    }
    return figures;
}

}  // namespace

QDateTime ReadNasdaqTime(const QByteArray& text, bool* timeKnown) {
    static const QRegularExpression pattern(
        QStringLiteral("([A-Za-z]{3})[a-z]*\\.? +(\\d{1,2}), *(\\d{4})"
                       "(?: +(\\d{1,2}):(\\d{2})(?::(\\d{2}))? *([AaPp])\\.?[Mm]\\.?)?"));
    if (timeKnown != nullptr) {
        *timeKnown = false;
    }
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(text));
    if (!match.hasMatch()) {
        return {};
    }
    const QDate date(match.captured(3).toInt(), MonthOf(match.captured(1)),
                     match.captured(2).toInt());
    if (!date.isValid()) {
        return {};
    }
    if (!match.hasCaptured(4)) {
        return QDateTime(date, QTime(0, 0), NewYorkZone());
    }
    int hour = match.captured(4).toInt();
    if (hour < 1 || hour > kNoonHour) {
        return {};
    }
    hour %= kNoonHour;
    if (match.captured(7).compare(QLatin1String("p"), Qt::CaseInsensitive) == 0) {
        hour += kNoonHour;
    }
    const QTime time(hour, match.captured(5).toInt(),
                     match.hasCaptured(6) ? match.captured(6).toInt() : 0);
    if (!time.isValid()) {
        return {};
    }
    if (timeKnown != nullptr) {
        *timeKnown = true;
    }
    return QDateTime(date, time, NewYorkZone());
}

platform::Result<QuoteFigures> ReadNasdaqQuote(const QByteArray& body, const QByteArray& symbol) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return platform::Result<QuoteFigures>::Fail("not a JSON object");
    }
    const QJsonObject root = document.object();
    const QJsonValue data = root.value(QLatin1String("data"));
    if (data.isObject()) {
        return platform::Result<QuoteFigures>::Ok(FiguresOf(symbol, data.toObject()));
    }
    const int code =
        root.value(QLatin1String("status")).toObject().value(QLatin1String("rCode")).toInt();
    if (data.isNull() && code == kUnknownSymbolCode) {
        QuoteFigures unknown;
        unknown.symbol = symbol;
        unknown.name = symbol;
        unknown.state = QuoteState::NotKnown;
        return platform::Result<QuoteFigures>::Ok(unknown);
    }
    return platform::Result<QuoteFigures>::Fail("no quote data (status " + std::to_string(code) +
                                                ")");
}

}  // namespace quotesite
