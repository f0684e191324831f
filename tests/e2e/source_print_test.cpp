// `Ticklane --print` against real sites of each kind: the simulated market, the user's price
// file and a live gateway whose stand-in upstream fails after one good answer. The listing names
// the source on standard error and in its JSON, unavailable symbols stay found, and a load that
// got no quote at all because the source failed exits with status 1.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <string>

#include "support/ProgramRun.h"
#include "support/QuoteSiteProcess.h"
#include "support/RawServer.h"
#include "support/RefusingChain.h"
#include "support/TestSupport.h"

namespace {

using PrintRun = testsupport::ProgramRun;

PrintRun Print(const std::string& folder, const QString& site, QStringList arguments) {
    return testsupport::RunHeadless(QStringLiteral(TICKLANE_BIN),
                                    QStringList{"--quote-host", site, "--print"} + arguments,
                                    testsupport::InFolder(folder));
}

QJsonObject Json(const PrintRun& run) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
}

QJsonObject RowOf(const QJsonObject& load, const char* symbol) {
    for (const QJsonValue& row : load["rows"].toArray()) {
        if (row.toObject()["symbol"].toString() == QLatin1String(symbol)) {
            return row.toObject();
        }
    }
    return {};
}

std::string Http(int status, const char* reason, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason +
           "\r\nContent-Type: text/csv\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

TEST(SourcePrint, APriceFileIsNamedAndItsUnknownSymbolsStayNotFound) {
    testsupport::TempDir dir;
    dir.write("prices.csv", "symbol,price,previous close\nIBM,182.34,181.10\n");
    dir.write("input.txt", "IBM\nZZZZ\n");
    testsupport::QuoteSiteProcess site(
        QString::fromLatin1(testsupport::kDefaultClock), testsupport::kDefaultSeed,
        {"--source", "csv:" + QString::fromStdString(dir.file("prices.csv"))});
    ASSERT_TRUE(site.started()) << site.failure().toStdString();

    const PrintRun json = Print(dir.path(), site.hostPort(), {"--format", "json"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(json.err, "") << "real prices in good health need no word";
    EXPECT_EQ(
        Json(json)["source"].toObject(),
        (QJsonObject{{"kind", "file"}, {"name", "prices.csv"}, {"trouble", QJsonValue::Null}}));
    EXPECT_EQ(RowOf(Json(json), "ZZZZ"), (QJsonObject{{"symbol", "ZZZZ"}, {"found", false}}));

    const PrintRun csv = Print(dir.path(), site.hostPort(), {"--realtime", "--format", "csv"});
    EXPECT_EQ(csv.exitCode, 0) << csv.err;
    EXPECT_NE(csv.out.find("\r\nIBM,"), std::string::npos) << csv.out;
    EXPECT_NE(csv.out.find(",ok\r\n"), std::string::npos) << csv.out;
    EXPECT_NE(csv.out.find("\r\nZZZZ,,,,,,,,,not found\r\n"), std::string::npos) << csv.out;
}

TEST(SourcePrint, AFailingLiveSourceIsNamedAndItsUnansweredSymbolsAreUnavailable) {
    // The first upstream answer is good (IBM); every later one fails.
    testsupport::RawServerOptions options;
    options.responder = [](int index, const std::string&) {
        return testsupport::RawReply{
            index == 0 ? Http(200, "OK",
                              "Symbol,Date,Time,Open,High,Low,Close,Prev,Volume\r\n"
                              "IBM.US,2026-12-15,22:00:05,180.1,183,179.5,182.34,181.1,3456789\r\n")
                       : Http(503, "Service Unavailable", "down")};
    };
    testsupport::RawServer upstream(options);
    testsupport::QuoteSiteProcess site(
        QString::fromLatin1(testsupport::kDefaultClock), testsupport::kDefaultSeed,
        {"--source", "stooq", "--upstream",
         QStringLiteral("http://127.0.0.1:%1").arg(upstream.port()), "--refresh-seconds", "0"});
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    testsupport::TempDir dir;

    dir.write("input.txt", "IBM\n");
    const PrintRun good = Print(dir.path(), site.hostPort(), {});
    EXPECT_EQ(good.exitCode, 0) << good.err;
    EXPECT_EQ(good.err, "");
    EXPECT_NE(good.out.find("182.34"), std::string::npos) << good.out;

    // IBM now comes from the cache, KO could not be answered: found, but unavailable.
    dir.write("input.txt", "IBM\nKO\n");
    const PrintRun troubled = Print(dir.path(), site.hostPort(), {"--format", "json"});
    EXPECT_EQ(troubled.exitCode, 0) << troubled.err;
    const QJsonObject load = Json(troubled);
    const QJsonObject source = load["source"].toObject();
    EXPECT_EQ(source["kind"].toString(), "live");
    EXPECT_EQ(source["name"].toString(), "Stooq");
    EXPECT_TRUE(source["trouble"].toString().contains("127.0.0.1 has failed since"))
        << troubled.out;
    EXPECT_EQ(RowOf(load, "KO"),
              (QJsonObject{{"symbol", "KO"}, {"found", true}, {"available", false}}));
    EXPECT_EQ(RowOf(load, "IBM")["price"].toDouble(), 182.34);
    EXPECT_NE(troubled.err.find("Ticklane: Live prices: Stooq: 127.0.0.1 has failed since"),
              std::string::npos)
        << troubled.err;
    EXPECT_NE(troubled.err.find("(1 unavailable, 1 from the cache)"), std::string::npos)
        << troubled.err;

    const PrintRun csv = Print(dir.path(), site.hostPort(), {"--format", "csv"});
    EXPECT_NE(csv.out.find("\r\nKO,,,,,,,unavailable\r\n"), std::string::npos) << csv.out;

    // Nothing at all could be had: exit 1 with the reason.
    dir.write("input.txt", "KO\nMSFT\n");
    const PrintRun none = Print(dir.path(), site.hostPort(), {});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("Live prices unavailable: 127.0.0.1 has failed since"),
              std::string::npos)
        << none.err;
    EXPECT_EQ(none.out.find("symbol not"), std::string::npos)
        << "never \"not found\": " << none.out;
}

// Every refusal of the chain, as the site states it, is said whole on standard error.
TEST(SourcePrint, EveryRefusalOfTheChainIsSaidWholeOnStandardError) {
    testsupport::RefusingChain chain;
    ASSERT_TRUE(chain.started()) << chain.failure().toStdString();
    const std::string trouble = chain.SettledTrouble("IBM,KO");
    ASSERT_FALSE(trouble.empty());
    testsupport::TempDir dir;
    dir.write("input.txt", "IBM\nKO\n");
    const PrintRun run = Print(dir.path(), chain.hostPort(), {});
    EXPECT_EQ(run.exitCode, 1) << "no quote at all: the sources refused";
    EXPECT_NE(run.err.find(": " + trouble + "\n"), std::string::npos) << run.err;
    for (const std::string& source : chain.Sources()) {
        EXPECT_TRUE(QString::fromStdString(run.err).contains(QString::fromStdString(source),
                                                             Qt::CaseInsensitive))
            << source << " is not named in " << run.err;
    }
}

}  // namespace
