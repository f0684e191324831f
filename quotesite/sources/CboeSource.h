#pragma once

#include "quotesite/sources/PerSymbolSource.h"

namespace quotesite {

struct CboeSettings : PerSymbolSettings {
    CboeSettings() { upstream = QUrl(QStringLiteral("https://cdn.cboe.com")); }
};

// A gateway to Cboe's key-less delayed quote files (about 15 minutes late): one request per
// symbol, last trade, bid and ask, no after-hours price and no history.
class CboeSource : public PerSymbolSource {
  public:
    CboeSource(CboeSettings settings, SiteClock clock, QObject* parent = nullptr);

    const char* footNote() const override;

  protected:
    std::optional<FetchRequest> requestFor(const QByteArray& symbol, int attempt) const override;
    ReadOutcome read(const QByteArray& symbol, const FetchOutcome& outcome) const override;
};

}  // namespace quotesite
