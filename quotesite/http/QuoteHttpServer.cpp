#include "quotesite/http/QuoteHttpServer.h"

#include "quotesite/SiteConstants.h"
#include "quotesite/history/DayHistory.h"
#include "quotesite/http/RequestHead.h"
#include "quotesite/http/RequestLog.h"

#include <QPointer>
#include <QSocketNotifier>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace quotesite {

namespace {

constexpr unsigned kReadEvents = EPOLLIN | EPOLLRDHUP;
constexpr unsigned kWriteEvents = EPOLLOUT;
// Reads of one connection in one look: a client streaming what is never used waits its turn.
constexpr int kReadsPerLook = 16;

qint64 NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

qint64 NowMs() {
    return NowNs() / 1000000;
}

// What the epoll set carries for a connection: its descriptor and its serial, so that an event
// gathered for a connection closed meanwhile never reaches the next one on that descriptor.
quint64 EventKey(int fd, quint64 serial) {
    return (serial << 32U) | static_cast<quint32>(fd);
}

const char* HealthLabel(HealthPath path) {
    switch (path) {
        case HealthPath::Ready:
            return "readyz";
        case HealthPath::Metrics:
            return "metrics";
        case HealthPath::Live:
        case HealthPath::None:
            break;
    }
    return "livez";
}

const char* PageLabel(const QString& path, const SiteRequest& read) {
    if (read.need == SiteRequest::Need::Chart || path == QLatin1String("/q/bc")) {
        return "chart";
    }
    if (read.need == SiteRequest::Need::Quotes || path == QLatin1String("/q/cq")) {
        return read.pageKind == QuotePageKind::RealTime ? "realtime" : "delayed";
    }
    if (read.need == SiteRequest::Need::Day || path == QLatin1String("/q/day")) {
        return "day";
    }
    if (read.need == SiteRequest::Need::Rates || path == QLatin1String("/q/fx")) {
        return "rates";
    }
    return "other";
}

// A write ends when its client has taken nothing for a few seconds, and in any case once the
// whole time allowed for it is up.
qint64 WriteDeadline(const Connection& connection) {
    return std::min(connection.writeStartedMs + kIdleTimeoutMs,
                    connection.progressMs + kStalledWriteMs);
}

// Bytes of the answer past its head, as the log counts them.
qint64 BodyBytes(const QByteArray& response) {
    const qsizetype headEnd = response.indexOf("\r\n\r\n");
    return headEnd < 0 ? 0 : response.size() - headEnd - 4;
}

// The socket address to listen on; Any listens on IPv6 and IPv4 alike.
socklen_t ListenAddress(const QHostAddress& address, quint16 port, sockaddr_storage& out) {
    std::memset(&out, 0, sizeof out);
    if (address == QHostAddress::Any || address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(out);
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        if (address != QHostAddress::Any) {
            const Q_IPV6ADDR bytes = address.toIPv6Address();
            std::memcpy(&v6.sin6_addr, bytes.c, sizeof v6.sin6_addr);
        }
        return sizeof v6;
    }
    auto& v4 = reinterpret_cast<sockaddr_in&>(out);
    v4.sin_family = AF_INET;
    v4.sin_port = htons(port);
    v4.sin_addr.s_addr = htonl(address.toIPv4Address());
    return sizeof v4;
}

}  // namespace

QuoteHttpServer::QuoteHttpServer(QuoteSource& source, QObject* parent)
    : QObject(parent), source_(source), readBuffer_(new char[kReadBufferBytes]) {
    sweepTimer_.setInterval(kSweepIntervalMs);
    connect(&sweepTimer_, &QTimer::timeout, this, &QuoteHttpServer::sweep);
}

QuoteHttpServer::~QuoteHttpServer() {
    delete notifier_;
    if (held_) {
        ::close(held_->fd);
    }
    connections_.reset();
    if (listenFd_ >= 0) {
        ::close(listenFd_);
    }
    if (epollFd_ >= 0) {
        ::close(epollFd_);
    }
}

