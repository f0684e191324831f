// Ticklane's real-time listing through a chain of live sources: the first source (Nasdaq's
// stand-in on 127.0.0.1, after hours) gives trade, bid, ask and the after-hours trade, so every
// figure of the row is the stand-in's and none is "N/A"; the later sources are never asked for
// IBM.
#include "support/ProgramRun.h"
#include "support/QuoteSiteProcess.h"
#include "support/RawServer.h"
#include "support/SourceStandIn.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Json(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// Nasdaq's answer after hours: the extended-hours trade first, the regular close second.
constexpr char kAfterHours[] =
    R"({"data":{"symbol":"IBM","companyName":"International Business Machines Corporation )"
    R"(Common Stock","marketStatus":"After-Hours","primaryData":{"lastSalePrice":"$151.00",)"
    R"("netChange":"+1.90","percentageChange":"+1.27%","deltaIndicator":"up",)"
    R"("lastTradeTimestamp":"Dec 15, 2026 6:59 PM ET","isRealTime":true,"bidPrice":"$150.95",)"
    R"("askPrice":"$151.05","bidSize":"100","askSize":"200","volume":"12,000"},)"
    R"("secondaryData":{"lastSalePrice":"$149.10","netChange":"-0.50","percentageChange":)"
    R"("-0.33%","deltaIndicator":"down","lastTradeTimestamp":"Closed at Dec 15, 2026 4:00 PM )"
    R"(ET","isRealTime":false,"bidPrice":"N/A","askPrice":"N/A","bidSize":"N/A","askSize":)"
    R"("N/A","volume":"2,000,000"}},"status":{"rCode":200}})";

// Ticklane's listing of a portfolio through the site, its JSON rows.
QJsonArray ListRows(const testsupport::QuoteSiteProcess& site, const std::string& folder,
                    QStringList arguments) {
    const testsupport::ProgramRun run = testsupport::RunHeadless(
        QStringLiteral(TICKLANE_BIN),
        QStringList{"--quote-host", site.hostPort(), "--print", "--format", "json"} + arguments,
        testsupport::InFolder(folder));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object()["rows"].toArray();
}

TEST(LiveChainPrint, TheRealTimeRowHasEveryFigureOfTheFirstSource) {
    // Nasdaq knows IBM alone.
    testsupport::RawServerOptions answers;
    answers.responder = [](int, const std::string& request) {
        return testsupport::RawReply{Json(request.find("/api/quote/IBM/") != std::string::npos
                                              ? kAfterHours
                                              : R"({"data":null,"status":{"rCode":400}})")};
    };
    testsupport::RawServer nasdaq(answers);
    const testsupport::RawReply failing{
        "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"};
    testsupport::RawServer cboe(failing);
    testsupport::RawServer stooq(failing);
    auto at = [](const char* name, const testsupport::RawServer& server) {
        return QStringLiteral("%1=http://127.0.0.1:%2").arg(QLatin1String(name)).arg(server.port());
    };
    testsupport::QuoteSiteProcess site(
        QStringLiteral("2026-12-15T19:00:00-05:00"), testsupport::kDefaultSeed,
        {"--source", "nasdaq,cboe,stooq", "--upstream", at("nasdaq", nasdaq), "--upstream",
         at("cboe", cboe), "--upstream", at("stooq", stooq)});
    ASSERT_TRUE(site.started()) << site.failure().toStdString();

    testsupport::TempDir dir;
    dir.write("input.txt", "IBM\n");
    const QJsonArray rows = ListRows(site, dir.path(), {"--realtime", "input.txt"});
    ASSERT_EQ(rows.size(), 1);
    const QJsonObject row = rows[0].toObject();
    EXPECT_TRUE(row["available"].toBool()) << QJsonDocument(row).toJson().toStdString();
    EXPECT_EQ(row["currency"].toString(), "USD") << "Nasdaq's quotes are in dollars";
    const std::pair<const char*, double> figures[] = {
        {"trade", 149.10}, {"change", -0.50}, {"afterHoursChange", 1.90},
        {"bid", 150.95},   {"ask", 151.05},
    };
    for (const auto& [key, value] : figures) {
        ASSERT_TRUE(row[key].isDouble())
            << key << " in " << QJsonDocument(row).toJson().toStdString();
        EXPECT_DOUBLE_EQ(row[key].toDouble(), value) << key;
    }
    for (const char* key : {"percentChange", "afterHoursPercentChange"}) {
        EXPECT_TRUE(row[key].isDouble())
            << key << " in " << QJsonDocument(row).toJson().toStdString();
    }
    EXPECT_GE(nasdaq.connections(), 1);
    // The later sources may be asked for the loader's filler symbol, which Nasdaq does not
    // know; never for IBM.
    for (const testsupport::RawServer* later : {&cboe, &stooq}) {
        for (const std::string& request : later->requests()) {
            EXPECT_EQ(request.find("IBM"), std::string::npos) << request;
            EXPECT_EQ(request.find("ibm"), std::string::npos) << request;
        }
    }
}

