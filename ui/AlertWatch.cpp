#include "ui/AlertWatch.h"

namespace ui {

namespace {

std::vector<quote::AlertFiring> CheckRules(quote::AlertState& state, const std::string& portfolio,
                                           const std::vector<quote::QuoteReading>& readings) {
    // Without a rules file there are no alerts: the window asks nothing of the user then.
    const platform::Result<quote::AlertRules> rules =
        quote::ReadAlertsFile(quote::AlertsFileName(portfolio));
    if (!rules) {
        return {};
    }
    return state.Check(rules.value().rules, readings);
}

}  // namespace

std::vector<quote::AlertFiring> AlertWatch::CheckDelayed(const std::string& portfolio,
                                                         const quote::QuoteTable& table) {
    return CheckRules(delayed_, portfolio, quote::ReadingsOf(quote::QuotesOf(table)));
}

std::vector<quote::AlertFiring> AlertWatch::CheckRealTime(const std::string& portfolio,
                                                          const quote::RtQuoteTable& table) {
    return CheckRules(realTime_, portfolio, quote::ReadingsOf(quote::QuotesOf(table)));
}

}  // namespace ui
