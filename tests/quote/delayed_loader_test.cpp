#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/MessageBox.h"
#include "platform/SocketLayer.h"
#include "platform/WorkerThread.h"
#include "quote/LoadController.h"
#include "quote/LoadnProcess.h"
#include "quote/QuoteLog.h"
#include "quote/QuoteTexts.h"
#include "support/RawServer.h"
#include "support/TestSupport.h"
#include "tests/quote/QuoteValues.h"
#include "tests/quote/RecordingViews.h"

namespace {

using testsupport::RawReply;
using testsupport::RawServer;
using testsupport::RecordingDelayedView;

// The second value is the receive limit. The lost-connection test passes its own timing with 300
// there, so that its silent replies are cut quickly.
constexpr quote::ExchangeTiming kDelayedLoadTiming{2000, 2000, 50, 50};

// The symbols named in a request line "GET /q/cq?s=A,B&d=v1 ...".
std::vector<std::string> RequestedSymbols(const std::string& request) {
    // Takes what lies between "s=" and "&d=" and splits it at the commas. A request without both
    // markers gives an empty list, and DelayedPage then builds a page without symbol rows.
    std::vector<std::string> symbols;
    const auto first = request.find("s=");
    const auto last = request.find("&d=");
    if (first == std::string::npos || last == std::string::npos) {
        return symbols;
    }
    // The added comma ends the last symbol like the others, so the loop needs no case for the
    // tail: "A,B" becomes "A,B," and gives A and B.
    std::string list = request.substr(first + 2, last - first - 2) + ",";
    for (std::size_t start = 0, comma; (comma = list.find(',', start)) != std::string::npos;
         start = comma + 1) {
        symbols.push_back(list.substr(start, comma - start));
    }
    return symbols;
}

// A delayed page in the quote site's form: a row for each requested symbol, in upper case, with
// its percent change token from `changes`; when `changes` is not empty, symbols it does not
// list stay off the page.
std::string DelayedPage(const std::string& request,
                        const std::map<std::string, std::string>& changes,
                        const std::string& defaultChange = "+0.50%") {
    std::string page =
        "HTTP/1.1 200 OK\nConnection: close\n\n<html><body><table><tr><th>Symbol</th><th>Time"
        "</th><th>Last Trade</th><th>Change</th><th>% Change</th><th>Volume</th></tr>";
    // The symbol is taken by value because it is changed to upper case in place; the keys of
    // `changes` must therefore be upper case too, or they are not found.
    for (std::string symbol : RequestedSymbols(request)) {
        for (char& c : symbol) {
            // The cast to unsigned char is needed because toupper is undefined for negative
            // values, which a plain char above 127 can have.
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        const auto found = changes.find(symbol);
        // XXXX is the filler the loader adds to a batch of one symbol, sent as "xxxx" and matched
        // here after the change to upper case. It gets no row on the page, even when `changes` is
        // empty.
        if (symbol == "XXXX" || (!changes.empty() && found == changes.end())) {
            continue;
        }
        const std::string change = found != changes.end() ? found->second : defaultChange;
        page += "<tr><td nowrap><a href=\"/q?s=" + symbol + "\">" + symbol +
                "</a></td><td align=\"center\">11:15am ET</td><td align=\"right\"><b>12.50</b>"
                "</td><td align=\"right\">0.25</td><td align=\"right\">" +
                change + "</td><td align=\"right\">1,000</td></tr>";
    }
    // The padding keeps a page with few rows from counting as short. Without it the loader would
    // fetch the page again, and tests that expect one request for a handful of symbols would see
    // more.
    page += "</table><p>" + std::string(1500, '.') + "</p></body></html>";
    return page;
}

// A server that answers every request with a page where every symbol is listed.
testsupport::RawServerOptions ListingEverything() {
    testsupport::RawServerOptions options;
    // With an empty map each requested symbol except the filler gets the default +0.50%, so its
    // row counts as a rise.
    options.responder = [](int, const std::string& request) {
        return RawReply{DelayedPage(request, {})};
    };
    return options;
}

// Portfolio lines S<from> up to S<from + count - 1>: Numbered(21, 100) gives S100 to S120. With
// `from` at 0, the number in a symbol is also its row index.
std::string Numbered(int count, int from = 0) {
    std::string lines;
    for (int i = from; i < from + count; ++i) {
        lines += "S" + std::to_string(i) + "\n";
    }
    return lines;
}

// Returns the text between the first two blanks of the request line, which is the path with its
// query. A text without a blank comes back whole, because npos + 1 wraps to 0.
std::string PathOf(const std::string& request) {
    const auto start = request.find(' ') + 1;
    return request.substr(start, request.find(' ', start) - start);
}

class DelayedLoaderTest : public ::testing::Test {
  protected:
    void SetUp() override { startCount_ = platform::SocketLayerStartCount(); }
    void TearDown() override {
        // Handlers set by a test capture its local variables by reference, so none may stay
        // installed once the test body has returned.
        platform::SetMessageHandler({});
        EXPECT_EQ(platform::SocketLayerStartCount(), startCount_) << "start and release unpaired";
    }

    // Writes the portfolio, runs one load to its end and returns the view that recorded it.
    void Load(const std::string& portfolioBytes, const quote::QuoteServer& server) {
        dir_.write("input.txt", portfolioBytes);
        view_.portfolioName = dir_.file("input.txt");
        loads_.Start(
            std::make_unique<quote::LoadnProcess>(*table_, parser_, view_, server, timing_));
        ASSERT_TRUE(testsupport::WaitFor([&] { return view_.outcome.has_value(); }, 120000));
        loads_.Join();
        EXPECT_FALSE(view_.offWindowThread);
    }
    void Load(const std::string& portfolioBytes, const RawServer& server) {
        Load(portfolioBytes, quote::QuoteServer{"127.0.0.1", server.port()});
    }

    // Splits the capture file at its line feeds. Text after the last line feed is dropped, so the
    // number of lines returned is the number of completed lines.
    std::vector<std::string> CaptureLines() {
        std::vector<std::string> lines;
        const std::string text = dir_.read("input_data_qt1.txt");
        for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
             start = end + 1) {
            lines.push_back(text.substr(start, end - start));
        }
        return lines;
    }

    // The last `count` view calls in order, or all of them when fewer were recorded; the min keeps
    // the iterator from running before the beginning.
    std::vector<std::string> Tail(std::size_t count) {
        const auto& calls = view_.calls;
        return {calls.end() - static_cast<long>(std::min(count, calls.size())), calls.end()};
    }

    quote::ExchangeTiming timing_ = kDelayedLoadTiming;
    testsupport::TempDir dir_;
    // Owned here and passed to each load by reference, which lets a test plant values before a
    // load and compare them afterwards.
    std::unique_ptr<quote::QuoteTable> table_ = std::make_unique<quote::QuoteTable>();
    quote::DelayedParserState parser_;
    RecordingDelayedView view_;
    int startCount_ = 0;
    quote::LoadController loads_;  // last: it joins a load before the view goes
};

TEST_F(DelayedLoaderTest, CompletedLoadShowsRowsCountsAndStatusesInOrder) {
    testsupport::RawServerOptions options;
    options.responder = [](int, const std::string& request) {
        return RawReply{
            DelayedPage(request, {{"IBM", "+0.85%"}, {"MSFT", "-0.56%"}, {"T", "+0.00%"}})};
    };
    RawServer server(options);
    Load("IBM\r\nmsft\r\nT\r\nZZZZ\r\n", server);

    EXPECT_EQ(view_.outcome, quote::LoadOutcome::Completed);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(PathOf(server.requests()[0]), "/q/cq?s=IBM,msft,T,ZZZZ&d=v1");
    EXPECT_EQ(testsupport::StatusRuns(view_.statuses),
              (std::vector<std::string>{quote::kStatusGettingQuotes, quote::kStatusConnecting,
                                        quote::kStatusGettingQuotes, quote::kStatusDone}));
    EXPECT_EQ(std::vector<std::string>(view_.calls.begin(), view_.calls.begin() + 4),
              (std::vector<std::string>{"SetQuoteButtonEnabled 0", "ClearRowStore", "PortfolioName",
                                        "FocusPortfolio"}));
    // ZZZZ is not found: it counts nowhere, T alone is unchanged.
    EXPECT_EQ(Tail(6),
              (std::vector<std::string>{"ShowCounts 1 1 1", "SetQuoteButtonEnabled 1",
                                        "ApplyAutomaticSort", "ShowStatus Done getting quotes",
                                        "SetGridRowCount 4", "LoadEnded Completed"}));

    ASSERT_EQ(view_.rows.size(), 4u);
    EXPECT_EQ(view_.rows[1].text.substr(0, 4), "MSFT");
    EXPECT_EQ(view_.rows[1].colour, quote::kColourRed);
    EXPECT_EQ(table_->QuoteCount, 4);
    EXPECT_EQ(table_->RowsStored, 4);

    const auto capture = CaptureLines();
    ASSERT_EQ(capture.size(), 4u);
    EXPECT_EQ(capture[0].substr(0, 5), " IBM ");
    EXPECT_EQ(capture[3], " ZZZZ symbol not found 0.00 +0.00% 0 ");
}

TEST_F(DelayedLoaderTest, UnopenablePortfolioIsReportedAndChangesNothing) {
    std::vector<platform::MessageRequest> messages;
    platform::SetMessageHandler([&](const platform::MessageRequest& request) {
        messages.push_back(request);
        return platform::MessageAnswer::Ok;
    });
    std::filesystem::create_directory(dir_.file("folder.txt"));
    const std::pair<std::string, std::string> cases[] = {
        {"missing.txt", "No such file or directory"}, {"folder.txt", "Is a directory"}};
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(name);
        messages.clear();
        view_ = RecordingDelayedView();
        view_.portfolioName = dir_.file(name);
        table_->QuoteCount = 7;
        table_->RowsStored = 5;
        loads_.Start(std::make_unique<quote::LoadnProcess>(
            *table_, parser_, view_, quote::QuoteServer{"127.0.0.1", 9}, kDelayedLoadTiming));
        ASSERT_TRUE(testsupport::WaitFor([&] { return view_.outcome.has_value(); }));
        loads_.Join();

        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].caption, "Alter");
        // The box names the file and the system's reason after the words it has always had.
        EXPECT_EQ(messages[0].text, "File in use by another application.\n\nThe portfolio " +
                                        dir_.file(name) + " cannot be opened: " + reason + ".");
        EXPECT_EQ(messages[0].buttons, platform::MessageButtons::Ok);
        EXPECT_EQ(view_.calls, (std::vector<std::string>{"SetQuoteButtonEnabled 0", "ClearRowStore",
                                                         "PortfolioName", "SetQuoteButtonEnabled 1",
                                                         "LoadEnded PortfolioUnopened"}));
        EXPECT_EQ(table_->QuoteCount, 7);
        EXPECT_EQ(table_->RowsStored, 5);
    }
    EXPECT_FALSE(std::filesystem::exists(dir_.file("missing_data_qt1.txt")));
}

