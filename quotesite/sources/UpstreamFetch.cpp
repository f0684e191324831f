#include "quotesite/sources/UpstreamFetch.h"

#include "quotesite/OutsideText.h"
#include "quotesite/SiteConstants.h"
#include "quotesite/sources/Deadlines.h"
#include "quotesite/sources/SourceKeys.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <algorithm>

namespace quotesite {

namespace {

constexpr int kFirstHttpError = 400;
constexpr int kFirstRedirect = 300;

// The network errors of a reply that never began: nothing answered at all.
bool NoAnswerAtAll(QNetworkReply::NetworkError error) {
    switch (error) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyTimeoutError:
        case QNetworkReply::UnknownNetworkError:
            return true;
        default:
            return false;
    }
}

constexpr int kHttpPort = 80;
constexpr int kHttpsPort = 443;

int PortOf(const QUrl& url) {
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
                        ? kHttpsPort
                        : kHttpPort);
}

bool SameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && PortOf(a) == PortOf(b);
}

}  // namespace

const char* FetchResultName(FetchResult result) {
    switch (result) {
        case FetchResult::Ok:
            return "ok";
        case FetchResult::NotKnown:
            return "not_known";
        case FetchResult::HttpError:
            return "http_error";
        case FetchResult::Timeout:
            return "timeout";
        case FetchResult::BadFormat:
            return "bad_format";
        case FetchResult::Refused:
            return "refused";
        case FetchResult::TooLarge:
            return "too_large";
        case FetchResult::Redirect:
            return "redirect";
        case FetchResult::Budget:
            return "budget";
        case FetchResult::Unreachable:
            return "unreachable";
    }
    return "?";
}

QByteArray UpstreamUserAgent() {
    return QByteArray(kUpstreamAgentName) + "/" + TICKLANE_VERSION;
}

qint64 RetryAfterMs(const QByteArray& value, const QDateTime& now) {
    const QByteArray text = value.trimmed();
    bool seconds = false;
    const qint64 after = text.toLongLong(&seconds);
    if (seconds) {
        return after >= 0 ? after * 1000 : -1;
    }
    // An HTTP date ("Sat, 02 Jan 2027 21:55:03 GMT") as the mail form Qt reads.
    QString date = QString::fromLatin1(text);
    if (date.size() > 5 && date[3] == QLatin1Char(',')) {
        date.remove(0, 5);
    }
    date.replace(QLatin1String("GMT"), QLatin1String("+0000"));
    const QDateTime at = QDateTime::fromString(date, Qt::RFC2822Date);
    return at.isValid() ? std::max<qint64>(now.msecsTo(at), 0) : -1;
}

bool LooksLikeHtml(const QByteArray& body) {
    const QByteArray head = body.left(kHtmlSniffBytes).trimmed().toLower();
    if (!head.startsWith('<')) {
        return false;
    }
    return head.startsWith("<!doctype html") || head.contains("<html") || head.contains("<head") ||
           head.contains("<body") || head.contains("<title");
}

void CountResult(SourceCounters& counters, FetchResult result, const QByteArray& cause,
                 const QDateTime& now, const char* refusalName) {
    ++counters.upstreamResults[result == FetchResult::Refused && refusalName != nullptr
                                   ? refusalName
                                   : FetchResultName(result)];
    if (result == FetchResult::Ok || result == FetchResult::NotKnown) {
        counters.lastAnswer = now;
    } else if (result != FetchResult::Budget) {
        counters.lastFailure = cause;
    }
}

struct UpstreamFetch::State : std::enable_shared_from_this<UpstreamFetch::State> {
    FetchRequest request;
    Done done;
    QPointer<QNetworkReply> reply;
    QByteArray body;
    QUrl refusedRedirect;
    int refusedStatus = 0;
    bool timedOut = false;
    bool tooLarge = false;
    bool finished = false;
    bool requestSent = false;
    Deadlines::Handle deadline;  // of the whole answer

    // Takes what has arrived, never more than one byte past the cap; past it, the reply ends.
    void readCapped() {
        if (reply == nullptr || tooLarge || !reply->isOpen()) {
            return;
        }
        const qint64 room = request.maxBytes + 1 - body.size();
        body.append(reply->read(std::max<qint64>(room, 0)));
        if (body.size() > request.maxBytes) {
            tooLarge = true;
            body.clear();
            reply->abort();
        }
    }

