// The site as a gateway to a live quote source: the real quotesite with --source stooq, talking
// to a stand-in upstream on 127.0.0.1 that replays recorded-shape answers and faults.
#include "support/ProgramRun.h"
#include "support/QuoteSiteProcess.h"
#include "support/RawServer.h"
#include "support/SourceStandIn.h"
#include "support/TestSupport.h"
#include "tests/quotesite/SiteProbe.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <QFile>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace sitetest;

// The rows below follow this column order, with the previous close before the volume. A test that
// leaves out a column has to write its own header.
constexpr char kHeader[] = "Symbol,Date,Time,Open,High,Low,Close,Prev,Volume\r\n";
// 22:00 in Warsaw is 4:00pm in New York in December.
constexpr char kIbmRow[] = "IBM.US,2026-12-15,22:00:05,180.1,183,179.5,182.34,181.1,3456789\r\n";
// Two seconds before 22:00 in Warsaw is 3:59pm in New York, which shows that the minute is cut and
// not rounded up. The price 412.5 has to appear on pages as 412.50.
constexpr char kMsftRow[] = "MSFT.US,2026-12-15,21:59:58,410,415,409,412.5,411,22000000\r\n";
// A row with N/D in each column after the symbol marks a symbol the source does not know. The site
// leaves it off the page, unlike a symbol whose fetch failed.
constexpr char kUnknownRow[] = "NOSUCH.US,N/D,N/D,N/D,N/D,N/D,N/D,N/D,N/D\r\n";
// An index whose latest quote is from the session before: it shows its date.
constexpr char kDowRow[] = "^DJI,2026-12-14,22:30:00,48010,48100,47800,48000.12,47900.5,\r\n";

// The caret of ^DJI is sent as %5E. kPageSymbols holds the same four symbols decoded, so the two
// must be changed together.
const QByteArray kPagePath = "/q/cq?s=IBM,MSFT,NOSUCH,%5EDJI&d=v1";
const std::vector<QByteArray> kPageSymbols = {"IBM", "MSFT", "NOSUCH", "^DJI"};

// The length is taken from the body, so the answer is complete as announced. Connection: close
// makes the site connect anew for its next request, which lets the tests use the number of
// connections as the number of upstream requests.
std::string Http(int status, const char* reason, const std::string& body,
                 const char* type = "text/csv") {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
           body;
}

// The site as a gateway to the stand-in; extra options follow.
std::unique_ptr<testsupport::QuoteSiteProcess> Gateway(quint16 upstreamPort,
                                                       const QStringList& extra = {}) {
    // The expected texts depend on the default clock: rows of 2026-12-15 show a time of day, as
    // the current session, and a row of 2026-12-14 shows its date. A test must check started() on
    // the result before it uses the port.
    return std::make_unique<testsupport::QuoteSiteProcess>(
        QString::fromLatin1(testsupport::kDefaultClock), testsupport::kDefaultSeed,
        QStringList{"--source", "stooq", "--upstream",
                    QStringLiteral("http://127.0.0.1:%1").arg(upstreamPort)} +
            extra);
}

// The words a delayed-quote reader takes for a symbol (symbol, time, zone, price, change,
// percent, volume), or none when the symbol is not on the page.
QList<QByteArray> DelayedWords(const QByteArray& page, const QByteArray& symbol) {
    // The whole page goes through the same text filter a reader uses, so the words carry no
    // markup. Since the symbol itself is word 0, value(1) is the time or date and value(3) the
    // price in the tests below.
    const QByteArray text = FilterText(page, 0, page.size());
    const SymbolMatch match = FindSymbol(text, symbol);
    return match.at < 0 ? QList<QByteArray>() : Words(Snippet(text, match), 7);
}

struct UpstreamCase {
    const char* name;
    testsupport::RawReply reply;
    std::map<QByteArray, QByteArray> prices;  // quoted symbols and their price; others left out
    const char* logged;                       // in the site's log; empty: no fault logged
    const char* trouble;                      // the start of the page's trouble; empty: none
};

// The trouble the page's source statement states, decoded.
QByteArray TroubleOf(const QByteArray& page) {
    const qsizetype at = page.indexOf(" trouble=");
    if (at < 0 || at > page.indexOf("-->")) {
        return {};
    }
    const qsizetype from = at + 9;
    return QByteArray::fromPercentEncoding(page.mid(from, page.indexOf(' ', from) - from));
}

