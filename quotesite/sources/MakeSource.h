#pragma once

#include "platform/Result.h"
#include "quotesite/SiteClock.h"
#include "quotesite/SiteOptions.h"
#include "quotesite/sources/QuoteSource.h"

#include <memory>

namespace quotesite {

// The source the options name, ready to serve: the simulated market (options.listingsPath must
// name the listing), the price file, one live source, or a chain of live sources in the order
// given. A failure says why in words (a listing or price file not readable, a source not built
// in).
platform::Result<std::unique_ptr<QuoteSource>> MakeSource(const SiteOptions& options,
                                                          const SiteClock& clock);

}  // namespace quotesite