TEST_F(DelayedLoaderTest, ConnectionLostInBatchTwoKeepsEarlierRowsAndShowsNoCounts) {
    testsupport::RawServerOptions options = ListingEverything();
    options.acceptLimit = 2;  // batches 0 and 1; then nobody listens
    RawServer server(options);
    const int fdsBefore = testsupport::OpenFdCount();
    // 60 symbols make batches 0, 1 and 2. Two accepted connections serve the first two, so 2 * 20
    // = 40 rows and 40 capture lines remain.
    Load(Numbered(60), server);
    EXPECT_EQ(testsupport::OpenFdCount(), fdsBefore) << "portfolio, capture file and sockets";

    EXPECT_EQ(view_.outcome, quote::LoadOutcome::ConnectionLost);
    EXPECT_EQ(view_.rows.size(), 40u);
    EXPECT_EQ(table_->RowsStored, 40);
    EXPECT_FALSE(view_.counts.has_value());
    EXPECT_FALSE(view_.gridRowCount.has_value());
    EXPECT_EQ(view_.automaticSorts, 0);
    EXPECT_EQ(Tail(3),
              (std::vector<std::string>{"ShowStatus Connection lost...Reload quotes",
                                        "SetQuoteButtonEnabled 1", "LoadEnded ConnectionLost"}));
    EXPECT_EQ(CaptureLines().size(), 40u);
}

