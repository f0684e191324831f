#include "ui/AlertWatch.h"

#include <cstring>

namespace ui {

std::vector<quote::RtFields> RtRowsShown(const RowTextStore& store,
                                         const quote::RtQuoteTable& table) {
    std::vector<quote::RtFields> rows;
    const int count = std::min(store.LineCount(), quote::kTableCapacity);
    rows.reserve(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row) {
        const char* text = store.LineAt(row).text;
        rows.push_back(
            quote::ReadRtFields(std::string_view(text, strnlen(text, RowTextStore::kLineCapacity)),
                                table.ChangeIndicators[row]));
    }
    return rows;
}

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
    return CheckRules(delayed_, portfolio, quote::ReadingsOf(quote::ReadDelayedRows(table)));
}

std::vector<quote::AlertFiring> AlertWatch::CheckRealTime(const std::string& portfolio,
                                                          const RowTextStore& store,
                                                          const quote::RtQuoteTable& table) {
    return CheckRules(realTime_, portfolio, quote::ReadingsOf(RtRowsShown(store, table)));
}

}  // namespace ui
