// The health paths of the real site: /livez, /readyz and /metrics answer at once without asking
// upstream, /metrics is read back by Prometheus's own text parser (Python's prometheus_client)
// and checked against the requests made, and readiness follows what the sources report.
#include "quotesite/http/Readiness.h"
#include "quotesite/http/SiteMetrics.h"
#include "support/QuoteSiteProcess.h"
#include "support/RawServer.h"
#include "tests/quotesite/SiteProbe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace sitetest;

// Every sample as "name{label=value,...}" (labels sorted) -> value, as the parser reads them;
// empty with a failure when the text does not parse.
constexpr char kParseScript[] = R"(
import json, sys
from prometheus_client.parser import text_string_to_metric_families
out = []
for family in text_string_to_metric_families(sys.stdin.read()):
    for s in family.samples:
        labels = ",".join(k + "=" + v for k, v in sorted(s.labels.items()))
        out.append([family.type, s.name + "{" + labels + "}", s.value])
print(json.dumps(out))
)";

// Both maps share their keys, since ParseExposition fills them in the same pass. The script sorts
// labels by name, so result comes before source and page before status, and the tests must spell
// their keys that way.
struct Parsed {
    std::map<std::string, double> samples;
    std::map<std::string, std::string> types;  // sample -> family type
};

// Runs kParseScript in a child process, hands it the text on standard input and reads back JSON
// rows of type, name and value. The checks here are EXPECT ones, so after a failure the function
// still returns, usually with empty maps, and the caller's own lookups then fail too.
Parsed ParseExposition(const QByteArray& text) {
    QProcess python;
    // Debian's interpreter, which the packaged parser belongs to.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(kParseScript)});
    EXPECT_TRUE(python.waitForStarted());
    python.write(text);
    // The script reads standard input to its end before it parses. Without this close it would go
    // on waiting, and the wait below would run out its 30 seconds.
    python.closeWriteChannel();
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    Parsed parsed;
    // Output that is not JSON gives a null document, whose array is empty, so the loop is skipped
    // instead of reading bad rows.
    for (const QJsonValue& row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        const QJsonArray sample = row.toArray();
        const std::string name = sample[1].toString().toStdString();
        parsed.samples[name] = sample[2].toDouble();
        parsed.types[name] = sample[0].toString().toStdString();
    }
    return parsed;
}

// Takes the port because one test runs two sites side by side.
HttpReply Get(quint16 port, const QByteArray& path) {
    return ParseReply(Exchange(port, ReaderRequest(path)).bytes);
}

TEST(HealthPaths, AnswerAtOnceAndNeverAskTheUpstream) {
    testsupport::RawServer upstream(testsupport::RawReply{"", 20000});
    testsupport::QuoteSiteProcess site(
        QString::fromLatin1(testsupport::kDefaultClock), testsupport::kDefaultSeed,
        {"--source", "stooq", "--upstream",
         QStringLiteral("http://127.0.0.1:%1").arg(upstream.port())});
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    struct Case {
        QByteArray request;
        int status;
        QByteArray type;
        QByteArray body;  // start of it
    };
    // /readyz is ready here because nothing has been asked of the source yet. The empty body of
    // the POST case matches whatever page comes with the 405, as every body starts with an empty
    // string.
    const Case cases[] = {
        {ReaderRequest("/livez"), 200, "text/plain; charset=utf-8", "serving"},
        {ReaderRequest("/readyz"), 200, "text/plain; charset=utf-8", "ready: "},
        {ReaderRequest("/metrics"), 200, "text/plain; version=0.0.4; charset=utf-8",
         "# HELP quotesite_client_requests_total"},
        {"POST /livez HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n", 405, "text/html", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.toStdString());
        const HttpReply reply = ParseReply(Exchange(site.port(), c.request).bytes);
        EXPECT_EQ(reply.status, c.status);
        // Only the start of the value is compared, so text/html also matches when a charset
        // follows it.
        EXPECT_TRUE(reply.head.contains("Content-Type: " + c.type)) << reply.head.toStdString();
        EXPECT_TRUE(reply.body.startsWith(c.body)) << reply.body.toStdString();
    }
    // Read after all four exchanges, so it covers the refused POST as well as the three answers.
    EXPECT_EQ(upstream.connections(), 0);
}