platform::Result<quint16> QuoteHttpServer::listenGuarded(const QHostAddress& address, quint16 port,
                                                         ConnectionLimits limits) {
    using Listening = platform::Result<quint16>;
    // The system's reason, in the words of the call that failed.
    const auto failed = [](const char* step, int fd) {
        const std::string reason = std::string(step) + ": " + std::strerror(errno);
        if (fd >= 0) {
            ::close(fd);
        }
        return Listening::Fail(reason);
    };
    sockaddr_storage wanted{};
    const socklen_t length = ListenAddress(address, port, wanted);
    const int fd = ::socket(wanted.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return failed("socket", -1);
    }
    const int on = 1;
    const int dualStack = address == QHostAddress::Any ? 0 : 1;
    sockaddr_storage bound{};
    socklen_t boundLength = sizeof bound;
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        (wanted.ss_family == AF_INET6 &&
         ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &dualStack, sizeof dualStack) != 0)) {
        return failed("setsockopt", fd);
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&wanted), length) != 0) {
        return failed("bind", fd);
    }
    if (::listen(fd, kListenBacklog) != 0) {
        return failed("listen", fd);
    }
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength) != 0) {
        return failed("getsockname", fd);
    }
    epollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event listening{};
    listening.events = EPOLLIN;
    listening.data.u64 = EventKey(fd, 0);
    if (epollFd_ < 0 || ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &listening) != 0) {
        return failed("epoll", fd);
    }
    listenFd_ = fd;
    connections_ = std::make_unique<OpenConnections>(limits);
    notifier_ = new QSocketNotifier(epollFd_, QSocketNotifier::Read);
    connect(notifier_, &QSocketNotifier::activated, this, &QuoteHttpServer::onEvents);
    return Listening::Ok(bound.ss_family == AF_INET6
                             ? ntohs(reinterpret_cast<const sockaddr_in6&>(bound).sin6_port)
                             : ntohs(reinterpret_cast<const sockaddr_in&>(bound).sin_port));
}

void QuoteHttpServer::onEvents() {
    epoll_event events[kEventBatch];
    const int ready = ::epoll_wait(epollFd_, events, kEventBatch, 0);
    for (int i = 0; i < ready; ++i) {
        const quint64 key = events[i].data.u64;
        const int fd = static_cast<int>(key & 0xffffffffU);
        if (fd == listenFd_) {
            acceptAll();
            continue;
        }
        Connection* connection = connections_->find(fd);
        if (connection == nullptr || EventKey(fd, connection->serial) != key) {
            continue;  // closed since the events were gathered
        }
        if (connection->phase == Connection::Phase::Waiting &&
            (events[i].events & (EPOLLHUP | EPOLLERR)) != 0) {
            connections_->close(*connection);  // gone both ways: its answer has nowhere to go
        } else if (connection->phase == Connection::Phase::Writing) {
            flush(*connection);
        } else {
            onReadable(*connection);
        }
    }
    admitHeld();
}

void QuoteHttpServer::acceptAll() {
    for (int i = 0; i < kAcceptBatch; ++i) {
        sockaddr_storage from{};
        socklen_t fromLength = sizeof from;
        const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&from), &fromLength,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO) {
                continue;
            }
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // No descriptor left: stop accepting for a moment instead of spinning on it.
                LogNote("no descriptor left for a new connection; accepting again shortly",
                        "accept pause");
                pauseAccepting();
                QTimer::singleShot(kAcceptPauseMs, this, &QuoteHttpServer::resumeAccepting);
            }
            return;
        }
        const PeerAddress peer = PeerAddress::From(from);
        const qint64 now = NowMs();
        switch (connections_->makeRoom(peer, now)) {
            case OpenConnections::Room::Made:
                // The request has often come with the connection: read it at once.
                onReadable(connections_->add(fd, peer, now));
                continue;
            case OpenConnections::Room::ClientFull:
                refuseConnection(fd, peer);
                continue;
            case OpenConnections::Room::AllFull:
                // Full of connections too young to close: this one waits for room, and the
                // others in the system's queue, instead of being turned away at once.
                held_ = Held{fd, peer, now};
                pauseAccepting();
                return;
        }
    }
}

void QuoteHttpServer::refuseConnection(int fd, const PeerAddress& peer) {
    metrics_.countRefusal(Refusal::ConnectionLimit);
    LogNote(
        "connection limit reached and no idle connection to close; closing one from " + peer.text(),
        "connection limit");
    ::close(fd);
}

