#pragma once

#include "platform/Result.h"
#include "quotesite/history/DayFill.h"
#include "quotesite/history/DayStore.h"
#include "quotesite/sources/QuoteFigures.h"
#include "quotesite/sources/WorkerLink.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <thread>

namespace quotesite {

struct HistorySettings {
    QString path;
    DayStoreLimits limits;
};

// The CSV text of a day's path, or why it could not be read.
using DayDone = std::function<void(platform::Result<QByteArray>)>;

// The day's path of every figure the site serves, kept by a DayStore on a thread of its own so
// that the thread that answers never waits for the file: figures are handed over as they are
// served (at most one point a symbol a minute reaches the store), and a day is read there and
// answered later from the event loop, as a source answers. Closing writes what was handed over.
class DayHistory : public QObject {
    Q_OBJECT
  public:
    // fill: the source's own minutes (the simulated market), or none.
    explicit DayHistory(HistorySettings settings, std::unique_ptr<DayFill> fill = nullptr,
                        QObject* parent = nullptr);
    ~DayHistory() override;

    // Starts the store's thread, which opens the database; waits for it and says why not.
    platform::Status open();
    const QString& path() const { return settings_.path; }

    // Hands over the points of a page's figures; returns at once.
    void record(const QuoteBatch& batch);
    // Reads the symbol's day on the store's thread; done runs later on this thread, never after
    // this object is gone.
    void readDay(const QByteArray& symbol, DayDone done);

    // What this thread hands the store's thread (defined beside the store's loop).
    struct Shared;

  private:
    void hand(std::vector<SymbolPoint> points);
    void onWriteFault(const QByteArray& reason);

    HistorySettings settings_;
    std::shared_ptr<const DayFill> fill_;
    std::shared_ptr<Shared> shared_;
    QHash<QByteArray, DayPoint> handed_;  // the latest point handed over of each symbol
    std::thread worker_;
    WorkerLink link_{this};  // last: cut first, before anything a result would use
};

}  // namespace quotesite