// A site that takes the connection and sends nothing, in every attempt of a batch, is a lost
// connection: the rows of the earlier batches stay, no counts, no "Done". A batch whose attempts
// got some bytes, however few, keeps the three fetches and then its not-found rows.
TEST_F(DelayedLoaderTest, ABatchWithoutAByteInAnyAttemptIsALostConnection) {
    struct Case {
        const char* name;
        std::vector<RawReply> batchTwo;  // the replies to batch 2's attempts
        quote::LoadOutcome outcome;
        std::size_t rows;
    };
    const RawReply closed{""};
    const RawReply reset{"", 0, true};
    const RawReply silent{"", 5000};  // cut by the receive limit of the load
    const RawReply shortPage{"HTTP/1.1 200 OK\n\nshort"};
    const Case cases[] = {
        {"closed at once", {closed, closed, closed}, quote::LoadOutcome::ConnectionLost, 40},
        {"reset", {reset, reset, reset}, quote::LoadOutcome::ConnectionLost, 40},
        {"silent", {silent, silent, silent}, quote::LoadOutcome::ConnectionLost, 40},
        {"one short page among them",
         {closed, shortPage, closed},
         quote::LoadOutcome::Completed,
         60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fresh view removes the outcome of the previous case, which would otherwise satisfy
        // the wait below before this load has ended.
        view_ = RecordingDelayedView();
        testsupport::RawServerOptions options;
        // The index counts requests from 0: 0 and 1 belong to the first two batches, 2 to 4 are
        // the three attempts at batch 2 and map to batchTwo[0] to batchTwo[2].
        options.responder = [&c](int index, const std::string& request) {
            if (index < 2) {
                return RawReply{DelayedPage(request, {})};
            }
            const std::size_t attempt = static_cast<std::size_t>(index - 2);
            return attempt < c.batchTwo.size() ? c.batchTwo[attempt] : RawReply{""};
        };
        RawServer server(options);
        dir_.write("input.txt", Numbered(60));
        view_.portfolioName = dir_.file("input.txt");
        // Load is not used here because it fixes the timing; the limit of 300 cuts a reply that is
        // held back for 5000.
        loads_.Start(std::make_unique<quote::LoadnProcess>(
            *table_, parser_, view_, quote::QuoteServer{"127.0.0.1", server.port()},
            quote::ExchangeTiming{2000, 300, 50, 50}));
        ASSERT_TRUE(testsupport::WaitFor([&] { return view_.outcome.has_value(); }, 120000));
        loads_.Join();

        EXPECT_EQ(view_.outcome, c.outcome);
        EXPECT_EQ(view_.rows.size(), c.rows);
        EXPECT_EQ(server.connections(), 2 + quote::kShortPageAttempts)
            << "batch 2 is fetched three times, and nothing after a lost connection";
        if (c.outcome == quote::LoadOutcome::ConnectionLost) {
            EXPECT_FALSE(view_.counts.has_value());
            EXPECT_EQ(Tail(3), (std::vector<std::string>{
                                   "ShowStatus Connection lost...Reload quotes",
                                   "SetQuoteButtonEnabled 1", "LoadEnded ConnectionLost"}));
        } else {
            // Row 40 is the first of batch 2. The 26 characters reach to the end of "found", which
            // starts at column 21.
            EXPECT_EQ(view_.rows[40].text.substr(0, 26), "S40     symbol not   found");
        }
    }
}

// A retry whose host look-up fails ends its batch with not-found rows; the next batch still
// starts with its own count of attempts, so a scheduled socket-layer restart before it is kept.
// Here batch 9's page comes short once and the look-up of its retry fails: the socket layer is
// released to 0 while the worker waits before the retry, half a second into that wait of 1.5 s
// (the worker hands the window nothing it would wait for, so a window step cannot time it).
// Batch 10's restart must make the site reachable again.
TEST_F(DelayedLoaderTest, EachBatchStartsWithItsOwnCountOfShortPages) {
    ASSERT_EQ(platform::SocketLayerStartCount(), 0) << "another user of the socket layer";
    timing_.shortPageRetryWaitMs = 1500;
    constexpr auto kIntoTheWait = std::chrono::milliseconds(500);
    std::atomic<bool> shortPageServed{false};
    std::atomic<bool> drained{false};
    std::thread drainer;
    testsupport::RawServerOptions options;
    options.responder = [&](int, const std::string& request) {
        if (request.find("s=S180,") != std::string::npos && !shortPageServed.exchange(true)) {
            drainer = std::thread([&drained, kIntoTheWait] {
                std::this_thread::sleep_for(kIntoTheWait);
                while (platform::SocketLayerStartCount() > 0) {
                    platform::ReleaseSocketLayer();
                }
                drained = true;
            });
            return RawReply{"HTTP/1.1 200 OK\n\nshort"};
        }
        return RawReply{DelayedPage(request, {})};
    };
    RawServer server(options);
    Load(Numbered(220), server);
    if (drainer.joinable()) {
        drainer.join();
    }

    EXPECT_TRUE(drained);
    EXPECT_EQ(view_.outcome, quote::LoadOutcome::Completed);
    ASSERT_EQ(view_.rows.size(), 220u);
    EXPECT_EQ(view_.rows[180].text.substr(0, 26), "S180    symbol not   found");
    EXPECT_EQ(view_.rows[200].text.substr(0, 12), "S200    11:1")
        << "batch 10 skipped its restart and could not reach the site";
    EXPECT_EQ(view_.rows[219].text.substr(0, 12), "S219    11:1");
}

// Host look-ups answered by the test through the socket layer's seam, not by a name server:
// `answers` says, call by call, whether the look-up finds 127.0.0.1 (the last answer repeats).
class ScriptedLookup {
  public:
    // The installed function captures this object, so the object must live as long as the look-up
    // is in place. The destructor puts back the previous look-up, which SetHostLookup returned.
    explicit ScriptedLookup(std::vector<bool> answers) : answers_(std::move(answers)) {
        before_ = platform::SetHostLookup([this](const std::string& host, std::uint8_t(&a)[4]) {
            hosts.push_back(host);
            // The host is recorded first, so the size is the number of this call. With answers
            // {false, true}, call 1 uses index 0 and calls 2, 3 and later use index 1. The list
            // must not be empty, or the subtraction wraps.
            const size_t call = std::min(hosts.size(), answers_.size()) - 1;
            if (!answers_[call]) {
                return false;
            }
            a[0] = 127, a[1] = 0, a[2] = 0, a[3] = 1;
            return true;
        });
    }
    ~ScriptedLookup() { platform::SetHostLookup(std::move(before_)); }
    std::vector<std::string> hosts;

  private:
    std::vector<bool> answers_;
    platform::HostLookup before_;
};

TEST_F(DelayedLoaderTest, AHostNoAttemptOfTheFirstBatchCanLookUpEndsTheLoadAsLostNamingIt) {
    ScriptedLookup lookup({false});
    Load(Numbered(25), quote::QuoteServer{"quotes.mistyped", 8080});

    EXPECT_EQ(view_.outcome, quote::LoadOutcome::ConnectionLost);
    EXPECT_TRUE(view_.rows.empty()) << "no row reads \"symbol not found\"";
    // Three look-ups are the attempts of the first batch. The 25 symbols would need a second
    // batch, and a fourth entry here would show that the load had gone on to it.
    EXPECT_EQ(lookup.hosts, std::vector<std::string>(3, "quotes.mistyped"));
    EXPECT_EQ(view_.statuses.back(), quote::kStatusConnectionLost);
    ASSERT_TRUE(view_.source.has_value());
    EXPECT_NE(view_.source->unreachable.find("quotes.mistyped"), std::string::npos);
    EXPECT_NE(view_.source->unreachable.find("TICKLANE_QUOTE_HOST"), std::string::npos);
}

TEST_F(DelayedLoaderTest, ALookUpThatFailsOnceKeepsTheLoadGoingAndOneLookUpServesTheLoad) {
    RawServer server(ListingEverything());
    {
        // The second attempt of the first batch finds the host: every row is quoted.
        ScriptedLookup lookup({false, true});
        Load(Numbered(25), quote::QuoteServer{"quotes.example", server.port()});
        EXPECT_EQ(view_.outcome, quote::LoadOutcome::Completed);
        ASSERT_EQ(view_.rows.size(), 25u);
        EXPECT_EQ(view_.rows[24].text.substr(0, 12), "S24     11:1");
    }
    {
        // The host is looked up once a load: the second batch goes to the address the first
        // found, whatever a later look-up would say.
        ScriptedLookup lookup({true, false});
        view_ = RecordingDelayedView{};
        view_.portfolioName = dir_.file("input.txt");
        Load(Numbered(25), quote::QuoteServer{"quotes.example", server.port()});
        EXPECT_EQ(view_.outcome, quote::LoadOutcome::Completed);
        ASSERT_EQ(view_.rows.size(), 25u);
        EXPECT_EQ(view_.rows[19].text.substr(0, 12), "S19     11:1");
        EXPECT_EQ(view_.rows[24].text.substr(0, 12), "S24     11:1");
        EXPECT_EQ(lookup.hosts.size(), 1u);
    }
}

TEST_F(DelayedLoaderTest, ShortPageIsFetchedAgainAtMostThreeTimes) {
    // The first batch's page comes short on the first try only; the second batch's always.
    testsupport::RawServerOptions options;
    options.responder = [firstBatchTries = 0](int, const std::string& request) mutable {
        const bool firstBatch = request.find("s=S0,") != std::string::npos;
        // The counter moves only for requests of the first batch, because the left side of the ||
        // already decides for the others. The first try gets the short page and the second the
        // full one.
        if (!firstBatch || ++firstBatchTries == 1) {
            return RawReply{"HTTP/1.1 200 OK\n\nshort"};
        }
        return RawReply{DelayedPage(request, {})};
    };
    RawServer server(options);
    Load(Numbered(22), server);

    std::vector<std::string> paths;
    for (const std::string& request : server.requests()) {
        paths.push_back(PathOf(request));
    }
    std::string firstPath = "/q/cq?s=S0";
    for (int i = 1; i < 20; ++i) {
        firstPath += ",S" + std::to_string(i);
    }
    firstPath += "&d=v1";
    const std::string secondPath = "/q/cq?s=S20,S21&d=v1";
    // Two fetches for the first batch and three for the second. After the third short page the
    // load stops asking, and S20 and S21 become not-found rows.
    EXPECT_EQ(paths,
              (std::vector<std::string>{firstPath, firstPath, secondPath, secondPath, secondPath}));
    EXPECT_EQ(view_.outcome, quote::LoadOutcome::Completed);
    ASSERT_EQ(view_.rows.size(), 22u);
    EXPECT_EQ(view_.rows[19].text.substr(0, 12), "S19     11:1");
    EXPECT_EQ(view_.rows[21].text.substr(0, 12), "S21     symb");
}

TEST_F(DelayedLoaderTest, TwentyOneSymbolsTakeTwoRequests) {
    RawServer server(ListingEverything());
    Load(Numbered(21, 100), server);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // S100 to S119 fill the first request, and S120 is left alone and gets the filler. The filler
    // makes no row, hence 21 rows and not 22.
    EXPECT_EQ(PathOf(requests[1]), "/q/cq?s=S120,xxxx&d=v1");
    EXPECT_EQ(view_.rows.size(), 21u);
    EXPECT_EQ(view_.gridRowCount, 21);
}

TEST_F(DelayedLoaderTest, EmptyPortfolioCompletesWithoutAConnection) {
    RawServer server(ListingEverything());
    Load("", server);
    EXPECT_EQ(server.connections(), 0);
    EXPECT_EQ(view_.outcome, quote::LoadOutcome::Completed);
    EXPECT_EQ(view_.counts, (std::array<int, 3>{0, 0, 0}));
    // The grid keeps one row even when the load stored none, so this is 1 while the counts are all
    // 0.
    EXPECT_EQ(view_.gridRowCount, 1);
    EXPECT_EQ(view_.statuses.back(), quote::kStatusDone);
    EXPECT_TRUE(dir_.read("input_data_qt1.txt").empty());
    EXPECT_TRUE(std::filesystem::exists(dir_.file("input_data_qt1.txt")));
}

TEST_F(DelayedLoaderTest, OnlyTheFirst2000SymbolsAreAskedFor) {
    RawServer server(ListingEverything());
    Load(Numbered(2001), server);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 100u);
    EXPECT_TRUE(PathOf(requests.back()).ends_with(",S1999&d=v1"));
    // QuoteCount covers the lines of the portfolio, also those past the limit, while RowsStored
    // stops at 2000. The last symbol asked for is therefore S1999, and S2000 has no row.
    EXPECT_EQ(table_->QuoteCount, 2001);
    EXPECT_EQ(table_->RowsStored, 2000);
    EXPECT_EQ(view_.counts, (std::array<int, 3>{2000, 0, 0}));
    EXPECT_EQ(view_.gridRowCount, 2000);
    // The capture file is reopened for appending at the socket layer's scheduled restarts.
    EXPECT_EQ(CaptureLines().size(), 2000u);
}