// A cold portfolio of 254 symbols, asked of a fresh gateway whose first source takes one symbol
// a request: every row is priced in the first load, and the real-time listing right after has
// bid and ask on every row, from the gateway's cache, without one more request upstream.
TEST(LiveChainPrint, AColdPortfolioOf254SymbolsIsPricedWholeInItsFirstLoad) {
    std::string portfolio;
    std::vector<std::string> symbols;
    for (int i = 0; i < 254; ++i) {
        const std::string symbol{'Q', static_cast<char>('A' + i / 26 % 26),
                                 static_cast<char>('A' + i % 26)};
        symbols.push_back(symbol);
        portfolio += symbol + "\n";
    }
    // Cboe's stand-in knows every symbol: its recorded answer, under the symbol asked for.
    const std::string prefix = "/api/global/delayed_quotes/quotes/";
    testsupport::RawServerOptions answers;
    answers.responder = [&prefix](int, const std::string& request) {
        const std::size_t at = request.find(prefix);
        const std::size_t end = request.find(".json", at);
        if (at == std::string::npos || end == std::string::npos) {
            return testsupport::RawReply{
                "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"};
        }
        const std::string symbol = request.substr(at + prefix.size(), end - at - prefix.size());
        return testsupport::RawReply{
            Json(R"({"timestamp":"2026-12-16 11:22:05","data":{"symbol":")" + symbol +
                 R"(","security_type":"stock","current_price":150.12,"price_change":1.02,)"
                 R"("bid":150.1,"ask":150.14,"prev_day_close":149.1,"volume":1234567,)"
                 R"("last_trade_time":"2026-12-16T11:07:31"},"symbol":")" +
                 symbol + R"("})")};
    };
    testsupport::RawServer cboe(answers);
    const testsupport::RawReply failing{
        "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"};
    testsupport::RawServer nasdaq(failing);
    auto at = [](const char* name, const testsupport::RawServer& server) {
        return QStringLiteral("%1=http://127.0.0.1:%2").arg(QLatin1String(name)).arg(server.port());
    };
    testsupport::QuoteSiteProcess site(QStringLiteral("2026-12-16T11:30:00-05:00"),
                                       testsupport::kDefaultSeed,
                                       {"--source", "cboe,nasdaq", "--upstream", at("cboe", cboe),
                                        "--upstream", at("nasdaq", nasdaq)});
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    testsupport::TempDir dir;
    dir.write("input.txt", portfolio);

    const QJsonArray rows = ListRows(site, dir.path(), {"input.txt"});
    ASSERT_EQ(rows.size(), 254);
    int priced = 0;
    for (const QJsonValue& row : rows) {
        priced += row.toObject()["available"].toBool() && row.toObject()["price"].isDouble();
    }
    EXPECT_EQ(priced, 254);
    const int asked = static_cast<int>(cboe.requests().size());
    EXPECT_GE(asked, 254);

    dir.write("first60.txt", portfolio.substr(0, 60 * 4));
    const QJsonArray realTime = ListRows(site, dir.path(), {"--realtime", "first60.txt"});
    ASSERT_EQ(realTime.size(), 60);
    int quoted = 0;
    for (const QJsonValue& row : realTime) {
        quoted += row.toObject()["bid"].isDouble() && row.toObject()["ask"].isDouble();
    }
    EXPECT_EQ(quoted, 60);
    EXPECT_EQ(static_cast<int>(cboe.requests().size()), asked) << "the cache answered";
    // Every symbol was asked of Cboe once; none went on to the next source.
    for (const std::string& symbol : symbols) {
        int times = 0;
        for (const std::string& request : cboe.requests()) {
            times += request.find(prefix + symbol + ".json") != std::string::npos;
        }
        EXPECT_EQ(times, 1) << symbol;
    }
}

// A load is named by the sources whose pages gave its quotes: Cboe refuses everything, Nasdaq
// answers the first page's symbols alone, and the last page, which no source answered, does not
// name the load after the chain's first source.
TEST(LiveChainPrint, ALoadIsNamedByTheSourcesThatGaveItsQuotes) {
    std::string portfolio;
    for (int i = 0; i < 40; ++i) {
        portfolio += std::string{i < 20 ? 'N' : 'U', static_cast<char>('A' + i / 26),
                                 static_cast<char>('A' + i % 26)} +
                     "\n";
    }
    testsupport::RawServerOptions answers;
    answers.responder = [](int, const std::string& request) {
        const std::size_t at = request.find("/api/quote/");
        if (at == std::string::npos || request[at + 11] != 'N') {
            return testsupport::RawReply{Json(R"({"data":null,"status":{"rCode":400}})")};
        }
        std::string body = kAfterHours;
        const std::string symbol = request.substr(at + 11, 3);
        body.replace(body.find("\"IBM\""), 5, "\"" + symbol + "\"");
        return testsupport::RawReply{Json(body)};
    };
    testsupport::RawServer nasdaq(answers);
    testsupport::SourceStandIn cboe("cboe", "access-denied");
    testsupport::QuoteSiteProcess site(
        QStringLiteral("2026-12-15T19:00:00-05:00"), testsupport::kDefaultSeed,
        {"--source", "cboe,nasdaq", "--upstream", cboe.upstream("cboe"), "--upstream",
         QStringLiteral("nasdaq=http://127.0.0.1:%1").arg(nasdaq.port())});
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    testsupport::TempDir dir;
    dir.write("input.txt", portfolio);
    const testsupport::ProgramRun run = testsupport::RunHeadless(
        QStringLiteral(TICKLANE_BIN),
        {"--quote-host", site.hostPort(), "--print", "--format", "json", "input.txt"},
        testsupport::InFolder(dir.path()));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const QJsonObject load = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    const QJsonArray rows = load["rows"].toArray();
    ASSERT_EQ(rows.size(), 40);
    EXPECT_TRUE(rows[0].toObject()["available"].toBool()) << run.out;
    EXPECT_FALSE(rows[39].toObject()["available"].toBool()) << run.out;
    EXPECT_EQ(load["source"].toObject()["name"].toString(), "Nasdaq") << run.out;
}

}  // namespace
