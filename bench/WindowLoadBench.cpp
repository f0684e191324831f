// window_bench --quote-host HOST:PORT --portfolio FILE [--runs N] [--timeout SECONDS] [--paint 1]
// The real main window, offscreen: "Get Quotes" on the portfolio, timed from the click to
// "Done getting quotes", with the automatic sort off and then on (alphabetical). A precise 1 ms
// timer shows how long the window's event loop went without handling an event; the longest such
// gap of the load is reported without the final step (counts, sort, "Done getting quotes"),
// whose gap is reported on its own. Resident memory is read idle and after the first load.
// With --paint 1 (meant for a real X server), each load is timed from the click to the end of the
// grid's first paint after the load's last step (to that step, when the grid painted its last
// rows before it and nothing after), the first load apart from the later ones.
// Prints "name value" lines; exit status 1 when a load fails.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/MessageBox.h"
#include "quote/QuoteServer.h"
#include "quote/QuoteSession.h"
#include "quote/QuoteTexts.h"
#include "ui/QuoteGrid.h"
#include "ui/Tickform.h"

using ui::TFormQuote;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTickMs = 1;
constexpr int kDefaultRuns = 3;
constexpr int kDefaultTimeoutSeconds = 120;
constexpr int kSettleMs = 500;    // the window paints and settles before anything is measured
constexpr int kIdleGapMs = 2000;  // the idle window's own longest gap, for comparison
// A grid that paints nothing this long after a load's end had painted its last rows already, in
// the tick that saw the end or before it.
constexpr int kPaintGraceMs = 100;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

long ResidentKib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

// Ticks of a 1 ms timer; a gap between two ticks is time the event loop handled nothing.
class TickRecorder {
  public:
    TickRecorder() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kTickMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            ticks_.push_back(Clock::now());
            if (onTick_) {
                onTick_();
            }
        });
    }
    void Start(std::function<void()> onTick = {}) {
        ticks_.clear();
        ticks_.reserve(1 << 20);
        onTick_ = std::move(onTick);
        timer_.start();
    }
    void Stop() { timer_.stop(); }
    // Longest gap between consecutive ticks (from `from`) that ended no later than `to`.
    double LongestGapMs(Clock::time_point from, Clock::time_point to) const {
        double longest = 0;
        Clock::time_point previous = from;
        for (const Clock::time_point tick : ticks_) {
            if (tick > to) {
                break;
            }
            longest = std::max(longest, Ms(tick - previous));
            previous = tick;
        }
        return longest;
    }
    // The gap that holds `at`: from the last tick before it to the first tick after it.
    double GapAroundMs(Clock::time_point at) const {
        auto after = std::upper_bound(ticks_.begin(), ticks_.end(), at);
        if (after == ticks_.begin() || after == ticks_.end()) {
            return -1;
        }
        return Ms(*after - *(after - 1));
    }
    Clock::time_point LastTickBefore(Clock::time_point at) const {
        auto after = std::upper_bound(ticks_.begin(), ticks_.end(), at);
        return after == ticks_.begin() ? at : *(after - 1);
    }

  private:
    QTimer timer_;
    std::vector<Clock::time_point> ticks_;
    std::function<void()> onTick_;
};

// Ends of the paints of a widget: a paint event is handled as soon as the filter lets it go, so
// a call queued by the filter runs once the paint is done and notes the time.
class PaintClock : public QObject {
  public:
    explicit PaintClock(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
    std::vector<Clock::time_point> ends;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::Paint) {
            QMetaObject::invokeMethod(
                this, [this] { ends.push_back(Clock::now()); }, Qt::QueuedConnection);
        }
        return false;
    }

  private:
    QWidget* widget_;
};

struct LoadResult {
    bool completed = false;
    double loadMs = 0;
    double paintedMs = -1;  // to the end of the first paint after the last step
    double longestGapMs = 0;
    double finalStepGapMs = 0;
    int rows = 0;
};

