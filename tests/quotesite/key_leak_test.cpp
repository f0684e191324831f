// Keys are secrets: a run of the whole chain with a key for every source that takes one, against
// stand-ins that quote the key back in every way a source can (a reason phrase, a redirect's
// target, an error text, a symbol), and every output of the run searched for each key: the pages,
// /metrics, /readyz, the access log, the log on standard error, the checks' table and the site's
// command line and environment.
#include "support/QuoteSiteProcess.h"
#include "support/RawServer.h"
#include "support/SourceStandIn.h"
#include "support/TestSupport.h"
#include "tests/quotesite/SiteProbe.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace sitetest;

const std::map<std::string, std::string> kKeys = {
    {"stooq", "st00q-Secret-4f9a"},
    {"tiingo", "tiingo+Secret/77"},
    {"twelvedata", "tw3lve-Secret-c0de"},
};

// Every form a key may take in a text: as it is, percent-encoded, and the longest parts a text
// cut short would keep (a key's start, its end).
std::vector<QByteArray> FormsOf(const std::string& key) {
    const QByteArray plain = QByteArray::fromStdString(key);
    return {plain, plain.toPercentEncoding(), plain.toPercentEncoding("-._~"),
            plain.left(plain.size() / 2 + 1), plain.right(plain.size() / 2 + 1)};
}

void ExpectNoKey(const QByteArray& text, const char* where) {
    for (const auto& [source, key] : kKeys) {
        for (const QByteArray& form : FormsOf(key)) {
            EXPECT_FALSE(text.contains(form))
                << "the " << source << " key in " << where << ": " << text.toStdString();
        }
    }
}

QByteArray ReadWhole(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(KeyLeak, NoOutputOfARunHoldsAKey) {
    testsupport::TempDir dir;
    const std::string keys = dir.file("keys");
    ASSERT_EQ(::mkdir(keys.c_str(), 0700), 0);
    for (const auto& [source, key] : kKeys) {
        dir.write("keys/" + source, key + "\n");
        ASSERT_EQ(::chmod(dir.file("keys/" + source).c_str(), 0600), 0);
    }
    testsupport::ClosedPort closed;
    const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(closed.port());
    // Tiingo refuses the key and says it back, in its reason phrase and its text.
    const std::string tiingoKey = kKeys.at("tiingo");
    testsupport::RawServer tiingo(
        testsupport::RawReply{"HTTP/1.1 401 Bad token " + tiingoKey +
                              "\r\nContent-Type: application/json\r\n"
                              "Connection: close\r\n\r\n{\"detail\":\"Invalid token " +
                              tiingoKey + "\"}"});
    // Stooq sends the request, key and all, on to another server.
    testsupport::RawServer stooq(testsupport::RawReply{
        "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:" + std::to_string(closed.port()) +
        "/q/l/?s=ibm.us&apikey=" + kKeys.at("stooq") +
        "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"});
    // Twelve Data answers with the key where a symbol should be.
    testsupport::RawServer twelve(testsupport::RawReply{testsupport::HttpAnswer(
        200, "OK", "{\"symbol\":\"" + kKeys.at("twelvedata") + "\",\"close\":\"1.5\"}")});
    auto at = [](const char* name, const testsupport::RawServer& server) {
        return QStringLiteral("%1=http://127.0.0.1:%2").arg(QLatin1String(name)).arg(server.port());
    };
    const std::string accessLog = dir.file("access.log");
    const QStringList sourceOptions = {"--source",   "live",
                                       "--keys-dir", QString::fromStdString(keys),
                                       "--upstream", "cboe=" + nowhere,
                                       "--upstream", "nasdaq=" + nowhere,
                                       "--upstream", at("tiingo", tiingo),
                                       "--upstream", at("stooq", stooq),
                                       "--upstream", at("twelvedata", twelve)};
    testsupport::QuoteSiteProcess site(
        QString::fromLatin1(testsupport::kDefaultClock), testsupport::kDefaultSeed,
        sourceOptions + QStringList{"--access-log", QString::fromStdString(accessLog)});
    ASSERT_TRUE(site.started()) << site.failure().toStdString();

    QByteArray served;
    for (const char* path : {"/q/cq?s=VOD.L&d=v1", "/q/cq?s=IBM,MSFT&d=e", "/q/bc?s=IBM&t=1y",
                             "/q/cq?s=IBM&d=v1", "/metrics", "/readyz", "/livez"}) {
        served += Exchange(site.port(), ReaderRequest(path)).bytes;
    }
    ExpectNoKey(served, "the pages and health paths");
    // The keys did reach their sources: the test would prove nothing otherwise.
    ASSERT_FALSE(tiingo.requests().empty());
    EXPECT_NE(tiingo.requests()[0].find("token=tiingo%2BSecret%2F77"), std::string::npos)
        << tiingo.requests()[0];
    ASSERT_FALSE(stooq.requests().empty());
    EXPECT_NE(stooq.requests()[0].find("apikey=" + kKeys.at("stooq")), std::string::npos);
    ASSERT_FALSE(twelve.requests().empty());

    const QByteArray cmdline = ReadWhole("/proc/" + std::to_string(site.pid()) + "/cmdline");
    const QByteArray environ = ReadWhole("/proc/" + std::to_string(site.pid()) + "/environ");
    ASSERT_FALSE(cmdline.isEmpty());
    ExpectNoKey(cmdline, "the command line");
    ExpectNoKey(environ, "the environment");
    ASSERT_EQ(site.stop(), 0);
    const QByteArray log = site.standardError().toUtf8();
    EXPECT_TRUE(log.contains("***")) << "the log names what it hid: " << log.toStdString();
    ExpectNoKey(log, "the log");
    ExpectNoKey(ReadWhole(accessLog), "the access log");

    QProcess check;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("CREDENTIALS_DIRECTORY"));
    check.setProcessEnvironment(environment);
    check.start(QStringLiteral(TICKLANE_QUOTESITE_BIN),
                sourceOptions + QStringList{"--check-sources"});
    ASSERT_TRUE(check.waitForFinished(60000));
    const QByteArray table = check.readAllStandardOutput();
    EXPECT_TRUE(table.contains("tiingo      refused")) << table.toStdString();
    ExpectNoKey(table, "the checks' table");
    ExpectNoKey(check.readAllStandardError(), "the checks' log");
}

}  // namespace
