#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "platform/SocketLayer.h"
#include "platform/WorkerThread.h"
#include "quote/LoadController.h"
#include "quote/LoadnProcess.h"
#include "quote/LoadnProcessRt.h"
#include "quote/QuoteServer.h"
#include "quote/QuoteTexts.h"
#include "support/QuoteSiteProcess.h"
#include "support/RawServer.h"
#include "support/TestSupport.h"
#include "tests/quote/RecordingViews.h"

namespace {

using testsupport::RawReply;
using testsupport::RawServer;
using testsupport::RecordingDelayedView;
using testsupport::RecordingRtView;

constexpr quote::ExchangeTiming kRtLoadTiming{2000, 2000, 50, 50};

std::vector<std::string> UpperRequestedSymbols(const std::string& request) {
    std::vector<std::string> symbols;
    const auto first = request.find("s=");
    const auto last = request.find("&d=");
    if (first == std::string::npos || last == std::string::npos) {
        return symbols;
    }
    const std::string list = request.substr(first + 2, last - first - 2) + ",";
    for (std::size_t start = 0, comma; (comma = list.find(',', start)) != std::string::npos;
         start = comma + 1) {
        std::string symbol = list.substr(start, comma - start);
        for (char& c : symbol) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        symbols.push_back(symbol);
    }
    return symbols;
}

// A page in the quote site's form listing every requested symbol: real-time rows for "&d=e",
// delayed rows otherwise.
std::string PageFor(const std::string& request) {
    const bool realtime = request.find("&d=e ") != std::string::npos;
    std::string page =
        "HTTP/1.1 200 OK\nConnection: close\n\n<html><body><table><tr><th>Symbol</th><th>Time"
        "</th><th>Trade</th><th>Change</th><th>After Hours</th><th>Bid</th><th>Ask</th></tr>";
    for (const std::string& symbol : UpperRequestedSymbols(request)) {
        if (symbol == "XXXX") {
            continue;
        }
        page += "<tr><td nowrap><a href=\"/q?s=" + symbol + "\">" + symbol + "</a></td>";
        if (realtime) {
            page +=
                "<td align=\"center\">11:30am ET</td><td align=\"right\"><b>154.44</b>&nbsp;</td>"
                "<td align=\"right\"><font color=\"#008800\">2.15 (1.41%)</font></td>"
                "<td align=\"right\"><font color=\"#000000\">0.00 (0.00%)</font></td>"
                "<td align=\"right\">154.41</td><td align=\"right\">&nbsp;154.47</td></tr>";
        } else {
            page +=
                "<td align=\"center\">11:15am ET</td><td align=\"right\"><b>12.50</b></td>"
                "<td align=\"right\">0.25</td><td align=\"right\">+0.50%</td>"
                "<td align=\"right\">1,000</td></tr>";
        }
    }
    page += "</table><p>" + std::string(1500, '.') + "</p></body></html>";
    return page;
}

testsupport::RawServerOptions ListingEverySymbolOnBothTabs() {
    testsupport::RawServerOptions options;
    options.responder = [](int, const std::string& request) { return RawReply{PageFor(request)}; };
    return options;
}

std::string NumberedLines(int count) {
    std::string lines;
    for (int i = 0; i < count; ++i) {
        lines += "S" + std::to_string(i) + "\n";
    }
    return lines;
}

std::string RequestPathOf(const std::string& request) {
    const auto start = request.find(' ') + 1;
    return request.substr(start, request.find(' ', start) - start);
}

std::string BatchPath(int first, int count) {
    std::string path = "/q/cq?s=S" + std::to_string(first);
    for (int i = first + 1; i < first + count; ++i) {
        path += ",S" + std::to_string(i);
    }
    return path + "&d=e";
}

class RtLoaderTest : public ::testing::Test {
  protected:
    void SetUp() override { startCount_ = platform::SocketLayerStartCount(); }
    void TearDown() override {
        EXPECT_EQ(platform::SocketLayerStartCount(), startCount_) << "start and release unpaired";
    }