TEST_F(DelayedLoaderTest, EmptyLineEndsTheListAndStaleRowsAreNotCounted) {
    // Rows 2 and 3 hold an earlier load's falls; this load stores only rows 0 and 1.
    table_->Quotes[2] = testsupport::QuoteWithPercent(-5.0f);
    table_->Quotes[3] = testsupport::QuoteWithPercent(-5.0f);
    RawServer server(ListingEverything());
    Load("IBM\nMSFT\n\nT\n", server);

    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(PathOf(server.requests()[0]), "/q/cq?s=IBM,MSFT&d=v1");
    EXPECT_EQ(table_->QuoteCount, 4);
    EXPECT_EQ(table_->RowsStored, 2);
    EXPECT_EQ(view_.counts, (std::array<int, 3>{2, 0, 0}));
    EXPECT_EQ(view_.gridRowCount, 2);
}

// The next batch's request goes out before a page is parsed, yet only where the sequence of
// batches asks for it: the list ends at its first empty line wherever that falls, even with
// symbols after it.
TEST_F(DelayedLoaderTest, AnEmptyLineEndsTheRequestsWhereverItFalls) {
    struct Case {
        std::string portfolio;
        std::size_t requests;
        std::size_t rows;
    };
    const Case cases[] = {
        {Numbered(19) + "\n" + Numbered(30, 100), 1, 19},  // inside the first batch
        {Numbered(20) + "\n" + Numbered(30, 100), 1, 20},  // at the start of the second
        {Numbered(25) + "\n" + Numbered(30, 100), 2, 25},
        {Numbered(40), 2, 40},
    };
    for (const Case& c : cases) {
        RawServer server(ListingEverything());
        view_ = RecordingDelayedView{};
        Load(c.portfolio, server);
        EXPECT_EQ(server.requests().size(), c.requests) << c.portfolio.size();
        EXPECT_EQ(view_.rows.size(), c.rows) << c.portfolio.size();
        EXPECT_EQ(view_.outcome, quote::LoadOutcome::Completed);
        EXPECT_EQ(CaptureLines().size(), c.rows);
    }
}

