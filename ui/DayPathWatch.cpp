#include "ui/DayPathWatch.h"

namespace ui {

DayPathWatch::DayPathWatch(QObject* parent) : QObject(parent) {}

DayPathWatch::~DayPathWatch() {
    Stop();
}

void DayPathWatch::Stop() {
    next_.reset();
    if (fetch_) {
        // Its blocked connect or receive is cut; the figures it gathered are not handed over.
        fetch_->RequestStop();
        fetch_->Join();
        fetch_.reset();
    }
}

void DayPathWatch::Fetch(const quote::QuoteServer& server, std::vector<std::string> symbols,
                         std::string chartSymbol, std::string ratesPath) {
    Asked asked{server, std::move(symbols), std::move(chartSymbol), std::move(ratesPath)};
    if (fetch_) {
        next_ = std::make_unique<Asked>(std::move(asked));
        return;
    }
    Start(std::move(asked));
}

void DayPathWatch::Start(Asked asked) {
    // The worker hands its figures over by a queued call: the window never waits, and a call
    // still queued when this object goes is dropped with it (it joins the worker first).
    fetch_ = std::make_unique<quote::DayPathFetch>(
        std::move(asked.server), std::move(asked.symbols), std::move(asked.chartSymbol),
        [this](quote::DayPathResults results) {
            QMetaObject::invokeMethod(
                this, [this, results = std::move(results)] { Finish(results); },
                Qt::QueuedConnection);
        });
    fetch_->AlsoRates(std::move(asked.ratesPath));
    fetch_->Start();
}

void DayPathWatch::Finish(const quote::DayPathResults& results) {
    if (!fetch_) {
        return;  // stopped since it handed them over
    }
    fetch_->Join();
    fetch_.reset();
    if (next_) {
        // A later request makes these figures old: only its own are shown.
        std::unique_ptr<Asked> next = std::move(next_);
        Start(std::move(*next));
        return;
    }
    emit Fetched(results);
}

}  // namespace ui
