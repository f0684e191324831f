#include "quotesite/sources/MakeSource.h"

#include "quotesite/SiteLog.h"
#include "quotesite/sources/CsvFileSource.h"
#include "quotesite/sources/DescribedSource.h"
#include "quotesite/sources/EcbRates.h"
#include "quotesite/sources/Listing.h"
#include "quotesite/sources/SimulatedRates.h"
#include "quotesite/sources/SimulatedSource.h"
#include "quotesite/sources/SourceChain.h"
#include "quotesite/sources/SourceSymbols.h"

#include <QUrl>

namespace quotesite {

namespace {

using SourceResult = platform::Result<std::unique_ptr<QuoteSource>>;

constexpr char kNoKeyText[] = "no key: add it in Options > Quote Source";

SourceResult Made(std::unique_ptr<QuoteSource> source) {
    return SourceResult::Ok(std::move(source));
}

std::shared_ptr<const SourceDescription> DescriptionOf(const SourceSetup& setup,
                                                       const QString& name) {
    const auto it = setup.descriptions.find(name.toLatin1());
    return it == setup.descriptions.end() ? nullptr : it->second;
}

bool LacksKey(const SourceDescription& description, const SourceKeys& keys) {
    return description.key != KeyNeed::None && !keys.has(description.name);
}

// The one maker of every live source: its description, with the settings of the options.
SourceResult MakeLive(const QString& name, const SiteOptions& options, const SiteClock& clock,
                      const SourceSetup& setup) {
    const std::shared_ptr<const SourceDescription> description = DescriptionOf(setup, name);
    if (description == nullptr) {
        return SourceResult::Fail("no source is called \"" + name.toStdString() +
                                  "\": no description " + name.toStdString() + ".source");
    }
    if (description->key == KeyNeed::Required && !setup.keys.has(description->name)) {
        return SourceResult::Fail("the source " + name.toStdString() +
                                  " needs a key: a file named " + name.toStdString() +
                                  " in --keys-dir");
    }
    DescribedSettings settings;
    settings.description = description;
    settings.upstream = QUrl(UpstreamOf(options, name));
    settings.key = setup.keys.keyOf(description->name);
    settings.refreshSeconds = options.refreshSeconds;
    settings.requestsPerMinute = options.upstreamPerMinute;
    settings.maxCachedSymbols = options.maxCachedSymbols;
    return Made(std::make_unique<DescribedSource>(settings, clock));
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
QStringList AskableSources(const SiteOptions& options, const SourceSetup& setup) {
    QStringList names;
    for (const QString& name : ChainOf(options, setup.descriptions)) {
        const std::shared_ptr<const SourceDescription> description = DescriptionOf(setup, name);
        if (options.wholeChain && description != nullptr && LacksKey(*description, setup.keys)) {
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

QStringList ChainOf(const SiteOptions& options, const SourceDescriptions& descriptions) {
    QStringList names = options.liveSources;
    if (options.wholeChain) {
        // A description of the user's or the office's own joins the chain after the built-in.
        for (const auto& entry : descriptions) {
            const QString name = QString::fromLatin1(entry.first);
            if (!names.contains(name)) {
                names.append(name);
            }
        }
    }
    return names;
}

std::string UndescribedSource(const SiteOptions& options, const SourceDescriptions& descriptions) {
    // The whole chain's names are the built-in sources: a site whose descriptions lack one says
    // so when it makes the chain.
    if (!options.wholeChain) {
        for (const QString& name : options.liveSources) {
            if (descriptions.find(name.toLatin1()) == descriptions.end()) {
                return "--source: no source is called \"" + name.toStdString() + "\"";
            }
        }
    }
    for (const auto& [name, url] : options.upstreams) {
        // The exchange rates' source is no quote source.
        if (name != QLatin1String(kRatesSourceName) &&
            descriptions.find(name.toLatin1()) == descriptions.end()) {
            return "--upstream: no source is called \"" + name.toStdString() + "\"";
        }
    }
    return {};
}

std::unique_ptr<RatesSource> MakeRates(const SiteOptions& options, const SiteClock& clock) {
    const QString rates = RatesOf(options);
    if (rates == QLatin1String("simulated")) {
        return std::make_unique<SimulatedRates>(clock);
    }
    if (rates != QLatin1String(kRatesSourceName)) {
        return nullptr;
    }
    EcbSettings settings;
    settings.upstream = QUrl(UpstreamOf(options, QString::fromLatin1(kRatesSourceName)));
    return std::make_unique<EcbRates>(settings, clock);
}

QStringList KeyedSourceNames(const SourceDescriptions& descriptions) {
    QStringList names;
    for (const auto& [name, description] : descriptions) {
        if (description->key != KeyNeed::None) {
            names.append(QString::fromLatin1(name));
        }
    }
    return names;
}

SourceResult MakeSource(const SiteOptions& options, const SiteClock& clock,
                        const SourceSetup& setup) {
    if (options.source == QLatin1String("simulated")) {
        return MakeSimulated(options, clock);
    }
    if (options.source == QLatin1String("csv")) {
        return MakePriceFile(options, clock);
    }
    const QStringList names = AskableSources(options, setup);
    if (names.isEmpty()) {
        return SourceResult::Fail("no source of the chain can be asked");
    }
    if (names.size() == 1) {
        return MakeLive(names.front(), options, clock, setup);
    }
    std::vector<SourceChain::Member> members;
    for (const QString& name : names) {
        SourceResult member = MakeLive(name, options, clock, setup);
        if (!member.ok()) {
            return member;
        }
        members.push_back({name.toLatin1(), std::move(member.value())});
    }
    ChainSettings settings;
    // A symbol no member has a name for, that a source left out for want of its key does name,
    // is one the chain cannot ask rather than one nobody knows (^DJI is Stooq's alone); a symbol
    // the members asked and do not know stays unknown.
    std::vector<std::shared_ptr<const SourceDescription>> asked;
    std::vector<std::shared_ptr<const SourceDescription>> waiting;
    for (const QString& name : ChainOf(options, setup.descriptions)) {
        if (const auto description = DescriptionOf(setup, name)) {
            (names.contains(name) ? asked : waiting).push_back(description);
        }
    }
    if (!waiting.empty()) {
        settings.keyedOnly = [asked, waiting](const QByteArray& symbol) {
            for (const auto& description : asked) {
                if (SourceSymbolOf(*description, symbol)) {
                    return QByteArray();
                }
            }
            for (const auto& description : waiting) {
                if (SourceSymbolOf(*description, symbol)) {
                    return description->name;
                }
            }
            return QByteArray();
        };
    }
    return Made(std::make_unique<SourceChain>(std::move(members), std::move(settings), clock));
}

platform::Result<std::vector<CheckMember>> MakeCheckMembers(const SiteOptions& options,
                                                            const SiteClock& clock,
                                                            const SourceSetup& setup) {
    using MembersResult = platform::Result<std::vector<CheckMember>>;
    std::vector<CheckMember> members;
    if (options.liveSources.isEmpty()) {
        SourceResult made = MakeSource(options, clock, setup);
        if (!made.ok()) {
            return MembersResult::Fail(made.error());
        }
        members.push_back({options.source.toLatin1(), std::move(made.value()), {}});
        return MembersResult::Ok(std::move(members));
    }
    for (const QString& name : ChainOf(options, setup.descriptions)) {
        CheckMember member;
        member.name = name.toLatin1();
        const std::shared_ptr<const SourceDescription> description = DescriptionOf(setup, name);
        const bool notAsked = description != nullptr && LacksKey(*description, setup.keys) &&
                              (options.wholeChain || description->key == KeyNeed::Required);
        if (notAsked) {
            member.notAsked = kNoKeyText;
            members.push_back(std::move(member));
            continue;
        }
        SourceResult made = MakeLive(name, options, clock, setup);
        if (!made.ok()) {
            return MembersResult::Fail(made.error());
        }
        member.source = std::move(made.value());
        members.push_back(std::move(member));
    }
    return MembersResult::Ok(std::move(members));
}

}  // namespace quotesite
