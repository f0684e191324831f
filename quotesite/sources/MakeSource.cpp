#include "quotesite/sources/MakeSource.h"

#include "quotesite/sources/CboeSource.h"
#include "quotesite/sources/CsvFileSource.h"
#include "quotesite/sources/Listing.h"
#include "quotesite/sources/NasdaqSource.h"
#include "quotesite/sources/SimulatedSource.h"
#include "quotesite/sources/SourceChain.h"
#include "quotesite/sources/StooqSource.h"

#include <QUrl>

namespace quotesite {

namespace {

using SourceResult = platform::Result<std::unique_ptr<QuoteSource>>;

SourceResult Made(std::unique_ptr<QuoteSource> source) {
    return SourceResult::Ok(std::move(source));
}

SourceResult MakeStooq(const SiteOptions& options, const SiteClock& clock) {
    StooqSettings settings;
    settings.upstream = QUrl(UpstreamOf(options, QStringLiteral("stooq")));
    settings.refreshSeconds = options.refreshSeconds;
    settings.requestsPerMinute = options.upstreamPerMinute;
    settings.maxCachedSymbols = options.maxCachedSymbols;
    return Made(std::make_unique<StooqSource>(settings, clock));
}

// The settings every live source takes from the options.
void ApplyLimits(const SiteOptions& options, const QString& name, PerSymbolSettings& settings) {
    settings.upstream = QUrl(UpstreamOf(options, name));
    settings.refreshSeconds = options.refreshSeconds;
    settings.requestsPerMinute = options.upstreamPerMinute;
    settings.maxCachedSymbols = options.maxCachedSymbols;
}

SourceResult MakeNasdaq(const SiteOptions& options, const SiteClock& clock) {
    NasdaqSettings settings;
    ApplyLimits(options, QStringLiteral("nasdaq"), settings);
    return Made(std::make_unique<NasdaqSource>(settings, clock));
}

SourceResult MakeCboe(const SiteOptions& options, const SiteClock& clock) {
    CboeSettings settings;
    ApplyLimits(options, QStringLiteral("cboe"), settings);
    return Made(std::make_unique<CboeSource>(settings, clock));
}

// One maker per live source name; a new live source adds its line here.
SourceResult MakeLive(const QString& name, const SiteOptions& options, const SiteClock& clock) {
    if (name == QLatin1String("nasdaq")) {
        return MakeNasdaq(options, clock);
    }
    if (name == QLatin1String("cboe")) {
        return MakeCboe(options, clock);
    }
    if (name == QLatin1String("stooq")) {
        return MakeStooq(options, clock);
    }
    return SourceResult::Fail("no live source is called \"" + name.toStdString() + "\"");
}

SourceResult MakeSimulated(const SiteOptions& options, const SiteClock& clock) {
    if (options.listingsPath.isEmpty()) {
        return SourceResult::Fail("no listings.csv found; name one with --listings FILE");
    }
    platform::Result<Listing> loaded = LoadListing(options.listingsPath);
    if (!loaded.ok()) {
        return SourceResult::Fail(loaded.error());
    }
    return Made(std::make_unique<SimulatedSource>(std::move(loaded.value()), options.seed, clock));
}

SourceResult MakePriceFile(const SiteOptions& options, const SiteClock& clock) {
    auto csv = std::make_unique<CsvFileSource>(options.csvPath, clock);
    if (const platform::Status loaded = csv->load(); !loaded.ok()) {
        return SourceResult::Fail("cannot use the price file " + options.csvPath.toStdString() +
                                  ": " + loaded.error());
    }
    return Made(std::move(csv));
}

}  // namespace

SourceResult MakeSource(const SiteOptions& options, const SiteClock& clock) {
    if (options.source == QLatin1String("simulated")) {
        return MakeSimulated(options, clock);
    }
    if (options.source == QLatin1String("csv")) {
        return MakePriceFile(options, clock);
    }
    if (options.liveSources.size() == 1) {
        return MakeLive(options.liveSources.front(), options, clock);
    }
    std::vector<SourceChain::Member> members;
    for (const QString& name : options.liveSources) {
        SourceResult member = MakeLive(name, options, clock);
        if (!member.ok()) {
            return member;
        }
        members.push_back({name.toLatin1(), std::move(member.value())});
    }
    return Made(std::make_unique<SourceChain>(std::move(members), ChainSettings{}, clock));
}

}  // namespace quotesite
