#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>
#include <utility>

namespace quotesite {

// Every deadline of the site's pages, sources and upstream requests in one table ordered by
// time, watched by one timer armed for the earliest: however many requests wait, the event loop
// holds one timer for them, not one each.
class Deadlines {
  public:
    // What at() gives, to cancel the deadline by; empty once it fired or was cancelled.
    struct Handle {
        qint64 dueMs = -1;
        quint64 serial = 0;
        bool armed() const { return serial != 0; }
    };

    // The table of the site's thread (made on first use there).
    static Deadlines& Site();

    Deadlines();
    Deadlines(const Deadlines&) = delete;
    Deadlines& operator=(const Deadlines&) = delete;

    // Runs fire once delayMs have passed, unless cancelled first or context is gone by then.
    Handle after(qint64 delayMs, const QObject* context, std::function<void()> fire);
    // Forgets the deadline and empties the handle; nothing when it fired or is empty.
    void cancel(Handle& handle);

    // Milliseconds on the steady clock the deadlines keep.
    qint64 nowMs() const { return clock_.elapsed(); }
    std::size_t pending() const { return due_.size(); }

  private:
    struct Due {
        QPointer<const QObject> context;
        std::function<void()> fire;
    };
    void arm();
    void fireDue();

    std::map<std::pair<qint64, quint64>, Due> due_;
    QTimer timer_;
    QElapsedTimer clock_;
    quint64 nextSerial_ = 1;
    qint64 armedForMs_ = -1;
};

}  // namespace quotesite
