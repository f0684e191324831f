#pragma once

#include <QObject>

#include <memory>
#include <string>
#include <vector>

#include "quote/DayPathFetch.h"
#include "quote/QuoteServer.h"

namespace ui {

// Fetches days' paths (and a chart page) from the quote site on a worker of its own and hands
// the figures to the window thread by a queued call, so the window never waits for the site. A
// fetch asked for while one runs waits for it, and only the latest one asked for is made.
class DayPathWatch : public QObject {
    Q_OBJECT

  public:
    explicit DayPathWatch(QObject* parent = nullptr);
    ~DayPathWatch() override;  // stops a running fetch and joins it

    void Fetch(const quote::QuoteServer& server, std::vector<std::string> symbols,
               std::string chartSymbol = {}, std::string ratesPath = {});
    bool Running() const { return fetch_ != nullptr; }
    // Stops a running fetch at once and forgets the one asked for next; nothing is handed over.
    void Stop();

  signals:
    void Fetched(const quote::DayPathResults& results);

  private:
    struct Asked {
        quote::QuoteServer server;
        std::vector<std::string> symbols;
        std::string chartSymbol;
        std::string ratesPath;
    };

    void Start(Asked asked);
    void Finish(const quote::DayPathResults& results);

    std::unique_ptr<quote::DayPathFetch> fetch_;
    std::unique_ptr<Asked> next_;
};

}  // namespace ui
