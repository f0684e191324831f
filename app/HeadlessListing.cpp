#include "app/HeadlessListing.h"

#include "app/StartSteps.h"

#include <unistd.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/FileOps.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "quote/DayPathFetch.h"
#include "quote/Holdings.h"
#include "quote/HoldingsListing.h"
#include "quote/ListingWriter.h"
#include "quote/LoadnProcess.h"
#include "quote/LoadnProcessRt.h"
#include "quote/Palette.h"
#include "quote/PortfolioReader.h"
#include "quote/PriceAlerts.h"
#include "quote/QuoteServer.h"
#include "quote/QuoteSession.h"
#include "quote/QuoteTexts.h"
#include "quote/RowLayout.h"

namespace {

using platform::ExitStatus;

std::string_view WithoutTrailingBlanks(std::string_view text) {
    const auto last = text.find_last_not_of(' ');
    return text.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

// The outcome of the load and where its quotes came from, told by its last step.
struct LoadWait {
    void End(quote::LoadOutcome ended) { outcome = ended; }
    quote::LoadOutcome outcome = quote::LoadOutcome::Completed;
    quote::SourceReport report;
    std::vector<std::string> listNotes;  // what the load did not load of its list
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
        counts_ = {advancers, decliners, unchanged};
    }
    void ApplyAutomaticSort() override {}  // the listing keeps portfolio order
    void SetGridRowCount(int) override {}
    void ShowSource(const quote::SourceReport& report) override { wait_.report = report; }
    void ShowListNotes(const std::vector<std::string>& notes) override { wait_.listNotes = notes; }
    void LoadEnded(quote::LoadOutcome outcome) override { wait_.End(outcome); }

    const quote::MoveCounts& counts() const { return counts_; }

  private:
    std::string portfolio_;
    LoadWait& wait_;
    quote::MoveCounts counts_;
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
    void ShowSource(const quote::SourceReport& report) override { wait_.report = report; }
    void ShowListNotes(const std::vector<std::string>& notes) override { wait_.listNotes = notes; }
    void LoadEnded(quote::LoadOutcome outcome) override { wait_.End(outcome); }

    const std::vector<std::string>& lines() const { return lines_; }

  private:
    std::string portfolio_;
    LoadWait& wait_;
    std::vector<std::string> lines_;
};

// The message of a failed load; the box of an unopened portfolio has already said it.
ExitStatus ReportFailure(const LoadWait& wait, std::FILE* err) {
    if (wait.outcome == quote::LoadOutcome::ConnectionLost) {
        std::fprintf(err, "%s\n", quote::kStatusConnectionLost);
        if (!wait.report.unreachable.empty()) {
            std::fprintf(err, "%s: %s\n", app::kProgramName, wait.report.unreachable.c_str());
        }
    }
    return ExitStatus::Failure;
}

// One line on standard error when the prices are not real or the source was in trouble; false
// when no quote at all could be had because the source failed (the load then counts as failed).
bool ReportSource(const quote::SourceReport& report, std::FILE* err) {
    const std::string trouble = quote::SourceTroubleText(report);
    if (!trouble.empty()) {
        std::fprintf(err, "%s: %s: %s\n", app::kProgramName, quote::SourceLabel(report).c_str(),
                     trouble.c_str());
    } else if (report.source.kind == quote::SourceKind::Simulated) {
        std::fprintf(err, "%s: %s\n", app::kProgramName, quote::SourceLabel(report).c_str());
    }
    std::fflush(err);
    return !quote::NoQuoteBecauseSourceFailed(report);
}

// The alert lines of a load, or null when no alerts were asked for.
struct AlertsOfLoad {
    std::vector<std::string> lines;
    bool asked = false;
    const std::vector<std::string>* Lines() const { return asked ? &lines : nullptr; }
};

AlertsOfLoad CheckAlerts(const std::optional<quote::AlertRules>& rules,
                         const std::vector<quote::Quote>& rows) {
    AlertsOfLoad alerts;
    if (!rules) {
        return alerts;  // no rules asked for: no readings made either
    }
    alerts.asked = true;
    quote::AlertState state;
    for (const quote::AlertFiring& firing : state.Check(rules->rules, quote::ReadingsOf(rows))) {
        alerts.lines.push_back(firing.message);
    }
    return alerts;
}

// A load whose source gave no quote at all failed; else an alert that fired sets the status.
ExitStatus StatusOf(bool quoted, const AlertsOfLoad& alerts) {
    if (!quoted) {
        return ExitStatus::Failure;
    }
    return alerts.lines.empty() ? ExitStatus::Success : ExitStatus::AlertFired;
}

quote::LoadSource SourceNow(const quote::SourceReport& report) {
    const quote::QuoteServer& server = quote::CurrentQuoteServer();
    quote::LoadSource source;
    source.loadTime = quote::CurrentIsoTime();
    source.host = server.host + ":" + std::to_string(server.port);
    source.kind = report.source.kind;
    source.name = report.source.name;
    source.trouble = report.trouble;
    return source;
}

// The rise and fall colours of a terminal, in the palette the settings choose.
std::optional<quote::TerminalColours> TerminalColoursFor(std::FILE* out) {
    if (::isatty(::fileno(out)) != 1) {
        return std::nullopt;
    }
    return quote::TerminalColoursOf(
        quote::PaletteFor(platform::ProgramSettings().colourBlindPalette));
}

// The end both listings share once their load has run: a failed load is reported; else the
// source is said, the quotes' alerts checked, and write(rows, source, alerts) lists them. A
// source that gave no quote at all fails the listing, else a fired alert sets its status.
template <typename Write>
ExitStatus FinishListing(const LoadWait& wait, const std::vector<quote::Quote>& rows,
                         const std::optional<quote::AlertRules>& rules, std::FILE* err,
                         Write write) {
    if (wait.outcome != quote::LoadOutcome::Completed) {
        return ReportFailure(wait, err);
    }
    const bool quoted = ReportSource(wait.report, err);
    // A list cut short is said, so a script sees that not every line was loaded.
    for (const std::string& note : wait.listNotes) {
        std::fprintf(err, "%s: %s\n", app::kProgramName, note.c_str());
    }
    const AlertsOfLoad alerts = CheckAlerts(rules, rows);
    write(rows, SourceNow(wait.report), alerts);
    return StatusOf(quoted, alerts);
}

// The holdings currency: as typed, else as the settings keep it; empty: the default.
std::optional<quote::CurrencyUnit> ChosenCurrency(const ListingRequest& request) {
    if (request.holdingsCurrency) {
        return quote::TypedCurrencyUnit(*request.holdingsCurrency);
    }
    return quote::TypedCurrencyUnit(platform::ProgramSettings().holdingsCurrency);
}

// The holdings priced by the rows, with the exchange rates of the quote site when a figure
// needs one. Rates that cannot be had leave the figures that need them empty, said in the note.
quote::HoldingsReport PriceHoldings(const ListingRequest& request, const quote::HoldingsFile& file,
                                    const std::vector<quote::Quote>& rows) {
    const std::optional<quote::CurrencyUnit> chosen = ChosenCurrency(request);
    const quote::RatesWanted wanted = quote::RatesNeeded(file.lots, &rows, chosen);
    quote::HoldingsMoney money;
    money.currency = chosen;
    std::optional<quote::SiteRates> rates;
    if (!wanted.currencies.empty()) {
        quote::DayPathFetch fetch(quote::CurrentQuoteServer(), {}, {},
                                  [&rates, &money](quote::DayPathResults results) {
                                      if (!results.rates) {
                                          return;
                                      }
                                      if (*results.rates) {
                                          rates = std::move(results.rates->value());
                                      } else {
                                          money.noRates = results.rates->error();
                                      }
                                  });
        fetch.AlsoRates(quote::RatesRequest(wanted.currencies, wanted.dates));
        fetch.RunInline();
    }
    if (rates) {
        money.ratesSource = rates->source.name;
        if (rates->book.Empty()) {
            money.noRates =
                rates->source.trouble.empty() ? "the quote site gave none" : rates->source.trouble;
        } else {
            money.rates = &rates->book;
        }
    }
    return quote::ComputeHoldings(file.lots, &rows, money);
}

ExitStatus ListDelayed(const ListingRequest& request, const std::optional<quote::AlertRules>& rules,
                       const std::optional<quote::HoldingsFile>& holdings, std::FILE* out,
                       std::FILE* err) {
    QuoteSession& session = DefaultQuoteSession();
    LoadWait wait;
    HeadlessDelayedView view(request.portfolio, wait);
    // The load runs here, on this thread, its steps inline: with no window there is nothing to
    // hand a step over to.
    quote::LoadnProcess(session.QuoteTbl, session.DelayedParser, view, quote::CurrentQuoteServer())
        .RunHere();
    const quote::QuoteTable& table = session.QuoteTbl;
    // The quotes move out of the session's table: nothing reads them there after the listing.
    return FinishListing(
        wait, quote::TakeQuotes(session.QuoteTbl), rules, err,
        [&](const std::vector<quote::Quote>& rows, const quote::LoadSource& source,
            const AlertsOfLoad& alerts) {
            if (!holdings) {
                quote::WriteDelayedListing({out, err}, request.format, table, rows, view.counts(),
                                           source, TerminalColoursFor(out), alerts.Lines());
                return;
            }
            const quote::HoldingsReport report = PriceHoldings(request, *holdings, rows);
            quote::WriteHoldingsListing(out, request.format, report, request.portfolio,
                                        quote::HoldingsFileName(request.portfolio), source);
            for (const std::string& alert : alerts.lines) {
                std::fprintf(err, "%s%s\n", quote::kAlertLinePrefix, alert.c_str());
            }
        });
}

ExitStatus ListRealTime(const ListingRequest& request,
                        const std::optional<quote::AlertRules>& rules, std::FILE* out,
                        std::FILE* err) {
    QuoteSession& session = DefaultQuoteSession();
    LoadWait wait;
    HeadlessRtView view(request.portfolio, wait);
    quote::LoadnProcessRt(session.RtQuoteTbl, session.RtParser, view, quote::CurrentQuoteServer())
        .RunHere();
    return FinishListing(wait, quote::TakeQuotes(session.RtQuoteTbl), rules, err,
                         [&](const std::vector<quote::Quote>& rows, const quote::LoadSource& source,
                             const AlertsOfLoad& alerts) {
                             quote::WriteRtListing({out, err}, request.format, view.lines(), rows,
                                                   source, alerts.Lines());
                         });
}

// The window's box says "File in use by another application." of any portfolio it cannot open;
// a listing names the system's reason instead, which a script's user can act on.
bool PortfolioOpens(const std::string& portfolio, std::FILE* err) {
    const platform::Result<platform::File> opened = quote::OpenPortfolio(portfolio);
    if (!opened) {
        std::fprintf(err, "cannot open %s: %s\n", portfolio.c_str(), opened.error().c_str());
    }
    return opened.ok();
}

// Reads the rules of --alerts; bad lines are said on standard error and skipped.
bool ReadRequestedRules(const ListingRequest& request, std::optional<quote::AlertRules>& rules,
                        std::FILE* err) {
    if (!request.alertsFile) {
        return true;
    }
    platform::Result<quote::AlertRules> read = quote::ReadAlertsFile(*request.alertsFile);
    if (!read) {
        std::fprintf(err, "%s: cannot read the alerts file %s: %s\n", app::kProgramName,
                     request.alertsFile->c_str(), read.error().c_str());
        return false;
    }
    for (const quote::AlertLineError& error : read.value().errors) {
        std::fprintf(err, "%s:%d: %s (skipped)\n", request.alertsFile->c_str(), error.line,
                     error.message.c_str());
    }
    rules = std::move(read.value());
    return true;
}

// Reads the holdings file of --holdings; bad lines are said on standard error and skipped.
bool ReadRequestedHoldings(const ListingRequest& request,
                           std::optional<quote::HoldingsFile>& holdings, std::FILE* err) {
    if (!request.holdings) {
        return true;
    }
    const std::string path = quote::HoldingsFileName(request.portfolio);
    platform::Result<quote::HoldingsFile> read = quote::ReadHoldingsFile(path);
    if (!read) {
        std::fprintf(err, "%s: cannot read the holdings file %s: %s\n", app::kProgramName,
                     path.c_str(), read.error().c_str());
        return false;
    }
    for (const quote::HoldingsLineError& error : read.value().errors) {
        std::fprintf(err, "%s:%d: %s (skipped)\n", path.c_str(), error.line, error.message.c_str());
    }
    holdings = std::move(read.value());
    return true;
}

}  // namespace