    void Start(const std::string& portfolioBytes, const quote::QuoteServer& server) {
        dir_.write("input.txt", portfolioBytes);
        view_.portfolioName = dir_.file("input.txt");
        loads_.Start(std::make_unique<quote::LoadnProcessRt>(*table_, parser_, view_, server,
                                                             kRtLoadTiming));
    }
    void WaitForEnd() {
        ASSERT_TRUE(testsupport::WaitFor([&] { return view_.outcome.has_value(); }, 120000));
        loads_.Join();
        EXPECT_FALSE(view_.offWindowThread);
    }
    void Load(const std::string& portfolioBytes, const RawServer& server) {
        Start(portfolioBytes, {"127.0.0.1", server.port()});
        WaitForEnd();
    }
    std::vector<std::string> Paths(const RawServer& server) {
        std::vector<std::string> paths;
        for (const std::string& request : server.requests()) {
            paths.push_back(RequestPathOf(request));
        }
        return paths;
    }
    std::vector<std::string> Tail(std::size_t count) {
        const auto& calls = view_.calls;
        return {calls.end() - static_cast<long>(std::min(count, calls.size())), calls.end()};
    }

    testsupport::TempDir dir_;
    std::unique_ptr<quote::RtQuoteTable> table_ = std::make_unique<quote::RtQuoteTable>();
    quote::RtParserState parser_;
    RecordingRtView view_;
    int startCount_ = 0;
    quote::LoadController loads_;  // last: it joins a load before the view goes
};

TEST_F(RtLoaderTest, TwentySymbolsInOneRequest) {
    RawServer server(ListingEverySymbolOnBothTabs());
    Load(NumberedLines(20), server);

    EXPECT_EQ(Paths(server), (std::vector<std::string>{BatchPath(0, 20)}));
    EXPECT_EQ(view_.outcome, quote::LoadOutcome::Completed);
    EXPECT_EQ(testsupport::StatusRuns(view_.statuses),
              (std::vector<std::string>{quote::kStatusGettingQuotes, quote::kStatusConnecting,
                                        quote::kStatusGettingQuotes, quote::kStatusDone}));
    EXPECT_EQ(std::vector<std::string>(view_.calls.begin(), view_.calls.begin() + 4),
              (std::vector<std::string>{"SetQuoteButtonEnabled 0", "ClearRowStore", "PortfolioName",
                                        "FocusPortfolio"}));
    ASSERT_EQ(view_.rows.size(), 20u);
    EXPECT_EQ(view_.rows[0].text.substr(0, 12), "S0        11");
    EXPECT_EQ(Tail(4),
              (std::vector<std::string>{"SetQuoteButtonEnabled 1", "ShowStatus Done getting quotes",
                                        "SetGridRowCount 20", "LoadEnded Completed"}));
    const std::string capture = dir_.read("input_data_qt2.txt");
    EXPECT_EQ(std::count(capture.begin(), capture.end(), '\n'), 20);
    EXPECT_EQ(capture.substr(0, 18), " S0   11:30am ET  ");
}

TEST_F(RtLoaderTest, RequestsFollowTheListUpToSixtySymbols) {
    struct Case {
        int symbols;
        std::vector<std::string> paths;
        int rows;
        std::string status;
    };
    const Case cases[] = {
        {21, {BatchPath(0, 20), "/q/cq?s=S20,xxxx&d=e"}, 21, quote::kStatusDone},
        {75,
         {BatchPath(0, 20), BatchPath(20, 20), BatchPath(40, 20)},
         60,
         "Done getting quotes (15 symbols left out: the RealTime tab shows the first 60)"},
        {0, {}, 0, quote::kStatusDone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbols);
        view_ = RecordingRtView();
        RawServer server(ListingEverySymbolOnBothTabs());
        Load(NumberedLines(c.symbols), server);
        EXPECT_EQ(Paths(server), c.paths);
        EXPECT_EQ(view_.outcome, quote::LoadOutcome::Completed);
        EXPECT_EQ(static_cast<int>(view_.rows.size()), c.rows);
        EXPECT_EQ(table_->QuoteCount, c.symbols);
        EXPECT_EQ(view_.gridRowCount, std::max(c.rows, 1));
        EXPECT_EQ(view_.statuses.back(), c.status);
    }
}

TEST_F(RtLoaderTest, EmptySixthLineEndsTheList) {
    RawServer server(ListingEverySymbolOnBothTabs());
    Load("A\nB\nC\nD\nE\n\n" + NumberedLines(30), server);
    EXPECT_EQ(Paths(server), (std::vector<std::string>{"/q/cq?s=A,B,C,D,E&d=e"}));
    EXPECT_EQ(view_.rows.size(), 5u);
    EXPECT_EQ(table_->QuoteCount, 36);
    EXPECT_EQ(view_.gridRowCount, 5);
}

TEST_F(RtLoaderTest, ConnectionFailureInBatchOneKeepsBatchZeroShown) {
    testsupport::RawServerOptions options = ListingEverySymbolOnBothTabs();
    options.acceptLimit = 1;
    RawServer server(options);
    Load(NumberedLines(40), server);

    EXPECT_EQ(view_.outcome, quote::LoadOutcome::ConnectionLost);
    EXPECT_EQ(view_.rows.size(), 20u);
    EXPECT_FALSE(view_.gridRowCount.has_value());
    EXPECT_EQ(Tail(3),
              (std::vector<std::string>{"ShowStatus Connection lost...Reload quotes",
                                        "SetQuoteButtonEnabled 1", "LoadEnded ConnectionLost"}));
}

// Both tabs load at once; each keeps to its own table, rows and capture file.
class BothLoadersTest : public RtLoaderTest {
  protected:
    void StartDelayed(const std::string& portfolioBytes, const quote::QuoteServer& server) {
        dir_.write("delayed.txt", portfolioBytes);
        delayedView_.portfolioName = dir_.file("delayed.txt");
        delayedLoads_.Start(std::make_unique<quote::LoadnProcess>(
            *delayedTable_, delayedParser_, delayedView_, server, kRtLoadTiming));
    }
    void WaitForBoth() {
        ASSERT_TRUE(testsupport::WaitFor([&] { return delayedView_.outcome.has_value(); }));
        delayedLoads_.Join();
        WaitForEnd();
        EXPECT_FALSE(delayedView_.offWindowThread);
    }

