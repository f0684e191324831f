#pragma once

#include <string>
#include <vector>

#include "quote/PriceAlerts.h"
#include "quote/QuoteTable.h"
#include "quote/RtQuoteTable.h"

namespace ui {

// The price alerts of the window: after each completed load of a tab, the rules of the alerts
// file beside that tab's portfolio are checked against the load's quotes. Each tab remembers its
// own rule states, as the two tabs load on their own.
class AlertWatch {
  public:
    std::vector<quote::AlertFiring> CheckDelayed(const std::string& portfolio,
                                                 const quote::QuoteTable& table);
    std::vector<quote::AlertFiring> CheckRealTime(const std::string& portfolio,
                                                  const quote::RtQuoteTable& table);

  private:
    quote::AlertState delayed_;
    quote::AlertState realTime_;
};

}  // namespace ui
