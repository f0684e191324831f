#include "app/HeadlessListing.h"

#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/MessageBox.h"
#include "quote/LoadnProcess.h"
#include "quote/LoadnProcessRt.h"
#include "quote/QuoteServer.h"
#include "quote/QuoteSession.h"
#include "quote/QuoteTexts.h"


namespace {

constexpr int kExitLoadFailed = 1;
constexpr const char* kAnsiGreen = "\033[32m";
constexpr const char* kAnsiRed = "\033[31m";
constexpr const char* kAnsiReset = "\033[0m";

std::string_view WithoutTrailingBlanks(std::string_view text) {
    const auto last = text.find_last_not_of(' ');
    return text.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

// The outcome of the load, told by its last step.
struct LoadWait {
    void End(quote::LoadOutcome ended) { outcome = ended; }
    quote::LoadOutcome outcome = quote::LoadOutcome::Completed;
};

class HeadlessDelayedView : public quote::DelayedQuoteView {
  public:
    HeadlessDelayedView(std::string portfolio, LoadWait& wait)
        : portfolio_(std::move(portfolio)), wait_(wait) {}

    void SetQuoteButtonEnabled(bool) override {}
    void ClearRowStore() override {}
    std::string PortfolioName() override { return portfolio_; }
    void FocusPortfolio() override {}
    void ShowStatus(const char*) override {}
    void AddRowToViews(const quote::QuoteRow&, std::uint32_t) override {}
    void ShowCounts(int advancers, int decliners, int unchanged) override {
        counts_ = "Adv " + std::to_string(advancers) + "  Decl " + std::to_string(decliners) +
                  "  UnChg " + std::to_string(unchanged);
    }
    void ApplyAutomaticSort() override {}  // the listing keeps portfolio order
    void SetGridRowCount(int) override {}
    void LoadEnded(quote::LoadOutcome outcome) override { wait_.End(outcome); }

    const std::string& counts() const { return counts_; }

  private:
    std::string portfolio_;
    LoadWait& wait_;
    std::string counts_;
};

class HeadlessRtView : public quote::RtQuoteView {
  public:
    HeadlessRtView(std::string portfolio, LoadWait& wait)
        : portfolio_(std::move(portfolio)), wait_(wait) {}

    void SetQuoteButtonEnabled(bool) override {}
    void ClearRowStore() override { lines_.clear(); }
    std::string PortfolioName() override { return portfolio_; }
    void FocusPortfolio() override {}
    void ShowStatus(const char*) override {}
    void AddRtRowToViews(const quote::RtQuoteRow& row, std::uint32_t, bool notAvailable) override {
        std::string text = row.Text;
        if (notAvailable) {
            const quote::RowSlice symbol = quote::kRt1Slices[0];
            text = text.substr(0, symbol.length);
            text.resize(symbol.length, ' ');
            text += quote::kNotAvailableCell;
        }
        lines_.emplace_back(WithoutTrailingBlanks(text));
    }
    void SetGridRowCount(int) override {}
    void LoadEnded(quote::LoadOutcome outcome) override { wait_.End(outcome); }

    const std::vector<std::string>& lines() const { return lines_; }

  private:
    std::string portfolio_;
    LoadWait& wait_;
    std::vector<std::string> lines_;
};

// The message of a failed load; the box of an unopened portfolio has already said it.
int ReportFailure(quote::LoadOutcome outcome, std::FILE* err) {
    if (outcome == quote::LoadOutcome::ConnectionLost) {
        std::fprintf(err, "%s\n", quote::kStatusConnectionLost);
    }
    return kExitLoadFailed;
}

int ListDelayed(const std::string& portfolio, std::FILE* out, std::FILE* err) {
    QuoteSession& session = DefaultQuoteSession();
    LoadWait wait;
    HeadlessDelayedView view(portfolio, wait);
    // The load runs here, on this thread, its steps inline: with no window there is nothing to
    // hand a step over to.
    quote::LoadnProcess(session.QuoteTbl, session.DelayedParser, view, quote::CurrentQuoteServer())
        .RunInline();
    const quote::LoadOutcome outcome = wait.outcome;
    if (outcome != quote::LoadOutcome::Completed) {
        return ReportFailure(outcome, err);
    }

    const bool colour = ::isatty(::fileno(out)) == 1;
    const quote::QuoteTable& table = session.QuoteTbl;
    for (int row = 0; row < table.RowsStored; ++row) {
        // Printed from the table in place: no copy per row.
        const std::string_view text = WithoutTrailingBlanks(table.Rows[row].Text);
        const int length = static_cast<int>(text.size());
        if (colour) {
            const char* ansi = table.PctChanges[row] < 0 ? kAnsiRed : kAnsiGreen;
            std::fprintf(out, "%s%.*s%s\n", ansi, length, text.data(), kAnsiReset);
        } else {
            std::fprintf(out, "%.*s\n", length, text.data());
        }
    }
    std::fprintf(out, "%s\n", view.counts().c_str());
    std::fflush(out);
    return 0;
}

int ListRealTime(const std::string& portfolio, std::FILE* out, std::FILE* err) {
    QuoteSession& session = DefaultQuoteSession();
    LoadWait wait;
    HeadlessRtView view(portfolio, wait);
    quote::LoadnProcessRt(session.RtQuoteTbl, session.RtParser, view, quote::CurrentQuoteServer())
        .RunInline();
    const quote::LoadOutcome outcome = wait.outcome;
    if (outcome != quote::LoadOutcome::Completed) {
        return ReportFailure(outcome, err);
    }
    for (const std::string& line : view.lines()) {
        std::fprintf(out, "%s\n", line.c_str());
    }
    std::fflush(out);
    return 0;
}

}  // namespace

int RunHeadlessListing(const std::string& portfolio, bool realtime, std::FILE* out,
                       std::FILE* err) {
    platform::SetMessageHandler([err](const platform::MessageRequest& request) {
        std::fprintf(err, "%s\n", request.text.c_str());
        std::fflush(err);
        return platform::MessageAnswer::Ok;
    });
    const int status =
        realtime ? ListRealTime(portfolio, out, err) : ListDelayed(portfolio, out, err);
    platform::SetMessageHandler({});
    return status;
}

int RunHeadlessListing(const std::string& portfolio, bool realtime) {
    return RunHeadlessListing(portfolio, realtime, stdout, stderr);
}
