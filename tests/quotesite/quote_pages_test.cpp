#include "tests/quotesite/SiteFixture.h"

#include <regex>
#include <string>

namespace {

using namespace sitetest;

constexpr char kRise[] = "#008800";
constexpr char kFall[] = "#cc0000";
constexpr char kFlat[] = "#000000";

bool Matches(const QByteArray& text, const char* pattern) {
    return std::regex_match(text.toStdString(), std::regex(pattern));
}

// The symbols of a page request as sent, and the quotes expected on the page in that order.
const QList<QByteArray> kRequested = {"IBM",     "T",       "F",    "GE",   "ko",    "^DJI", "ZZZZ",
                                      "%5EIXIC", "%5egspc", "xxxx", "MSFT", "BRK.B", "C"};
const QList<QByteArray> kShown = {"IBM",   "T",     "F",    "GE",    "KO", "^DJI",
                                  "^IXIC", "^GSPC", "MSFT", "BRK.B", "C"};

QByteArray LinkText(const QByteArray& symbol) {
    return "<a href=\"/q?s=" + symbol + "\">" + symbol + "</a>";
}

// The page's quote text for a symbol: from its link on, the link blanked, 800 characters.
QByteArray QuoteSnippet(const QByteArray& page, const QByteArray& symbol) {
    const qsizetype link = page.indexOf(LinkText(symbol));
    if (link < 0) {
        return {};
    }
    const QByteArray text = page.mid(link);
    return Snippet(text, FindSymbol(text, symbol));
}

// The colour codes of the reader's set in a text, in order.
QList<QByteArray> ColourCodes(const QByteArray& text) {
    QList<QByteArray> codes;
    for (qsizetype i = 0; i + 7 <= text.size(); ++i) {
        const QByteArray code = text.mid(i, 7);
        if (code == kRise || code == kFall || code == "#000000") {
            codes.append(code);
        }
        // Anything else the reader would also take: the bare codes and "#00000".
        else if (text.mid(i + 1, 6) == "008800" || text.mid(i + 1, 6) == "cc0000" ||
                 (text.mid(i, 6) == "#00000" && code != kFlat)) {
            codes.append("stray:" + code);
        }
    }
    return codes;
}

class QuotePages : public SiteTest {
  protected:
    static QByteArray Page(const QList<QByteArray>& symbols, const char* kind) {
        const HttpReply reply = ParseReply(Get(QuotePath(symbols, kind)).bytes);
        EXPECT_EQ(reply.status, 200);
        EXPECT_TRUE(reply.chunkingValid);
        return reply.body;
    }
};

TEST_F(QuotePages, DelayedQuotesReadAsSevenWordsInRequestOrder) {
    const QByteArray page = Page(kRequested, "v1");
    qsizetype previous = -1;
    for (const QByteArray& symbol : kShown) {
        const qsizetype at = page.indexOf(LinkText(symbol));
        ASSERT_GT(at, previous) << symbol.toStdString() << " missing or out of order";
        previous = at;
        const QList<QByteArray> words = Words(QuoteSnippet(page, symbol), 7);
        ASSERT_EQ(words.size(), 7) << symbol.toStdString();
        EXPECT_EQ(words[0], symbol);
        EXPECT_EQ(words[1], "2:15pm") << "quotes lag 15 minutes behind the clock";
        EXPECT_EQ(words[2], "ET");
        EXPECT_TRUE(Matches(words[3], R"(\d+\.\d\d)")) << words[3].toStdString();
        EXPECT_TRUE(Matches(words[4], R"(\d+\.\d\d)")) << words[4].toStdString();
        EXPECT_TRUE(Matches(words[5], R"([+-]\d+\.\d\d%)")) << words[5].toStdString();
        EXPECT_TRUE(Matches(words[6], R"(\d{1,3}(,\d{3})*)")) << words[6].toStdString();
        // A change shown without sign takes its direction from the percent change.
        if (words[4] != "0.00") {
            EXPECT_NE(words[5], "+0.00%") << symbol.toStdString();
        }
    }
    // One- and two-letter symbols are found by their "=" form.
    EXPECT_TRUE(page.contains("=T\">T<"));
    EXPECT_TRUE(page.contains("=GE\">GE"));
    EXPECT_FALSE(page.toUpper().contains("ZZZZ"));
    EXPECT_FALSE(page.toUpper().contains("XXXX"));
}

TEST_F(QuotePages, RealTimeQuotesReadAsSevenItemsWithTwoColourCodes) {
    const QByteArray page = Page(kRequested, "e");
    qsizetype previous = -1;
    for (const QByteArray& symbol : kShown) {
        const qsizetype at = page.indexOf(LinkText(symbol));
        ASSERT_GT(at, previous) << symbol.toStdString() << " missing or out of order";
        previous = at;
        const QByteArray snippet = QuoteSnippet(page, symbol);
        const QList<QByteArray> items = Items(snippet, 7);
        ASSERT_EQ(items.size(), 7) << symbol.toStdString();
        EXPECT_EQ(items[0], symbol);
        EXPECT_EQ(items[1], "2:30pm ET");
        EXPECT_TRUE(Matches(items[2], R"(\d+\.\d\d)")) << items[2].toStdString();
        for (int change : {3, 4}) {
            EXPECT_TRUE(Matches(items[change], R"(\d+\.\d\d \(\d+\.\d\d%\))"))
                << items[change].toStdString();
        }
        EXPECT_EQ(items[4], "0.00 (0.00%)") << "no after-hours change during the session";
        EXPECT_LT(items[5].toDouble(), items[6].toDouble()) << "bid below ask";
        // Two colour codes, change first, both before the last figure.
        const QByteArray row = snippet.left(snippet.indexOf("</tr>"));
        const QList<QByteArray> codes = ColourCodes(row);
        ASSERT_EQ(codes.size(), 2) << symbol.toStdString();
        EXPECT_EQ(codes[0] == kFlat, items[3] == "0.00 (0.00%)") << symbol.toStdString();
        EXPECT_EQ(codes[1], kFlat);
        EXPECT_LT(row.lastIndexOf(codes[1]), row.lastIndexOf(items[6]));
    }
    // No colour code anywhere else on the page.
    EXPECT_EQ(ColourCodes(page).size(), 2 * kShown.size());
    EXPECT_FALSE(page.toUpper().contains("ZZZZ"));
    EXPECT_FALSE(page.toUpper().contains("XXXX"));
}

TEST_F(QuotePages, QuotesWithoutTradesAndDelistedSymbols) {
    QList<QByteArray> notTrading;
    QList<QByteArray> delisted;
    for (const auto& listed : listing().symbols) {
        if (listed.status == quotesite::ListingStatus::NoTrade) {
            notTrading.append(listed.symbol);
        } else if (listed.status == quotesite::ListingStatus::Delisted) {
            delisted.append(listed.symbol);
        }
    }
    ASSERT_FALSE(notTrading.isEmpty());
    ASSERT_FALSE(delisted.isEmpty());
    const QByteArray delayed = Page(notTrading + delisted, "v1");
    const QByteArray realTime = Page(notTrading + delisted, "e");
    int emptyCells = 0;
    int zoneCells = 0;
    for (const QByteArray& symbol : notTrading) {
        for (const QByteArray* page : {&delayed, &realTime}) {
            const qsizetype at = page->indexOf(LinkText(symbol));
            ASSERT_GE(at, 0) << symbol.toStdString();
            const QByteArray cell = page->mid(at + LinkText(symbol).size() + 5, 30);
            const bool empty = cell.startsWith("<td align=\"center\"></td>");
            const bool zone = cell.startsWith("<td align=\"center\">ET</td>");
            EXPECT_TRUE(empty || zone) << symbol.toStdString() << ": " << cell.toStdString();
            emptyCells += empty;
            zoneCells += zone;
        }
        // Previous close, no change, no volume.
        const QList<QByteArray> words = Words(QuoteSnippet(delayed, symbol), 7);
        ASSERT_GE(words.size(), 6);
        const qsizetype figures = words[1] == "ET" ? 2 : 1;
        EXPECT_EQ(words.mid(figures + 1, 3), (QList<QByteArray>{"0.00", "+0.00%", "0"}))
            << symbol.toStdString();
        const QByteArray rtSnippet = QuoteSnippet(realTime, symbol);
        const QList<QByteArray> codes = ColourCodes(rtSnippet.left(rtSnippet.indexOf("</tr>")));
        EXPECT_EQ(codes, (QList<QByteArray>{kFlat, kFlat})) << symbol.toStdString();
    }
    EXPECT_GT(emptyCells, 0);
    EXPECT_GT(zoneCells, 0);
    for (const QByteArray& symbol : delisted) {
        const QByteArray snippet = QuoteSnippet(realTime, symbol);
        const qsizetype noLonger = snippet.indexOf("no long");
        ASSERT_GE(noLonger, 0) << symbol.toStdString();
        const QList<QByteArray> ownCodes = ColourCodes(snippet.left(snippet.indexOf("</tr>")));
        EXPECT_TRUE(ownCodes.isEmpty()) << symbol.toStdString();
        EXPECT_TRUE(QuoteSnippet(delayed, symbol).contains("no longer")) << symbol.toStdString();
    }
}

TEST_F(QuotePages, AReaderStartingAtTheMarkerReachesEveryQuote) {
    // Runs of unknown symbols, a duplicate and the dummy between listed ones.
    QList<QByteArray> symbols{"ZZZA", "IBM", "T", "xxxx"};
    for (const char* unknown : {"ZZZB", "ZZZC", "ZZZD", "ZZZE", "ZZZF", "ZZZG", "ZZZH", "ZZZI",
                                "ZZZJ", "ZZZK", "ZZZL", "ZZZM"}) {
        symbols.append(unknown);
    }
    symbols << "MSFT"
            << "MSFT"
            << "^DJI"
            << "C"
            << "GOOG"
            << "GOOGL";
    while (symbols.size() < 49) {
        symbols.append("QQQQ" + QByteArray(1, static_cast<char>('A' + symbols.size() % 26)));
    }
    symbols.append("KO");
    for (const char* kind : {"v1", "e"}) {
        const QByteArray raw = ParseReply(Get(QuotePath(symbols, kind)).bytes).body;
        const qsizetype marker = FirstMarker(raw);
        ASSERT_GE(marker, 0) << kind;
        EXPECT_EQ(raw.mid(marker, 7), "Symbol<") << "the table header is the first marker";
        qsizetype position = marker + 100;
        for (const QByteArray& requested : symbols) {
            const QByteArray symbol = requested.toUpper();
            const QByteArray text = FilterText(raw, position, position + 5000);
            const SymbolMatch match = FindSymbol(text, symbol);
            if (listing().find(symbol) == nullptr) {
                EXPECT_LT(match.at, 0) << symbol.toStdString() << " is not listed";
                position += 100;
                continue;
            }
            ASSERT_GE(match.at, 0) << kind << ": " << symbol.toStdString() << " not reached";
            EXPECT_EQ(Words(Snippet(text, match), 1).value(0), symbol) << kind;
            position += match.at + 100;
        }
    }
}

TEST_F(QuotePages, BodiesArePlainTextInPlainChunks) {
    QList<QByteArray> fifty;
    for (const auto& listed : listing().symbols) {
        if (fifty.size() < 50) {
            fifty.append(listed.symbol);
        }
    }
    for (const QByteArray& path :
         {QuotePath(fifty, "v1"), QuotePath(fifty, "e"), QuotePath({"xxxx"}, "v1"),
          QuotePath({"IBM", "xxxx"}, "e"), QByteArray("/q/bc?s=IBM&t=1y"),
          QByteArray("/q/bc?s=NOPE&t=1y"), QByteArray("/nowhere")}) {
        const RawReply raw = Get(path);
        const HttpReply reply = ParseReply(raw.bytes);
        ASSERT_TRUE(reply.chunkingValid) << path.toStdString();
        EXPECT_TRUE(reply.head.contains("\r\nTransfer-Encoding: chunked\r\n"));
        EXPECT_TRUE(std::all_of(reply.body.begin(), reply.body.end(), Printable))
            << path.toStdString() << ": a byte outside 32..126 (a line break?)";
        if (path.startsWith("/q/cq")) {
            EXPECT_GE(raw.bytes.size(), 1200) << "shorter reads as a short page";
        }
    }
}

TEST_F(QuotePages, AfterTheCloseQuotesShowTheCloseAndAfterHoursMoves) {
    testsupport::QuoteSiteProcess evening(QStringLiteral("2026-12-15T17:30:00-05:00"));
    ASSERT_TRUE(evening.started()) << evening.failure().toStdString();
    QList<QByteArray> symbols;
    for (const auto& listed : listing().symbols) {
        if (listed.status == quotesite::ListingStatus::Active && symbols.size() < 20) {
            symbols.append(listed.symbol);
        }
    }
    const QByteArray delayed =
        ParseReply(Exchange(evening.port(), ReaderRequest(QuotePath(symbols, "v1"))).bytes).body;
    const QByteArray realTime =
        ParseReply(Exchange(evening.port(), ReaderRequest(QuotePath(symbols, "e"))).bytes).body;
    int afterHoursMoves = 0;
    for (const QByteArray& symbol : symbols) {
        EXPECT_EQ(Words(QuoteSnippet(delayed, symbol), 2).value(1), "4:00pm");
        const QByteArray snippet = QuoteSnippet(realTime, symbol);
        const QList<QByteArray> items = Items(snippet, 7);
        ASSERT_EQ(items.size(), 7);
        EXPECT_EQ(items[1], "4:00pm ET");
        const QList<QByteArray> codes = ColourCodes(snippet.left(snippet.indexOf("</tr>")));
        ASSERT_EQ(codes.size(), 2);
        EXPECT_EQ(codes[1] == kFlat, items[4] == "0.00 (0.00%)") << symbol.toStdString();
        afterHoursMoves += items[4] != "0.00 (0.00%)";
    }
    EXPECT_GE(afterHoursMoves, 10);
}

TEST_F(QuotePages, SameClockAndSeedGiveTheSameBytes) {
    const QList<QByteArray> paths{QuotePath(kRequested, "v1"), QuotePath(kRequested, "e"),
                                  "/q/bc?s=IBM&t=1y"};
    testsupport::QuoteSiteProcess twin;
    testsupport::QuoteSiteProcess otherSeed(QStringLiteral("2026-12-15T14:30:00-05:00"), 2);
    testsupport::QuoteSiteProcess otherTime(QStringLiteral("2026-12-15T15:30:00-05:00"));
    ASSERT_TRUE(twin.started() && otherSeed.started() && otherTime.started());
    for (const QByteArray& path : paths) {
        const QByteArray first = Get(path).bytes;
        ASSERT_FALSE(first.isEmpty());
        EXPECT_EQ(Get(path).bytes, first) << path.toStdString();
        EXPECT_EQ(Exchange(twin.port(), ReaderRequest(path)).bytes, first) << path.toStdString();
        EXPECT_NE(Exchange(otherSeed.port(), ReaderRequest(path)).bytes, first)
            << path.toStdString();
        EXPECT_NE(Exchange(otherTime.port(), ReaderRequest(path)).bytes, first)
            << path.toStdString();
    }
}

}  // namespace