void QuoteHttpServer::pauseAccepting() {
    if (!acceptPaused_) {
        ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, listenFd_, nullptr);
        acceptPaused_ = true;
    }
}

void QuoteHttpServer::admitHeld() {
    if (!held_) {
        return;
    }
    const qint64 now = NowMs();
    const OpenConnections::Room room = connections_->makeRoom(held_->peer, now);
    if (room == OpenConnections::Room::AllFull && now - held_->sinceMs < kIdleTimeoutMs) {
        return;
    }
    const Held held = *held_;
    held_.reset();
    resumeAccepting();
    if (room == OpenConnections::Room::Made) {
        onReadable(connections_->add(held.fd, held.peer, now));
    } else {
        refuseConnection(held.fd, held.peer);
    }
}

void QuoteHttpServer::resumeAccepting() {
    if (!acceptPaused_ || held_) {
        return;
    }
    acceptPaused_ = false;
    epoll_event listening{};
    listening.events = EPOLLIN;
    listening.data.u64 = EventKey(listenFd_, 0);
    ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, listenFd_, &listening);
}

void QuoteHttpServer::watch(Connection& connection, unsigned events) {
    if (connection.registered && connection.watched == events) {
        return;
    }
    epoll_event wanted{};
    wanted.events = events;
    wanted.data.u64 = EventKey(connection.fd, connection.serial);
    ::epoll_ctl(epollFd_, connection.registered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, connection.fd,
                &wanted);
    connection.registered = true;
    connection.watched = events;
    if (!sweepTimer_.isActive()) {
        sweepTimer_.start();
    }
}

void QuoteHttpServer::onReadable(Connection& connection) {
    const int fd = connection.fd;
    const quint64 serial = connection.serial;
    const auto stillOpen = [&] {
        const Connection* now = connections_->find(fd);
        return now == &connection && now->serial == serial;
    };
    for (int reads = 0; reads < kReadsPerLook; ++reads) {
        const ssize_t got = ::recv(fd, readBuffer_.get(), kReadBufferBytes, 0);
        if (got > 0) {
            if (connection.phase != Connection::Phase::Reading) {
                continue;  // every answer ends the connection: bytes after the request are unused
            }
            connection.sawBytes = true;
            QByteArrayView fresh(readBuffer_.get(), got);
            if (connection.head.isEmpty()) {
                fresh = fresh.sliced(LineEndsBeforeRequest(fresh));
                if (fresh.isEmpty()) {
                    continue;
                }
                const qsizetype end = HeadEnd(fresh);
                if (end < 0 && fresh.size() <= kMaxRequestHeadBytes &&
                    !HasBareCarriageReturn(fresh)) {
                    connection.head = fresh.toByteArray();
                    continue;
                }
                onHead(connection, fresh, end);
            } else {
                // Look again only where the new bytes may complete the blank line.
                const qsizetype from = std::max<qsizetype>(0, connection.head.size() - 2);
                connection.head.append(fresh);
                const QByteArrayView recent = QByteArrayView(connection.head).sliced(from);
                const qsizetype found = HeadEnd(recent);
                const qsizetype end = found < 0 ? -1 : from + found;
                if (end < 0 && connection.head.size() <= kMaxRequestHeadBytes &&
                    !HasBareCarriageReturn(recent)) {
                    continue;
                }
                const QByteArray head = std::move(connection.head);
                connection.head = QByteArray();
                onHead(connection, head, end);
            }
            if (!stillOpen()) {
                return;
            }
            continue;
        }
        if (got == 0) {
            switch (connection.phase) {
                case Connection::Phase::Reading:
                    if (connection.sawBytes) {
                        refuse(connection, Refusal::IncompleteHead, {});
                    } else {
                        connections_->close(connection);
                    }
                    return;
                case Connection::Phase::Waiting:
                    // Only the client's sending side may have closed: the page still goes out.
                    watch(connection, 0);
                    return;
                case Connection::Phase::Writing:
                    // A client that half-closes after its request still reads: the whole
                    // answer goes out.
                    return;
                case Connection::Phase::Lingering:
                    connections_->close(connection);
                    return;
            }
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            break;
        }
        connections_->close(connection);  // reset by the client
        return;
    }
    if (connection.phase != Connection::Phase::Writing) {
        watch(connection, kReadEvents);
    }
}

