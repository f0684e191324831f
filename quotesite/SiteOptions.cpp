#include "quotesite/SiteOptions.h"

#include "quotesite/SiteClock.h"
#include "quotesite/SiteConstants.h"

namespace quotesite {

namespace {

constexpr int kMaxPort = 65535;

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

}  // namespace

const char* SiteUsage() {
    return "usage: quotesite [--listen HOST:PORT] [--listings FILE] [--seed N] "
           "[--clock ISO-8601-TIME]\n"
           "  --listen    address to listen on (default 127.0.0.1:8080; port 0 picks a free one)\n"
           "  --listings  listing file (default: the listings.csv installed with quotesite)\n"
           "  --seed      seed of the simulated market (default 1)\n"
           "  --clock     fix the clock at this instant (no offset: New York time)\n";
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
                           name == QLatin1String("--clock");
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
