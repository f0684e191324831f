#include "quotesite/history/DayHistory.h"

#include "quotesite/SiteConstants.h"
#include "quotesite/SiteLog.h"

#include <QTimeZone>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <utility>

namespace quotesite {

// What the site's thread hands the store's thread, under one lock.
struct DayHistory::Shared {
    struct Read {
        QByteArray symbol;
        DayDone done;
    };

    std::mutex mutex;
    std::condition_variable wake;
    std::vector<SymbolPoint> points;
    std::deque<Read> reads;
    bool stopping = false;
};

namespace {

using Link = std::shared_ptr<WorkerLink::State>;

// The store's thread: opens the database, says how that went, then writes what was handed over
// (all of it in one transaction each time it wakes) before it reads, so a read sees every figure
// recorded before it was asked for.
void RunDayStore(const std::shared_ptr<DayHistory::Shared>& shared, const HistorySettings& settings,
                 const std::shared_ptr<const DayFill>& fill, const Link& link,
                 std::promise<platform::Status>& opened,
                 const std::function<void(const Link&, QByteArray)>& fault) {
    DayStore store;
    platform::Status open = store.open(settings.path, settings.limits);
    const bool usable = open.ok();
    opened.set_value(std::move(open));
    if (!usable) {
        return;
    }
    const QTimeZone zone("America/New_York");
    for (;;) {
        std::vector<SymbolPoint> points;
        std::deque<DayHistory::Shared::Read> reads;
        bool stop = false;
        {
            std::unique_lock<std::mutex> lock(shared->mutex);
            shared->wake.wait(lock, [&] {
                return shared->stopping || !shared->points.empty() || !shared->reads.empty();
            });
            points.swap(shared->points);
            reads.swap(shared->reads);
            stop = shared->stopping;
        }
        if (const platform::Status written = store.write(points, fill.get()); !written) {
            fault(link, QByteArray::fromStdString(written.error()));
        }
        for (DayHistory::Shared::Read& read : reads) {
            const platform::Result<DayPath> day = store.readDay(read.symbol);
            platform::Result<QByteArray> csv =
                day ? platform::Result<QByteArray>::Ok(DayPathCsv(day.value(), zone))
                    : platform::Result<QByteArray>::Fail(day.error());
            link->post([done = std::move(read.done), csv = std::move(csv)] { done(csv); });
        }
        // Packing waits until the reads asked for are answered.
        if (!points.empty()) {
            if (const platform::Status packed = store.pack(); !packed) {
                fault(link, QByteArray::fromStdString(packed.error()));
            }
        }
        if (stop) {
            return;
        }
    }
}

}  // namespace

DayHistory::DayHistory(HistorySettings settings, std::unique_ptr<DayFill> fill, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      fill_(std::move(fill)),
      shared_(std::make_shared<Shared>()) {}

DayHistory::~DayHistory() {
    link_.cut();
    {
        const std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->stopping = true;
    }
    shared_->wake.notify_one();
    if (worker_.joinable()) {
        worker_.join();
    }
}

platform::Status DayHistory::open() {
    std::promise<platform::Status> opened;
    std::future<platform::Status> result = opened.get_future();
    const auto fault = [](const Link& link, QByteArray reason) {
        link->post([link, reason = std::move(reason)] {
            static_cast<DayHistory*>(link->owner)->onWriteFault(reason);
        });
    };
    worker_ = std::thread([shared = shared_, settings = settings_, fill = fill_,
                           link = link_.share(), opened = std::move(opened), fault]() mutable {
        RunDayStore(shared, settings, fill, link, opened, fault);
    });
    platform::Status status = result.get();
    if (!status) {
        worker_.join();
    }
    return status;
}

void DayHistory::record(const QuoteBatch& batch) {
    hand(PointsServed(batch));
}

void DayHistory::hand(std::vector<SymbolPoint> points) {
    if (!worker_.joinable()) {
        return;
    }
    // A page asked for again within its minute gives the same points: only news reach the store.
    if (handed_.size() > settings_.limits.maxSymbols) {
        handed_.clear();
    }
    std::erase_if(points, [this](const SymbolPoint& point) {
        auto known = handed_.find(point.symbol);
        if (known != handed_.end() && *known == point.point) {
            return true;
        }
        handed_.insert(point.symbol, point.point);
        return false;
    });
    if (points.empty()) {
        return;
    }
    bool full = false;
    {
        const std::lock_guard<std::mutex> lock(shared_->mutex);
        full =
            shared_->points.size() + points.size() > static_cast<size_t>(kMaxPendingHistoryPoints);
        if (!full) {
            shared_->points.insert(shared_->points.end(), std::make_move_iterator(points.begin()),
                                   std::make_move_iterator(points.end()));
        }
    }
    if (full) {
        handed_.clear();  // so that these symbols are handed over again with their next figures
        LogNote("the day's path store is behind; " + QByteArray::number(points.size()) +
                    " point(s) not kept",
                "history backlog");
        return;
    }
    shared_->wake.notify_one();
}

void DayHistory::readDay(const QByteArray& symbol, DayDone done) {
    if (!worker_.joinable()) {
        done(platform::Result<QByteArray>::Fail("the day's path is not kept"));
        return;
    }
    if (fill_) {
        if (std::optional<SymbolPoint> now = fill_->latest(symbol)) {
            hand({std::move(*now)});
        }
    }
    {
        const std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->reads.push_back({symbol, std::move(done)});
    }
    shared_->wake.notify_one();
}

void DayHistory::onWriteFault(const QByteArray& reason) {
    LogNote("cannot keep the day's path in " + settings_.path.toLocal8Bit() + ": " + reason,
            "history write");
}

}  // namespace quotesite
