// The exchange rates of /q/fx: the ECB's reference rates files read as the ECB documents them
// (the day's, the last 90 days', the whole history), and the real quotesite asking a stand-in ECB
// on 127.0.0.1 for them: the rates' date in the statement, the day that stands for a date of
// purchase (a weekend, a day the ECB did not publish, a hole it never fills with an old rate), a
// currency the ECB does not publish, the files kept for the day, and a dead or refusing ECB that
// gives no rate at all.
#include "quotesite/pages/RatesPage.h"
#include "quotesite/sources/EcbXml.h"
#include "quotesite/sources/SimulatedRates.h"
#include "support/QuoteSiteProcess.h"
#include "support/RawServer.h"
#include "support/SourceStandIn.h"
#include "tests/quotesite/SiteProbe.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <string>

namespace {

using quotesite::RatesDays;

QDate Date(const char* iso) {
    return QDate::fromString(QLatin1String(iso), Qt::ISODate);
}

QByteArray EcbFile(const char* fixture) {
    return QByteArray::fromStdString(testsupport::FixtureBody("ecb", fixture));
}

// "USD=1.0856 GBP=0.84638" of a day, as written back.
QByteArray RatesOf(const quotesite::RatesDay& day) {
    QByteArray text;
    for (const quotesite::EuroRate& rate : day.rates) {
        text +=
            (text.isEmpty() ? "" : " ") + rate.codeText() + '=' + quotesite::RateText(rate.rate);
    }
    return text;
}

TEST(EcbRatesFiles, TheDaysFilesAreReadAsPublished) {
    const platform::Result<RatesDays> daily = quotesite::ReadEcbRates(EcbFile("daily"));
    ASSERT_TRUE(daily) << daily.error();
    ASSERT_EQ(daily.value().size(), 1U);
    const quotesite::RatesDay& day = daily.value().begin()->second;
    EXPECT_EQ(day.date, Date("2026-12-15"));
    EXPECT_EQ(day.rates.size(), 29U);
    const QByteArray rates = RatesOf(day);
    for (const char* rate :
         {"USD=1.0856", "GBP=0.84638", "JPY=162.35", "IDR=17487.21", "CZK=25.12", "ZAR=19.497"}) {
        EXPECT_TRUE(rates.contains(rate)) << rate << " in " << rates.constData();
    }

    const platform::Result<RatesDays> history = quotesite::ReadEcbRates(EcbFile("hist"));
    ASSERT_TRUE(history) << history.error();
    EXPECT_EQ(history.value().begin()->first, Date("1999-01-04"));
    EXPECT_EQ(history.value().rbegin()->first, Date("2026-12-15"));
    // Some currencies were published once and no longer are.
    EXPECT_TRUE(RatesOf(history.value().at(Date("2021-03-15"))).contains("RUB=87.512"));
    EXPECT_FALSE(RatesOf(history.value().at(Date("2026-12-15"))).contains("RUB"));
}

TEST(EcbRatesFiles, WhatIsNotARatesFileIsRefusedWithTheReason) {
    const QByteArray envelope =
        "<gesmes:Envelope xmlns:gesmes=\"http://www.gesmes.org/xml/2002-08-01\" "
        "xmlns=\"http://www.ecb.int/vocabulary/2002-08-01/eurofxref\"><Cube>";
    const struct {
        QByteArray xml;
        const char* reason;
    } cases[] = {
        {"<html><body>Access Denied</body></html>", "the document is <html>"},
        {envelope + "</Cube></gesmes:Envelope>", "no day of rates"},
        {envelope + "<Cube time='2026-12-15'><Cube currency='USD' rate='1.0856'/>", "XML: "},
        {envelope + "<Cube time='15.12.2026'></Cube></Cube></gesmes:Envelope>", "a day is dated"},
        {envelope + "<Cube time='2026-12-15'><Cube currency='USD' rate='1,0856'/></Cube>" +
             "</Cube></gesmes:Envelope>",
         "the rate of USD on 2026-12-15 is \"1,0856\""},
        {envelope + "<Cube time='2026-12-15'><Cube currency='USD' rate='-1.2'/></Cube>" +
             "</Cube></gesmes:Envelope>",
         "the rate of USD"},
        {envelope + "<Cube time='2026-12-15'><Cube currency='usd' rate='1.2'/></Cube>" +
             "</Cube></gesmes:Envelope>",
         "a currency of 2026-12-15 is \"usd\""},
        {envelope + "<Cube currency='USD' rate='1.2'/></Cube></gesmes:Envelope>",
         "a rate outside a day"},
        {"", "XML: "},
    };
    for (const auto& c : cases) {
        const platform::Result<RatesDays> read = quotesite::ReadEcbRates(c.xml);
        ASSERT_FALSE(read) << c.xml.constData();
        EXPECT_NE(read.error().find(c.reason), std::string::npos) << read.error();
    }
}

TEST(EcbRatesFiles, ADateTakesTheLastDayOnOrBeforeItWithinAWeek) {
    const RatesDays days = quotesite::ReadEcbRates(EcbFile("hist")).value();
    const struct {
        const char* asked;
        const char* used;  // empty: no day stands for it
    } cases[] = {
        {"2026-12-15", "2026-12-15"}, {"2026-12-13", "2026-12-11"},  // a Sunday: Friday's
        {"2026-12-08", "2026-12-07"},                                // not published that day
        {"2026-12-01", ""},  // a hole of more than a week is never filled with an old rate
        {"2024-03-03", "2024-03-01"}, {"1999-01-04", "1999-01-04"}, {"1998-12-31", ""},
    };
    for (const auto& c : cases) {
        const quotesite::RatesDay* day = quotesite::DayFor(days, Date(c.asked));
        EXPECT_EQ(day ? day->date.toString(Qt::ISODate) : QString(), QLatin1String(c.used))
            << c.asked;
    }
}

TEST(EcbRatesFiles, TheLatestRatesThatMayBeOutFollowFrankfurtsAfternoonAndSkipWeekends) {
    const QTimeZone berlin("Europe/Berlin");
    const struct {
        const char* berlinTime;
        const char* expected;
    } cases[] = {
        {"2026-12-15T16:05:00", "2026-12-15"},
        {"2026-12-15T15:55:00", "2026-12-14"},
        {"2026-12-14T09:00:00", "2026-12-11"},  // Monday morning: Friday's
        {"2026-12-13T18:00:00", "2026-12-11"},  // Sunday
    };
    for (const auto& c : cases) {
        const QDateTime at = QDateTime::fromString(QLatin1String(c.berlinTime), Qt::ISODate);
        EXPECT_EQ(quotesite::ExpectedRatesDate(QDateTime(at.date(), at.time(), berlin)),
                  Date(c.expected))
            << c.berlinTime;
    }
}

TEST(SimulatedRates, EveryWorkingDayHasRatesOfItsOwnAndTheAnswerSaysSimulated) {
    quotesite::SiteClock clock;
    clock.fixed = QDateTime::fromString(QLatin1String(testsupport::kDefaultClock), Qt::ISODate);
    quotesite::RatesReply reply;
    quotesite::SimulatedRates(clock).rates({{"USD", "GBP", "TWD"}, {Date("2024-03-02")}},
                                           [&reply](quotesite::RatesReply r) { reply = r; });
    ASSERT_EQ(reply.days.size(), 2U);
    EXPECT_EQ(reply.days[0].date, Date("2026-12-15"));
    EXPECT_EQ(reply.days[1].date, Date("2024-03-01"));  // a Saturday: Friday's
    EXPECT_NE(RatesOf(reply.days[0]), RatesOf(reply.days[1]));
    EXPECT_EQ(reply.days[0].rates.size(), 2U);  // no TWD: the ECB publishes none
    EXPECT_EQ(reply.days[0], quotesite::OnlyAsked(quotesite::SimulatedRatesDay(Date("2026-12-15")),
                                                  {"USD", "GBP", "TWD"}));
    const QByteArray text = quotesite::RatesText(reply);
    EXPECT_TRUE(text.startsWith(
        "<!--quote-source kind=simulated name=Simulated%20rates rates=2026%2D12%2D15 -->\n"
        "date,currency,rate\n2026-12-15,GBP,"))
        << text.constData();
}

// The ECB on 127.0.0.1: each of its files by its path, every request recorded.
std::unique_ptr<testsupport::SourceStandIn> StandInEcb(const char* daily = "daily") {
    return std::make_unique<testsupport::SourceStandIn>(
        [daily](int, const std::string& request) -> testsupport::RawReply {
            const std::string file =
                request.find("eurofxref-hist-90d.xml") != std::string::npos ? "hist-90d"
                : request.find("eurofxref-hist.xml") != std::string::npos   ? "hist"
                : request.find("eurofxref-daily.xml") != std::string::npos  ? daily
                                                                            : "";
            return {file.empty()
                        ? testsupport::HttpAnswer(404, "Not Found", "no such file", "text/plain")
                        : testsupport::FixtureAnswer("ecb", file)};
        });
}

std::unique_ptr<testsupport::QuoteSiteProcess> SiteAskingEcb(quint16 port) {
    return std::make_unique<testsupport::QuoteSiteProcess>(
        QString::fromLatin1(testsupport::kDefaultClock), testsupport::kDefaultSeed,
        QStringList{"--upstream", QStringLiteral("ecb=http://127.0.0.1:%1").arg(port)});
}

QByteArray Rates(quint16 port, const QByteArray& query) {
    const sitetest::HttpReply reply = sitetest::ParseReply(
        sitetest::Exchange(port, sitetest::ReaderRequest("/q/fx?" + query)).bytes);
    EXPECT_EQ(reply.status, 200) << reply.head.constData();
    return reply.body;
}

int Asked(const testsupport::SourceStandIn& ecb, const char* file) {
    int count = 0;
    for (const std::string& request : ecb.requests()) {
        count += request.find(std::string("/stats/eurofxref/") + file) != std::string::npos;
    }
    return count;
}

TEST(EcbRatesSite, TheLatestRatesAndThoseOfEachDateOfPurchaseWithTheRatesDate) {
    const auto ecb = StandInEcb();
    const auto site = SiteAskingEcb(ecb->port());
    ASSERT_TRUE(site->started()) << site->failure().toStdString();
    // A recent date from the 90 days' file, an old one from the history, one of a hole, one
    // before the ECB's first day; and a currency it does not publish.
    const QByteArray text =
        Rates(site->port(), "c=USD,GBP,TWD&on=2026-12-13,2024-03-03,2026-12-01,1998-12-31");
    EXPECT_EQ(text.toStdString(),
              "<!--quote-source kind=live name=ECB rates=2026%2D12%2D15 -->\n"
              "date,currency,rate\n"
              "2026-12-15,GBP,0.84638\n2026-12-15,USD,1.0856\n"
              "2026-12-11,GBP,0.84401\n2026-12-11,USD,1.079\n"
              "2024-03-01,GBP,0.85553\n2024-03-01,USD,1.083\n");
    EXPECT_EQ(Asked(*ecb, "eurofxref-daily.xml"), 1);
    EXPECT_EQ(Asked(*ecb, "eurofxref-hist-90d.xml"), 1);
    EXPECT_EQ(Asked(*ecb, "eurofxref-hist.xml"), 1);

    // Kept for the day: asked again, nothing goes upstream.
    EXPECT_EQ(Rates(site->port(), "c=USD,GBP,TWD&on=2026-12-13,2024-03-03").toStdString(),
              text.toStdString());
    EXPECT_EQ(ecb->requests().size(), 3U);
    // Every currency the day has, without a list.
    EXPECT_EQ(Rates(site->port(), "").count("2026-12-15,"), 29);
    // Counted as the sources are.
    const QByteArray metrics =
        sitetest::ParseReply(
            sitetest::Exchange(site->port(), sitetest::ReaderRequest("/metrics")).bytes)
            .body;
    EXPECT_TRUE(
        metrics.contains("quotesite_upstream_requests_total{source=\"ecb\",result=\"ok\"} 3"))
        << metrics.constData();
}

TEST(EcbRatesSite, ADeadOrRefusingEcbGivesNoRateAndSaysWhy) {
    {
        const testsupport::ClosedPort closed;
        const auto site = SiteAskingEcb(closed.port());
        ASSERT_TRUE(site->started()) << site->failure().toStdString();
        const QByteArray text = Rates(site->port(), "c=USD,GBP&on=2024-03-01");
        EXPECT_TRUE(
            text.startsWith("<!--quote-source kind=live name=ECB trouble=127.0.0.1%20"
                            "unreachable%20since%20"))
            << text.constData();
        EXPECT_FALSE(text.contains("rates="));
        EXPECT_TRUE(text.endsWith("-->\ndate,currency,rate\n")) << text.constData();
    }
    const testsupport::SourceStandIn refusing([](int, const std::string&) -> testsupport::RawReply {
        return {testsupport::HttpAnswer(
            200, "OK", "<html><body>Please enable JavaScript</body></html>", "text/html")};
    });
    const auto site = SiteAskingEcb(refusing.port());
    ASSERT_TRUE(site->started()) << site->failure().toStdString();
    const QByteArray text = Rates(site->port(), "c=USD");
    EXPECT_TRUE(text.contains("trouble=127.0.0.1%20has%20failed%20since%20")) << text.constData();
    EXPECT_TRUE(text.contains("web%20page%20instead%20of%20XML")) << text.constData();
    EXPECT_TRUE(text.endsWith("-->\ndate,currency,rate\n")) << text.constData();
    // It rests after a failure: the next request does not ask again at once.
    Rates(site->port(), "c=USD");
    EXPECT_EQ(refusing.requests().size(), 1U);
}

TEST(EcbRatesSite, LateRatesAreServedWithTheirDateAndAskedForAgainOnlyAfterAWhile) {
    // The day's file still holds the 14th at 8:30pm in Frankfurt on the 15th (a holiday, or late).
    const auto ecb = StandInEcb("daily-late");
    const auto site = SiteAskingEcb(ecb->port());
    ASSERT_TRUE(site->started()) << site->failure().toStdString();
    EXPECT_EQ(Rates(site->port(), "c=USD").toStdString(),
              "<!--quote-source kind=live name=ECB rates=2026%2D12%2D14 -->\n"
              "date,currency,rate\n2026-12-14,USD,1.0831\n");
    Rates(site->port(), "c=USD");
    EXPECT_EQ(Asked(*ecb, "eurofxref-daily.xml"), 1);
}

TEST(EcbRatesSite, ARequestOutOfShapeIsRefused) {
    const auto site = std::make_unique<testsupport::QuoteSiteProcess>();
    ASSERT_TRUE(site->started()) << site->failure().toStdString();
    std::string many = "c=";
    for (int i = 0; i < 41; ++i) {
        many += std::string(i ? "," : "") + static_cast<char>('A' + i % 26) + "AA";
    }
    for (const std::string& query :
         {std::string("c=usd"), std::string("c=US"), std::string("on=2026-02-30"),
          std::string("on=12/15/2026"), many}) {
        const sitetest::HttpReply reply = sitetest::ParseReply(
            sitetest::Exchange(site->port(),
                               sitetest::ReaderRequest(QByteArray("/q/fx?") + query.c_str()))
                .bytes);
        EXPECT_EQ(reply.status, 400) << query;
    }
    const testsupport::QuoteSiteProcess none(QString::fromLatin1(testsupport::kDefaultClock),
                                             testsupport::kDefaultSeed, {"--rates", "none"});
    ASSERT_TRUE(none.started()) << none.failure().toStdString();
    EXPECT_EQ(sitetest::ParseReply(
                  sitetest::Exchange(none.port(), sitetest::ReaderRequest("/q/fx?c=USD")).bytes)
                  .status,
              404);
}

}  // namespace
