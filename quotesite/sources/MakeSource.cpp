#include "quotesite/sources/MakeSource.h"

#include "quotesite/SiteLog.h"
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

// Whether a live source takes a key, and whether it can be asked without one.
enum class KeyNeed { None, Optional, Required };

struct KeyedSource {
    const char* name;
    KeyNeed need;
};

// Stooq answers programs without a key with a page asking for one; a stand-in need not.
constexpr KeyedSource kKeyedSources[] = {{"stooq", KeyNeed::Optional}};

KeyNeed KeyNeedOf(const QString& name) {
    for (const KeyedSource& source : kKeyedSources) {
        if (name == QLatin1String(source.name)) {
            return source.need;
        }
    }
    return KeyNeed::None;
}

constexpr char kNoKeyText[] = "no key: add it in Options > Quote Source";

SourceResult MakeStooq(const SiteOptions& options, const SiteClock& clock, QByteArray key) {
    StooqSettings settings;
    settings.upstream = QUrl(UpstreamOf(options, QStringLiteral("stooq")));
    settings.refreshSeconds = options.refreshSeconds;
    settings.requestsPerMinute = options.upstreamPerMinute;
    settings.maxCachedSymbols = options.maxCachedSymbols;
    settings.key = std::move(key);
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
SourceResult MakeLive(const QString& name, const SiteOptions& options, const SiteClock& clock,
                      const SourceKeys& keys) {
    if (name == QLatin1String("nasdaq")) {
        return MakeNasdaq(options, clock);
    }
    if (name == QLatin1String("cboe")) {
        return MakeCboe(options, clock);
    }
    if (name == QLatin1String("stooq")) {
        return MakeStooq(options, clock, keys.keyOf(name.toLatin1()));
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

// The live sources the options name that can be asked: in the whole chain, those that need a
// key only with their key.
QStringList AskableSources(const SiteOptions& options, const SourceKeys& keys) {
    QStringList names;
    for (const QString& name : options.liveSources) {
        if (options.wholeChain && KeyNeedOf(name) != KeyNeed::None && !keys.has(name.toLatin1())) {
            LogNote("source " + name.toLatin1() +
                    " is left out of the chain: it has no key (a file of that name in "
                    "--keys-dir)");
            continue;
        }
        names.append(name);
    }
    return names;
}

}  // namespace

QStringList KeyedSourceNames() {
    QStringList names;
    for (const KeyedSource& source : kKeyedSources) {
        names.append(QLatin1String(source.name));
    }
    return names;
}

SourceResult MakeSource(const SiteOptions& options, const SiteClock& clock,
                        const SourceKeys& keys) {
    if (options.source == QLatin1String("simulated")) {
        return MakeSimulated(options, clock);
    }
    if (options.source == QLatin1String("csv")) {
        return MakePriceFile(options, clock);
    }
    const QStringList names = AskableSources(options, keys);
    if (names.isEmpty()) {
        return SourceResult::Fail("no source of the chain can be asked");
    }
    if (names.size() == 1) {
        return MakeLive(names.front(), options, clock, keys);
    }
    std::vector<SourceChain::Member> members;
    for (const QString& name : names) {
        SourceResult member = MakeLive(name, options, clock, keys);
        if (!member.ok()) {
            return member;
        }
        members.push_back({name.toLatin1(), std::move(member.value())});
    }
    return Made(std::make_unique<SourceChain>(std::move(members), ChainSettings{}, clock));
}

platform::Result<std::vector<CheckMember>> MakeCheckMembers(const SiteOptions& options,
                                                            const SiteClock& clock,
                                                            const SourceKeys& keys) {
    using MembersResult = platform::Result<std::vector<CheckMember>>;
    std::vector<CheckMember> members;
    if (options.liveSources.isEmpty()) {
        SourceResult made = MakeSource(options, clock, keys);
        if (!made.ok()) {
            return MembersResult::Fail(made.error());
        }
        members.push_back({options.source.toLatin1(), std::move(made.value()), {}});
        return MembersResult::Ok(std::move(members));
    }
    for (const QString& name : options.liveSources) {
        CheckMember member;
        member.name = name.toLatin1();
        if (KeyNeedOf(name) != KeyNeed::None && !keys.has(member.name) && options.wholeChain) {
            member.notAsked = kNoKeyText;
            members.push_back(std::move(member));
            continue;
        }
        SourceResult made = MakeLive(name, options, clock, keys);
        if (!made.ok()) {
            return MembersResult::Fail(made.error());
        }
        member.source = std::move(made.value());
        members.push_back(std::move(member));
    }
    return MembersResult::Ok(std::move(members));
}

}  // namespace quotesite
