#include "quotesite/sources/EcbXml.h"

#include "quotesite/SiteConstants.h"

#include <QXmlStreamReader>

#include <algorithm>

namespace quotesite {

namespace {

using Read = platform::Result<RatesDays>;

constexpr int kCodeChars = 3;
// How often a long read looks whether it is still wanted.
constexpr int kDaysBetweenLooks = 256;

bool IsCode(QStringView code) {
    return code.size() == kCodeChars && std::all_of(code.begin(), code.end(), [](QChar c) {
               return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
           });
}

Read Failed(const QString& why) {
    return Read::Fail("not the ECB's rates: " + why.toStdString());
}

}  // namespace

Read ReadEcbRates(const QByteArray& xml, const std::atomic<bool>* abandoned) {
    QXmlStreamReader reader(xml);
    RatesDays days;
    RatesDay* day = nullptr;
    bool envelope = false;
    int read = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const QStringView name = reader.name();
        if (!envelope) {
            if (name != QLatin1String("Envelope")) {
                return Failed(QStringLiteral("the document is <%1>").arg(name.left(40)));
            }
            envelope = true;
            continue;
        }
        if (name != QLatin1String("Cube")) {
            continue;
        }
        const QXmlStreamAttributes attributes = reader.attributes();
        if (attributes.hasAttribute(QLatin1String("time"))) {
            const QStringView text = attributes.value(QLatin1String("time"));
            const QDate date = QDate::fromString(text.toString(), Qt::ISODate);
            if (!date.isValid() || text.size() != 10) {
                return Failed(QStringLiteral("a day is dated \"%1\"").arg(text.left(20)));
            }
            day = &days[date];
            day->date = date;
            day->rates.clear();  // a day given twice counts as given last
            if (++read % kDaysBetweenLooks == 0 && abandoned != nullptr && *abandoned) {
                return Read::Fail("abandoned");
            }
        } else if (attributes.hasAttribute(QLatin1String("currency"))) {
            const QStringView code = attributes.value(QLatin1String("currency"));
            const QStringView rateText = attributes.value(QLatin1String("rate"));
            if (day == nullptr) {
                return Failed(QStringLiteral("a rate outside a day"));
            }
            if (!IsCode(code)) {
                return Failed(QStringLiteral("a currency of %1 is \"%2\"")
                                  .arg(day->date.toString(Qt::ISODate), code.left(10)));
            }
            const std::optional<qint64> rate = ReadRateText(rateText.toLatin1());
            if (!rate) {
                return Failed(
                    QStringLiteral("the rate of %1 on %2 is \"%3\"")
                        .arg(code.toString(), day->date.toString(Qt::ISODate), rateText.left(20)));
            }
            EuroRate entry;
            std::copy_n(code.toLatin1().constData(), kCodeChars, entry.code.begin());
            entry.rate = *rate;
            day->rates.push_back(entry);
        }
    }
    if (reader.hasError()) {
        return Failed(QStringLiteral("XML: ") + reader.errorString().left(120));
    }
    if (days.empty()) {
        return Failed(QStringLiteral("no day of rates"));
    }
    for (auto& [date, rates] : days) {
        std::sort(rates.rates.begin(), rates.rates.end(),
                  [](const EuroRate& a, const EuroRate& b) { return a.code < b.code; });
    }
    return Read::Ok(std::move(days));
}

}  // namespace quotesite
