#include "support/TestSupport.h"
#include "tests/quotesite/SiteFixture.h"

#include <QRegularExpression>
#include <QThread>

#include <poll.h>

#include <csignal>

namespace {

using namespace sitetest;

class HttpExchange : public SiteTest {};

TEST_F(HttpExchange, AnswersEveryRequestFormAndClosesTheConnection) {
    const QByteArray path("/q/cq?s=IBM,MSFT&d=v1");
    for (const QByteArray& request :
         {"GET " + path + " HTTP/1.1\nHost: h\n\n",  // the quote reader's own form
          "GET " + path + " HTTP/1.1\r\nHost: h\r\n\r\n",
          "GET " + path + " HTTP/1.1\r\nHost: h\r\nConnection: keep-alive\r\n\r\n"}) {
        const RawReply raw = Exchange(port(), request);
        EXPECT_TRUE(raw.closedByServer) << request.toStdString();
        const HttpReply reply = ParseReply(raw.bytes);
        EXPECT_EQ(reply.status, 200) << request.toStdString();
        EXPECT_TRUE(reply.head.contains("\r\nConnection: close\r\n"));
        EXPECT_TRUE(reply.head.contains("\r\nTransfer-Encoding: chunked\r\n"));
        EXPECT_TRUE(reply.chunkingValid);
        EXPECT_TRUE(reply.body.contains("<a href=\"/q?s=MSFT\">MSFT</a>"));
    }
}

// HTTP/1.0 has no chunked coding: its clients get the page whole, with its length. Only GET is
// served, and a refusal says so.
TEST_F(HttpExchange, Http10ClientsGetNoChunksAndOtherMethodsLearnTheAllowedOne) {
    const QByteArray chunked = ParseReply(Get("/q/cq?s=IBM,MSFT&d=v1").bytes).body;
    const RawReply raw = Exchange(port(), "GET /q/cq?s=IBM,MSFT&d=v1 HTTP/1.0\r\n\r\n");
    EXPECT_TRUE(raw.closedByServer);
    const qsizetype headEnd = raw.bytes.indexOf("\r\n\r\n");
    ASSERT_GT(headEnd, 0);
    const QByteArray head = raw.bytes.left(headEnd + 2);
    EXPECT_TRUE(head.startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_FALSE(head.contains("Transfer-Encoding"));
    EXPECT_TRUE(
        head.contains("\r\nContent-Length: " + QByteArray::number(chunked.size()) + "\r\n"));
    EXPECT_EQ(raw.bytes.mid(headEnd + 4), chunked);
    // A refusal to a 1.0 client is not chunked either.
    const RawReply refused =
        Exchange(port(), "GET /q/cq?s=IBM HTTP/1.0\r\nContent-Length: 9\r\n\r\n");
    EXPECT_TRUE(refused.bytes.startsWith("HTTP/1.1 413 "));
    EXPECT_FALSE(refused.bytes.contains("Transfer-Encoding"));

    for (const char* method : {"DELETE", "OPTIONS"}) {
        const HttpReply reply = ParseReply(
            Exchange(port(), QByteArray(method) + " /q/cq?s=IBM&d=v1 HTTP/1.1\nHost: h\n\n").bytes);
        EXPECT_EQ(reply.status, 405) << method;
        EXPECT_TRUE(reply.head.contains("\r\nAllow: GET, HEAD\r\n")) << method;
    }
}

// A request of exactly the given head size (request line, headers and the blank line).
QByteArray RequestWithHeadSize(qsizetype size) {
    const QByteArray start("GET /q/cq?s=IBM&d=e HTTP/1.1\nHost: h\nX-Filler: ");
    return start + QByteArray(size - start.size() - 2, 'a') + "\n\n";
}

TEST_F(HttpExchange, RequestArrivingInPiecesIsStillAnswered) {
    for (const QByteArray& request :
         {ReaderRequest("/q/cq?s=IBM&d=e"), RequestWithHeadSize(8000)}) {
        const int fd = ConnectLoopback(port());
        ASSERT_GE(fd, 0);
        const qsizetype piece = request.size() / 5 + 1;
        for (qsizetype at = 0; at < request.size(); at += piece) {
            ASSERT_TRUE(SendAll(fd, request.mid(at, piece)));
            QThread::msleep(30);
        }
        const RawReply raw = ReadToClose(fd);
        EXPECT_TRUE(raw.closedByServer);
        EXPECT_EQ(ParseReply(raw.bytes).status, 200) << request.size();
    }
}

TEST_F(HttpExchange, HeadsUpTo8KiBAreRead) {
    EXPECT_EQ(ParseReply(Exchange(port(), RequestWithHeadSize(8192)).bytes).status, 200);
    EXPECT_EQ(ParseReply(Exchange(port(), RequestWithHeadSize(8193)).bytes).status, 431);
}

TEST_F(HttpExchange, BadRequestsGetClearErrorsAndTheSiteGoesOn) {
    // The start of a TLS handshake, zero bytes included.
    static const char kTlsHello[] = "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03garbage\n\n";
    QByteArray fiftyOne("/q/cq?s=IBM");
    for (int i = 1; i < 51; ++i) {
        fiftyOne.append(",MSFT");
    }
    const QByteArray fifty = fiftyOne.left(fiftyOne.lastIndexOf(','));
    const QByteArray bigHeader = "X-Filler: " + QByteArray(9 * 1024, 'a') + "\n";
    struct Case {
        QByteArray request;
        int status;
        const char* says;
    } cases[] = {
        {ReaderRequest(fiftyOne + "&d=v1"), 400, "at most 50"},
        {ReaderRequest(fiftyOne + "&d=e"), 400, "at most 50"},
        {ReaderRequest("/q/cq?d=v1"), 400, "No symbols"},
        {ReaderRequest("/q/cq?s=IBM&d=x"), 400, "d=v1 or d=e"},
        {ReaderRequest("/q/bc?s=IBM&t=5y"), 400, "t=1y"},
        {ReaderRequest("/"), 404, "No such page"},
        {ReaderRequest("/etc/passwd"), 404, "No such page"},
        {ReaderRequest("/q/cq/../../etc/passwd?s=IBM"), 404, "No such page"},
        {ReaderRequest("/q/bc?s=NOSUCH&t=1y"), 404, "Unknown symbol NOSUCH"},
        {"POST /q/cq?s=IBM&d=v1 HTTP/1.1\nHost: h\nContent-Length: 3\n\nabc", 405, "GET"},
        {"GET /q/cq?s=IBM&d=v1 HTTP/1.1\nHost: h\n" + bigHeader + "\n", 431, "8192"},
        {"GET /q/cq?s=IBM&d=v1 HTTP/1.1\n" + bigHeader, 431, "8192"},  // never ends
        {QByteArray(kTlsHello, sizeof kTlsHello - 1), 400, "could not be read"},
        {"HELLO THERE\r\n\r\n", 400, "could not be read"},
    };
    for (const Case& c : cases) {
        const RawReply raw = Exchange(port(), c.request);
        EXPECT_TRUE(raw.closedByServer) << c.request.left(60).toStdString();
        const HttpReply reply = ParseReply(raw.bytes);
        EXPECT_EQ(reply.status, c.status) << c.request.left(60).toStdString();
        EXPECT_TRUE(reply.chunkingValid);
        EXPECT_TRUE(reply.body.contains(c.says))
            << c.request.left(60).toStdString() << " -> " << reply.body.toStdString();
        // And the next ordinary request is served.
        EXPECT_EQ(ParseReply(Get("/q/cq?s=IBM&d=v1").bytes).status, 200);
    }
    EXPECT_EQ(ParseReply(Get(fifty + "&d=v1").bytes).status, 200);
    // The unknown symbol is echoed only as text.
    const QByteArray echoed = ParseReply(Get("/q/bc?s=%3Cb%3E&t=1y").bytes).body;
    EXPECT_TRUE(echoed.contains("&lt;B&gt;"));
    EXPECT_FALSE(echoed.contains("<B>"));
}

// A request that announces a body is refused from its head alone, at once: the body is never
// waited for, so a client cannot make the site hold (or buffer) what it streams.
TEST_F(HttpExchange, RequestsWithABodyAreRefusedFromTheirHead) {
    struct Case {
        QByteArray head;
        int status;
        bool allow;
    } cases[] = {
        {"POST /q/cq?s=IBM&d=v1 HTTP/1.1\r\nHost: h\r\nContent-Length: 2000000000\r\n\r\n", 405,
         true},
        {"POST /q/cq?s=IBM&d=v1 HTTP/1.1\nHost: h\nTransfer-Encoding: chunked\n\n", 405, true},
        {"PUT /q/bc?s=IBM&t=1y HTTP/1.1\nHost: h\nContent-Length: 10\nExpect: 100-continue\n\n",
         405, true},
        {"GET /q/cq?s=IBM&d=v1 HTTP/1.1\nHost: h\nContent-Length: 5000000\n\n", 413, false},
        {"GET /q/cq?s=IBM&d=v1 HTTP/1.1\nHost: h\nTransfer-Encoding: chunked\n\n", 413, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head.left(40).toStdString());
        const int fd = ConnectLoopback(port());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(SendAll(fd, c.head));
        // Not one byte of the body is sent before the answer is read.
        pollfd wait{fd, POLLIN, 0};
        ASSERT_EQ(::poll(&wait, 1, 5000), 1) << "no answer while the body is still to come";
        const RawReply raw = ReadToClose(fd);
        const HttpReply reply = ParseReply(raw.bytes);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.head.contains("\r\nAllow: GET, HEAD\r\n"), c.allow);
        EXPECT_TRUE(reply.chunkingValid);
    }
    EXPECT_EQ(ParseReply(Get("/q/cq?s=IBM&d=v1").bytes).status, 200);
}

TEST_F(HttpExchange, ServesSeveralClientsAtOnce) {
    const QByteArray delayed = Get("/q/cq?s=IBM,T,^DJI&d=v1").bytes;
    const QByteArray realTime = Get("/q/cq?s=KO,GE&d=e").bytes;
    ASSERT_FALSE(delayed.isEmpty());
    constexpr int kClients = 16;
    int fds[kClients];
    for (int& fd : fds) {
        fd = ConnectLoopback(port());
        ASSERT_GE(fd, 0);
    }
    // All connected and all requests sent before any answer is read.
    for (int i = 0; i < kClients; ++i) {
        ASSERT_TRUE(SendAll(
            fds[i], ReaderRequest(i % 2 == 0 ? "/q/cq?s=IBM,T,^DJI&d=v1" : "/q/cq?s=KO,GE&d=e")));
    }
    for (int i = kClients - 1; i >= 0; --i) {
        const RawReply raw = ReadToClose(fds[i]);
        EXPECT_TRUE(raw.closedByServer) << i;
        EXPECT_EQ(raw.bytes, i % 2 == 0 ? delayed : realTime) << i;
    }
}

TEST_F(HttpExchange, ChartPageShowsAYearOfTheSymbol) {
    const HttpReply ibm = ParseReply(Get("/q/bc?s=ibm&t=1y").bytes);
    EXPECT_EQ(ibm.status, 200);
    EXPECT_TRUE(ibm.body.contains("<svg"));
    EXPECT_TRUE(ibm.body.contains("<polyline"));
    EXPECT_TRUE(ibm.body.contains("International Business Machines (IBM)"));
    EXPECT_TRUE(ibm.body.contains("52-week high"));
    EXPECT_TRUE(ibm.body.contains("52-week low"));
    EXPECT_GE(ibm.body.count("<rect "), 250) << "a volume bar per trading day";
    // Raw and encoded index symbols name the same chart.
    const HttpReply raw = ParseReply(Get("/q/bc?s=^DJI&t=1y").bytes);
    EXPECT_EQ(raw.status, 200);
    EXPECT_EQ(raw.body, ParseReply(Get("/q/bc?s=%5EDJI&t=1y").bytes).body);
    const HttpReply unknown = ParseReply(Get("/q/bc?s=ZZZZ&t=1y").bytes);
    EXPECT_EQ(unknown.status, 404);
    EXPECT_TRUE(unknown.body.contains("Unknown symbol ZZZZ"));
}

TEST(QuoteSiteProgram, LogsEachRequestAndStopsCleanlyOnSignals) {
    for (int signalNumber : {SIGTERM, SIGINT}) {
        testsupport::QuoteSiteProcess site;
        ASSERT_TRUE(site.started()) << site.failure().toStdString();
        EXPECT_EQ(ParseReply(Exchange(site.port(), ReaderRequest("/q/cq?s=IBM&d=v1")).bytes).status,
                  200);
        EXPECT_EQ(ParseReply(Exchange(site.port(), ReaderRequest("/nowhere")).bytes).status, 404);
        EXPECT_EQ(ParseReply(Exchange(site.port(), "junk\n\n").bytes).status, 400);
        EXPECT_EQ(site.stop(signalNumber), 0) << "signal " << signalNumber;
        const QStringList lines = site.standardError().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 4) << site.standardError().toStdString();
        EXPECT_TRUE(lines[0].contains(QStringLiteral("source simulated")));
        EXPECT_TRUE(lines[1].contains(QStringLiteral("\"GET /q/cq?s=IBM&d=v1\" 200")));
        EXPECT_TRUE(lines[2].contains(QStringLiteral("\"GET /nowhere\" 404")));
        EXPECT_TRUE(lines[3].contains(QStringLiteral(" 400 ")));
    }
}

