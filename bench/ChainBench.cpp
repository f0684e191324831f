// The quote site with --source live against three stand-in upstreams on 127.0.0.1 (Nasdaq's
// JSON, Cboe's JSON, Stooq's CSV): the upstream requests made for 100 page requests of the same
// 20 symbols within a minute (ten at once on a cold cache, the rest spread over 55 s), and the
// time to answer a 20-symbol page when the first source stalls (the page then comes from the
// second). Usage: chain_bench [QUOTESITE_BINARY]
#include "bench/LoopbackHttp.h"
#include "bench/SiteProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace loopback;

constexpr int kPoliteRequests = 100;
constexpr int kConcurrentFirst = 10;
// The 90 pages after the first ten have 89 gaps between them, so one falls due about every 618 ms.
constexpr int kPoliteSpanMs = 55000;
constexpr int kStallRounds = 3;
constexpr int kUpstreamDelayMs = 50;
constexpr char kSymbols[] =
    "IBM,MSFT,AAPL,GE,KO,XOM,JPM,INTC,CSCO,ORCL,WMT,PG,JNJ,PFE,MRK,DIS,BA,CAT,MMM,HD";

// The three shapes report the same trade: 100.50, up 0.75 from 99.75. The quoted price therefore
// does not depend on which source answered.
enum class Shape { Nasdaq, Cboe, Stooq };

std::string Reply(const std::string& body, const char* type) {
    return "HTTP/1.1 200 OK\r\nContent-Type: " + std::string(type) +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
           body;
}

// The answer of one source for the symbol its request names, in that source's shape.
std::string Answer(Shape shape, const std::string& request) {
    // Only the request line is searched for the symbol, so nothing in the headers can match the
    // patterns below.
    const QString line = QString::fromStdString(request.substr(0, request.find('\n')));
    if (shape == Shape::Nasdaq) {
        const QString symbol =
            QRegularExpression(QStringLiteral("/api/quote/([^/]+)/info")).match(line).captured(1);
        return Reply("{\"data\":{\"symbol\":\"" + symbol.toStdString() + "\",\"companyName\":\"" +
                         symbol.toStdString() +
                         " Inc.\",\"marketStatus\":\"Open\",\"primaryData\":{\"lastSalePrice\":"
                         "\"$100.50\",\"netChange\":\"+0.75\",\"percentageChange\":\"+0.75%\","
                         "\"deltaIndicator\":\"up\",\"lastTradeTimestamp\":\"Dec 15, 2026 2:29 "
                         "PM ET\",\"isRealTime\":true,\"bidPrice\":\"$100.49\",\"askPrice\":"
                         "\"$100.51\",\"bidSize\":\"100\",\"askSize\":\"200\",\"volume\":"
                         "\"123,456\"},\"secondaryData\":null},\"status\":{\"rCode\":200}}",
                     "application/json");
    }
    if (shape == Shape::Cboe) {
        const QString symbol =
            QRegularExpression(QStringLiteral("/quotes/([^/]+)\\.json")).match(line).captured(1);
        return Reply("{\"timestamp\":\"2026-12-15 14:29:00\",\"data\":{\"symbol\":\"" +
                         symbol.toStdString() +
                         "\",\"current_price\":100.5,\"price_change\":0.75,"
                         "\"price_change_percent\":0.75,\"bid\":100.49,\"ask\":100.51,"
                         "\"bid_size\":100,\"ask_size\":200,\"open\":100,\"high\":101,\"low\":99,"
                         "\"prev_day_close\":99.75,\"volume\":123456,\"last_trade_time\":"
                         "\"2026-12-15T14:29:00\"}}",
                     "application/json");
    }
    // This shape ignores what was asked: each reply lists all the symbols of kSymbols, with .US
    // appended, so one request can serve the whole page.
    std::string body = "Symbol,Date,Time,Open,High,Low,Close,Prev,Volume\r\n";
    for (const QString& symbol : QString::fromLatin1(kSymbols).split(QLatin1Char(','))) {
        body += symbol.toStdString() + ".US,2026-12-15,22:00:05,100,101,99,100.5,99.75,123456\r\n";
    }
    return Reply(body, "text/csv");
}