// The shapes of a readable answer (column order, names' case, line ends) are read in-process by
// the StooqCsv tests; here the site serves what the reader gives and says why an answer failed.
TEST(Gateway, RecordedShapeAnswersAndFaultsOfTheUpstream) {
    const std::string normal = std::string(kHeader) + kIbmRow + kMsftRow + kUnknownRow + kDowRow;
    // A source that answered is never "unreachable": its refusal is named, or its fault.
    const std::vector<UpstreamCase> cases = {
        {"normal",
         {Http(200, "OK", normal)},
         {{"IBM", "182.34"}, {"MSFT", "412.50"}, {"^DJI", "48000.12"}},
         "",
         ""},
        {"an HTML page",
         {Http(200, "OK", "<!DOCTYPE html><html><body>Service unavailable</body></html>",
               "text/html")},
         {},
         "an HTML page instead of CSV",
         "Stooq answered with a web page instead of data"},
        {"the API key page",
         {testsupport::FixtureAnswer("stooq", "api-key-page")},
         {},
         "a page asking for an API key",
         "Stooq asks for an API key (free from stooq.com); add it in Options > Quote Source"},
        {"the browser check",
         {testsupport::FixtureAnswer("stooq", "browser-check")},
         {},
         "a browser check",
         "Stooq answers programs with a browser check and cannot be used without a key"},
        {"the daily limit text",
         {Http(200, "OK", "Exceeded the daily hits limit")},
         {},
         "daily request limit",
         "Stooq's request allowance is used up for today"},
        {"an empty body",
         {Http(200, "OK", "")},
         {},
         "an empty answer",
         "127.0.0.1 has failed since "},
        {"garbage",
         {Http(200, "OK", "\x01\x02\x03 not, a, quote\n\x7f\x7f")},
         {},
         "not quote CSV",
         "127.0.0.1 has failed since "},
        {"markup in a figure",
         {Http(200, "OK",
               std::string(kHeader) + kIbmRow +
                   "MSFT.US,2026-12-15,22:00:05,1,2,1,<script>x</script>,411,100\r\n")},
         {{"IBM", "182.34"}},
         "skipped 1 unreadable row",
         ""},
        {"500",
         {Http(500, "Internal Server Error", "oops")},
         {},
         "HTTP 500",
         "127.0.0.1 has failed since "},
        {"429",
         {Http(429, "Too Many Requests", "slow down")},
         {},
         "HTTP 429",
         "Stooq asks for fewer requests"},
        {"a reset connection",
         {"", 0, true, true},
         {},
         "network error",
         "127.0.0.1 unreachable since "},
    };
    for (const UpstreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::RawServer upstream(c.reply);
        auto site = Gateway(upstream.port());
        ASSERT_TRUE(site->started()) << site->failure().toStdString();
        const HttpReply reply = ParseReply(Exchange(site->port(), ReaderRequest(kPagePath)).bytes);
        ASSERT_EQ(reply.status, 200);
        EXPECT_FALSE(reply.body.contains("<script")) << "upstream text never reaches the page";
        // A failed upstream leaves every symbol listed without figures, and says why.
        const bool upstreamFailed = c.prices.empty() && *c.logged != '\0';
        EXPECT_TRUE(reply.body.startsWith("<!--quote-source kind=live name=Stooq"));
        EXPECT_TRUE(TroubleOf(reply.body).startsWith(c.trouble)) << TroubleOf(reply.body).data();
        EXPECT_EQ(TroubleOf(reply.body).isEmpty(), *c.trouble == '\0');
        for (const QByteArray& symbol : kPageSymbols) {
            const QList<QByteArray> words = DelayedWords(reply.body, symbol);
            const auto expected = c.prices.find(symbol);
            if (expected == c.prices.end() && upstreamFailed) {
                EXPECT_EQ(words.mid(0, 5), (QList<QByteArray>{symbol, "N/A", "N/A", "N/A", "N/A"}))
                    << symbol.toStdString() << " is listed as unavailable";
                continue;
            }
            if (expected == c.prices.end()) {
                EXPECT_TRUE(words.isEmpty()) << symbol.toStdString() << " is left out";
                continue;
            }
            ASSERT_GE(words.size(), 2) << symbol.toStdString();
            EXPECT_TRUE(words.contains(expected->second))
                << symbol.toStdString() << ": " << words.join(' ').toStdString();
        }
        site->stop();
        const QString log = site->standardError();
        if (*c.logged == '\0') {
            EXPECT_FALSE(log.contains(QStringLiteral("failed"))) << log.toStdString();
        } else {
            EXPECT_TRUE(log.contains(QLatin1String(c.logged))) << log.toStdString();
        }
        // One upstream request for the page's four symbols, in the source's own names (the HTTP
        // layer itself may try a reset connection again).
        const auto requests = upstream.requests();
        ASSERT_GE(requests.size(), 1u);
        if (!c.reply.reset) {
            EXPECT_EQ(requests.size(), 1u);
        }
        EXPECT_NE(requests[0].find("GET /q/l/?s=ibm.us+msft.us+nosuch.us+%5Edji&f=sd2t2ohlcpv&h&"
                                   "e=csv HTTP/1.1"),
                  std::string::npos)
            << requests[0];
    }
}

TEST(Gateway, FollowsNoRedirectAndLogsItsTarget) {
    // Another server on the same host that would answer with quotes of its own.
    testsupport::RawServer elsewhere(
        testsupport::RawReply{Http(200, "OK", std::string(kHeader) + kIbmRow)});
    // The other server holds a valid IBM quote, so a followed redirect would show up as 182.34 on
    // the page instead of N/A.
    const std::string target = "http://127.0.0.1:" + std::to_string(elsewhere.port()) + "/q/l/";
    testsupport::RawServer upstream(
        testsupport::RawReply{"HTTP/1.1 301 Moved Permanently\r\nLocation: " + target +
                              "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"});
    auto site = Gateway(upstream.port());
    ASSERT_TRUE(site->started()) << site->failure().toStdString();
    const HttpReply reply = ParseReply(Exchange(site->port(), ReaderRequest(kPagePath)).bytes);
    EXPECT_EQ(reply.status, 200);
    // The other server's quote is not served: IBM is listed without figures.
    EXPECT_EQ(DelayedWords(reply.body, "IBM").mid(0, 5),
              (QList<QByteArray>{"IBM", "N/A", "N/A", "N/A", "N/A"}));
    // No connection at all proves that the target was not even contacted, which the page alone
    // could not show: an answer could have been fetched and then thrown away.
    EXPECT_EQ(elsewhere.connections(), 0);
    site->stop();
    EXPECT_TRUE(site->standardError().contains(QString::fromStdString("redirect to " + target)))
        << site->standardError().toStdString();
}

