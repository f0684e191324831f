// The quote site as a gateway (--source stooq) against a stand-in upstream on 127.0.0.1:
// a 20-symbol page served from the gateway's cache against the same page of the simulated
// market, and the upstream requests made for 100 page requests of the same 20 symbols within
// a minute (ten at once on a cold cache, the rest spread over 55 s). Usage: gateway_bench
// [QUOTESITE_BINARY]
#include "bench/LoopbackHttp.h"
#include "bench/SiteProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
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

constexpr int kRounds = 5;
constexpr int kPagesPerRound = 400;
constexpr int kPoliteRequests = 100;
constexpr int kConcurrentFirst = 10;
constexpr int kUpstreamDelayMs = 200;  // so the first concurrent pages overlap their fetch
constexpr int kPoliteSpanMs = 55000;   // the rest are spread over most of a minute
constexpr char kSymbols[] =
    "IBM,MSFT,AAPL,GE,KO,XOM,JPM,INTC,CSCO,ORCL,WMT,PG,JNJ,PFE,MRK,DIS,BA,CAT,MMM,HD";

// A stand-in upstream: answers every request with the CSV of the 20 symbols and counts them.
class Upstream {
  public:
    Upstream() : fd_(Listen(port_)), thread_([this] { Serve(); }) {}
    ~Upstream() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    quint16 port() const { return port_; }
    int requests() const { return requests_; }

  private:
    void Serve() {
        std::string body = "Symbol,Date,Time,Open,High,Low,Close,Prev,Volume\r\n";
        for (const QString& symbol : QString::fromLatin1(kSymbols).split(QLatin1Char(','))) {
            body +=
                symbol.toStdString() + ".US,2026-12-15,22:00:05,100,101,99,100.5,99.75,123456\r\n";
        }
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/csv\r\nContent-Length: " +
                                  std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
                                  body;
        while (!stop_) {
            const int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0) {
                continue;
            }
            std::string request;
            char buffer[4096];
            ssize_t n = 0;
            while (request.find("\r\n\r\n") == std::string::npos &&
                   (n = ::recv(client, buffer, sizeof buffer, 0)) > 0) {
                request.append(buffer, static_cast<size_t>(n));
            }
            ++requests_;
            std::this_thread::sleep_for(std::chrono::milliseconds(kUpstreamDelayMs));
            Send(client, reply);
            ::shutdown(client, SHUT_WR);
            ReadToClose(client);
        }
    }

    quint16 port_ = 0;
    int fd_;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

using benchsite::Site;
using benchsite::Start;
using benchsite::Stop;

std::string PageRequest(const char* kind) {
    return std::string("GET /q/cq?s=") + kSymbols + "&d=" + kind + " HTTP/1.1\nHost: localhost\n\n";
}

size_t Fetch(quint16 port, const std::string& request) {
    const int fd = Connect(port);
    if (fd < 0) {
        return 0;
    }
    Send(fd, request);
    return ReadToClose(fd).size();
}

// Microseconds per page over one round.
double Round(quint16 port, const std::string& request) {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kPagesPerRound; ++i) {
        Fetch(port, request);
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1000.0 / kPagesPerRound;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString binary =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(TICKLANE_QUOTESITE_BIN);
    Upstream upstream;
    const QStringList gatewayArgs{"--source", "stooq", "--upstream",
                                  QStringLiteral("http://127.0.0.1:%1").arg(upstream.port())};
    const std::string delayed = PageRequest("v1");

    // Politeness first, on a cold cache: ten pages at once, then the rest one after another.
    Site polite;
    if (!Start(polite, binary, gatewayArgs)) {
        std::fprintf(stderr, "gateway_bench: the gateway did not start\n");
        return 1;
    }
    QElapsedTimer minute;
    minute.start();
    std::vector<int> open;
    for (int i = 0; i < kConcurrentFirst; ++i) {
        open.push_back(Connect(polite.port));
        Send(open.back(), i % 2 == 0 ? delayed : PageRequest("e"));
    }
    for (int fd : open) {
        ReadToClose(fd);
    }
    for (int i = kConcurrentFirst; i < kPoliteRequests; ++i) {
        const qint64 due = static_cast<qint64>(i - kConcurrentFirst) * kPoliteSpanMs /
                           (kPoliteRequests - kConcurrentFirst - 1);
        if (const qint64 wait = due - minute.elapsed(); wait > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        }
        Fetch(polite.port, i % 2 == 0 ? delayed : PageRequest("e"));
    }
    const double politeSeconds = static_cast<double>(minute.elapsed()) / 1000.0;
    const int upstreamRequests = upstream.requests();
    Stop(polite);

    // Cached pages against simulated pages, in alternating rounds.
    Site gateway;
    Site simulated;
    if (!Start(gateway, binary, gatewayArgs) || !Start(simulated, binary, {})) {
        std::fprintf(stderr, "gateway_bench: a site did not start\n");
        return 1;
    }
    const size_t cachedBytes = Fetch(gateway.port, delayed);  // fills the cache
    const size_t simulatedBytes = Fetch(simulated.port, delayed);
    std::vector<double> cached;
    std::vector<double> simulatedTimes;
    for (int round = 0; round < kRounds; ++round) {
        cached.push_back(Round(gateway.port, delayed));
        simulatedTimes.push_back(Round(simulated.port, delayed));
    }
    Stop(gateway);
    Stop(simulated);

    const double ours = Median(cached);
    const double base = Median(simulatedTimes);
    std::printf("| figure | ours | baseline | ratio | goal | met |\n");
    std::printf("| --- | ---: | ---: | ---: | --- | --- |\n");
    std::printf(
        "| gateway, 20-symbol delayed page from the cache (us wall per page; baseline "
        "simulated page; %zu and %zu bytes) | %.1f | %.1f | %.2f | ratio near 1 (<= 1.2) "
        "| %s |\n",
        cachedBytes, simulatedBytes, ours, base, ours / base, ours / base <= 1.2 ? "yes" : "NO");
    std::printf(
        "| gateway, upstream requests for %d pages of the same 20 symbols in %.1f s "
        "(10 at once on a cold cache) | %d | - | - | 1 | %s |\n",
        kPoliteRequests, politeSeconds, upstreamRequests, upstreamRequests == 1 ? "yes" : "NO");
    return 0;
}
