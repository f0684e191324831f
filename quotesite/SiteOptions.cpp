#include "quotesite/SiteOptions.h"

#include "quotesite/SiteClock.h"
#include "quotesite/SiteConstants.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QUrl>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quotesite {

namespace {

constexpr int kMaxPort = 65535;
constexpr int kMaxRefreshSeconds = 86400;

constexpr qsizetype kMaxSourceNameChars = 32;

// A name a source description may have: lower-case letters, digits and "-". Whether such a
// source is described is known once the descriptions are read.
bool IsLiveName(const QString& name) {
    return !name.isEmpty() && name.size() <= kMaxSourceNameChars &&
           name != QLatin1String("simulated") && name != QLatin1String("live") &&
           !name.startsWith(QLatin1Char('-')) && std::all_of(name.begin(), name.end(), [](QChar c) {
               return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                      (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-');
           });
}

QString ParseSource(const QString& text, SiteOptions& options) {
    if (text == QLatin1String("simulated")) {
        options.source = text;
        options.liveSources.clear();
        options.wholeChain = false;
        return {};
    }
    if (text.startsWith(QLatin1String("csv:")) && text.size() > 4) {
        options.source = QStringLiteral("csv");
        options.csvPath = text.mid(4);
        options.liveSources.clear();
        options.wholeChain = false;
        return {};
    }
    options.wholeChain = text == QLatin1String("live");
    const QString list = options.wholeChain ? QLatin1String(kLiveChain) : text;
    const QStringList names = list.split(QLatin1Char(','));
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (!IsLiveName(names[i]) || names.indexOf(names[i]) != i) {
            return QStringLiteral(
                       "--source: \"%1\" is not simulated, csv:FILE, live, or a list of live "
                       "sources (such as cboe,nasdaq,stooq) each named once")
                .arg(text);
        }
    }
    options.source = names.join(QLatin1Char(','));
    options.liveSources = names;
    return {};
}

QString CheckUpstreamUrl(const QString& option, const QString& value) {
    const QUrl url(value, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        return QStringLiteral("%1 needs an http:// or https:// address, got \"%2\"")
            .arg(option, value);
    }
    return {};
}

// "URL" (Stooq's) or "NAME=URL" for one live source.
QString ParseUpstream(const QString& value, SiteOptions& options) {
    const qsizetype equals = value.indexOf(QLatin1Char('='));
    const QString name = equals > 0 ? value.left(equals) : QString();
    if (!IsLiveName(name)) {
        options.upstreams[QStringLiteral("stooq")] = value;
        return CheckUpstreamUrl(QStringLiteral("--upstream"), value);
    }
    const QString url = value.mid(equals + 1);
    options.upstreams[name] = url;
    return CheckUpstreamUrl(QStringLiteral("--upstream ") + name, url);
}

// "HOST:PORT", with "[v6address]:PORT" for IPv6 and "localhost" for the loopback address.
QString ParseListen(const QString& text, SiteOptions& options) {
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0) {
        return QStringLiteral("--listen needs HOST:PORT, got \"%1\"").arg(text);
    }
    QString host = text.left(colon);
    bool portOk = false;
    const int port = text.mid(colon + 1).toInt(&portOk);
    if (!portOk || port < 0 || port > kMaxPort) {
        return QStringLiteral("--listen: bad port in \"%1\"").arg(text);
    }
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) {
        host = host.mid(1, host.size() - 2);
    }
    QHostAddress address;
    if (host == QLatin1String("localhost")) {
        address = QHostAddress(QHostAddress::LocalHost);
    } else if (!address.setAddress(host)) {
        return QStringLiteral("--listen: \"%1\" is not an IP address or localhost").arg(host);
    }
    options.address = address;
    options.port = static_cast<quint16>(port);
    return {};
}

// A whole number from min to max, or the error naming the option.
QString ParseBounded(const QString& name, const QString& value, int min, int max, int& target) {
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!ok || number < min || number > max) {
        return QStringLiteral("%1 needs a whole number from %2 to %3").arg(name).arg(min).arg(max);
    }
    target = number;
    return {};
}

