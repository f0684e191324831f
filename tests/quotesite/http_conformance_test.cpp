// The site's answers to the requests a strict HTTP/1.1 server refuses, probed on the real site as
// a proxy or a strict client sends them; each row's status is the one nginx 1.22 gives, except
// where a row says otherwise.
#include "quotesite/http/Refusal.h"
#include "support/QuoteSiteProcess.h"
#include "tests/quotesite/SiteProbe.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <map>
#include <string>

namespace {

using namespace sitetest;

constexpr char kPage[] = "/q/cq?s=IBM&d=v1";

QByteArray Get(const QByteArray& headers, const char* version = "HTTP/1.1") {
    return "GET " + QByteArray(kPage) + " " + version + "\r\n" + headers + "\r\n";
}

struct Probe {
    const char* name;
    QByteArray request;
    int status;
    quotesite::Refusal cause;  // None: served
};

// What every refusal must be: its status, a page that says why, and the connection closed.
const Probe kProbes[] = {
    {"the quote reader's own request", "GET /q/cq?s=IBM&d=v1 HTTP/1.1\nHost: localhost\n\n", 200,
     quotesite::Refusal::None},
    {"an HTTP/1.0 request needs no Host", Get("", "HTTP/1.0"), 200, quotesite::Refusal::None},
    {"a Host with a port", Get("Host: localhost:8080\r\n"), 200, quotesite::Refusal::None},
    {"a Host of an IPv6 address", Get("Host: [::1]:8080\r\n"), 200, quotesite::Refusal::None},
    {"empty lines before the request line", "\r\n\n" + Get("Host: h\r\n"), 200,
     quotesite::Refusal::None},
    {"Content-Length of zero digits with blanks", Get("Host: h\r\nContent-Length: 00 \r\n"), 200,
     quotesite::Refusal::None},

    {"HTTP/1.1 without Host", Get(""), 400, quotesite::Refusal::MissingHost},
    {"the absolute form without Host", "GET http://localhost/q/cq?s=IBM HTTP/1.1\r\n\r\n", 400,
     quotesite::Refusal::MissingHost},
    {"two Host lines", Get("Host: a\r\nHost: b\r\n"), 400, quotesite::Refusal::RepeatedHost},
    {"two equal Host lines", Get("Host: a\r\nhost: a\r\n"), 400, quotesite::Refusal::RepeatedHost},
    {"two Host lines on HTTP/1.0", Get("Host: a\r\nHost: b\r\n", "HTTP/1.0"), 400,
     quotesite::Refusal::RepeatedHost},
    {"an empty Host", Get("Host:\r\n"), 400, quotesite::Refusal::BadHost},
    {"a Host with a path", Get("Host: a/b\r\n"), 400, quotesite::Refusal::BadHost},
    {"a Host with a blank", Get("Host: a b\r\n"), 400, quotesite::Refusal::BadHost},
    {"a Host with two dots in a row", Get("Host: a..b\r\n"), 400, quotesite::Refusal::BadHost},
    {"Content-Length with Transfer-Encoding",
     Get("Host: h\r\nContent-Length: 0\r\nTransfer-Encoding: chunked\r\n"), 400,
     quotesite::Refusal::LengthWithEncoding},
    {"Transfer-Encoding with Content-Length on a POST",
     "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n", 400,
     quotesite::Refusal::LengthWithEncoding},
    {"Content-Length: +0", Get("Host: h\r\nContent-Length: +0\r\n"), 400,
     quotesite::Refusal::BadContentLength},
    {"Content-Length: -1", Get("Host: h\r\nContent-Length: -1\r\n"), 400,
     quotesite::Refusal::BadContentLength},
    {"Content-Length: 0x0", Get("Host: h\r\nContent-Length: 0x0\r\n"), 400,
     quotesite::Refusal::BadContentLength},
    {"Content-Length: 0,0", Get("Host: h\r\nContent-Length: 0,0\r\n"), 400,
     quotesite::Refusal::BadContentLength},
    {"an empty Content-Length", Get("Host: h\r\nContent-Length:\r\n"), 400,
     quotesite::Refusal::BadContentLength},
    {"Content-Length past 64 bits", Get("Host: h\r\nContent-Length: 99999999999999999999\r\n"), 400,
     quotesite::Refusal::BadContentLength},
    {"two Content-Length lines", Get("Host: h\r\nContent-Length: 0\r\nContent-Length: 0\r\n"), 400,
     quotesite::Refusal::BadContentLength},
    {"bare CR line ends, head never whole", "GET /q/cq?s=IBM&d=v1 HTTP/1.1\rHost: h\r\r", 400,
     quotesite::Refusal::BareCarriageReturn},
    {"a bare CR between header lines", Get("Host: h\rX: y\r\n"), 400,
     quotesite::Refusal::BareCarriageReturn},
    {"a bare CR inside a header value", Get("Host: h\r\nX: a\rb\r\n"), 400,
     quotesite::Refusal::BareCarriageReturn},
    {"a folded header line", Get("Host: h\r\n folded\r\n"), 400, quotesite::Refusal::BadHeaderLine},
    {"a blank before the colon", Get("Host : h\r\n"), 400, quotesite::Refusal::BadHeaderLine},
    {"a lower-case method", "get / HTTP/1.1\r\nHost: h\r\n\r\n", 400, quotesite::Refusal::NotHttp},
    // nginx answers 505 to HTTP/2.0 over HTTP/1 framing; the site calls it not HTTP/1.x.
    {"HTTP/2.0 in an HTTP/1 request line", Get("Host: h\r\n", "HTTP/2.0"), 400,
     quotesite::Refusal::NotHttp},
    // nginx reads and drops a GET's body; the site refuses it from the head, as it always has.
    {"a GET announcing a body", Get("Host: h\r\nContent-Length: 5\r\n"), 413,
     quotesite::Refusal::BodyOnGet},
    {"a POST", "POST /q/cq?s=IBM HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\n\r\n", 405,
     quotesite::Refusal::BodyWithMethod},
};

std::map<std::string, qint64> Refusals(const QByteArray& metrics) {
    const QByteArray prefix("quotesite_refusals_total{cause=\"");
    std::map<std::string, qint64> counts;
    for (const QByteArray& line : metrics.split('\n')) {
        if (line.startsWith(prefix)) {
            const qsizetype close = line.indexOf('"', prefix.size());
            counts[line.mid(prefix.size(), close - prefix.size()).toStdString()] =
                line.mid(line.lastIndexOf(' ') + 1).toLongLong();
        }
    }
    return counts;
}

TEST(HttpConformance, RefusesWhatAStrictServerRefusesAtOnceAndNamesEveryCause) {
    testsupport::QuoteSiteProcess site;
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    std::map<std::string, qint64> expected;
    for (const Probe& probe : kProbes) {
        SCOPED_TRACE(probe.name);
        const int fd = ConnectLoopback(site.port());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(SendAll(fd, probe.request));
        // Our side stays open: the answer must come from what was sent, not from a close or the
        // request time-out (30 s).
        pollfd wait{fd, POLLIN, 0};
        ASSERT_EQ(::poll(&wait, 1, 5000), 1) << "no answer";
        const RawReply raw = ReadToClose(fd);
        EXPECT_TRUE(raw.closedByServer);
        const HttpReply reply = ParseReply(raw.bytes);
        EXPECT_EQ(reply.status, probe.status);
        if (probe.cause == quotesite::Refusal::None) {
            continue;
        }
        ++expected[quotesite::to_string(probe.cause)];
        const quotesite::RefusalInfo& info = quotesite::Describe(probe.cause);
        EXPECT_EQ(info.status, probe.status);
        // A 1.0 client's refusal comes whole, with its length; any other chunked.
        EXPECT_TRUE(reply.chunkingValid || probe.request.contains("HTTP/1.0"));
        const QByteArray page = reply.chunkingValid ? reply.body : raw.bytes;
        EXPECT_TRUE(page.contains(info.text)) << page.toStdString();
    }
    const QByteArray metrics =
        ParseReply(Exchange(site.port(), "GET /metrics HTTP/1.1\r\nHost: h\r\n\r\n").bytes).body;
    const std::map<std::string, qint64> counted = Refusals(metrics);
    // Every cause is listed, those never met at 0.
    EXPECT_EQ(counted.size(), quotesite::kRefusals.size()) << metrics.toStdString();
    for (const quotesite::Refusal cause : quotesite::kRefusals) {
        const std::string name = quotesite::to_string(cause);
        EXPECT_EQ(counted.count(name), 1U) << name;
        EXPECT_EQ(counted.count(name) ? counted.at(name) : -1,
                  expected.count(name) ? expected.at(name) : 0)
            << name;
    }
    ASSERT_EQ(site.stop(), 0);
    // The log names the cause beside the request line, as far as it could be read.
    const QString log = site.standardError();
    EXPECT_TRUE(log.contains(
        QStringLiteral("\"GET /q/cq?s=IBM&d=v1 (An HTTP/1.1 request must name its Host.)\" 400")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(
        QStringLiteral("\"(A line ends in a carriage return without a line feed after it.)\" 400")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("unreadable request")));
}

// HEAD on any page is its GET without the body: the same status line and headers.
TEST(HttpConformance, HeadIsTheGetWithoutItsBody) {
    testsupport::QuoteSiteProcess site;
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    for (const char* path : {"/q/cq?s=IBM,MSFT&d=v1", "/q/cq?s=IBM&d=e", "/q/bc?s=IBM&t=1y",
                             "/livez", "/readyz", "/nowhere"}) {
        for (const char* version : {"HTTP/1.1", "HTTP/1.0"}) {
            SCOPED_TRACE(std::string(path) + " " + version);
            const QByteArray request =
                QByteArray(" ") + path + " " + version + "\r\nHost: localhost\r\n\r\n";
            const RawReply get = Exchange(site.port(), "GET" + request);
            const RawReply head = Exchange(site.port(), "HEAD" + request);
            const qsizetype headEnd = get.bytes.indexOf("\r\n\r\n");
            ASSERT_GT(headEnd, 0);
            EXPECT_TRUE(head.closedByServer);
            EXPECT_EQ(head.bytes, get.bytes.left(headEnd + 4));
            EXPECT_GT(get.bytes.size(), headEnd + 4) << "the GET has a body";
        }
    }
    const QByteArray options =
        Exchange(site.port(), "OPTIONS /q/cq?s=IBM HTTP/1.1\r\nHost: h\r\n\r\n").bytes;
    EXPECT_TRUE(options.startsWith("HTTP/1.1 405 "));
    EXPECT_TRUE(options.contains("\r\nAllow: GET, HEAD\r\n"));
}

}  // namespace
