#pragma once

#include "quotesite/SiteConstants.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

namespace quotesite {

struct SiteOptions {
    QHostAddress address{QHostAddress::LocalHost};
    quint16 port = 8080;
    QString listingsPath;  // empty: the listing installed with the program
    quint32 seed = 1;
    QString clockText;                             // empty: the real clock
    QString source = QStringLiteral("simulated");  // simulated, stooq or csv
    QString csvPath;                               // of --source csv:FILE
    QString upstream = QStringLiteral("https://stooq.com");
    int refreshSeconds = 60;
    int upstreamPerMinute = kDefaultUpstreamPerMinute;
    int maxCachedSymbols = kDefaultMaxCachedSymbols;
    int maxConnections = kDefaultMaxConnections;
    int maxConnectionsPerClient = kDefaultMaxConnectionsPerClient;
    QString accessLog;  // empty: none; "-": standard output
    bool help = false;
};

struct SiteOptionsResult {
    SiteOptions options;
    QString error;  // empty on success
};

// Parses the command line (without the program name).
SiteOptionsResult ParseSiteOptions(const QStringList& arguments);

// The usage text.
const char* SiteUsage();

}  // namespace quotesite
