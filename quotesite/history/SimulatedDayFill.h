#pragma once

#include "quotesite/SiteClock.h"
#include "quotesite/history/DayFill.h"
#include "quotesite/sources/Listing.h"

namespace quotesite {

// The simulated market's day, minute by minute, as its pages show it: a kept path of it is
// filled from the open, whenever the site started.
class SimulatedDayFill : public DayFill {
  public:
    SimulatedDayFill(Listing listing, quint32 seed, SiteClock clock);

    std::optional<SymbolPoint> latest(const QByteArray& symbol) const override;
    std::vector<Minute> between(const QByteArray& symbol, const QDate& date, int fromMinuteOfDay,
                                int toMinuteOfDay) const override;

  private:
    const Listing listing_;  // read on both threads, never changed
    const quint32 seed_;
    const SiteClock clock_;
};

}  // namespace quotesite