// The usage text with its placeholders ("{live}") for the defaults set in SiteConstants.h.
constexpr const char* kUsageTemplate =
    "usage: quotesite [--listen HOST:PORT] [--source SOURCE]\n"
    "                 [--listings FILE] [--seed N] [--clock ISO-8601-TIME]\n"
    "                 [--upstream [NAME=]URL] [--refresh-seconds N]\n"
    "                 [--upstream-per-minute N] [--max-cached-symbols N]\n"
    "                 [--max-connections N] [--max-connections-per-client N]\n"
    "                 [--access-log FILE|-] [--keys-dir DIR] [--sources-dir DIR]\n"
    "                 [--history-db FILE | --no-history] [--history-days N]\n"
    "                 [--history-symbols N] [--rates ecb|simulated|none]\n"
    "                 [--check-sources [SYMBOL] [--tsv]] [--help]\n"
    "  --listen           address to listen on (default {listen}; port 0 picks a\n"
    "                     free one)\n"
    "  --source           where quotes come from (default simulated):\n"
    "                       simulated  a made-up market from the listing, for tests and "
    "demos\n"
    "                       csv:FILE   your own prices: a CSV with a header naming symbol\n"
    "                                  and price (optional: previous close, time, volume,\n"
    "                                  bid, ask, name, currency), read again when it\n"
    "                                  changes\n"
    "                       live       real prices over HTTPS (needs the internet) from\n"
    "                                  the chain {live} (the\n"
    "                                  last three only with their keys): each symbol is\n"
    "                                  asked of the first source that is not resting, and\n"
    "                                  of the next when that one fails or does not know it\n"
    "                       nasdaq     api.nasdaq.com: real-time, with bid, ask and\n"
    "                                  after-hours trades\n"
    "                       cboe       cdn.cboe.com: 15 minutes delayed, with bid and ask\n"
    "                       tiingo     tiingo.com (a key): IEX top of book, real-time\n"
    "                                  bid and ask of US stocks\n"
    "                       stooq      stooq.com: delayed, no bid, ask or after hours;\n"
    "                                  it answers programs only with a key\n"
    "                       twelvedata twelvedata.com (a key): quotes beyond the US too,\n"
    "                                  with their currency\n"
    "                       A,B,...    any list of described sources, as a chain\n"
    "                     Live sources are cached, ask at most once per symbol at a time\n"
    "                     with a 10 s limit; a failing source rests 30 s, doubling to 10\n"
    "                     minutes while it keeps failing; no page waits more than 11 s.\n"
    "  --listings         listing of the simulated market (default: the listings.csv\n"
    "                     installed with quotesite)\n"
    "  --seed             seed of the simulated market (default 1)\n"
    "  --clock            fix the clock at this instant (no offset: New York time)\n"
    "  --upstream         base address of a live source, as NAME=URL (repeatable;\n"
    "                     default: its description's); a bare URL is Stooq's; ecb=URL\n"
    "                     the ECB's, for the exchange rates\n"
    "  --refresh-seconds  live: serve a quote this young from the cache (default {refresh})\n"
    "  --upstream-per-minute  live: upstream requests in any minute per source, all\n"
    "                     clients together (default: what each source documents in its\n"
    "                     description); beyond it pages come from the cache\n"
    "  --sources-dir      a folder of more source descriptions (NAME.source; repeatable),\n"
    "                     after those installed with quotesite, /etc/quotesite/sources\n"
    "                     and ~/.config/Ticklane/sources\n"
    "  --max-cached-symbols  live: quotes kept in each cache (default {cached}); the least\n"
    "                     recently asked for go first, and any nobody asked for in a day\n"
    "  --max-connections  open client connections in all (default {connections}, and always\n"
    "                     below the descriptor limit); at the cap the oldest connection\n"
    "                     whose client has taken nothing of its answer for half a second\n"
    "                     is closed, or else the oldest idle that long without a whole\n"
    "                     request; a new one waits until there is one to close\n"
    "  --max-connections-per-client  the same for one client network, a /24 for IPv4\n"
    "                     and a /64 for IPv6 (default {perClient}); past it a new connection is\n"
    "                     closed at once\n"
    "  --access-log       write one line per request (common log format) to FILE, or to\n"
    "                     standard output with -\n"
    "  --keys-dir         a folder only you can read with one file per source that\n"
    "                     takes a key (stooq, tiingo, twelvedata), holding its key on\n"
    "                     one line (default:\n"
    "                     $CREDENTIALS_DIRECTORY, the service manager's credentials);\n"
    "                     read once at start, never written\n"
    "  --check-sources    ask SYMBOL (default IBM) of every source of the chain once,\n"
    "                     print one line per source and exit: 0 when one answered, 1\n"
    "                     when none did\n"
    "  --tsv              with --check-sources: NAME, RESULT, MS and DETAIL separated by\n"
    "                     tabs, no header; RESULT is answered, refused, not_known,\n"
    "                     not_asked, unreachable or failed\n"
    "  --history-db       keep the day's path of every figure served in this SQLite\n"
    "                     database (default: quotesite-history.sqlite in\n"
    "                     $STATE_DIRECTORY, else in ~/.local/share/Ticklane); GET\n"
    "                     /q/day?s=SYMBOL answers a symbol's day as CSV\n"
    "  --no-history       keep no day's path (/q/day answers 404)\n"
    "  --history-days     New York days of points kept (default {historyDays})\n"
    "  --history-symbols  symbols kept (default {historySymbols}); the one with the oldest latest\n"
    "                     point goes first\n"
    "  --rates            where the exchange rates of GET /q/fx?c=CCY,...&on=DATE,...\n"
    "                     come from: ecb (the European Central Bank's reference rates\n"
    "                     over HTTPS, kept for the day; the default beside a live source\n"
    "                     or a price file, or with --upstream ecb=URL), simulated (the\n"
    "                     simulated market's, its default) or none (/q/fx answers 404)\n"
    "  --help             show this text\n"
    "\n"
    "Health paths for whoever runs the site; they never ask a live source:\n"
    "  /livez    200 while the site serves\n"
    "  /readyz   200 when a live source answered in the last 5 minutes or nothing was\n"
    "            asked since the last answer (always for simulated and csv), else 503\n"
    "            with the reason\n"
    "  /metrics  Prometheus text format: client requests by page and status, upstream\n"
    "            requests by source and result, cache hits and misses, sources\n"
    "            resting, and a histogram of the time to answer a page\n"
    "\n"
    "For a whole office, run one gateway (for example --source live --listen\n"
    "0.0.0.0:8080, or behind any web server as a reverse proxy: it is plain HTTP/1.1)\n"
    "and point every Ticklane at it with TICKLANE_QUOTE_HOST=host:port. It keeps no\n"
    "state that a second instance would need but the day's path, which sites on one\n"
    "machine may share, so several may run side by side.\n";

