#include "quotesite/SiteOptions.h"

#include "quotesite/SiteClock.h"
#include "quotesite/SiteConstants.h"

#include <QUrl>

namespace quotesite {

namespace {

constexpr int kMaxPort = 65535;
constexpr int kMaxRefreshSeconds = 86400;

QString ParseSource(const QString& text, SiteOptions& options) {
    if (text == QLatin1String("simulated") || text == QLatin1String("stooq")) {
        options.source = text;
        return {};
    }
    if (text.startsWith(QLatin1String("csv:")) && text.size() > 4) {
        options.source = QStringLiteral("csv");
        options.csvPath = text.mid(4);
        return {};
    }
    return QStringLiteral("--source: \"%1\" is not simulated, stooq or csv:FILE").arg(text);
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

}  // namespace

const char* SiteUsage() {
    return "usage: quotesite [--listen HOST:PORT] [--source simulated|stooq|csv:FILE]\n"
           "                 [--listings FILE] [--seed N] [--clock ISO-8601-TIME]\n"
           "                 [--upstream URL] [--refresh-seconds N] [--upstream-per-minute N]\n"
           "                 [--max-cached-symbols N] [--max-connections N]\n"
           "                 [--max-connections-per-client N] [--access-log FILE|-] [--help]\n"
           "  --listen           address to listen on (default 127.0.0.1:8080; port 0 picks a\n"
           "                     free one)\n"
           "  --source           where quotes come from (default simulated):\n"
           "                       simulated  a made-up market from the listing, for tests and "
           "demos\n"
           "                       stooq      real prices from stooq.com over HTTPS (needs the\n"
           "                                  internet); cached, at most one request per symbol\n"
           "                                  at a time, 10 s limit, 30 s pause after a failure\n"
           "                       csv:FILE   your own prices: a CSV with a header naming symbol\n"
           "                                  and price (optional: previous close, time, volume,\n"
           "                                  bid, ask, name), read again when it changes\n"
           "  --listings         listing of the simulated market (default: the listings.csv\n"
           "                     installed with quotesite)\n"
           "  --seed             seed of the simulated market (default 1)\n"
           "  --clock            fix the clock at this instant (no offset: New York time)\n"
           "  --upstream         base address of the stooq source (default https://stooq.com)\n"
           "  --refresh-seconds  stooq: serve a quote this young from the cache (default 60)\n"
           "  --upstream-per-minute  stooq: upstream requests in any minute, all clients\n"
           "                     together (default 30); beyond it pages come from the cache\n"
           "  --max-cached-symbols  stooq: quotes kept in the cache (default 10000); the least\n"
           "                     recently asked for go first, and any nobody asked for in a day\n"
           "  --max-connections  open client connections in all (default 4096, and always\n"
           "                     below the descriptor limit); at the cap the oldest connection\n"
           "                     idle for half a second without a whole request is closed, or\n"
           "                     else the new one\n"
           "  --max-connections-per-client  the same for one client address (default 256)\n"
           "  --access-log       write one line per request (common log format) to FILE, or to\n"
           "                     standard output with -\n"
           "  --help             show this text\n"
           "\n"
           "For a whole office, run one gateway (for example --source stooq --listen\n"
           "0.0.0.0:8080, or behind any web server as a reverse proxy: it is plain HTTP/1.1)\n"
           "and point every Ticklane at it with TICKLANE_QUOTE_HOST=host:port. It keeps no\n"
           "state that a second instance would need, so several may run side by side.\n";
}

SiteOptionsResult ParseSiteOptions(const QStringList& arguments) {
    SiteOptionsResult result;
    SiteOptions& options = result.options;
    if (const QString error = ParseListen(QLatin1String(kDefaultListen), options);
        !error.isEmpty()) {
        result.error = error;
        return result;
    }
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
            options.help = true;
            continue;
        }
        const bool known = name == QLatin1String("--listen") ||
                           name == QLatin1String("--listings") || name == QLatin1String("--seed") ||
                           name == QLatin1String("--clock") || name == QLatin1String("--source") ||
                           name == QLatin1String("--upstream") ||
                           name == QLatin1String("--refresh-seconds") ||
                           name == QLatin1String("--upstream-per-minute") ||
                           name == QLatin1String("--max-cached-symbols") ||
                           name == QLatin1String("--max-connections") ||
                           name == QLatin1String("--max-connections-per-client") ||
                           name == QLatin1String("--access-log");
        if (!known) {
            result.error = QStringLiteral("unknown option \"%1\"").arg(name);
            return result;
        }
        if (i + 1 >= arguments.size()) {
            result.error = QStringLiteral("%1 needs a value").arg(name);
            return result;
        }
        const QString& value = arguments[++i];
        if (name == QLatin1String("--listen")) {
            result.error = ParseListen(value, options);
        } else if (name == QLatin1String("--listings")) {
            options.listingsPath = value;
        } else if (name == QLatin1String("--seed")) {
            bool ok = false;
            options.seed = value.toUInt(&ok);
            if (!ok) {
                result.error = QStringLiteral("--seed needs a whole number from 0 to 4294967295");
            }
        } else if (name == QLatin1String("--source")) {
            result.error = ParseSource(value, options);
        } else if (name == QLatin1String("--upstream")) {
            const QUrl url(value, QUrl::StrictMode);
            const QString scheme = url.scheme();
            if (!url.isValid() || url.host().isEmpty() ||
                (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
                result.error =
                    QStringLiteral("--upstream needs an http:// or https:// address, got \"%1\"")
                        .arg(value);
            }
            options.upstream = value;
        } else if (name == QLatin1String("--refresh-seconds")) {
            result.error = ParseBounded(name, value, 0, kMaxRefreshSeconds, options.refreshSeconds);
        } else if (name == QLatin1String("--upstream-per-minute")) {
            result.error =
                ParseBounded(name, value, 1, kMaxUpstreamPerMinute, options.upstreamPerMinute);
        } else if (name == QLatin1String("--max-cached-symbols")) {
            result.error =
                ParseBounded(name, value, 1, kMaxCachedSymbolsSetting, options.maxCachedSymbols);
        } else if (name == QLatin1String("--max-connections")) {
            result.error =
                ParseBounded(name, value, 1, kMaxConnectionsSetting, options.maxConnections);
        } else if (name == QLatin1String("--max-connections-per-client")) {
            result.error = ParseBounded(name, value, 1, kMaxConnectionsSetting,
                                        options.maxConnectionsPerClient);
        } else if (name == QLatin1String("--access-log")) {
            options.accessLog = value;
        } else {
            options.clockText = value;
            if (!ParseClockText(value)) {
                result.error =
                    QStringLiteral("--clock: \"%1\" is not an ISO 8601 date and time").arg(value);
            }
        }
        if (!result.error.isEmpty()) {
            return result;
        }
    }
    return result;
}

}  // namespace quotesite