TEST(HealthPaths, MetricsCountTheRequestsMade) {
    testsupport::QuoteSiteProcess site(QString::fromLatin1(testsupport::kDefaultClock), 2);
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    const std::pair<QByteArray, int> requests[] = {
        {"/q/cq?s=IBM,MSFT&d=v1", 200},
        {"/q/cq?s=IBM&d=v1", 200},
        {"/q/cq?s=KO&d=v1", 200},
        {"/q/cq?s=IBM&d=e", 200},
        {"/q/cq?s=KO&d=e", 200},
        {"/q/bc?s=IBM&t=1y", 200},
        {"/q/cq?d=v1", 400},
        {"/nowhere", 404},
        {"/livez", 200},
    };
    // Each status is checked on the way, so a wrong count further down can be told from a request
    // that was answered wrongly.
    for (const auto& [path, status] : requests) {
        EXPECT_EQ(Get(site.port(), path).status, status) << path.toStdString();
    }
    const HttpReply metrics = Get(site.port(), "/metrics");
    ASSERT_EQ(metrics.status, 200);
    const Parsed parsed = ParseExposition(metrics.body);
    // Worked out from the list above: the three good d=v1 requests give delayed 3, one of them for
    // two symbols, so requests are counted and not symbols. The two d=e requests give realtime 2.
    // The request without symbols still belongs to the delayed page, but with status 400. The
    // timed pages are 3 + 2 + 1 = 6, which leaves out the 400, the 404 and /livez.
    const std::map<std::string, double> expected = {
        {"quotesite_client_requests_total{page=delayed,status=200}", 3},
        {"quotesite_client_requests_total{page=realtime,status=200}", 2},
        {"quotesite_client_requests_total{page=chart,status=200}", 1},
        {"quotesite_client_requests_total{page=delayed,status=400}", 1},
        {"quotesite_client_requests_total{page=other,status=404}", 1},
        {"quotesite_client_requests_total{page=livez,status=200}", 1},
        // The six pages, each in some bucket; no source asks upstream.
        {"quotesite_page_answer_seconds_count{}", 6},
        {"quotesite_page_answer_seconds_bucket{le=+Inf}", 6},
        {"quotesite_sources_resting{}", 0},
    };
    for (const auto& [name, value] : expected) {
        const auto it = parsed.samples.find(name);
        // Must stop the test, since the next line reads through the iterator. The whole exposition
        // is printed to show which names were there instead.
        ASSERT_NE(it, parsed.samples.end()) << name << "\n" << metrics.body.toStdString();
        EXPECT_EQ(it->second, value) << name;
    }
    // at() throws on a missing name, but both names were found in the loop above.
    EXPECT_EQ(parsed.types.at("quotesite_page_answer_seconds_count{}"), "histogram");
    EXPECT_EQ(parsed.types.at("quotesite_client_requests_total{page=chart,status=200}"), "counter");
    // Buckets only grow, and the page limit's bucket holds every page.
    double previous = 0;
    // The bounds must stay in rising order, because each count is compared with the one before it.
    // They are looked up as text, so 1 and 1.0 would be different names.
    for (const char* bound : {"0.001", "0.005", "0.01", "0.1", "1", "5", "11"}) {
        const std::string name =
            std::string("quotesite_page_answer_seconds_bucket{le=") + bound + "}";
        ASSERT_TRUE(parsed.samples.count(name)) << name;
        EXPECT_GE(parsed.samples.at(name), previous) << name;
        previous = parsed.samples.at(name);
    }
    // previous now holds the count of the last bound, 11.
    EXPECT_EQ(previous, 6);
}