TEST_F(DelayedLoaderTest, LoadGoesOnWithoutACaptureFileWhenItCannotBeCreated) {
    // A folder under the capture file's name keeps the file from being created, while the
    // portfolio beside it can still be read.
    std::filesystem::create_directory(dir_.file("input_data_qt1.txt"));
    RawServer server(ListingEverything());
    Load("IBM\nT\n", server);
    EXPECT_EQ(view_.outcome, quote::LoadOutcome::Completed);
    EXPECT_EQ(view_.rows.size(), 2u);
}

TEST(CaptureFileNameTest, DropsTxtOnlyAndKeepsTheFolder) {
    struct Case {
        std::string portfolio;
        std::string capture;
    };
    // The suffix is added to the name after a final ".txt" has been removed. Another extension, or
    // a ".txt" in the middle, stays in the name, and a long name is not cut.
    const Case cases[] = {
        {"input.txt", "input_data_qt1.txt"},
        {"/home/u/lists/tech.txt", "/home/u/lists/tech_data_qt1.txt"},
        {"watch", "watch_data_qt1.txt"},
        {"a.csv", "a.csv_data_qt1.txt"},
        {"x.txt.bak", "x.txt.bak_data_qt1.txt"},
        {std::string(60, 'p') + ".txt", std::string(60, 'p') + "_data_qt1.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quote::CaptureFileName(c.portfolio, quote::kDelayedCaptureSuffix), c.capture);
    }
    // The real-time suffix gives a different file for the same portfolio, so loads on both tabs do
    // not write into one capture file.
    EXPECT_EQ(quote::CaptureFileName("input.txt", quote::kRtCaptureSuffix), "input_data_qt2.txt");
}

}  // namespace