// An upstream that answers every request with an endless CSV body as fast as loopback takes it:
// with an announced length of 3 GB on even connections, and none (read to the close) on odd ones.
class EndlessUpstream {
  public:
    // The zeroed address has port 0, so the kernel picks a free port and getsockname reads it
    // back. The socket is listening before the thread starts, so a client that connects early
    // waits in the queue and is not refused.
    EndlessUpstream() {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // getsockname takes the size of the buffer through this variable and writes the size used
        // back into it, so it cannot be a constant.
        socklen_t length = sizeof address;
        ::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listen_, 64);
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Started last, because Accept uses listen_ at once.
        accepter_ = std::thread([this] { Accept(); });
    }
    // The order matters. stop_ is set first so that an accept woken by the shutdown finds it. The
    // accepting thread is joined before the stream threads because it is the one that adds to
    // streams_. The listening socket is closed last, when no thread can still be using its number.
    ~EndlessUpstream() {
        stop_ = true;
        ::shutdown(listen_, SHUT_RDWR);
        accepter_.join();
        for (std::thread& thread : streams_) {
            thread.join();
        }
        ::close(listen_);
    }
    quint16 port() const { return port_; }

  private:
    // Runs on its own thread and gives each connection a stream thread, so that a slow client does
    // not hold up the others. The index alternates the two forms of body, starting with the
    // announced length at 0.
    void Accept() {
        for (int index = 0;; ++index) {
            const int fd = ::accept(listen_, nullptr, nullptr);
            // A connection that arrives while stopping is closed here and gets no stream; a failed
            // accept has nothing to close. Either way the loop ends, which lets the destructor's
            // join return.
            if (fd < 0 || stop_) {
                if (fd >= 0) {
                    ::close(fd);
                }
                return;
            }
            // Only the accepting thread touches streams_ until it has been joined, so the vector
            // needs no lock. fd and index are captured by value because both change with the next
            // connection.
            streams_.emplace_back([this, fd, index] { Stream(fd, index % 2 == 0); });
        }
    }
    // Owns fd and closes it on the way out. Sending ends when the client drops the connection or
    // when stop_ is set; there is no natural end of the body.
    void Stream(int fd, bool announced) {
        // The request is taken off the socket and not looked at, since each request gets the same
        // rows.
        char request[4096];
        ::recv(fd, request, sizeof request, 0);
        std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/csv\r\n";
        head += announced ? "Content-Length: 3000000000\r\n\r\n" : "Connection: close\r\n\r\n";
        head += "Date,Open,High,Low,Close,Volume\n";
        std::string rows;
        // One large block is built once and sent again and again. At 29 bytes a row it takes 9040
        // rows to reach 262144 bytes, so building rows does not slow the stream.
        while (rows.size() < (256u << 10)) {
            rows += "2026-12-15,1,2,1,100.25,1000\n";
        }
        // The site is expected to hang up in the middle of the body. With MSG_NOSIGNAL the send
        // then returns an error, where a SIGPIPE would by default end the whole test program.
        bool open = ::send(fd, head.data(), head.size(), MSG_NOSIGNAL) > 0;
        while (open && !stop_) {
            pollfd wait{fd, POLLOUT, 0};
            // The limit of 100 ms brings control back to the check of stop_ when the client leaves
            // no room to send. A poll that runs out leaves open as it is, and the loop tries
            // again.
            if (::poll(&wait, 1, 100) == 1) {
                open = ::send(fd, rows.data(), rows.size(), MSG_NOSIGNAL) > 0;
            }
        }
        ::close(fd);
    }

    int listen_ = -1;
    quint16 port_ = 0;
    // Atomic because the destructor's thread writes it while the accepting and stream threads read
    // it.
    std::atomic<bool> stop_{false};
    std::thread accepter_;
    std::vector<std::thread> streams_;
};

// Reads the process's resident memory from the VmRSS line of its status in /proc: "VmRSS:   51200
// kB" loses its first 6 characters, is trimmed and split at the space, and gives 51200. Returns -1
// when the process has gone or the line is absent.
long ResidentKb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