// A stand-in upstream of one shape that counts requests; a stalling one never answers, and
// each connection is served on a thread of its own, as a real site would.
class Upstream {
  public:
    // The listening socket exists before the thread that accepts on it, and port() is valid as
    // soon as the constructor returns, so the site can be given the address at once.
    Upstream(Shape shape, bool stalls)
        : shape_(shape), stalls_(stalls), fd_(Listen(port_)), thread_([this] { Serve(); }) {}
    // stop_ is set before the socket is shut down, so that the accept loop, woken by the failure,
    // sees it and ends. The accepting thread is joined first because it is the one that adds to
    // clients_. Joining the clients then waits until the site has closed its connections, which is
    // why main stops the site before the upstreams go out of scope.
    ~Upstream() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
        for (std::thread& client : clients_) {
            client.join();
        }
    }
    quint16 port() const { return port_; }
    int requests() const { return requests_; }

  private:
    void Serve() {
        while (!stop_) {
            const int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0) {
                continue;
            }
            clients_.emplace_back([this, client] { Answer(client); });
        }
    }
    void Answer(int client) {
        std::string request;
        char buffer[4096];
        ssize_t n = 0;
        // The header block may arrive in several pieces, so reading goes on until its blank line,
        // or until the peer closes or an error ends the connection.
        while (request.find("\r\n\r\n") == std::string::npos &&
               (n = ::recv(client, buffer, sizeof buffer, 0)) > 0) {
            request.append(buffer, static_cast<size_t>(n));
        }
        // Counted before the stall check and the delay, so a request that never gets an answer
        // counts too.
        ++requests_;
        if (!stalls_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kUpstreamDelayMs));
            // The leading :: picks the free function; the member of the same name would hide it
            // here.
            Send(client, ::Answer(shape_, request));
            ::shutdown(client, SHUT_WR);
        }
        ReadToClose(client);  // a stalled request ends when the site gives up on it
    }

    Shape shape_;
    bool stalls_;
    // Declared before fd_ because members are initialised in declaration order: fd_'s initialiser
    // passes port_ to Listen, and a later default of 0 would wipe out the port.
    quint16 port_ = 0;
    int fd_;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
    std::vector<std::thread> clients_;
};

using benchsite::Site;
using benchsite::Start;
using benchsite::Stop;

// The kind goes into the d parameter: v1 asks for the delayed page, e for the real-time one. Lines
// end in a bare newline, and the empty line closes the header block.
std::string PageRequest(const char* kind) {
    return std::string("GET /q/cq?s=") + kSymbols + "&d=" + kind + " HTTP/1.1\nHost: localhost\n\n";
}

