// Portfolios of every bad shape through both loaders, one table. Each gets its defined outcome,
// every request that leaves for the server stays one request line with its symbols
// percent-encoded, and nothing but the capture file is written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/MessageBox.h"
#include "quote/QuoteTexts.h"
#include "support/FaultLoads.h"
#include "support/FaultSite.h"
#include "support/QuoteSiteProcess.h"
#include "support/RawServer.h"

namespace {

using testsupport::Tab;

using testsupport::kQuickTiming;
constexpr int kDelayedLimit = 2000;  // symbols a delayed load asks for
constexpr int kRtLimit = 60;         // symbols a real-time load asks for

std::string Repeat(const std::string& line, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += line;
    }
    return out;
}

std::string Binary() {
    // Every byte value but the line feed and the two that end a symbol list (0 and 0xFF) at a
    // line start, in lines of 50.
    std::string bytes;
    for (int value = 1; value < 255; ++value) {
        if (value != '\n') {
            bytes += static_cast<char>(value);
        }
        if (value % 50 == 0) {
            bytes += '\n';
        }
    }
    return bytes + "\n";
}

struct BadPortfolio {
    const char* name;
    std::string bytes;  // the file's content, when it is a file
    // Makes the portfolio at path some other way than by writing bytes (null: write them).
    std::function<void(const std::string& path)> make;
    std::optional<quote::LoadOutcome> outcome;
    int delayedRows = 0;
    int rtRows = 0;
    int found = 0;  // rows with a quote (all others are not-found rows), on both tabs
    std::vector<std::string> inRequest = {};  // what the first request path must hold
};

const std::vector<BadPortfolio>& Cases() {
    static const std::vector<BadPortfolio> cases = {
        {"Missing", "", [](const std::string&) {}, quote::LoadOutcome::PortfolioUnopened},
        {"Unreadable", "IBM\n",
         [](const std::string& path) {
             std::ofstream(path) << "IBM\n";
             ::chmod(path.c_str(), 0);
         },
         quote::LoadOutcome::PortfolioUnopened},
        {"Directory", "", [](const std::string& path) { std::filesystem::create_directory(path); },
         quote::LoadOutcome::PortfolioUnopened},
        {"Empty", "", nullptr, quote::LoadOutcome::Completed, 0, 0, 0},
        // Pieces of 79 characters with no line feed among them become slots of their own.
        {"Binary", Binary(), nullptr, quote::LoadOutcome::Completed, 6, 6, 0, {"%01%02"}},
        {"CrLf",
         "IBM\r\nMSFT\r\n",
         nullptr,
         quote::LoadOutcome::Completed,
         2,
         2,
         2,
         {"s=IBM,MSFT&"}},
        // Each 500-character line reads as 7 pieces, each kept to 6 characters.
        {"Lines500Long",
         Repeat(std::string(500, 'A') + "\n", 3),
         nullptr,
         quote::LoadOutcome::Completed,
         21,
         21,
         0,
         {"s=AAAAAA,AAAAAA,"}},
        {"TenThousandLines", Repeat(testsupport::kListedPortfolio, 400), nullptr,
         quote::LoadOutcome::Completed, kDelayedLimit, kRtLimit, -1},
        {"Blank",
         "I BM\nIBM \n",
         nullptr,
         quote::LoadOutcome::Completed,
         2,
         2,
         1,
         {"s=I%20BM,IBM&"}},
        {"CarriageReturn",
         "I\rBM\nMSFT\n",
         nullptr,
         quote::LoadOutcome::Completed,
         2,
         2,
         1,
         {"s=I%0DBM,MSFT&"}},
        {"UrlPunctuation",
         "A#B\nA&B\nA%B\nA?B\nA/B\n",
         nullptr,
         quote::LoadOutcome::Completed,
         5,
         5,
         0,
         {"s=A%23B,A%26B,A%25B,A%3FB,A%2FB&"}},
        // A line starting with 0xFF marks the end of the list.
        {"NonAscii",
         "\xC3\xA9T\nIBM\n\xFF\nMSFT\n",
         nullptr,
         quote::LoadOutcome::Completed,
         2,
         2,
         1,
         {"s=%C3%A9T,IBM&"}},
    };
    return cases;
}

