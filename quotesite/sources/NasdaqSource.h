#pragma once

#include "quotesite/sources/PerSymbolSource.h"

namespace quotesite {

struct NasdaqSettings : PerSymbolSettings {
    NasdaqSettings() { upstream = QUrl(QStringLiteral("https://api.nasdaq.com")); }
};

// A gateway to Nasdaq's key-less JSON quotes: one request per symbol, last trade, bid, ask and
// the extended-hours trade. It gives no history.
class NasdaqSource : public PerSymbolSource {
  public:
    NasdaqSource(NasdaqSettings settings, SiteClock clock, QObject* parent = nullptr);

    const char* footNote() const override;

  protected:
    std::optional<FetchRequest> requestFor(const QByteArray& symbol, int attempt) const override;
    ReadOutcome read(const QByteArray& symbol, const FetchOutcome& outcome) const override;
};

}  // namespace quotesite