// Content-Length is taken from the body itself, so the two cannot disagree when a test changes the
// body.
std::string Http(int status, const char* reason, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason +
           "\r\nContent-Type: text/csv\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

const testsupport::RawReply kFailing{Http(500, "Internal Server Error", "down")};

// A live chain whose first source fails: its requests, its rest and the page answers.
QStringList ChainArgs(const testsupport::RawServer& nasdaq, const testsupport::RawServer& stooq) {
    // Each upstream is given as name=address because the chain has two sources. The order in
    // --source matters: nasdaq is the one that is tried first. The ports are read here, so both
    // servers must exist before the site is started.
    return {"--source",   "nasdaq,stooq",
            "--upstream", QStringLiteral("nasdaq=http://127.0.0.1:%1").arg(nasdaq.port()),
            "--upstream", QStringLiteral("stooq=http://127.0.0.1:%1").arg(stooq.port())};
}

// Adds up the samples that begin with prefix and end with suffix, which sums over the labels in
// between. For example "quotesite_upstream_requests_total{" with "source=nasdaq}" adds every
// result of nasdaq, as source is the last label in sorted order. No match gives 0, the same as
// samples that are all zero.
double SumOf(const Parsed& parsed, const std::string& prefix, const std::string& suffix) {
    double sum = 0;
    for (const auto& [name, value] : parsed.samples) {
        // The size check comes before the subtraction: sizes are unsigned, so a name shorter than
        // the suffix would wrap to a huge position and compare would throw.
        if (name.rfind(prefix, 0) == 0 && name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            sum += value;
        }
    }
    return sum;
}

TEST(HealthPaths, MetricsAndReadinessFollowTheLiveChain) {
    testsupport::RawServer nasdaq(kFailing);
    testsupport::RawServer stooq(testsupport::RawReply{
        Http(200, "OK",
             "Symbol,Date,Time,Open,High,Low,Close,Prev,Volume\r\nIBM.US,2026-12-15,22:00:05,1,2,"
             "1,182.34,181.1,100\r\nMSFT.US,2026-12-15,22:00:05,1,2,1,412.5,411,100\r\n")});
    testsupport::QuoteSiteProcess site(QString::fromLatin1(testsupport::kDefaultClock),
                                       testsupport::kDefaultSeed, ChainArgs(nasdaq, stooq));
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    // 182.34 is in the stooq reply while nasdaq only sends a 500, so finding it shows that the
    // chain went on to the second source.
    for (int page = 0; page < 2; ++page) {
        const HttpReply reply = Get(site.port(), "/q/cq?s=IBM,MSFT&d=v1");
        EXPECT_EQ(reply.status, 200);
        EXPECT_TRUE(reply.body.contains("182.34")) << "page " << page;
    }
    // One source that answers is enough to be ready, even with the other one resting.
    const HttpReply ready = Get(site.port(), "/readyz");
    EXPECT_EQ(ready.status, 200) << ready.body.toStdString();
    const Parsed parsed = ParseExposition(Get(site.port(), "/metrics").body);
    // These two keep the comparisons below from passing as 0 == 0, since SumOf gives 0 when
    // nothing matches.
    ASSERT_GT(nasdaq.connections(), 0);
    ASSERT_GT(stooq.connections(), 0);
    // The server's own connection count is the expected value, so the test need not fix how often
    // a source is tried before it rests. This relies on one connection for each request.
    EXPECT_EQ(SumOf(parsed, "quotesite_upstream_requests_total{", "source=nasdaq}"),
              nasdaq.connections());
    // The same total as above, now for http_error alone: nasdaq had no other result.
    EXPECT_EQ(
        SumOf(parsed, "quotesite_upstream_requests_total{result=http_error", "source=nasdaq}"),
        nasdaq.connections());
    EXPECT_EQ(SumOf(parsed, "quotesite_upstream_requests_total{result=ok", "source=stooq}"),
              stooq.connections());
    EXPECT_EQ(parsed.samples.at("quotesite_source_resting{source=nasdaq}"), 1);
    EXPECT_EQ(parsed.samples.at("quotesite_source_resting{source=stooq}"), 0);
    EXPECT_EQ(parsed.samples.at("quotesite_sources_resting{}"), 1);
    EXPECT_EQ(parsed.samples.at("quotesite_client_requests_total{page=delayed,status=200}"), 2);
    // Only the two quote pages are timed; the /readyz request before this is not.
    EXPECT_EQ(parsed.samples.at("quotesite_page_answer_seconds_count{}"), 2);

    // When every source fails, the site is not ready, and says why.
    testsupport::RawServer failingStooq(kFailing);
    // This site shares the nasdaq server with the first one, which is still running. The
    // connection counts of nasdaq had to be compared before this point, as they may now grow from
    // both.
    testsupport::QuoteSiteProcess down(QString::fromLatin1(testsupport::kDefaultClock),
                                       testsupport::kDefaultSeed, ChainArgs(nasdaq, failingStooq));
    ASSERT_TRUE(down.started()) << down.failure().toStdString();
    // This request has to come before /readyz, because a site that has asked nothing is ready. The
    // page itself is still served with 200 when both sources fail.
    EXPECT_EQ(Get(down.port(), "/q/cq?s=IBM&d=v1").status, 200);
    const HttpReply notReady = Get(down.port(), "/readyz");
    EXPECT_EQ(notReady.status, 503);
    EXPECT_TRUE(
        notReady.body.startsWith("not ready: no source answered in the last 5 minutes: "
                                 "nasdaq (resting): "))
        << notReady.body.toStdString();
    EXPECT_TRUE(notReady.body.contains("stooq (resting): ")) << notReady.body.toStdString();
}

// Fills the counters by hand, without a site process, so each figure is known exactly. The values
// of nasdaq differ from each other, so two swapped fields would show.
TEST(HealthPaths, SourceFiguresReadBackAsWritten) {
    quotesite::SourceCounters nasdaq;
    nasdaq.name = "nasdaq";
    nasdaq.upstreamResults = {{"ok", 7}, {"http_error", 2}};
    nasdaq.cacheHits = 11;
    nasdaq.cacheMisses = 9;
    nasdaq.resting = true;
    quotesite::SourceCounters stooq;
    stooq.name = "stooq";
    stooq.upstreamResults = {{"timeout", 1}};
    quotesite::SiteMetrics metrics;
    metrics.countRequest("delayed", 200);
    // With 30 below, this gives bucket 0.025 a count of 1, bucket 11 still 1 and +Inf 2, with a
    // sum of 0.02 + 30 = 30.02.
    metrics.countPageTime(0.02);
    metrics.countPageTime(30);  // past the page limit: counted by +Inf alone
    const Parsed parsed = ParseExposition(metrics.exposition({nasdaq, stooq}));
    const std::map<std::string, double> expected = {
        {"quotesite_upstream_requests_total{result=ok,source=nasdaq}", 7},
        {"quotesite_upstream_requests_total{result=http_error,source=nasdaq}", 2},
        {"quotesite_upstream_requests_total{result=timeout,source=stooq}", 1},
        {"quotesite_cache_hits_total{source=nasdaq}", 11},
        {"quotesite_cache_misses_total{source=nasdaq}", 9},
        {"quotesite_source_resting{source=nasdaq}", 1},
        {"quotesite_source_resting{source=stooq}", 0},
        {"quotesite_sources_resting{}", 1},
        {"quotesite_page_answer_seconds_bucket{le=0.025}", 1},
        {"quotesite_page_answer_seconds_bucket{le=11}", 1},
        {"quotesite_page_answer_seconds_bucket{le=+Inf}", 2},
        {"quotesite_page_answer_seconds_sum{}", 30.02},
    };
    for (const auto& [name, value] : expected) {
        const auto it = parsed.samples.find(name);
        ASSERT_NE(it, parsed.samples.end()) << name;
        // The sum is a rounded fraction that has been through text, so it is compared with a
        // tolerance of a few last digits.
        EXPECT_DOUBLE_EQ(it->second, value) << name;
    }
}

TEST(HealthPaths, ReadyWhileASourceAnsweredLatelyOrNothingWasAsked) {
    qint64 now = 0;
    // The clock is the local variable, captured by reference, so the steps move time on without
    // waiting.
    quotesite::Readiness readiness([&now] { return now; });
    quotesite::SourceCounters source;
    source.name = "stooq";
    // advanceMs is added to the clock, while ok and failed are running totals since the start, as
    // the counters keep them.
    struct Step {
        const char* what;
        qint64 advanceMs;
        qint64 ok;
        qint64 failed;
        bool ready;
    };
    // The answer is seen at 2000 ms. The next step, at 242000, is 4 minutes later and still ready;
    // the one at 302000 is exactly 5 minutes later, with a new failure, and is not. The last step
    // stays ready after an idle hour because no failure was added since the answer at 303000.
    const Step steps[] = {
        {"nothing asked yet", 0, 0, 0, true},
        {"the first request fails", 1000, 0, 1, false},
        {"an answer", 1000, 1, 1, true},
        {"failures within 5 minutes of it", 4 * 60 * 1000, 1, 3, true},
        {"failures past 5 minutes", 60 * 1000, 1, 4, false},
        {"an answer again", 1000, 2, 4, true},
        {"idle long after it", 60 * 60 * 1000, 2, 4, true},
    };
    for (const Step& step : steps) {
        now += step.advanceMs;
        source.upstreamResults = {{"ok", step.ok}, {"http_error", step.failed}};
        source.lastFailure = step.failed > 0 ? "HTTP 500 Internal Server Error" : "";
        // One Readiness object must serve all the steps: it is given totals only, so it can tell a
        // new answer or failure just by comparing with earlier calls.
        const quotesite::ReadyVerdict verdict = readiness.verdict({source});
        EXPECT_EQ(verdict.ready, step.ready) << step.what << ": " << verdict.reason.toStdString();
        if (!verdict.ready) {
            EXPECT_TRUE(verdict.reason.contains("stooq: HTTP 500")) << verdict.reason.toStdString();
        }
    }
    EXPECT_TRUE(quotesite::Readiness().verdict({}).ready) << "a source without upstream";
}

}  // namespace