void QuoteHttpServer::onHead(Connection& connection, QByteArrayView bytes, qsizetype end) {
    if (end < 0 && bytes.size() <= kMaxRequestHeadBytes) {
        // Not whole, but already refused: a line ends in a lone carriage return.
        refuse(connection, Refusal::BareCarriageReturn, {});
        return;
    }
    if (end < 0 || end > kMaxRequestHeadBytes) {
        refuse(connection, Refusal::HeadTooLarge, {});
        return;
    }
    onRequest(connection, ReadRequestHead(bytes.first(end)));
}

void QuoteHttpServer::onRequest(Connection& connection, const RequestHead& head) {
    connection.http10 = head.http10;
    connection.headOnly = head.headOnly;
    QByteArray line = head.method;
    if (!head.method.isEmpty()) {
        line.append(' ');
        line.append(head.target);
    }
    if (head.refusal != Refusal::None) {
        refuse(connection, head.refusal, line);
        return;
    }
    Served served;
    served.startedNs = NowNs();
    // HEAD is served as GET, and its answer goes out without the body.
    const bool isGet = head.method == "GET" || head.headOnly;
    // A page its source said stays as it is goes out again as it was, without asking.
    if (isGet) {
        if (PageMemo::SteadyPage steady = pages_.steadyResponse(head.target, !head.http10);
            !steady.bytes.isEmpty()) {
            served.page = steady.kind == QuotePageKind::RealTime ? "realtime" : "delayed";
            served.timed = true;
            send(connection, 200, std::move(steady.bytes), line, served);
            return;
        }
    }
    const RequestTarget target = SplitTarget(head.target);
    if (const HealthPath health = HealthPathOf(target.path); health != HealthPath::None) {
        served.page = HealthLabel(health);
        answer(connection, healthAnswer(health, isGet), line, served);
        return;
    }
    const SiteRequest read = ReadSiteRequest(isGet, target.path, target.query);
    served.page = PageLabel(target.path, read);
    if (read.need == SiteRequest::Need::Nothing) {
        answer(connection, read.answer, line, served);
        return;
    }
    if (read.need == SiteRequest::Need::Day && history_ == nullptr) {
        answer(connection, DayNotKeptAnswer(), line, served);
        return;
    }
    if (read.need == SiteRequest::Need::Rates && rates_ == nullptr) {
        answer(connection, RatesNotServedAnswer(), line, served);
        return;
    }
    served.timed = read.need != SiteRequest::Need::Day && read.need != SiteRequest::Need::Rates;
    connection.phase = Connection::Phase::Waiting;
    // The source may answer at once, or later from the event loop, when the connection may be
    // gone: it is looked up again by descriptor and serial.
    const Awaited awaited{QPointer<QuoteHttpServer>(this),
                          connection.fd,
                          connection.serial,
                          connection.peer,
                          line,
                          served};
    const char* footNote = source_.footNote();
    // Past the bound of pages waiting for their sources, a page is answered at once from what
    // the source holds: a flood never piles up waits, and those already waiting still come.
    const bool wait = waitingPages_ < kMaxWaitingPages;
    if (!wait && read.need != SiteRequest::Need::Day) {
        metrics_.countUnwaited();
    }
    const QPointer<QuoteHttpServer> self(this);
    if (read.need == SiteRequest::Need::Quotes) {
        const QuotePageKind kind = read.pageKind;
        auto deliver = [awaited, kind, footNote, target = head.target](const QuoteBatch& batch) {
            if (awaited.server != nullptr && awaited.server->history_ != nullptr) {
                awaited.server->history_->record(batch);
            }
            if (Connection* open = awaited.connection()) {
                QByteArray response =
                    awaited.server->pages_.response(kind, batch, footNote, !open->http10);
                awaited.server->pages_.noteSteady(target, kind, batch, footNote);
                awaited.server->send(*open, 200, std::move(response), awaited.line, awaited.served);
            }
        };
        if (!wait) {
            deliver(source_.quotesNow(kind, read.symbols));
            return;
        }
        ++waitingPages_;
        source_.quotesFor(connection.peer.networkText(), kind, read.symbols,
                          [self, deliver](const QuoteBatch& batch) {
                              if (self != nullptr) {
                                  --self->waitingPages_;
                              }
                              deliver(batch);
                          });
    } else if (read.need == SiteRequest::Need::Rates) {
        rates_->rates(read.rates, [awaited](const RatesReply& reply) {
            if (Connection* open = awaited.connection()) {
                awaited.server->answer(*open, RatesAnswer(reply), awaited.line, awaited.served);
            }
        });
    } else if (read.need == SiteRequest::Need::Day) {
        // Read on the history's thread; the answer goes out when it is in.
        history_->readDay(read.symbols.front(), [awaited](const platform::Result<QByteArray>& csv) {
            if (Connection* open = awaited.connection()) {
                awaited.server->answer(*open, DayAnswer(csv), awaited.line, awaited.served);
            }
        });
    } else {
        const QByteArray symbol = read.symbols.front();
        auto deliver = [awaited, symbol, footNote](const ChartResult& result) {
            if (Connection* open = awaited.connection()) {
                PageMemo::Response response =
                    awaited.server->pages_.chartResponse(symbol, result, footNote, !open->http10);
                awaited.server->send(*open, response.status, std::move(response.bytes),
                                     awaited.line, awaited.served);
            }
        };
        if (!wait) {
            deliver(source_.chartNow(symbol));
            return;
        }
        ++waitingPages_;
        source_.chartFor(connection.peer.networkText(), symbol,
                         [self, deliver](const ChartResult& result) {
                             if (self != nullptr) {
                                 --self->waitingPages_;
                             }
                             deliver(result);
                         });
    }
}