ExitStatus RunHeadlessListing(const ListingRequest& request, std::FILE* out, std::FILE* err) {
    // A named input file that cannot be read is a mistake in the command, not a failed load.
    std::optional<quote::AlertRules> rules;
    if (!ReadRequestedRules(request, rules, err)) {
        return ExitStatus::Misuse;
    }
    std::optional<quote::HoldingsFile> holdings;
    if (!ReadRequestedHoldings(request, holdings, err)) {
        return ExitStatus::Misuse;
    }
    if (!PortfolioOpens(request.portfolio, err)) {
        return ExitStatus::Failure;
    }
    platform::SetMessageHandler([err](const platform::MessageRequest& message) {
        std::fprintf(err, "%s\n", message.text.c_str());
        std::fflush(err);
        return platform::MessageAnswer::Ok;
    });
    const ExitStatus status = request.realtime ? ListRealTime(request, rules, out, err)
                                               : ListDelayed(request, rules, holdings, out, err);
    platform::SetMessageHandler({});
    return status;
}

ExitStatus RunHeadlessListing(const std::string& portfolio, bool realtime, std::FILE* out,
                              std::FILE* err) {
    return RunHeadlessListing(ListingRequest{portfolio, realtime, quote::ListingFormat::Text, {}},
                              out, err);
}

ExitStatus RunHeadlessListing(const std::string& portfolio, bool realtime) {
    return RunHeadlessListing(portfolio, realtime, stdout, stderr);
}