LoadResult RunLoad(TFormQuote& form, TickRecorder& ticks, bool sortOn, int timeoutSeconds,
                   PaintClock* paints = nullptr) {
    form.CheckBox2->setChecked(false);
    form.CheckBox1->setChecked(sortOn);
    form.StatusBar1->clearMessage();

    LoadResult result;
    std::optional<Clock::time_point> doneAt;
    const QMetaObject::Connection doneWatch =
        QObject::connect(form.StatusBar1, &QStatusBar::messageChanged, [&](const QString& text) {
            if (!doneAt && text == QLatin1String(quote::kStatusDone)) {
                doneAt = Clock::now();
            }
        });
    QEventLoop loop;
    bool timedOut = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        timedOut = true;
        loop.quit();
    });

    const Clock::time_point start = Clock::now();
    std::optional<Clock::time_point> endedAt;
    ticks.Start([&] {
        if (!form.DelayedLoad.Running()) {
            if (!endedAt) {
                endedAt = Clock::now();
            }
            // With a paint clock, on to the first paint after the end, unless none is coming.
            if (paints == nullptr || (!paints->ends.empty() && paints->ends.back() > *endedAt) ||
                Clock::now() - *endedAt > std::chrono::milliseconds(kPaintGraceMs)) {
                loop.quit();
            }
        }
    });
    watchdog.start(timeoutSeconds * 1000);
    form.BtnQuote->click();
    loop.exec();
    // One more tick after the end, so the final step's gap is closed.
    QTimer::singleShot(2 * kTickMs, &loop, &QEventLoop::quit);
    loop.exec();
    ticks.Stop();
    QObject::disconnect(doneWatch);

    if (timedOut || !doneAt) {
        return result;
    }
    result.completed = true;
    result.loadMs = Ms(*doneAt - start);
    if (paints != nullptr && endedAt) {
        for (const Clock::time_point end : paints->ends) {
            if (end > *endedAt) {
                result.paintedMs = Ms(end - start);
                break;
            }
        }
        // No paint after the end: the last rows were painted before the tick that saw it, which
        // is as late as that paint can have ended.
        if (result.paintedMs < 0 && !paints->ends.empty() && paints->ends.back() > start) {
            result.paintedMs = Ms(*endedAt - start);
        }
    }
    result.longestGapMs = ticks.LongestGapMs(start, ticks.LastTickBefore(*doneAt));
    result.finalStepGapMs = ticks.GapAroundMs(*doneAt);
    result.rows = form.Session.QuoteTbl.RowsStored;
    return result;
}

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Max(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    std::string hostPort;
    std::string portfolioPath;
    int runs = kDefaultRuns;
    int timeoutSeconds = kDefaultTimeoutSeconds;
    bool paintMode = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--quote-host") == 0) {
            hostPort = argv[i + 1];
        } else if (std::strcmp(argv[i], "--portfolio") == 0) {
            portfolioPath = argv[i + 1];
        } else if (std::strcmp(argv[i], "--runs") == 0) {
            runs = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--timeout") == 0) {
            timeoutSeconds = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--paint") == 0) {
            paintMode = std::atoi(argv[i + 1]) != 0;
        }
    }
    const std::optional<quote::QuoteServer> server = quote::ParseQuoteServer(hostPort);
    if (!server || portfolioPath.empty()) {
        std::fprintf(stderr,
                     "usage: window_bench --quote-host HOST:PORT --portfolio FILE "
                     "[--runs N] [--timeout SECONDS]\n");
        return 2;
    }

    QApplication app(argc, argv);
    // The loads run in a folder of their own: the portfolio as input.txt, the capture file.
    QTemporaryDir work;
    if (!work.isValid() ||
        !QFile::copy(QString::fromStdString(portfolioPath), work.filePath("input.txt"))) {
        std::fprintf(stderr, "window_bench: cannot copy %s into a work folder\n",
                     portfolioPath.c_str());
        return 1;
    }
    QDir::setCurrent(work.path());
    std::vector<std::string> messages;
    platform::SetMessageHandler([&messages](const platform::MessageRequest& request) {
        messages.push_back(request.text);
        return platform::MessageAnswer::Ok;
    });

    auto session = std::make_unique<QuoteSession>();
    TFormQuote form(*session);
    form.Server = *server;
    form.show();

    TickRecorder ticks;
    {
        QEventLoop settle;
        QTimer::singleShot(kSettleMs, &settle, &QEventLoop::quit);
        settle.exec();
    }
    const long idleKib = ResidentKib();
    double idleGapMs = 0;
    {
        QEventLoop idle;
        const Clock::time_point start = Clock::now();
        ticks.Start();
        QTimer::singleShot(kIdleGapMs, &idle, &QEventLoop::quit);
        idle.exec();
        ticks.Stop();
        idleGapMs = ticks.LongestGapMs(start, Clock::now());
    }

    if (paintMode) {
        // Click to the last row painted: the first load of the window, then the later ones.
        PaintClock paints(form.QT1->viewport());
        std::vector<double> later;
        double first = -1;
        for (int run = 0; run <= runs; ++run) {
            const LoadResult result = RunLoad(form, ticks, false, timeoutSeconds, &paints);
            if (!result.completed || result.paintedMs < 0 || !messages.empty()) {
                std::fprintf(stderr, "window_bench: load %d did not complete and paint\n", run);
                return 1;
            }
            if (run == 0) {
                first = result.paintedMs;
            } else {
                later.push_back(result.paintedMs);
            }
        }
        std::printf("window_rows %d\n", form.Session.QuoteTbl.RowsStored);
        std::printf("window_first_load_painted_ms %.1f\n", first);
        std::printf("window_later_load_painted_ms %.1f\n", Median(later));
        std::fflush(stdout);
        std::_Exit(0);
    }

    std::vector<double> loadOff, loadOn, gapOff, gapOn, finalOff, finalOn;
    long afterFirstKib = -1;
    int rows = 0;
    for (int run = 0; run < runs; ++run) {
        for (const bool sortOn : {false, true}) {
            const LoadResult result = RunLoad(form, ticks, sortOn, timeoutSeconds);
            if (!result.completed || !messages.empty()) {
                std::fprintf(stderr, "window_bench: load %d (sort %s) did not complete%s%s\n", run,
                             sortOn ? "on" : "off", messages.empty() ? "" : ": ",
                             messages.empty() ? "" : messages.front().c_str());
                return 1;
            }
            if (afterFirstKib < 0) {
                afterFirstKib = ResidentKib();
            }
            rows = result.rows;
            (sortOn ? loadOn : loadOff).push_back(result.loadMs);
            (sortOn ? gapOn : gapOff).push_back(result.longestGapMs);
            (sortOn ? finalOn : finalOff).push_back(result.finalStepGapMs);
        }
    }

    std::printf("window_rows %d\n", rows);
    std::printf("window_load_ms_sort_off %.1f\n", Median(loadOff));
    std::printf("window_load_ms_sort_on %.1f\n", Median(loadOn));
    std::printf("window_gap_ms_sort_off %.1f\n", Max(gapOff));
    std::printf("window_gap_ms_sort_on %.1f\n", Max(gapOn));
    std::printf("window_final_step_ms_sort_off %.1f\n", Median(finalOff));
    std::printf("window_final_step_ms_sort_on %.1f\n", Median(finalOn));
    std::printf("window_idle_gap_ms %.1f\n", idleGapMs);
    std::printf("window_rss_idle_kib %ld\n", idleKib);
    std::printf("window_rss_after_load_kib %ld\n", afterFirstKib);
    std::printf("window_rss_growth_kib %ld\n", afterFirstKib - idleKib);
    std::fflush(stdout);
    // Loads are over, but the window's worker threads release themselves; end without teardown.
    std::_Exit(0);
}