Connection* QuoteHttpServer::Awaited::connection() const {
    if (server == nullptr) {
        return nullptr;
    }
    server->lookAtSources();
    Connection* open = server->connections_->find(fd);
    if (open == nullptr || open->serial != serial || open->phase != Connection::Phase::Waiting) {
        server->count(served, 499);
        LogRequest(peer, line, 499, 0);
        return nullptr;
    }
    return open;
}

SiteAnswer QuoteHttpServer::healthAnswer(HealthPath path, bool isGet) {
    if (!isGet) {
        return ErrorAnswer(405, "Method Not Allowed", kOnlyGetServed);
    }
    switch (path) {
        case HealthPath::Ready: {
            const ReadyVerdict verdict = readiness_.verdict(source_.counters());
            return verdict.ready ? TextAnswer(200, "OK", "ready: " + verdict.reason + '\n')
                                 : TextAnswer(503, "Service Unavailable",
                                              "not ready: " + verdict.reason + '\n');
        }
        case HealthPath::Metrics: {
            metrics_.setPagesWaiting(waitingPages_);
            std::vector<SourceCounters> counters = source_.counters();
            if (rates_ != nullptr) {
                for (SourceCounters& rates : rates_->counters()) {
                    counters.push_back(std::move(rates));
                }
            }
            return TextAnswer(200, "OK", metrics_.exposition(counters), kMetricsContentType);
        }
        case HealthPath::Live:
        case HealthPath::None:
            break;
    }
    return TextAnswer(200, "OK", "serving\n");
}

void QuoteHttpServer::answer(Connection& connection, const SiteAnswer& answer,
                             const QByteArray& line, const Served& served) {
    send(connection, answer.status, EncodeRawResponse(answer, !connection.http10), line, served);
}

void QuoteHttpServer::send(Connection& connection, int status, QByteArray response,
                           const QByteArray& line, const Served& served) {
    if (connection.headOnly) {
        const qsizetype headEnd = response.indexOf("\r\n\r\n");
        response = response.left(headEnd < 0 ? response.size() : headEnd + 4);
    }
    connection.out = std::move(response);
    startWriting(connection);
    count(served, status);
    LogRequest(connection.peer, line, status, BodyBytes(connection.out));
    flush(connection);
}

void QuoteHttpServer::refuse(Connection& connection, Refusal cause, const QByteArray& line) {
    const RefusalInfo& info = Describe(cause);
    connection.out =
        EncodeRawResponse(ErrorAnswer(info.status, info.reason, info.text), !connection.http10);
    connection.lingerAfterWrite = true;
    connection.head = QByteArray();
    startWriting(connection);
    count(Served{}, info.status);
    metrics_.countRefusal(cause);
    // The log names the cause beside whatever of the request could be read.
    QByteArray what = line;
    what.append(line.isEmpty() ? "(" : " (").append(info.text).append(')');
    LogRequest(connection.peer, what, info.status, BodyBytes(connection.out));
    flush(connection);
}