TEST(Gateway, EndlessUpstreamBodiesStopAtTheCapAsTheyArrive) {
    EndlessUpstream upstream;
    auto site = Gateway(upstream.port());
    ASSERT_TRUE(site->started()) << site->failure().toStdString();
    // Measured before any request, so that the limit below applies to what the bodies add and not
    // to the program's own size.
    const long idleKb = ResidentKb(site->pid());
    std::atomic<bool> sampling{true};
    // Starts at 0, so a failed reading of -1 can never become the peak.
    std::atomic<long> peakKb{0};
    // Memory is sampled from a second thread because the main thread blocks while it reads
    // replies, and the peak may have passed by the time a reply arrives.
    std::thread sampler([&] {
        while (sampling) {
            // Reading the old peak and storing the new one are two steps. That suffices because
            // this thread is the only writer.
            peakKb = std::max<long>(peakKb, ResidentKb(site->pid()));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    // Ten chart pages at once, each a history fetch of its own.
    const char* symbols[] = {"IBM", "MSFT", "KO", "GE", "F", "T", "XOM", "PG", "JNJ", "MMM"};
    // The requests are all sent before a single reply is read. One after another, the fetches
    // would not overlap and the peak would show one body instead of ten.
    std::vector<int> clients;
    for (const char* symbol : symbols) {
        clients.push_back(ConnectLoopback(site->port()));
        ASSERT_GE(clients.back(), 0);
        SendAll(clients.back(), ReaderRequest("/q/bc?s=" + QByteArray(symbol) + "&t=1y"));
    }
    for (const int fd : clients) {
        // A chart without its history has nothing to draw, so the failure is answered with 502,
        // whereas a quote page stays at 200 and lists N/A.
        EXPECT_EQ(ParseReply(ReadToClose(fd).bytes).status, 502);
    }
    // The sampler is stopped and joined before the peak is read, so the value compared is final.
    sampling = false;
    sampler.join();
    // Ten capped bodies (8 MB each) fit well under this; buffering ahead of the cap does not.
    EXPECT_LT(peakKb - idleKb, 200 * 1024) << "peak " << peakKb << " kB, idle " << idleKb << " kB";
    site->stop();
    // The logged limit is 8 x 1024 x 1024 bytes. The log line shows that the 502 came from the cap
    // and not from some other failure that would also have kept memory low.
    EXPECT_TRUE(site->standardError().contains("an answer larger than 8388608 bytes"))
        << site->standardError().toStdString();
}

TEST(Gateway, TimesAreNewYorkTimeAndEarlierSessionsShowTheirDate) {
    testsupport::RawServer upstream(testsupport::RawReply{
        Http(200, "OK", std::string(kHeader) + kIbmRow + kMsftRow + kUnknownRow + kDowRow)});
    auto site = Gateway(upstream.port());
    ASSERT_TRUE(site->started()) << site->failure().toStdString();
    const QByteArray page = ParseReply(Exchange(site->port(), ReaderRequest(kPagePath)).bytes).body;
    const QList<QByteArray> ibm = DelayedWords(page, "IBM");
    ASSERT_EQ(ibm.size(), 7);
    // The change is 182.34 - 181.10 = 1.24, and 1.24 / 181.10 gives 0.68 percent. The percentage
    // carries a sign but the change does not, and the volume is grouped in threes.
    EXPECT_EQ(ibm.mid(1),
              (QList<QByteArray>{"4:00pm", "ET", "182.34", "1.24", "+0.68%", "3,456,789"}));
    EXPECT_EQ(DelayedWords(page, "MSFT").value(1), "3:59pm");
    const QList<QByteArray> dow = DelayedWords(page, "^DJI");
    // The date takes the place of the time while the zone stays, so the price is still word 3 for
    // a quote of an earlier session.
    EXPECT_EQ(dow.mid(0, 4), (QList<QByteArray>{"^DJI", "12/14", "ET", "48000.12"}));
}

TEST(Gateway, CachesBacksOffAndKeepsOldQuotesWhenTheUpstreamFails) {
    // The first answer is good; every later one fails.
    testsupport::RawServerOptions options;
    // The index counts from 0 for each server, so a newly started server gives one good answer
    // before it fails.
    options.responder = [](int index, const std::string&) {
        return testsupport::RawReply{
            index == 0 ? Http(200, "OK", std::string(kHeader) + kIbmRow + kMsftRow)
                       : Http(503, "Service Unavailable", "down")};
    };
    testsupport::RawServer upstream(options);
    const QByteArray path = "/q/cq?s=IBM,MSFT&d=e";
    {
        // Within the refresh time a page costs no upstream request.
        auto site = Gateway(upstream.port());
        ASSERT_TRUE(site->started()) << site->failure().toStdString();
        QByteArray first;
        // Five pages within the refresh time: the first one fills the cache and the other four are
        // served from it, so a single connection is counted below.
        for (int i = 0; i < 5; ++i) {
            const HttpReply reply = ParseReply(Exchange(site->port(), ReaderRequest(path)).bytes);
            ASSERT_EQ(reply.status, 200);
            EXPECT_TRUE(reply.body.contains("412.50"));
            // Bid, ask and after-hours are not given by this source.
            EXPECT_EQ(reply.body.count("N/A"), 6);
        }
        EXPECT_EQ(upstream.connections(), 1);
    }
    {
        // Always stale: the failure keeps the cached quotes with their old time, and the next
        // pages within the pause ask upstream nothing.
        testsupport::RawServerOptions sequence;
        // The same responder on a new server begins again at index 0. The first server has used up
        // its good answer, and a site that starts with an empty cache needs one.
        sequence.responder = options.responder;
        testsupport::RawServer again(sequence);
        // With a refresh time of 0 a cached quote is stale at once, so each page would ask
        // upstream again if the pause after a failure did not hold it back.
        auto site = Gateway(again.port(), {"--refresh-seconds", "0"});
        ASSERT_TRUE(site->started()) << site->failure().toStdString();
        const QByteArray fresh =
            ParseReply(Exchange(site->port(), ReaderRequest(kPagePath)).bytes).body;
        EXPECT_EQ(DelayedWords(fresh, "IBM").value(1), "4:00pm");
        // The first of these pages makes the request that fails and the other two fall within the
        // pause. With the good answer before them that makes 2 connections.
        for (int i = 0; i < 3; ++i) {
            const QByteArray stale =
                ParseReply(Exchange(site->port(), ReaderRequest(kPagePath)).bytes).body;
            EXPECT_EQ(DelayedWords(stale, "IBM").mid(1, 3),
                      (QList<QByteArray>{"4:00pm", "ET", "182.34"}));
            EXPECT_EQ(DelayedWords(stale, "MSFT").value(3), "412.50");
        }
        EXPECT_EQ(again.connections(), 2) << "one try after the first answer, then the pause";
        site->stop();
        // Counts the log lines that name the status: the one failed try is logged once, and pages
        // served during the pause add nothing.
        const QStringList faults = site->standardError().split('\n').filter("HTTP 503");
        EXPECT_EQ(faults.size(), 1) << site->standardError().toStdString();
    }
}

TEST(Gateway, AnAnswerListingNoneOfTheAskedSymbolsKeepsTheCache) {
    // A good answer, then one with a header and no rows, or with rows of other symbols only.
    for (const std::string& bad : {std::string(kHeader), std::string("Symbol,Date,Close\nXOM.US,"
                                                                     "2026-12-15,99\n")}) {
        SCOPED_TRACE(bad);
        testsupport::RawServerOptions options;
        // bad is captured by value, so the responder keeps its own copy for the server's threads.
        options.responder = [bad](int index, const std::string&) {
            return testsupport::RawReply{
                Http(200, "OK", index == 0 ? std::string(kHeader) + kIbmRow + kMsftRow : bad)};
        };
        testsupport::RawServer upstream(options);
        auto site = Gateway(upstream.port(), {"--refresh-seconds", "0"});
        ASSERT_TRUE(site->started()) << site->failure().toStdString();
        const QByteArray path = "/q/cq?s=IBM,MSFT&d=v1";
        // Page 0 fills the cache and page 1 receives the bad answer, since the refresh time is 0.
        // The old prices have to be on both.
        for (int i = 0; i < 2; ++i) {
            const QByteArray page =
                ParseReply(Exchange(site->port(), ReaderRequest(path)).bytes).body;
            EXPECT_EQ(DelayedWords(page, "IBM").value(3), "182.34") << i;
            EXPECT_EQ(DelayedWords(page, "MSFT").value(3), "412.50") << i;
        }
        // Without this count the test could pass without the bad answer ever having been fetched.
        EXPECT_EQ(upstream.connections(), 2);
        site->stop();
        EXPECT_EQ(site->standardError().count("listed none of the asked symbols"), 1)
            << site->standardError().toStdString();
    }
}

// The announced 100000 bytes are far more than what is sent, so the site cannot take the body as
// complete, although the IBM row in it could already be read.
TEST(Gateway, AStalledUpstreamNeverHoldsAClientPastItsTimeLimit) {
    // Headers and the start of a body, then nothing more for longer than the limit.
    testsupport::RawServer upstream(testsupport::RawReply{
        "HTTP/1.1 200 OK\r\nContent-Type: text/csv\r\nContent-Length: 100000\r\n\r\n" +
            std::string(kHeader) + kIbmRow,
        20000});
    auto site = Gateway(upstream.port());
    ASSERT_TRUE(site->started()) << site->failure().toStdString();
    // Started once the site is up, so that its start-up time is not counted as waiting.
    QElapsedTimer timer;
    timer.start();
    const HttpReply reply = ParseReply(Exchange(site->port(), ReaderRequest(kPagePath)).bytes);
    const qint64 waited = timer.elapsed();
    EXPECT_EQ(reply.status, 200);
    EXPECT_LE(waited, 11000 + 500) << "the upstream limit plus one second, with slack";
    // Listed without figures: the source could not answer, which is not "unknown".
    EXPECT_EQ(DelayedWords(reply.body, "IBM").mid(0, 5),
              (QList<QByteArray>{"IBM", "N/A", "N/A", "N/A", "N/A"}));
    // The opening comment lists the symbols the source could not answer for. The comma after IBM
    // shows that others of the page follow it.
    EXPECT_TRUE(reply.body.contains(" unavailable=IBM,"));
    site->stop();
    EXPECT_TRUE(site->standardError().contains("no complete answer within 10 s"))
        << site->standardError().toStdString();
}

TEST(Gateway, UnmappableSymbolsAreUnknownAndNeverAskedFor) {
    testsupport::RawServer upstream(
        testsupport::RawReply{Http(200, "OK", std::string(kHeader) + kIbmRow)});
    auto site = Gateway(upstream.port());
    ASSERT_TRUE(site->started()) << site->failure().toStdString();
    // The list decodes to ^FOO, A&B, IBM and <b>. Only IBM has a form in the source's own names.
    const HttpReply reply = ParseReply(
        Exchange(site->port(), ReaderRequest("/q/cq?s=%5EFOO,A%26B,IBM,%3Cb%3E&d=e")).bytes);
    ASSERT_EQ(reply.status, 200);
    EXPECT_FALSE(DelayedWords(reply.body, "IBM").isEmpty());
    EXPECT_FALSE(reply.body.contains("FOO"));
    // Symbols are written in upper case on the page, so an echoed <b> would appear as <B>. The
    // next check covers the escaped form: the symbol is left out, not merely escaped.
    EXPECT_FALSE(reply.body.contains("<B>"));
    EXPECT_FALSE(reply.body.contains("&lt;B"));
    ASSERT_EQ(upstream.requests().size(), 1u);
    // The & directly after ibm.us proves that IBM was the only symbol asked for.
    EXPECT_NE(upstream.requests()[0].find("?s=ibm.us&"), std::string::npos)
        << upstream.requests()[0];
}

TEST(Gateway, ChartPageDrawsTheDailyHistory) {
    std::string history = "Date,Open,High,Low,Close,Volume\n";
    QDate day(2025, 1, 1);
    // 500 calendar days from January 1 2025 end on Friday May 15 2026, more than the one year the
    // chart shows, so the oldest days must be cut off.
    for (int i = 0; i < 500; ++i, day = day.addDays(1)) {
        // Qt numbers the days from Monday as 1, so this keeps Monday to Friday.
        if (day.dayOfWeek() <= 5) {
            // The closes run from 100.25 to 136.25 and start over every 37 days. None of them is
            // 181.10, so that figure on the chart can only have come from the quote.
            history += day.toString(Qt::ISODate).toStdString() + ",1,2,1," +
                       std::to_string(100 + i % 37) + ".25," + std::to_string(1000 + i) + "\n";
        }
    }
    testsupport::RawServerOptions options;
    // The answer is chosen by the request and not by its index, so the test does not depend on
    // whether the history or the quote is asked for first. history is captured by reference and
    // has to outlive the server; it is declared before it for that reason.
    options.responder = [&history](int, const std::string& request) {
        if (request.find("/q/d/l/?s=ibm.us&i=d") != std::string::npos) {
            return testsupport::RawReply{Http(200, "OK", history)};
        }
        if (request.find("/q/l/?s=ibm.us&") != std::string::npos) {
            return testsupport::RawReply{Http(200, "OK", std::string(kHeader) + kIbmRow)};
        }
        // Reached for symbols other than IBM. The site takes this text as "no such symbol", which
        // gives the 404 at the end.
        return testsupport::RawReply{Http(200, "OK", "No data")};
    };
    testsupport::RawServer upstream(options);
    auto site = Gateway(upstream.port());
    ASSERT_TRUE(site->started()) << site->failure().toStdString();
    const HttpReply chart =
        ParseReply(Exchange(site->port(), ReaderRequest("/q/bc?s=IBM&t=1y")).bytes);
    ASSERT_EQ(chart.status, 200);
    EXPECT_TRUE(chart.body.contains("<polyline"));
    // The previous close is the quote's (181.10), not the close before the history's last day.
    EXPECT_TRUE(chart.body.contains("Previous close: <b>181.10</b>"));
    EXPECT_TRUE(chart.body.contains(">Previous close 181.10</text>"));
    EXPECT_TRUE(chart.body.contains("<title>"));
    // The last year before the newest day only.
    EXPECT_FALSE(chart.body.contains("Jan 1 2025"));
    // The year that ends on May 15 2026 starts in May 2025, so the first days of January 2025 may
    // not appear anywhere on the page.
    EXPECT_FALSE(chart.body.contains("Jan 2 2025"));
    EXPECT_TRUE(chart.body.contains("May 15 2026"));
    // Asked again the same day: from the cache.
    EXPECT_EQ(ParseReply(Exchange(site->port(), ReaderRequest("/q/bc?s=IBM&t=1y")).bytes).body,
              chart.body);
    // Counted before the page for NOSUCH is asked for, because that page may send requests of its
    // own.
    EXPECT_EQ(upstream.connections(), 2) << "the history and the quote";
    EXPECT_EQ(ParseReply(Exchange(site->port(), ReaderRequest("/q/bc?s=NOSUCH&t=1y")).bytes).status,
              404);
}

TEST(Gateway, AHistoryOfRepeatedOrOutOfRangeDatesGivesAYearOfBars) {
    std::string year = "Date,Open,High,Low,Close,Volume\n";
    // The weekdays of the year up to December 15 2026. The first and last of them are looked for
    // on the chart below.
    for (QDate day(2025, 12, 16); day <= QDate(2026, 12, 15); day = day.addDays(1)) {
        if (day.dayOfWeek() <= 5) {
            year += day.toString(Qt::ISODate).toStdString() + ",1,2,1,100.25,1000\n";
        }
    }
    std::string repeated = year;
    // Each added row is 21 bytes, so one and the same date comes about 349000 times. If each row
    // became a bar, the page would grow far past the 200 kB allowed below.
    while (repeated.size() < (7u << 20)) {  // 7 MB: under the 8 MB cap
        repeated += "2026-06-15,1,1,1,1,1\n";
    }
    // The second history adds a day in 2099 and one in 1850. If the 2099 row counted as the newest
    // day, the year shown would end there and the bars of 2026 would be gone.
    for (const std::string& history :
         {repeated, year + "2099-01-04,1,1,1,5000,1\n1850-01-04,1,1,1,5000,1\n"}) {
        testsupport::RawServer upstream(testsupport::RawReply{Http(200, "OK", history)});
        auto site = Gateway(upstream.port());
        ASSERT_TRUE(site->started()) << site->failure().toStdString();
        const HttpReply chart =
            ParseReply(Exchange(site->port(), ReaderRequest("/q/bc?s=IBM&t=1y")).bytes);
        ASSERT_EQ(chart.status, 200);
        EXPECT_LT(chart.body.size(), 200 * 1024) << "one bar per day";
        // Together with the next check this shows that both ends of the real year are still drawn,
        // so the odd rows were dropped without taking good ones with them.
        EXPECT_TRUE(chart.body.contains("Dec 15 2026"));
        EXPECT_TRUE(chart.body.contains("Dec 16 2025"));
        EXPECT_FALSE(chart.body.contains("2099"));
        EXPECT_FALSE(chart.body.contains("1850"));
    }
}

// An upstream that knows every symbol it is asked for: one row each, priced 10.50.
testsupport::RawReply AnswerEverySymbol(int, const std::string& request) {
    // Cuts out the text between "?s=" and the next "&". Both must be in the request, so this
    // responder suits the quote request only.
    const size_t from = request.find("?s=") + 3;
    const std::string names = request.substr(from, request.find('&', from) - from);
    std::string body = kHeader;
    size_t at = 0;
    // For "zaa.us+zab.us", 13 characters long, the names are cut at 0 to 6 and 7 to 13. At the
    // last name find gives npos, which min turns into 13; at becomes 14 and the loop ends.
    while (at <= names.size()) {
        const size_t end = std::min(names.find('+', at), names.size());
        body += names.substr(at, end - at) + ",2026-12-15,22:00:05,1,2,1,10.5,10,100\r\n";
        at = end + 1;
    }
    return testsupport::RawReply{Http(200, "OK", body)};
}

// Gives ZAA for 0, ZAZ for 25 and ZBA for 26. The names are distinct and stay within capital
// letters for 0 to 675.
QByteArray Symbol(int i) {
    return "Z" + QByteArray(1, static_cast<char>('A' + i / 26)) +
           QByteArray(1, static_cast<char>('A' + i % 26));
}

TEST(Gateway, UpstreamRequestsStayWithinTheBudgetPerMinute) {
    testsupport::RawServerOptions options;
    options.responder = AnswerEverySymbol;
    testsupport::RawServer upstream(options);
    auto site = Gateway(upstream.port(), {"--upstream-per-minute", "3"});
    ASSERT_TRUE(site->started()) << site->failure().toStdString();
    // Pages of never-seen symbols, one each: three are asked upstream; the rest are listed
    // without figures, and the page says the budget is spent and when it has room again.
    for (int i = 0; i < 8; ++i) {
        const HttpReply reply = ParseReply(
            Exchange(site->port(), ReaderRequest("/q/cq?s=" + Symbol(i) + "&d=v1")).bytes);
        ASSERT_EQ(reply.status, 200);
        const QList<QByteArray> words = DelayedWords(reply.body, Symbol(i));
        ASSERT_GE(words.size(), 4) << i;
        EXPECT_EQ(words[3], i < 3 ? QByteArray("10.50") : QByteArray("N/A")) << i;
        EXPECT_EQ(TroubleOf(reply.body).startsWith("request budget spent, next at "), i >= 3)
            << i << ": " << TroubleOf(reply.body).data();
    }
    EXPECT_EQ(upstream.connections(), 3);
    site->stop();
    EXPECT_EQ(site->standardError().count("budget of 3 requests a minute is spent"), 1)
        << site->standardError().toStdString();
}

TEST(Gateway, TheQuoteCacheKeepsTheSymbolsAskedForMostRecently) {
    testsupport::RawServerOptions options;
    options.responder = AnswerEverySymbol;
    testsupport::RawServer upstream(options);
    auto site = Gateway(upstream.port(), {"--max-cached-symbols", "10"});
    ASSERT_TRUE(site->started()) << site->failure().toStdString();
    // Asks for count symbols in a row from index from on: page(10, 2) requests
    // "/q/cq?s=ZAK,ZAL&d=v1". The order of the calls below is the order of use that the cache
    // sees.
    auto page = [&site](int from, int count) {
        QByteArray path = "/q/cq?s=";
        for (int i = from; i < from + count; ++i) {
            path.append(i > from ? "," : "").append(Symbol(i));
        }
        return ParseReply(Exchange(site->port(), ReaderRequest(path + "&d=v1")).bytes).body;
    };
    page(0, 5);   // upstream 1
    page(5, 5);   // upstream 2: the cache is full
    page(0, 5);   // from the cache: these five are now the most recent
    page(10, 2);  // upstream 3: two more push out the least recent (of 5..9)
    EXPECT_EQ(upstream.connections(), 3);
    // The symbols expected to have stayed are checked first. Asking for dropped ones fetches them
    // again and pushes out others, so that check has to come last.
    EXPECT_FALSE(DelayedWords(page(0, 5), Symbol(4)).isEmpty());
    EXPECT_FALSE(DelayedWords(page(10, 2), Symbol(11)).isEmpty());
    EXPECT_EQ(upstream.connections(), 3) << "the recent ones stayed";
    // The quotes show again because the dropped symbols are fetched anew. The page itself cannot
    // tell that apart from a cached one; the connection count, now 4, does.
    EXPECT_FALSE(DelayedWords(page(5, 5), Symbol(9)).isEmpty());
    EXPECT_EQ(upstream.connections(), 4) << "the least recent ones were dropped";
}

TEST(Gateway, ACompressionBombIsLoggedByItsRealCause) {
    // 64 MB of zeros in a gzip stream of about 64 kB.
    QProcess gzip;
    // With -c and no file name, gzip compresses its standard input to its standard output.
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-c")});
    ASSERT_TRUE(gzip.waitForStarted());
    // One megabyte of the character '0', written 64 times below.
    const QByteArray zeros(1 << 20, '0');
    for (int i = 0; i < 64; ++i) {
        gzip.write(zeros);
        // Waits without a time limit for gzip to take data, so that the 64 MB do not pile up in
        // this process.
        gzip.waitForBytesWritten(-1);
    }
    // Gives gzip the end of its input; without it gzip would go on waiting for more and not
    // finish.
    gzip.closeWriteChannel();
    ASSERT_TRUE(gzip.waitForFinished());
    const QByteArray bomb = gzip.readAllStandardOutput();
    // The compressed body must be far smaller than the 8 MB cap on answers, so that a failure has
    // to come from unpacking it and not from its size on the wire.
    ASSERT_LT(bomb.size(), 1 << 20);
    testsupport::RawServer upstream(testsupport::RawReply{
        "HTTP/1.1 200 OK\r\nContent-Type: text/csv\r\nContent-Encoding: gzip\r\n"
        "Content-Length: " +
        std::to_string(bomb.size()) + "\r\nConnection: close\r\n\r\n" + bomb.toStdString()});
    auto site = Gateway(upstream.port());
    ASSERT_TRUE(site->started()) << site->failure().toStdString();
    const HttpReply reply = ParseReply(Exchange(site->port(), ReaderRequest(kPagePath)).bytes);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(DelayedWords(reply.body, "IBM").mid(0, 5),
              (QList<QByteArray>{"IBM", "N/A", "N/A", "N/A", "N/A"}));
    EXPECT_TRUE(reply.body.contains("network%20error")) << "the page's trouble names the cause";
    site->stop();
    const QString log = site->standardError();
    // The upstream did answer with status 200, so naming that status as the cause of the failure
    // would mislead whoever reads the log.
    EXPECT_FALSE(log.contains("HTTP 200")) << log.toStdString();
    EXPECT_TRUE(log.contains("failed for") && log.contains("network error")) << log.toStdString();
}

// Ticklane's own loaders through the gateway: every known symbol quoted, the others not found.
// Runs the built Ticklane's headless listing against the site; its standard output.
QByteArray ListingThrough(const testsupport::QuoteSiteProcess& site, const std::string& folder,
                          QStringList arguments) {
    const testsupport::ProgramRun run = testsupport::RunHeadless(
        QStringLiteral(TICKLANE_BIN),
        QStringList{"--quote-host", site.hostPort(), "--print"} + arguments,
        testsupport::InFolder(folder));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return QByteArray::fromStdString(run.out);
}

TEST(Gateway, TicklaneListsQuotesThroughTheGateway) {
    testsupport::RawServerOptions options;
    options.responder = [](int, const std::string& request) {
        std::string body = kHeader;
        for (const auto& [name, row] : std::vector<std::pair<std::string, std::string>>{
                 {"ibm.us", kIbmRow}, {"msft.us", kMsftRow}, {"%5Edji", kDowRow}}) {
            if (request.find(name) != std::string::npos) {
                body += row;
            }
        }
        return testsupport::RawReply{Http(200, "OK", body)};
    };
    testsupport::RawServer upstream(options);
    auto site = Gateway(upstream.port());
    ASSERT_TRUE(site->started()) << site->failure().toStdString();
    testsupport::TempDir dir;
    dir.write("input.txt", "IBM\nNOSUCH\nMSFT\n^DJI\nQQQQQ\n");
    for (const bool realTime : {false, true}) {
        SCOPED_TRACE(realTime ? "real-time" : "delayed");
        QStringList arguments;
        if (realTime) {
            arguments << "--realtime";
        }
        const QList<QByteArray> lines =
            ListingThrough(*site, dir.path(), arguments << "input.txt").split('\n');
        ASSERT_GE(lines.size(), 5);
        const char* expected[] = {"IBM", "NOSUCH", "MSFT", "^DJI", "QQQQQ"};
        for (int i = 0; i < 5; ++i) {
            const QByteArray& line = lines[i];
            SCOPED_TRACE(line.toStdString());
            EXPECT_TRUE(line.startsWith(expected[i]));
            const bool known = i == 0 || i == 2 || i == 3;
            const bool notFound = realTime ? line.contains("N/A") && !line.contains("ET")
                                           : line.contains("symbol not");
            EXPECT_EQ(notFound, !known);
        }
        if (!realTime) {
            // IBM and ^DJI rose, MSFT rose; the two unknown symbols count nowhere.
            EXPECT_EQ(lines[5].simplified(), "Adv 3 Decl 0 UnChg 0");
        }
    }
    EXPECT_EQ(upstream.connections(), 1) << "the second load came from the cache";
}

// An answer without a previous-close column (or without a volume) gives no change to show: the
// pages say N/A, and Ticklane's row neither shows a made-up "+0.00" nor counts as unchanged.
TEST(Gateway, FiguresTheUpstreamDoesNotGiveAreNotAvailable) {
    testsupport::RawServer upstream(
        testsupport::RawReply{Http(200, "OK",
                                   "Symbol,Date,Time,Open,High,Low,Close,Volume\r\n"
                                   "IBM.US,2026-12-15,22:00:05,180.1,183,179.5,182.34,\r\n"
                                   "MSFT.US,2026-12-15,21:59:58,410,415,409,412.5,22000000\r\n")});
    auto site = Gateway(upstream.port());
    ASSERT_TRUE(site->started()) << site->failure().toStdString();
    const QByteArray delayed =
        ParseReply(Exchange(site->port(), ReaderRequest("/q/cq?s=IBM,MSFT&d=v1")).bytes).body;
    // The header has no Prev column, so neither the change nor the percentage can be worked out,
    // and IBM's volume field is empty. Time and price are still shown.
    EXPECT_EQ(DelayedWords(delayed, "IBM").mid(1),
              (QList<QByteArray>{"4:00pm", "ET", "182.34", "N/A", "N/A", "N/A"}));
    EXPECT_EQ(DelayedWords(delayed, "MSFT").mid(3, 3), (QList<QByteArray>{"412.50", "N/A", "N/A"}));

    testsupport::TempDir dir;
    dir.write("input.txt", "IBM\nMSFT\n");
    const QList<QByteArray> lines = ListingThrough(*site, dir.path(), {}).split('\n');
    ASSERT_GE(lines.size(), 3);
    // Change and percent change N/A with no sign before them; counted nowhere.
    EXPECT_EQ(lines[0], QByteArray("IBM     ") + "4:00pm " + "ET    " + "182.34        " + " " +
                            "N/A     " + " " + "N/A       " + "N/A");
    // Neither symbol is counted as unchanged: an unknown change is not the same as a change of
    // zero.
    EXPECT_EQ(lines[2].simplified(), "Adv 0 Decl 0 UnChg 0");

    const QJsonObject json =
        QJsonDocument::fromJson(ListingThrough(*site, dir.path(), {"--format", "json"})).object();
    const QJsonObject ibm = json["rows"].toArray()[0].toObject();
    EXPECT_EQ(ibm["price"].toDouble(), 182.34);
    for (const char* figure : {"change", "percentChange", "volume"}) {
        // The figures have to be null and not 0 in JSON, so that a program reading the listing can
        // tell "not given" from "no change".
        EXPECT_TRUE(ibm[figure].isNull()) << figure;
    }
    EXPECT_EQ(json["counts"].toObject()["unchanged"].toInt(), 0);

    // The real-time tab: the change N/A and no sign, the trade kept.
    const QList<QByteArray> realTime =
        ListingThrough(*site, dir.path(), {"--realtime"}).split('\n');
    ASSERT_GE(realTime.size(), 2);
    // The first 39 characters run up to and including the N/A of the change; the rest of the line
    // is not compared.
    EXPECT_EQ(realTime[0].left(39),
              QByteArray("IBM       ") + "4:00pm ET  " + " " + "182.34      " + " " + " " + "N/A");
}

// Stooq's own forms of a symbol, typed into a portfolio in lower case, are found by Ticklane on
// the page where the site writes them in upper case.
TEST(Gateway, TicklaneFindsStooqsOwnFormsOfASymbol) {
    testsupport::RawServer upstream(testsupport::RawReply{
        Http(200, "OK",
             std::string(kHeader) + "T.US,2026-12-15,22:00:00,27,28,27,27.21,27.63,100\r\n" +
                 "^SPX,2026-12-15,22:30:00,6000,6010,5990,6005.5,6000,\r\n" +
                 "BRK-B.US,2026-12-15,22:00:00,480,481,479,480.82,480,200\r\n")});
    auto site = Gateway(upstream.port());
    ASSERT_TRUE(site->started()) << site->failure().toStdString();
    testsupport::TempDir dir;
    // Three ways of typing a symbol: the source's own form t.us, an index with its caret, and
    // brk.b, which the source lists as BRK-B.US.
    dir.write("input.txt", "t.us\n^spx\nbrk.b\n");
    const QList<QByteArray> lines = ListingThrough(*site, dir.path(), {}).split('\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("T.US    4:00pm ET    27.21")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("^SPX    4:30pm ET    6005.50")) << lines[1].toStdString();
    // The row is listed as BRK.B, the form typed but in upper case, although the upstream answered
    // with a hyphen and a suffix.
    EXPECT_TRUE(lines[2].startsWith("BRK.B   4:00pm ET    480.82")) << lines[2].toStdString();
    // T fell from 27.63 to 27.21, while ^SPX rose from 6000 to 6005.50 and BRK.B from 480 to
    // 480.82: two up and one down.
    EXPECT_EQ(lines[3].simplified(), "Adv 2 Decl 1 UnChg 0");
}

}  // namespace