QStringList ChainArgs(const Upstream& nasdaq, const Upstream& cboe, const Upstream& stooq) {
    auto at = [](const char* name, const Upstream& upstream) {
        return QStringLiteral("%1=http://127.0.0.1:%2")
            .arg(QLatin1String(name))
            .arg(upstream.port());
    };
    return {"--source",   "live",           "--upstream", at("nasdaq", nasdaq),
            "--upstream", at("cboe", cboe), "--upstream", at("stooq", stooq)};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString binary =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(TICKLANE_QUOTESITE_BIN);

    // Politeness, on a cold cache: ten pages at once, then the rest over most of a minute.
    int nasdaqRequests = 0;
    // The results live outside the block because the upstreams and their counters are gone by the
    // time the table is printed.
    int laterRequests = 0;
    double politeSeconds = 0;
    {
        Upstream nasdaq(Shape::Nasdaq, false);
        Upstream cboe(Shape::Cboe, false);
        Upstream stooq(Shape::Stooq, false);
        Site site;
        if (!Start(site, binary, ChainArgs(nasdaq, cboe, stooq))) {
            std::fprintf(stderr, "chain_bench: the site did not start\n");
            return 1;
        }
        // The clock starts once the site is up, so its start-up time is not part of the span.
        QElapsedTimer minute;
        minute.start();
        std::vector<int> open;
        // All ten requests are sent before any reply is read, so they are in progress together
        // while the cache is still empty. Even numbers ask for v1 and odd ones for e, five of
        // each.
        for (int i = 0; i < kConcurrentFirst; ++i) {
            open.push_back(Connect(site.port));
            Send(open.back(), PageRequest(i % 2 == 0 ? "v1" : "e"));
        }
        for (int fd : open) {
            ReadToClose(fd);
        }
        for (int i = kConcurrentFirst; i < kPoliteRequests; ++i) {
            // Due times are counted from the common start, not from the previous page: page 10 is
            // due at 0 ms, page 11 at 617 ms and page 99 at 55000 ms. A slow page thus shortens
            // the next wait instead of pushing back the whole schedule, and a page already late is
            // sent at once.
            const qint64 due = static_cast<qint64>(i - kConcurrentFirst) * kPoliteSpanMs /
                               (kPoliteRequests - kConcurrentFirst - 1);
            if (const qint64 wait = due - minute.elapsed(); wait > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(wait));
            }
            const int fd = Connect(site.port);
            Send(fd, PageRequest(i % 2 == 0 ? "v1" : "e"));
            ReadToClose(fd);
        }
        politeSeconds = static_cast<double>(minute.elapsed()) / 1000.0;
        nasdaqRequests = nasdaq.requests();
        laterRequests = cboe.requests() + stooq.requests();
        Stop(site);
    }

    // A stalled first source: a fresh site each round, so the page meets the stall.
    std::vector<double> stalledMs;
    size_t stalledBytes = 0;
    // Each round needs a new site, because one that has already met the stall could answer from
    // its cache or pass over the first source.
    for (int round = 0; round < kStallRounds; ++round) {
        Upstream nasdaq(Shape::Nasdaq, true);
        Upstream cboe(Shape::Cboe, false);
        Upstream stooq(Shape::Stooq, false);
        Site site;
        if (!Start(site, binary, ChainArgs(nasdaq, cboe, stooq))) {
            std::fprintf(stderr, "chain_bench: the site did not start\n");
            return 1;
        }
        QElapsedTimer timer;
        timer.start();
        const int fd = Connect(site.port);
        Send(fd, PageRequest("e"));
        // Reading runs until the site closes the connection, so the time covers the whole page and
        // not just its first bytes. The size kept is that of the last round.
        stalledBytes = ReadToClose(fd).size();
        stalledMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        Stop(site);
    }
    // Sorting puts the median of the three rounds at index 1 and the slowest at the back; the
    // table uses both.
    std::sort(stalledMs.begin(), stalledMs.end());

    std::printf("| figure | ours | goal | met |\n");
    std::printf("| --- | ---: | --- | --- |\n");
    // The goal is judged on the sum over all sources: 20 and 0 meets it, 20 and 1 does not.
    std::printf(
        "| live chain, upstream requests for %d pages of the same 20 symbols in %.1f s (10 at "
        "once on a cold cache): first source / the others | %d / %d | <= 20 | %s |\n",
        kPoliteRequests, politeSeconds, nasdaqRequests, laterRequests,
        nasdaqRequests + laterRequests <= 20 ? "yes" : "NO");
    // The figure shown is the median, but the verdict goes by the slowest round: 9000, 9500 and
    // 12000 ms print 9500 and NO.
    std::printf(
        "| live chain, 20-symbol real-time page with the first source stalled (ms, median of %d "
        "fresh sites; %zu bytes) | %.0f | < 11000 | %s |\n",
        kStallRounds, stalledBytes, stalledMs[stalledMs.size() / 2],
        stalledMs.back() < 11000 ? "yes" : "NO");
    // A missed goal shows only in the table; the exit status is 1 only when a site did not start.
    return 0;
}
