#pragma once

#include "platform/Result.h"
#include "quotesite/SiteClock.h"
#include "quotesite/SiteConstants.h"
#include "quotesite/sources/MinuteBudget.h"
#include "quotesite/sources/RatesFigures.h"
#include "quotesite/sources/UpstreamFetch.h"
#include "quotesite/sources/WorkerLink.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

#include <memory>
#include <vector>

// The European Central Bank's reference rates, fetched as the site needs them and kept: the
// day's file until the next day's rates may be out (while they are late, asked again at most
// every half hour), the 90 days' file for the recent dates of purchase and the whole history for
// older ones, each read once it is needed. Every request goes through the site's shared upstream
// safety, a budget a minute and a rest after a failure that doubles while it keeps failing; a
// request to the site waits for the files it needs, then gets what is known, and its statement
// names the rates' date and the trouble, never a rate that was not published.
namespace quotesite {

struct EcbSettings {
    QUrl upstream;  // empty: kEcbUpstream
    int timeoutMs = kDefaultUpstreamTimeoutMs;
    int historyTimeoutMs = kRatesHistoryTimeoutMs;
    int requestsPerMinute = kRatesRequestsPerMinute;
};

class EcbRates : public QObject, public RatesSource {
  public:
    EcbRates(EcbSettings settings, SiteClock clock, QObject* parent = nullptr);
    ~EcbRates() override;

    QByteArray describe() const override;
    void rates(const RatesAsk& ask, RatesDone done) override;
    std::vector<SourceCounters> counters() const override;

    // Upstream requests made so far.
    int upstreamRequests() const { return upstreamRequests_; }

  private:
    enum class File { Daily, Recent, History };
    static constexpr int kFiles = 3;

    // One request to the site, waiting for the files it needs.
    struct Waiting {
        RatesAsk ask;
        RatesDone done;
        std::vector<File> files;
    };
    // Each file's fetch and how it last went.
    struct FileState {
        std::shared_ptr<UpstreamFetch> fetch;  // under way, or being read on a worker
        bool busy = false;
        qint64 nextTryMs = -1;  // no request before this
        int failures = 0;       // in a row
        QDate from, to;         // the days the last reading held (invalid: none read yet)
        QDateTime troubleSince;
        QByteArray trouble;  // empty: the last request went well
        FetchResult troubleResult = FetchResult::Ok;
    };

    qint64 nowMs() const { return monotonic_.elapsed(); }
    FileState& state(File file) { return files_[static_cast<int>(file)]; }
    const FileState& state(File file) const { return files_[static_cast<int>(file)]; }
    // The files a request needs fetched now, and starts them.
    std::vector<File> filesNeeded(const RatesAsk& ask);
    bool startFetch(File file);
    void finish(File file, FetchOutcome outcome);
    void read(File file, platform::Result<RatesDays> days);
    void failed(File file, FetchResult result, const QByteArray& cause);
    void answerWaiting();
    RatesReply reply(const RatesAsk& ask) const;
    QByteArray host() const;

    EcbSettings settings_;
    SiteClock clock_;
    QNetworkAccessManager network_;
    QElapsedTimer monotonic_;
    MinuteBudget budget_;
    RatesDays days_;
    FileState files_[kFiles];
    std::vector<Waiting> waiting_;
    int upstreamRequests_ = 0;
    SourceCounters counters_;
    WorkerLink workers_{this};  // last: cut first, before anything a worker's result would use
};

}  // namespace quotesite