void QuoteHttpServer::startWriting(Connection& connection) {
    const qint64 now = NowMs();
    connections_->hold(connection);
    connection.written = 0;
    connection.phase = Connection::Phase::Writing;
    connection.writeStartedMs = now;
    connection.progressMs = now;
    connection.deadlineMs = WriteDeadline(connection);
}

void QuoteHttpServer::flush(Connection& connection) {
    const qsizetype before = connection.written;
    while (connection.written < connection.out.size()) {
        const ssize_t sent =
            ::send(connection.fd, connection.out.constData() + connection.written,
                   static_cast<size_t>(connection.out.size() - connection.written), MSG_NOSIGNAL);
        if (sent > 0) {
            connection.written += sent;
            continue;
        }
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (connection.written > before) {
                // The client takes its answer: it has a while again before it counts as stalled.
                connection.progressMs = NowMs();
                connection.deadlineMs = WriteDeadline(connection);
            }
            watch(connection, kWriteEvents);
            shedHeldAnswers(connection);
            return;
        }
        connections_->close(connection);  // the client is gone
        return;
    }
    if (!connection.lingerAfterWrite) {
        // The client reads until the server closes: every answer ends the connection.
        connections_->close(connection);
        return;
    }
    // End our side only, and read on until the client closes: closing outright while the
    // client is still sending would reset the connection and could lose the answer.
    connections_->release(connection);
    connection.out = QByteArray();
    connection.phase = Connection::Phase::Lingering;
    connection.deadlineMs = NowMs() + kLingerTimeoutMs;
    ::shutdown(connection.fd, SHUT_WR);
    watch(connection, kReadEvents);
}

void QuoteHttpServer::shedHeldAnswers(const Connection& writing) {
    if (connections_->heldBytes() <= kMaxHeldAnswerBytes) {
        return;
    }
    const int shed = connections_->shedWriters(kMaxHeldAnswerBytes, &writing);
    for (int i = 0; i < shed; ++i) {
        metrics_.countRefusal(Refusal::HeldTooMuch);
    }
    if (shed > 0) {
        LogNote("dropped " + QByteArray::number(shed) +
                    " connection(s): " + Describe(Refusal::HeldTooMuch).text,
                "held answers");
    }
}

void QuoteHttpServer::sweep() {
    const qint64 now = NowMs();
    Connection* next = nullptr;
    for (Connection* open = connections_->oldest(); open != nullptr; open = next) {
        next = open->newer;
        if (now < open->deadlineMs) {
            continue;
        }
        switch (open->phase) {
            case Connection::Phase::Reading:
            case Connection::Phase::Waiting:
                refuse(*open, Refusal::TimedOut, {});
                break;
            case Connection::Phase::Writing:
                // A client that takes nothing of its answer, or takes it too slowly: the slot
                // and the answer's memory go to others.
                metrics_.countRefusal(Refusal::StalledWrite);
                LogNote("dropped the connection of " + open->peer.text() + ": " +
                            Describe(Refusal::StalledWrite).text + " (" +
                            QByteArray::number(open->written) + " of " +
                            QByteArray::number(open->out.size()) + " bytes taken)",
                        "stalled write");
                connections_->close(*open);
                break;
            case Connection::Phase::Lingering:
                connections_->close(*open);
                break;
        }
    }
    admitHeld();
    if (connections_->size() == 0) {
        sweepTimer_.stop();
    }
}

void QuoteHttpServer::lookAtSources() {
    // The counters are copied out of the source: not for every page of a flood.
    const qint64 now = NowMs();
    if (lastLookMs_ < 0 || now - lastLookMs_ >= kReadinessLookMs) {
        lastLookMs_ = now;
        readiness_.observe(source_.counters());
    }
}

void QuoteHttpServer::count(const Served& served, int status) {
    metrics_.countRequest(served.page, status);
    if (served.timed) {
        metrics_.countPageTime(static_cast<double>(NowNs() - served.startedNs) / 1e9);
    }
}

}  // namespace quotesite