std::string UsageText() {
    std::string text = kUsageTemplate;
    const std::pair<const char*, std::string> defaults[] = {
        {"{listen}", kDefaultListen},
        {"{live}", kLiveChain},
        {"{refresh}", std::to_string(kDefaultRefreshSeconds)},
        {"{cached}", std::to_string(kDefaultMaxCachedSymbols)},
        {"{connections}", std::to_string(kDefaultMaxConnections)},
        {"{perClient}", std::to_string(kDefaultMaxConnectionsPerClient)},
        {"{historyDays}", std::to_string(kDefaultHistoryDays)},
        {"{historySymbols}", std::to_string(kDefaultHistorySymbols)},
    };
    for (const auto& [placeholder, value] : defaults) {
        const std::string_view name = placeholder;
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
            text.replace(at, name.size(), value);
            at += value.size();
        }
    }
    return text;
}

}  // namespace

const char* SiteUsage() {
    static const std::string text = UsageText();
    return text.c_str();
}

QString RatesOf(const SiteOptions& options) {
    if (!options.rates.isEmpty()) {
        return options.rates;
    }
    const bool ecbAddress = options.upstreams.contains(QLatin1String(kRatesSourceName));
    return options.source == QLatin1String("simulated") && !ecbAddress
               ? QStringLiteral("simulated")
               : QString::fromLatin1(kRatesSourceName);
}