    void checkAnnouncedLength() {
        bool known = false;
        const qint64 announced =
            reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && announced > request.maxBytes) {
            tooLarge = true;
            reply->abort();
        }
    }

    void verifyRedirect(const QUrl& target) {
        const QUrl resolved = reply->url().resolved(target);
        if (SameOrigin(resolved, request.url)) {
            emit reply->redirectAllowed();
            return;
        }
        refusedRedirect = resolved;
        refusedStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->abort();
    }

    FetchOutcome failure(FetchResult result, QByteArray cause) const {
        FetchOutcome outcome;
        outcome.result = result;
        outcome.status = status();
        outcome.cause = std::move(cause);
        outcome.requestSent = requestSent;
        return outcome;
    }
    FetchOutcome answered(FetchResult result, QByteArray cause) const {
        FetchOutcome outcome = failure(result, std::move(cause));
        outcome.body = body;
        outcome.contentType =
            reply->header(QNetworkRequest::ContentTypeHeader).toString().toLatin1();
        if (reply->hasRawHeader("Retry-After")) {
            outcome.retryAfterMs =
                RetryAfterMs(reply->rawHeader("Retry-After"), QDateTime::currentDateTimeUtc());
        }
        return outcome;
    }
    int status() const {
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }
    // The reason phrase is the upstream's own text: it may hold anything, escape sequences and
    // markup included, and goes on to pages, /readyz and the log.
    QByteArray statusLine() const {
        return "HTTP " + QByteArray::number(status()) + " " +
               CleanOutsideText(
                   WithoutKey(
                       reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray(),
                       request.secret),
                   kMaxReasonPhraseChars);
    }

    FetchOutcome refusedRedirectOutcome() const {
        QUrl target = refusedRedirect;
        if (!target.isValid()) {
            target = reply->url().resolved(
                reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
        }
        const int code = refusedStatus != 0 ? refusedStatus : status();
        FetchOutcome outcome =
            failure(FetchResult::Redirect,
                    "HTTP " + QByteArray::number(code) + ", a redirect to " +
                        WithoutKey(target.toEncoded(), request.secret).left(kMaxLoggedUrlChars) +
                        " (not followed)");
        outcome.status = code;
        return outcome;
    }

    FetchOutcome classify() const {
        if (tooLarge) {
            return failure(
                FetchResult::TooLarge,
                "an answer larger than " + QByteArray::number(request.maxBytes) + " bytes");
        }
        // Only the time limits end a reply here otherwise: ours, or Qt's transfer time-out.
        if (timedOut || (!refusedRedirect.isValid() &&
                         (reply->error() == QNetworkReply::TimeoutError ||
                          reply->error() == QNetworkReply::OperationCanceledError))) {
            return failure(
                FetchResult::Timeout,
                "no complete answer within " + QByteArray::number(request.timeoutMs / 1000) + " s");
        }
        const int code = status();
        if (refusedRedirect.isValid() || (code >= kFirstRedirect && code < kFirstHttpError)) {
            return refusedRedirectOutcome();
        }
        if (reply->error() == QNetworkReply::TooManyRedirectsError) {
            return failure(FetchResult::Redirect,
                           "more than " + QByteArray::number(kMaxUpstreamRedirects) + " redirects");
        }
        if (code >= kFirstHttpError) {
            return answered(FetchResult::HttpError, statusLine().trimmed());
        }
        if (reply->error() != QNetworkReply::NoError) {
            // Without a status nothing answered; with a successful one the error is a fault in
            // the body (a compression bomb, a cut transfer): the error says what.
            return failure(
                code == 0 && NoAnswerAtAll(reply->error()) ? FetchResult::Unreachable
                                                           : FetchResult::HttpError,
                "network error: " +
                    CleanOutsideText(WithoutKey(reply->errorString().toUtf8(), request.secret),
                                     kMaxNetworkErrorChars));
        }
        return answered(FetchResult::Ok, {});
    }

    void finish() {
        if (finished || reply == nullptr) {
            return;
        }
        finished = true;
        Deadlines::Site().cancel(deadline);
        // The callback may drop the last handle on this request.
        const std::shared_ptr<State> keep = shared_from_this();
        if (!tooLarge && !timedOut) {
            readCapped();
        }
        FetchOutcome outcome = classify();
        reply->disconnect();
        reply->deleteLater();
        const Done callback = std::move(done);
        done = nullptr;
        if (callback) {
            callback(std::move(outcome));
        }
    }
};

std::shared_ptr<UpstreamFetch> UpstreamFetch::start(QNetworkAccessManager& network,
                                                    const FetchRequest& request, Done done) {
    auto state = std::make_shared<State>();
    state->request = request;
    state->done = std::move(done);
    QNetworkRequest get(request.url);
    get.setHeader(QNetworkRequest::UserAgentHeader, UpstreamUserAgent());
    if (!request.accept.isEmpty()) {
        get.setRawHeader("Accept", request.accept);
    }
    // No transfer time-out of Qt's own (a timer per reply): the deadline below bounds the whole.
    // A redirect could hand the pages another server's answer: each one is checked first.
    get.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::UserVerifiedRedirectPolicy);
    get.setMaximumRedirectsAllowed(kMaxUpstreamRedirects);
    QNetworkReply* reply = network.get(get);
    state->reply = reply;
    // The network thread holds at most this much unread, so a fast, endless body waits for us
    // instead of piling up in memory.
    reply->setReadBufferSize(kUpstreamReadBufferBytes);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [state] {
        if (!state->finished) {
            state->checkAnnouncedLength();
        }
    });
    QObject::connect(reply, &QNetworkReply::redirected, reply,
                     [state](const QUrl& target) { state->verifyRedirect(target); });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [state] {
        if (!state->finished) {
            state->readCapped();
        }
    });
    QObject::connect(reply, &QNetworkReply::requestSent, reply,
                     [state] { state->requestSent = true; });
    QObject::connect(reply, &QNetworkReply::finished, reply, [state] { state->finish(); });
    // The whole answer, not only each wait for bytes, is bounded: a body that never ends too.
    // The deadline is one of the site's table, not a timer of this request.
    const std::weak_ptr<State> weak = state;
    state->deadline = Deadlines::Site().after(request.timeoutMs, reply, [weak] {
        if (const std::shared_ptr<State> pending = weak.lock();
            pending && !pending->finished && pending->reply != nullptr) {
            pending->deadline = {};
            pending->timedOut = true;
            pending->reply->abort();
        }
    });
    return std::make_shared<UpstreamFetch>(std::move(state));
}

bool UpstreamFetch::requestSent() const {
    return state_->requestSent;
}

void UpstreamFetch::cancel() {
    state_->done = nullptr;
    Deadlines::Site().cancel(state_->deadline);
    if (state_->reply != nullptr && !state_->finished) {
        state_->finished = true;
        state_->reply->disconnect();
        state_->reply->abort();
        state_->reply->deleteLater();
    }
}

}  // namespace quotesite
