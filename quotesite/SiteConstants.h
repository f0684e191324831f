#pragma once

#include <QtGlobal>

#include <array>
#include <cstddef>

// Every fixed number of the quote site in one place.
namespace quotesite {

// Requests.
inline constexpr int kMaxSymbolsPerRequest = 50;
inline constexpr int kMaxRequestHeadBytes = 8 * 1024;
inline constexpr int kIdleTimeoutMs = 30000;   // a connection that sends no full request
inline constexpr int kLingerTimeoutMs = 2000;  // wait for the client to close after a refusal
// An answer of which the client takes nothing for this long is dropped, its slot freed.
inline constexpr int kStalledWriteMs = 5000;
// Answers waiting for their clients may hold this much memory of their own; past it the writers
// whose clients take their answers least are dropped.
inline constexpr qint64 kMaxHeldAnswerBytes = 64LL << 20;
// Connections the system may queue before they are accepted; many clients connect at once.
inline constexpr int kListenBacklog = 1024;
inline constexpr int kMaxEchoedSymbolChars = 16;  // of an unknown chart symbol in the 404 page
inline constexpr int kMaxMethodChars = 32;        // a longer method makes the request unreadable
// A Content-Length of more digits is refused.
inline constexpr int kMaxContentLengthDigits = 18;

// Trading calendar, New York local time, in minutes since midnight.
inline constexpr int kOpenMinute = 9 * 60 + 30;
inline constexpr int kCloseMinute = 16 * 60;
inline constexpr int kAfterHoursEndMinute = 20 * 60;
inline constexpr int kSessionMinutes = kCloseMinute - kOpenMinute;
inline constexpr int kAfterHoursMinutes = kAfterHoursEndMinute - kCloseMinute;
inline constexpr int kDelayedPageLagMinutes = 15;
inline constexpr int kChartTradingDays = 52 * 5 + 1;
// Most bars a chart page draws: a year of calendar days, whatever a source sends.
inline constexpr int kMaxChartBars = 366;

// Simulation shape.
inline constexpr int kDailyNoiseOctaves = 9;     // up to 256 trading days
inline constexpr int kIntradayNoiseOctaves = 6;  // up to 64 minutes
inline constexpr double kIntradaySwing = 0.6;    // in daily volatilities
inline constexpr double kAfterHoursSwing = 0.25;
inline constexpr double kSpreadFraction = 0.0002;

// Filler that stands in the table for a symbol the site does not list, so that a reader that
// steps past a missing quote by a fixed distance still reaches the next one.
inline constexpr int kMissingSymbolFillerBytes = 120;
// Least distance from the "=" before a quote's symbol to the end of its row; with the next row's
// own lead-in the next symbol then lies more than 100 bytes past this one.
inline constexpr int kMinQuoteSpacingBytes = 112;

// The price file: a size cap, how long after its last change a file counts as written whole
// (writers should write a temporary file and rename it over the price file), how often the
// start waits for that, and how many bad lines are named in the log (the rest are counted).
inline constexpr qint64 kMaxPriceFileBytes = 16 << 20;
inline constexpr int kPriceFileSettleMs = 1000;
inline constexpr int kPriceFileStartReads = 4;
// A file not read whole (it was changing) is looked at again this often until it is.
inline constexpr int kPriceFileRelookMs = 500;
inline constexpr int kMaxBadPriceLinesLogged = 5;
// Lines a worker reads between looks at whether its result is still wanted.
inline constexpr qint64 kStopCheckLines = 4096;

// The live source's answers: unread bytes the network layer may hold per reply (a fast, endless
// body then waits for the reader instead of filling memory), the bytes searched for a header
// line, the earliest year of a history bar, and the longest redirect target named in the log.
inline constexpr qint64 kUpstreamReadBufferBytes = 64 << 10;
inline constexpr qsizetype kHeaderScanBytes = 4096;
inline constexpr int kMinHistoryYear = 1900;
inline constexpr int kMaxLoggedUrlChars = 200;
// The most of an upstream's reason phrase and of a network error kept in a cause.
inline constexpr int kMaxReasonPhraseChars = 80;
inline constexpr int kMaxNetworkErrorChars = 160;
// The shortest run of a key's characters taken out of a text as a part of the key.
inline constexpr qsizetype kShortestKeyPart = 6;
// The window of the upstream budget; how long a client network that asked counts among those
// that share it, and the most networks it keeps apart.
inline constexpr qint64 kBudgetWindowMs = 60 * 1000;
inline constexpr qint64 kClientShareMemoryMs = 5 * 60 * 1000;
inline constexpr qsizetype kMaxBudgetClients = 4096;

// The live source's caches: histories kept (each up to a year of bars), how often the caches
// are swept, and how long a symbol nobody asks for stays in them.
inline constexpr int kMaxCachedHistories = 2000;
inline constexpr int kCacheSweepMs = 10 * 60 * 1000;
inline constexpr qint64 kUnaskedDropMs = 24LL * 60 * 60 * 1000;
// Defaults of the settings that bound the live source: upstream requests in any minute, and
// quotes kept in the cache.
inline constexpr int kDefaultUpstreamPerMinute = 30;
inline constexpr int kDefaultMaxCachedSymbols = 10000;
// A live source's names of symbols kept as worked out from its description.
inline constexpr qsizetype kMaxRememberedNames = 10000;
inline constexpr int kMaxUpstreamPerMinute = 6000;
inline constexpr int kMaxCachedSymbolsSetting = 1000000;

// Client connections: defaults of the caps in all and per client address, the largest cap that
// may be set, and the descriptors kept free of clients (price file, upstream, logs). After a
// failed accept the site waits this long before it accepts again, instead of spinning.
inline constexpr int kDefaultMaxConnections = 4096;
inline constexpr int kDefaultMaxConnectionsPerClient = 256;
inline constexpr int kMaxConnectionsSetting = 1000000;
inline constexpr int kReservedDescriptors = 64;
inline constexpr int kAcceptPauseMs = 100;
// Connections: bytes read at a time, connections taken and events handled each time the event
// loop looks (few new connections at a time, so that those already open are not kept waiting
// behind a burst; timers and upstream answers get their turn in a flood), how often deadlines
// are checked, and connection records made at a time (and kept while the site is busy).
inline constexpr qsizetype kReadBufferBytes = 64 * 1024;
inline constexpr int kAcceptBatch = 16;
inline constexpr int kEventBatch = 256;
inline constexpr int kSweepIntervalMs = 250;
inline constexpr qsizetype kConnectionRecordsPerBlock = 256;
// Quote and chart pages kept as written, to send again while their figures stay the same; the
// simulated market's page figures kept for the minute they stand for.
inline constexpr qsizetype kMaxMemoPages = 64;
inline constexpr qsizetype kMaxMemoCharts = 64;
inline constexpr qsizetype kMaxSimulatedBatches = 64;
// A connection without a whole request counts as idle (and may be closed at a cap) only after
// this long.
inline constexpr qint64 kMinIdleAgeMs = 500;
// Blocks of this size and more are taken from the system and given back when freed.
inline constexpr int kLargeBlockBytes = 256 * 1024;
// How often memory freed after a load is handed back to the system.
inline constexpr int kMemoryTrimIntervalMs = 30 * 1000;

// The log: lines a minute for one cause (requests of one status, one kind of fault).
inline constexpr int kMaxLogLinesPerCause = 100;
inline constexpr qint64 kLogWindowMs = 60 * 1000;

// Live upstream sources (Stooq, Nasdaq, Cboe).
// Every upstream request: its User-Agent names the program and its version; redirects within
// the same scheme, host and port are followed up to this many, any other is refused.
inline constexpr char kUpstreamAgentName[] = "Ticklane-quotesite";
inline constexpr int kMaxUpstreamRedirects = 3;
// A page waits at most the upstream time limit and this grace, then goes out with what it has.
inline constexpr int kPageGraceMs = 500;
// Defaults of each source's settings: a quote younger than the refresh time is served from the
// cache, the time limit covers a whole answer, and a failed symbol waits out the back-off.
inline constexpr int kDefaultRefreshSeconds = 60;
inline constexpr int kDefaultUpstreamTimeoutMs = 10000;
inline constexpr int kDefaultBackoffSeconds = 30;
inline constexpr int kMaxSymbolsNamedInLog = 5;
// Stooq: symbols in one CSV request, and the body caps of a quote list and of a history.
inline constexpr int kMaxSymbolsPerUpstreamRequest = 20;
inline constexpr qint64 kMaxQuotesBodyBytes = 1 << 20;
inline constexpr qint64 kMaxHistoryBodyBytes = 8 << 20;
// The per-symbol JSON sources (Nasdaq, Cboe): requests in flight at once (Nasdaq asks for no
// more than 4), and the body cap of one symbol's answer.
inline constexpr int kDefaultMaxInFlight = 4;
inline constexpr qint64 kMaxJsonQuoteBodyBytes = 256 << 10;
// Bytes of a body searched for the marks of an HTML page (a block or challenge page), and for
// the texts by which a source refuses.
inline constexpr qsizetype kHtmlSniffBytes = 1024;
inline constexpr qsizetype kRefusalScanBytes = 64 << 10;

// The day's path: where it is kept unless --history-db says (the service's state folder, else
// the user's data folder), days and symbols kept by default and at most, how long a write waits
// for another process writing the same file, and points waiting for the store at most.
inline constexpr char kHistoryFileName[] = "quotesite-history.sqlite";
inline constexpr char kHistoryDataFolder[] = "Ticklane";
inline constexpr int kDefaultHistoryDays = 30;
inline constexpr int kMaxHistoryDaysSetting = 3660;
inline constexpr int kDefaultHistorySymbols = 2000;
inline constexpr int kMaxHistorySymbolsSetting = 1000000;
inline constexpr int kHistoryBusyTimeoutMs = 5000;
inline constexpr qsizetype kMaxPendingHistoryPoints = 200000;
// The points of the last minutes are packed into their days once they span this many minutes
// or number this many: a read of today then scans few of them, and a packing is rare.
inline constexpr qint64 kHistoryPackMinutes = 10;
inline constexpr qint64 kHistoryPackRows = 50000;

// Listening address when none is given.
inline constexpr char kDefaultListen[] = "127.0.0.1:8080";
inline constexpr char kListingsFileName[] = "listings.csv";

// The chain that "--source live" asks, in order of preference: first what still answers
// programs without a key (Cboe's delayed quote files answer; Nasdaq's API refuses or stalls
// many programs, so it comes second), then the sources that need a key, each only when its key
// is set: Tiingo (real-time bid and ask for US stocks), Stooq (delayed; without a key it
// answers programs with a page asking for one, or with a browser check), and last Twelve Data,
// whose 8 credits a minute are kept for what only it has, the quotes beyond the US. Each
// source's address, budget and forms are in its description.
inline constexpr char kLiveChain[] = "cboe,nasdaq,tiingo,stooq,twelvedata";

// Sources as data: the folder of a user's own descriptions (in their settings folder) and the
// office's, the largest description read, the longest title a page shows, and the zone of the
// times a source writes without an offset unless its description names another.
inline constexpr char kDescriptionsFolder[] = "sources";
inline constexpr char kOfficeDescriptionsFolder[] = "/etc/quotesite/sources";
inline constexpr qint64 kMaxDescriptionBytes = 64 << 10;
inline constexpr qsizetype kMaxTitleChars = 40;
inline constexpr char kMarketZone[] = "America/New_York";

// Keys: the largest key file read, the symbol --check-sources asks for when none is named, and
// the longest detail it writes for one source.
inline constexpr qint64 kMaxKeyFileBytes = 4096;
inline constexpr char kDefaultCheckSymbol[] = "IBM";
inline constexpr int kMaxCheckSymbolChars = 16;
inline constexpr qsizetype kMaxCheckDetailChars = 200;

// The chain of live sources: no client waits longer than the whole limit; a source not done
// while the later ones still need their reserve is left behind for that page; a failing source
// rests, the rest doubling while it keeps failing up to the longest.
inline constexpr int kChainPageLimitMs = 11000;
// Pages that may wait for their sources at once; past it a page is answered at once from what
// the source holds (or as unavailable).
inline constexpr int kMaxWaitingPages = 256;
inline constexpr int kChainReserveMs = 4000;
inline constexpr qint64 kChainFirstRestMs = 30 * 1000;
inline constexpr qint64 kChainLongestRestMs = 10 * 60 * 1000;

// Health: the site is ready while some source answered within this time (or none was asked);
// the sources' counters are looked at for it at most this often while pages are answered.
inline constexpr qint64 kReadyAnswerAgeMs = 5 * 60 * 1000;
inline constexpr qint64 kReadinessLookMs = 1000;
// Histogram bounds of the time to answer a page, in seconds; the last one is the chain's page
// limit, so a page counted past it only by +Inf is a fault.
inline constexpr std::array<double, 11> kAnswerSecondsBounds = {
    0.001, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5};
inline constexpr double kAnswerSecondsLimitBound = kChainPageLimitMs / 1000.0;
inline constexpr char kMetricsContentType[] = "text/plain; version=0.0.4; charset=utf-8";
inline constexpr char kTextContentType[] = "text/plain; charset=utf-8";

// Exchange rates (/q/fx): the European Central Bank's reference rates, published on working days
// at about 16:00 in Frankfurt. Its name and address, its three files (the day's, the last 90
// days', the whole history since 1999) and their body caps; the time limit of the history's
// larger answer; asked again once the next day's rates may be out, while they are late not more
// often than every half hour, after a failure not before a rest that doubles while it keeps
// failing; requests a minute (the ECB documents no limit); what one request to the site may ask
// for; how recent a date must be for the 90-day file to hold it; how many days before a date its
// rates may be (a weekend, a holiday), never more; the first day the ECB published; and the
// digits of a rate after the point (every figure the ECB has published fits).
inline constexpr char kRatesSourceName[] = "ecb";
inline constexpr char kRatesSourceTitle[] = "ECB";
inline constexpr char kEcbUpstream[] = "https://www.ecb.europa.eu";
inline constexpr char kEcbDailyPath[] = "/stats/eurofxref/eurofxref-daily.xml";
inline constexpr char kEcbRecentPath[] = "/stats/eurofxref/eurofxref-hist-90d.xml";
inline constexpr char kEcbHistoryPath[] = "/stats/eurofxref/eurofxref-hist.xml";
inline constexpr qint64 kMaxDailyRatesBytes = 256 << 10;
inline constexpr qint64 kMaxRecentRatesBytes = 2 << 20;
inline constexpr qint64 kMaxRatesHistoryBytes = 48 << 20;
inline constexpr int kRatesHistoryTimeoutMs = 20000;
inline constexpr char kRatesZone[] = "Europe/Berlin";
inline constexpr int kRatesPublishedMinute = 16 * 60;
inline constexpr qint64 kRatesRecheckMs = 30 * 60 * 1000;
inline constexpr qint64 kRatesFirstRestMs = 30 * 1000;
inline constexpr qint64 kRatesLongestRestMs = 10 * 60 * 1000;
inline constexpr int kRatesRequestsPerMinute = 10;
inline constexpr int kMaxRatesDatesPerRequest = 100;
inline constexpr int kMaxRatesCurrenciesPerRequest = 40;
inline constexpr int kRecentRatesDays = 80;
inline constexpr int kMaxRatesGapDays = 7;
inline constexpr char kFirstRatesDate[] = "1999-01-04";
inline constexpr int kRateDigits = 8;

}  // namespace quotesite
