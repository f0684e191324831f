#pragma once

#include "platform/Result.h"
#include "quotesite/SiteConstants.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <map>

namespace quotesite {

struct SiteOptions {
    QHostAddress address{QHostAddress::LocalHost};
    quint16 port = 8080;
    QString listingsPath;  // empty: the listing installed with the program
    quint32 seed = 1;
    QString clockText;  // empty: the real clock
    // "simulated", "csv", or the live sources in order of preference joined by commas
    // ("stooq", "cboe,nasdaq,stooq").
    QString source = QStringLiteral("simulated");
    QStringList liveSources;  // the same live names one by one; empty for simulated and csv
    // "--source live": the whole chain, whose sources that need a key join only with their key.
    bool wholeChain = false;
    QString csvPath;  // of --source csv:FILE
    // Base addresses of live sources in place of their descriptions', by source name; the bare
    // --upstream URL sets Stooq's.
    std::map<QString, QString> upstreams;
    // More folders of source descriptions, after the built-in, the office's and the user's.
    QStringList sourcesDirs;
    int refreshSeconds = 60;
    int upstreamPerMinute = 0;  // 0: what each source documents
    int maxCachedSymbols = kDefaultMaxCachedSymbols;
    int maxConnections = kDefaultMaxConnections;
    int maxConnectionsPerClient = kDefaultMaxConnectionsPerClient;
    QString accessLog;  // empty: none; "-": standard output
    // The folder of the sources' keys, one file per source; empty: $CREDENTIALS_DIRECTORY.
    QString keysDir;
    // --check-sources [SYMBOL]: ask the symbol of every source of the chain once and exit.
    bool checkSources = false;
    QByteArray checkSymbol = kDefaultCheckSymbol;  // upper case
    bool tsv = false;  // the checks one tab-separated line a source, for programs
    // The day's path of the figures served: kept unless turned off, in historyPath (empty: the
    // default place), for so many New York days and symbols.
    bool keepHistory = true;
    QString historyPath;
    int historyDays = kDefaultHistoryDays;
    int historySymbols = kDefaultHistorySymbols;
    // Where the exchange rates of /q/fx come from: "ecb", "simulated" or "none"; empty: as
    // RatesOf says.
    QString rates;
    bool help = false;
};

// Parses the command line (without the program name); a failure is the reason in words.
platform::Result<SiteOptions> ParseSiteOptions(const QStringList& arguments);

// The base address set for one live source ("stooq", "cboe", ...); empty: its description's.
QString UpstreamOf(const SiteOptions& options, const QString& sourceName);

// The exchange rates a site serves: as set; else the simulated market's own beside the simulated
// source, unless an address is set for the ECB ("--upstream ecb=URL"); else the ECB's.
QString RatesOf(const SiteOptions& options);

// The usage text.
const char* SiteUsage();

}  // namespace quotesite