// A request as the loader must send it: "GET <path> HTTP/1.1", the Host line, an empty line,
// each ended by CR LF, and a path of unreserved characters, the query's own punctuation and %XX
// escapes only.
::testing::AssertionResult OneSafeRequestLine(const std::string& request) {
    const std::size_t lineEnd = request.find("\r\n");
    if (lineEnd == std::string::npos || request.compare(0, 4, "GET ") != 0) {
        return ::testing::AssertionFailure() << "not a request: " << request;
    }
    const std::string line = request.substr(0, lineEnd);
    const std::string suffix = " HTTP/1.1";
    if (line.size() < 4 + suffix.size() ||
        line.compare(line.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return ::testing::AssertionFailure() << "request line broken: " << line;
    }
    const std::string path = line.substr(4, line.size() - 4 - suffix.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        if (c == '%') {
            if (i + 2 >= path.size() || !std::isxdigit(static_cast<unsigned char>(path[i + 1])) ||
                !std::isxdigit(static_cast<unsigned char>(path[i + 2]))) {
                return ::testing::AssertionFailure() << "bad escape in " << path;
            }
            continue;
        }
        if (!std::isalnum(c) &&
            std::string("-._~/?=&,").find(static_cast<char>(c)) == std::string::npos) {
            return ::testing::AssertionFailure() << "raw byte " << int(c) << " in " << path;
        }
    }
    const std::string rest = request.substr(lineEnd + 2);
    if (!rest.starts_with("Host: ") || rest.find("\r\n") != rest.size() - 4 ||
        !rest.ends_with("\r\n\r\n")) {
        return ::testing::AssertionFailure() << "more than a Host line follows: " << request;
    }
    return ::testing::AssertionSuccess();
}

class BadPortfolioTest : public ::testing::TestWithParam<std::tuple<Tab, int>> {
  protected:
    static void SetUpTestSuite() { site_ = std::make_unique<testsupport::QuoteSiteProcess>(); }
    static void TearDownTestSuite() { site_.reset(); }
    void TearDown() override { platform::SetMessageHandler({}); }

    static inline std::unique_ptr<testsupport::QuoteSiteProcess> site_;
};

TEST_P(BadPortfolioTest, DefinedOutcomeAndSafeRequests) {
    ASSERT_TRUE(site_->started()) << site_->failure().toStdString();
    const auto [tab, index] = GetParam();
    const BadPortfolio& bad = Cases()[static_cast<std::size_t>(index)];
    testsupport::TempDir dir;
    const std::string path = dir.file("bad.txt");
    if (bad.make) {
        bad.make(path);
    } else {
        dir.write("bad.txt", bad.bytes);
    }
    if (std::string(bad.name) == "Unreadable" && ::access(path.c_str(), R_OK) == 0) {
        GTEST_SKIP() << "running as root: a file without permissions is still readable "
                        "(scripts/test-as-user runs this case as a user)";
    }
    std::vector<std::string> messages;
    std::mutex messagesMutex;
    platform::SetMessageHandler([&](const platform::MessageRequest& request) {
        std::lock_guard<std::mutex> lock(messagesMutex);
        messages.push_back(request.caption + ": " + request.text);
        return platform::MessageAnswer::Ok;
    });

    // The site's answers, through a server that keeps every request as it arrived.
    testsupport::RawServerOptions options;
    const std::uint16_t sitePort = site_->port();
    options.responder = [sitePort](int, const std::string& request) {
        return testsupport::RawReply{testsupport::FetchRaw(sitePort, request)};
    };
    testsupport::RawServer server(options);
    const testsupport::LoadRecord load =
        testsupport::RunLoad(tab, path, {"127.0.0.1", server.port()}, kQuickTiming, 300000);
    server.stop();

    ASSERT_TRUE(load.ended);
    EXPECT_EQ(load.outcome, bad.outcome);
    EXPECT_TRUE(load.buttonEnabled);
    for (const std::string& request : server.requests()) {
        EXPECT_TRUE(OneSafeRequestLine(request));
    }
    if (bad.outcome == quote::LoadOutcome::PortfolioUnopened) {
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(
            messages[0].rfind(std::string(quote::kErrorCaption) + ": " + quote::kFileInUseText +
                                  "\n\nThe portfolio " + path + " cannot be opened: ",
                              0),
            0u)
            << messages[0];
        EXPECT_EQ(server.connections(), 0);
        EXPECT_TRUE(load.rows.empty());
        return;
    }
    EXPECT_TRUE(messages.empty());
    const int rows = tab == Tab::Delayed ? bad.delayedRows : bad.rtRows;
    EXPECT_EQ(static_cast<int>(load.rows.size()), rows);
    int found = 0;
    for (const std::string& row : load.rows) {
        found += testsupport::RowIsNotFound(row) ? 0 : 1;
    }
    EXPECT_EQ(found, bad.found < 0 ? rows : bad.found);
    if (!bad.inRequest.empty()) {
        ASSERT_FALSE(server.requests().empty());
        for (const std::string& part : bad.inRequest) {
            EXPECT_NE(server.requests().front().find(part), std::string::npos)
                << part << " not in " << server.requests().front();
        }
    }
    // Nothing is written beside the portfolio but its capture file.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "bad.txt" || name == "bad_data_qt1.txt" || name == "bad_data_qt2.txt")
            << name;
    }
}

INSTANTIATE_TEST_SUITE_P(BothLoaders, BadPortfolioTest,
                         ::testing::Combine(::testing::Values(Tab::Delayed, Tab::RealTime),
                                            ::testing::Range(0, static_cast<int>(Cases().size()))),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == Tab::Delayed
                                                    ? "Delayed_"
                                                    : "RealTime_") +
                                    Cases()[static_cast<std::size_t>(std::get<1>(info.param))].name;
                         });

}  // namespace
