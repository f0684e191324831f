#pragma once

#include "platform/Result.h"
#include "quotesite/SiteClock.h"
#include "quotesite/SiteOptions.h"
#include "quotesite/sources/QuoteSource.h"
#include "quotesite/sources/RatesFigures.h"
#include "quotesite/sources/SourceCheck.h"
#include "quotesite/sources/SourceDescription.h"
#include "quotesite/sources/SourceKeys.h"

#include <QStringList>

#include <memory>
#include <string>
#include <vector>

namespace quotesite {

// What the live sources are made of, read once at start: their descriptions and their keys.
struct SourceSetup {
    SourceDescriptions descriptions;
    SourceKeys keys;
};

// The source the options name, ready to serve: the simulated market (options.listingsPath must
// name the listing), the price file, one live source, or a chain of live sources in the order
// given. In the whole chain ("--source live") a source that needs a key joins only when it has
// one. A failure says why in words (a listing or price file not readable, a source that needs a
// key it does not have).
platform::Result<std::unique_ptr<QuoteSource>> MakeSource(const SiteOptions& options,
                                                          const SiteClock& clock,
                                                          const SourceSetup& setup = {});

// The exchange rates the options name (RatesOf): the ECB's at its address, the simulated
// market's, or none (null).
std::unique_ptr<RatesSource> MakeRates(const SiteOptions& options, const SiteClock& clock);

// Every source of the chain the options name, each on its own for --check-sources: those that
// need a key they do not have are not asked, and say so.
platform::Result<std::vector<CheckMember>> MakeCheckMembers(const SiteOptions& options,
                                                            const SiteClock& clock,
                                                            const SourceSetup& setup);

// The live sources the options name: the whole chain (kLiveChain, then any other description
// in name order) or the list given.
QStringList ChainOf(const SiteOptions& options, const SourceDescriptions& descriptions);

// Why the options name a live source that no description describes (or set the address of
// one); empty when every name is described.
std::string UndescribedSource(const SiteOptions& options, const SourceDescriptions& descriptions);

// The names of the described sources that take a key, whose files --keys-dir may hold.
QStringList KeyedSourceNames(const SourceDescriptions& descriptions);

}  // namespace quotesite
