#pragma once

#include "quotesite/SiteClock.h"
#include "quotesite/sources/RatesFigures.h"

#include <utility>

// The simulated market's exchange rates: about thirty currencies against the euro, a set every
// working day since the ECB's first, each a little off its reference (within 1 %) by the day, so
// that a lot bought long ago has a rate of its own. Deterministic, answered at once, and always
// stated as simulated.
namespace quotesite {

inline constexpr char kSimulatedRatesName[] = "Simulated rates";

// The simulated rates of one working day (the days between are no publication days).
RatesDay SimulatedRatesDay(const QDate& date);

class SimulatedRates : public RatesSource {
  public:
    explicit SimulatedRates(SiteClock clock) : clock_(std::move(clock)) {}

    QByteArray describe() const override { return "simulated"; }
    void rates(const RatesAsk& ask, RatesDone done) override;

  private:
    SiteClock clock_;
};

}  // namespace quotesite