    std::unique_ptr<quote::QuoteTable> delayedTable_ = std::make_unique<quote::QuoteTable>();
    quote::DelayedParserState delayedParser_;
    RecordingDelayedView delayedView_;
    quote::LoadController delayedLoads_;
};

TEST_F(BothLoadersTest, AgainstTheQuoteSite) {
    testsupport::QuoteSiteProcess site;
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    const quote::QuoteServer server{"127.0.0.1", site.port()};
    StartDelayed("IBM\nMSFT\nNOSUCH\n^DJI\n", server);
    Start("IBM\nT\nNOSUCH\n", server);
    WaitForBoth();

    EXPECT_EQ(delayedView_.outcome, quote::LoadOutcome::Completed);
    EXPECT_EQ(view_.outcome, quote::LoadOutcome::Completed);
    ASSERT_EQ(delayedView_.rows.size(), 4u);
    ASSERT_EQ(view_.rows.size(), 3u);
    EXPECT_EQ(delayedView_.rows[0].text.substr(0, 4), "IBM ");
    EXPECT_EQ(delayedView_.rows[2].text.substr(8, 6), "symbol");
    EXPECT_EQ(delayedView_.rows[3].text.substr(0, 5), "^DJI ");
    EXPECT_EQ(view_.rows[1].text.substr(0, 2), "T ");
    EXPECT_FALSE(view_.rows[1].notAvailable);
    EXPECT_TRUE(view_.rows[2].notAvailable);
    EXPECT_NE(dir_.read("delayed_data_qt1.txt").find("\n NOSUCH symbol not found"),
              std::string::npos);
    EXPECT_NE(dir_.read("input_data_qt2.txt").find("\n NOSUCH   symbol not found"),
              std::string::npos);
}

TEST_F(BothLoadersTest, ShortPageOfOneLeavesTheOtherAlone) {
    // The real-time page comes short once; the delayed pages are whole.
    testsupport::RawServerOptions options;
    options.responder = [shortOnes = 0](int, const std::string& request) mutable {
        if (request.find("&d=e ") != std::string::npos && ++shortOnes == 1) {
            return RawReply{"HTTP/1.1 200 OK\n\n"};
        }
        return RawReply{PageFor(request)};
    };
    RawServer server(options);
    const quote::QuoteServer quoteServer{"127.0.0.1", server.port()};
    StartDelayed(NumberedLines(45), quoteServer);
    Start(NumberedLines(25), quoteServer);
    WaitForBoth();

    EXPECT_EQ(delayedView_.outcome, quote::LoadOutcome::Completed);
    EXPECT_EQ(view_.outcome, quote::LoadOutcome::Completed);
    EXPECT_EQ(delayedView_.counts, (std::array<int, 3>{45, 0, 0}));
    ASSERT_EQ(view_.rows.size(), 25u);
    for (const auto& row : view_.rows) {
        EXPECT_FALSE(row.notAvailable) << row.text;
    }
    EXPECT_EQ(server.connections(), 3 + 2 + 1);
}

}  // namespace
