#pragma once

#include "platform/Result.h"
#include "quotesite/SiteClock.h"
#include "quotesite/SiteOptions.h"
#include "quotesite/sources/QuoteSource.h"
#include "quotesite/sources/SourceCheck.h"
#include "quotesite/sources/SourceKeys.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace quotesite {

// The source the options name, ready to serve: the simulated market (options.listingsPath must
// name the listing), the price file, one live source, or a chain of live sources in the order
// given. In the whole chain ("--source live") a source that needs a key joins only when it has
// one. A failure says why in words (a listing or price file not readable, a source not built
// in).
platform::Result<std::unique_ptr<QuoteSource>> MakeSource(const SiteOptions& options,
                                                          const SiteClock& clock,
                                                          const SourceKeys& keys = {});

// Every source of the chain the options name, each on its own for --check-sources: those that
// need a key they do not have are not asked, and say so.
platform::Result<std::vector<CheckMember>> MakeCheckMembers(const SiteOptions& options,
                                                            const SiteClock& clock,
                                                            const SourceKeys& keys);

// The names of the sources that take a key, whose files --keys-dir may hold.
QStringList KeyedSourceNames();

}  // namespace quotesite