TEST(QuoteSiteProgram, WritesAnAccessLogWhenAskedAndBoundsTheLogOtherwise) {
    testsupport::TempDir dir;
    const QString accessLog = QString::fromStdString(dir.file("access.log"));
    {
        testsupport::QuoteSiteProcess site(QString::fromLatin1(testsupport::kDefaultClock), 1,
                                           {QStringLiteral("--access-log"), accessLog});
        ASSERT_TRUE(site.started()) << site.failure().toStdString();
        EXPECT_EQ(ParseReply(Exchange(site.port(), ReaderRequest("/q/cq?s=IBM&d=v1")).bytes).status,
                  200);
        EXPECT_EQ(ParseReply(Exchange(site.port(), ReaderRequest("/nowhere")).bytes).status, 404);
        EXPECT_EQ(site.stop(), 0);
        const QStringList lines = QString::fromStdString(dir.read("access.log"))
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 2);
        // address - - [time] "request" status bytes
        const QRegularExpression common(QStringLiteral(
            R"re(^127\.0\.0\.1 - - \[\d\d/[A-Z][a-z][a-z]/\d{4}:\d\d:\d\d:\d\d \+0000\] "(.*)" (\d{3}) (\d+)$)re"));
        const QRegularExpressionMatch first = common.match(lines[0]);
        ASSERT_TRUE(first.hasMatch()) << lines[0].toStdString();
        EXPECT_EQ(first.captured(1), QStringLiteral("GET /q/cq?s=IBM&d=v1"));
        EXPECT_EQ(first.captured(2), QStringLiteral("200"));
        EXPECT_GT(first.captured(3).toInt(), 1000);
        EXPECT_EQ(common.match(lines[1]).captured(2), QStringLiteral("404"));
        EXPECT_FALSE(site.standardError().contains(QStringLiteral("\"GET ")));
    }
    // Without it, the request lines of one status on standard error stop at 100 a minute.
    testsupport::QuoteSiteProcess site;
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    for (int i = 0; i < 130; ++i) {
        Exchange(site.port(), ReaderRequest("/nowhere"));
    }
    EXPECT_EQ(site.stop(), 0);
    EXPECT_EQ(site.standardError().count(QStringLiteral("\"GET /nowhere\" 404")), 100);
}

TEST(QuoteSiteProgram, RefusesToStartWithoutAUsableListing) {
    testsupport::TempDir dir;
    dir.write("bad.csv", "symbol,name,price,volatility,volume\nIBM,IBM,abc,0.02,100\n");
    for (const QString& listings :
         {QString::fromStdString(dir.file("bad.csv")), QStringLiteral("/nonexistent.csv")}) {
        testsupport::QuoteSiteProcess site(QStringLiteral("2026-12-15T14:30:00-05:00"), 1,
                                           {QStringLiteral("--listings"), listings});
        EXPECT_FALSE(site.started());
        EXPECT_EQ(site.stop(), 1);
        EXPECT_TRUE(site.standardError().contains(QStringLiteral("listing")))
            << site.standardError().toStdString();
    }
}

}  // namespace