QString UpstreamOf(const SiteOptions& options, const QString& sourceName) {
    const auto it = options.upstreams.find(sourceName);
    return it == options.upstreams.end() ? QString() : it->second;
}

namespace {

// The options that take a value, each with what it does with it; the value is checked here.
using ValueReader = QString (*)(const QString& value, SiteOptions& options);

struct ValueOption {
    const char* name;
    ValueReader read;
};

QString ReadSeed(const QString& value, SiteOptions& options) {
    bool ok = false;
    options.seed = value.toUInt(&ok);
    return ok ? QString() : QStringLiteral("--seed needs a whole number from 0 to 4294967295");
}

QString ReadClock(const QString& value, SiteOptions& options) {
    options.clockText = value;
    return ParseClockText(value)
               ? QString()
               : QStringLiteral("--clock: \"%1\" is not an ISO 8601 date and time").arg(value);
}

const ValueOption kValueOptions[] = {
    {"listen", [](const QString& v, SiteOptions& o) { return ParseListen(v, o); }},
    {"listings",
     [](const QString& v, SiteOptions& o) {
         o.listingsPath = v;
         return QString();
     }},
    {"seed", ReadSeed},
    {"clock", ReadClock},
    {"source", [](const QString& v, SiteOptions& o) { return ParseSource(v, o); }},
    {"upstream", [](const QString& v, SiteOptions& o) { return ParseUpstream(v, o); }},
    {"refresh-seconds",
     [](const QString& v, SiteOptions& o) {
         return ParseBounded(QStringLiteral("--refresh-seconds"), v, 0, kMaxRefreshSeconds,
                             o.refreshSeconds);
     }},
    {"upstream-per-minute",
     [](const QString& v, SiteOptions& o) {
         return ParseBounded(QStringLiteral("--upstream-per-minute"), v, 1, kMaxUpstreamPerMinute,
                             o.upstreamPerMinute);
     }},
    {"sources-dir",
     [](const QString& v, SiteOptions& o) {
         o.sourcesDirs.append(v);
         return v.isEmpty() ? QStringLiteral("--sources-dir needs a folder") : QString();
     }},
    {"max-cached-symbols",
     [](const QString& v, SiteOptions& o) {
         return ParseBounded(QStringLiteral("--max-cached-symbols"), v, 1, kMaxCachedSymbolsSetting,
                             o.maxCachedSymbols);
     }},
    {"max-connections",
     [](const QString& v, SiteOptions& o) {
         return ParseBounded(QStringLiteral("--max-connections"), v, 1, kMaxConnectionsSetting,
                             o.maxConnections);
     }},
    {"max-connections-per-client",
     [](const QString& v, SiteOptions& o) {
         return ParseBounded(QStringLiteral("--max-connections-per-client"), v, 1,
                             kMaxConnectionsSetting, o.maxConnectionsPerClient);
     }},
    {"access-log",
     [](const QString& v, SiteOptions& o) {
         o.accessLog = v;
         return QString();
     }},
    {"keys-dir",
     [](const QString& v, SiteOptions& o) {
         o.keysDir = v;
         return v.isEmpty() ? QStringLiteral("--keys-dir needs a folder") : QString();
     }},
    {"history-db",
     [](const QString& v, SiteOptions& o) {
         o.historyPath = v;
         return v.isEmpty() ? QStringLiteral("--history-db needs a file name") : QString();
     }},
    {"history-days",
     [](const QString& v, SiteOptions& o) {
         return ParseBounded(QStringLiteral("--history-days"), v, 1, kMaxHistoryDaysSetting,
                             o.historyDays);
     }},
    {"history-symbols",
     [](const QString& v, SiteOptions& o) {
         return ParseBounded(QStringLiteral("--history-symbols"), v, 1, kMaxHistorySymbolsSetting,
                             o.historySymbols);
     }},
    {"rates",
     [](const QString& v, SiteOptions& o) {
         o.rates = v;
         return v == QLatin1String(kRatesSourceName) || v == QLatin1String("simulated") ||
                        v == QLatin1String("none")
                    ? QString()
                    : QStringLiteral("--rates needs ecb, simulated or none, got \"%1\"").arg(v);
     }},
};

// The symbol of --check-sources: letters, digits and the marks symbols use.
QString ReadCheckSymbol(const QString& text, SiteOptions& options) {
    const QByteArray symbol = text.toLatin1().toUpper();
    const bool plain = !symbol.isEmpty() && symbol.size() <= kMaxCheckSymbolChars &&
                       QString::fromLatin1(symbol) == text.toUpper() &&
                       std::all_of(symbol.begin(), symbol.end(), [](char c) {
                           return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                                  c == '-' || c == '^' || c == '_' || c == '=';
                       });
    if (!plain) {
        return QStringLiteral("--check-sources: \"%1\" is not a symbol").arg(text);
    }
    options.checkSymbol = symbol;
    return {};
}

// An option the parser did not know, named as it was typed, with its dashes.
QString TypedName(const QString& name, const QStringList& arguments) {
    for (const QString& argument : arguments) {
        QString bare = argument.section(QLatin1Char('='), 0, 0);
        if (bare.startsWith(QLatin1Char('-')) &&
            bare.mid(bare.startsWith(QLatin1String("--")) ? 2 : 1) == name) {
            return bare;
        }
    }
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

platform::Result<SiteOptions> Refused(const QString& reason) {
    return platform::Result<SiteOptions>::Fail(reason.toStdString());
}

}  // namespace

platform::Result<SiteOptions> ParseSiteOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOption(help);
    const QCommandLineOption checkSources(QStringLiteral("check-sources"));
    parser.addOption(checkSources);
    const QCommandLineOption tsv(QStringLiteral("tsv"));
    parser.addOption(tsv);
    const QCommandLineOption noHistory(QStringLiteral("no-history"));
    parser.addOption(noHistory);
    std::vector<QCommandLineOption> valued;
    for (const ValueOption& option : kValueOptions) {
        valued.emplace_back(QString::fromLatin1(option.name), QString(), QStringLiteral("VALUE"));
        parser.addOption(valued.back());
    }
    if (!parser.parse(QStringList{QStringLiteral("quotesite")} + arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            return Refused(
                QStringLiteral("unknown option \"%1\"").arg(TypedName(unknown.first(), arguments)));
        }
        // Every other refusal of the parser is a value missing, and only the last argument
        // can lack one: a value is taken whatever it looks like.
        return Refused(QStringLiteral("%1 needs a value").arg(arguments.constLast()));
    }
    SiteOptions options;
    options.checkSources = parser.isSet(checkSources);
    options.tsv = parser.isSet(tsv);
    const QStringList positional = parser.positionalArguments();
    // Only the checks take a word of their own: the symbol.
    if (!positional.isEmpty() && (!options.checkSources || positional.size() > 1)) {
        return Refused(QStringLiteral("unknown option \"%1\"")
                           .arg(positional.value(options.checkSources ? 1 : 0)));
    }
    if (options.tsv && !options.checkSources) {
        return Refused(QStringLiteral("--tsv goes with --check-sources"));
    }
    if (!positional.isEmpty()) {
        if (const QString error = ReadCheckSymbol(positional.first(), options); !error.isEmpty()) {
            return Refused(error);
        }
    }
    if (const QString error = ParseListen(QLatin1String(kDefaultListen), options);
        !error.isEmpty()) {
        return Refused(error);
    }
    options.help = parser.isSet(help);
    options.keepHistory = !parser.isSet(noHistory);
    // Every occurrence is read in turn, so a later one wins and each is checked.
    for (size_t i = 0; i < valued.size(); ++i) {
        for (const QString& value : parser.values(valued[i])) {
            if (const QString error = kValueOptions[i].read(value, options); !error.isEmpty()) {
                return Refused(error);
            }
        }
    }
    if (!options.keepHistory && !options.historyPath.isEmpty()) {
        return Refused(QStringLiteral("--history-db and --no-history do not go together"));
    }
    return platform::Result<SiteOptions>::Ok(std::move(options));
}

}  // namespace quotesite
