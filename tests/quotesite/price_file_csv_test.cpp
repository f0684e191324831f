// The user's price file read in-process: the names its columns go by, the forms of its times,
// its line ends, the lines it must skip and the symbols it names twice.
#include "quotesite/SiteClock.h"
#include "quotesite/sources/PriceFileCsv.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const QDate kToday(2026, 12, 15);

std::string Optional(const std::optional<qint64>& value) {
    return value ? std::to_string(*value) : std::string("-");
}

// "SYMBOL name last prev volume bid ask time" with the New York time, "?" for a day without a
// time of day and "-" for a figure not given.
std::string Describe(const quotesite::QuoteFigures& figures) {
    std::string time = "-";
    if (figures.tradeTime.isValid()) {
        time = figures.tradeTime.toTimeZone(quotesite::NewYorkZone())
                   .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                   .toStdString();
        if (!figures.timeKnown) {
            time = time.substr(0, 10) + " ?";
        }
    }
    return figures.symbol.toStdString() + " [" + figures.name.toStdString() + "] " +
           std::to_string(figures.lastCents) + " " + Optional(figures.previousCloseCents) + " " +
           Optional(figures.volume) + " " + Optional(figures.bidCents) + " " +
           Optional(figures.askCents) + " " + time;
}

// Notes of a kind, readable in a failure.
std::string Lines(const QStringList& lines) {
    return lines.join(QStringLiteral(" | ")).toStdString();
}

quotesite::CsvPrices Parse(const QByteArray& text) {
    platform::Result<quotesite::CsvPrices> prices = quotesite::ParseCsvPrices(text, kToday);
    EXPECT_TRUE(prices.ok()) << prices.error();
    return prices.ok() ? std::move(prices.value()) : quotesite::CsvPrices();
}

// Every symbol read, sorted by symbol.
std::vector<std::string> DescribeAll(const quotesite::CsvPrices& prices) {
    QList<QByteArray> symbols = prices.bySymbol.symbols();
    EXPECT_TRUE(std::is_sorted(symbols.begin(), symbols.end()));
    std::vector<std::string> all;
    for (const QByteArray& symbol : symbols) {
        const quotesite::QuoteFigures figures = prices.bySymbol.value(symbol);
        EXPECT_EQ(figures.symbol, symbol);
        EXPECT_EQ(figures.state, quotesite::QuoteState::Trades);
        all.push_back(Describe(figures));
    }
    return all;
}

TEST(PriceFileCsv, ColumnsAreFoundUnderTheirUsualNamesInAnyOrder) {
    const std::string ibm = "IBM [Intl] 18234 18110 3456789 18230 18240 2026-12-15 15:59:00";
    struct Case {
        const char* header;
        const char* line;
    } cases[] = {
        {"Symbol,Price,Previous Close,Time,Volume,Bid,Ask,Name",
         "IBM,182.34,181.10,15:59,\"3,456,789\",182.30,182.40,Intl"},
        {"ticker,last,prev_close,datetime,vol,bid,offer,company",
         "ibm,$182.34,181.1,2026-12-15 15:59,3456789,182.3,182.4,Intl"},
        {"SYM,Last Price,PrevClose,Trade Time,VOL,BID,ASK,Description",
         "IBM,182.340,181.1,3:59pm,3456789.0,182.3,182.4,Intl"},
        {"Last Trade,Ticker,Prior-Close,Date,Vol,Offer,Bid,Company",
         "182.34,IBM,181.1,2026-12-15T15:59,3456789,182.4,182.3,Intl"},
        {"symbol,close,previous,last.time,volume,bid,ask,name",
         "IBM,182.34,181.1,15:59:00,3456789,182.3,182.4,Intl"},
        {"  Symbol , LastTrade , Prev Closing , TradeTime , Volume , Bid , Ask , Name ",
         " IBM , 182.34 , 181.1 , 3:59 PM , 3456789 , 182.3 , 182.4 , Intl "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        const quotesite::CsvPrices prices = Parse(QByteArray(c.header) + "\n" + c.line + "\n");
        EXPECT_EQ(DescribeAll(prices), std::vector<std::string>{ibm});
        EXPECT_EQ(prices.skippedCount, 0) << prices.skipped.join('|').toStdString();
    }
}

TEST(PriceFileCsv, ALinesCurrencyIsACodeOrAMinorUnitAsSpelled) {
    const quotesite::CsvPrices prices = Parse(
        "symbol,price,currency\n"
        "VOD.L,72.50,GBp\n"
        "BP.L,4.70,GBP\n"
        "MC.PA,700,eur\n"
        "NPN,3500,ZAc\n"
        "IBM,182.34,\n"  // not given
        "ODD,1,Gbp\n"    // pounds or pence: no code at all
        "LONG,1,POUND\n");
    const struct {
        const char* symbol;
        const char* currency;
    } cases[] = {{"VOD.L", "GBp"}, {"BP.L", "GBP"}, {"MC.PA", "EUR"}, {"NPN", "ZAc"}, {"IBM", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(prices.bySymbol.value(c.symbol).currency, c.currency) << c.symbol;
    }
    EXPECT_EQ(prices.skippedCount, 2);
    EXPECT_EQ(Lines(prices.skipped),
              "line 7: currency is not a code such as USD, EUR or GBp | line 8: currency is not a "
              "code such as USD, EUR or GBp");
    // A read that keeps an older table's lines keeps their currencies too.
    quotesite::PriceTable newer = Parse("symbol,price\nIBM,1\n").bySymbol;
    newer.keepFrom(prices.bySymbol);
    EXPECT_EQ(newer.value("VOD.L").currency, "GBp");
}

TEST(PriceFileCsv, AHeaderWithoutSymbolOrPriceRefusesTheFile) {
    for (const char* text : {"symbol,prev\nIBM,1\n", "ticker,bid,ask\nIBM,1,2\n", "price\n1\n", "",
                             "\n\n", "IBM,182.34\n"}) {
        const platform::Result<quotesite::CsvPrices> prices =
            quotesite::ParseCsvPrices(text, kToday);
        ASSERT_FALSE(prices.ok()) << text;
        EXPECT_EQ(prices.error(), "its first line must name the columns symbol and price");
    }
}

TEST(PriceFileCsv, TimesAreNewYorkTimesOfDayDatesOrBoth) {
    struct Case {
        const char* field;
        const char* read;  // empty: the line is skipped
    } cases[] = {
        {"16:00", "2026-12-15 16:00:00"},
        {"9:30:15", "2026-12-15 09:30:15"},
        {"4:00pm", "2026-12-15 16:00:00"},
        {"4:00 PM", "2026-12-15 16:00:00"},
        {"12:05am", "2026-12-15 00:05:00"},
        {"11:59:30pm", "2026-12-15 23:59:30"},
        {"2026-12-14", "2026-12-14 ?"},
        {"2026-12-14 15:59", "2026-12-14 15:59:00"},
        {"2026-12-14T15:59:30", "2026-12-14 15:59:30"},
        {"2026-12-14 4:05pm", "2026-12-14 16:05:00"},
        // ISO 8601 with an offset from UTC, read in New York time.
        {"2026-12-14T15:59:30-05:00", "2026-12-14 15:59:30"},
        {"2026-12-14T20:59:30Z", "2026-12-14 15:59:30"},
        {"2026-12-14 22:00+01:00", "2026-12-14 16:00:00"},
        {"2026-12-14T15:59:30.250-0500", "2026-12-14 15:59:30"},
        {"2026-12-15T02:30:00+08", "2026-12-14 13:30:00"},
        {"2026-07-14T19:59:00z", "2026-07-14 15:59:00"},  // summer time
        {"2026-12-14T15:59+25:00", ""},
        {"2026-12-14T15:59-05:70", ""},
        {"", "-"},
        {"25:00", ""},
        {"4pm", ""},
        {"noon", ""},
        {"12/14/2026", ""},
        {"2026-13-01", ""},
        {"2026-12-14x", ""},
        {"2026-12-14 noon", ""},
        {"2026-12-14 25:00", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const quotesite::CsvPrices prices =
            Parse(QByteArray("symbol,price,time\nIBM,1,\"") + c.field + "\"\n");
        if (*c.read == '\0') {
            EXPECT_TRUE(prices.bySymbol.isEmpty());
            EXPECT_EQ(Lines(prices.skipped), "line 2: time is not a date or time of day");
            continue;
        }
        ASSERT_TRUE(prices.bySymbol.contains("IBM"));
        EXPECT_EQ(DescribeAll(prices),
                  std::vector<std::string>{"IBM [] 100 - - - - " + std::string(c.read)});
        // The session is the New York day of the newest trade; none without a time.
        EXPECT_EQ(prices.sessionDate.toString(Qt::ISODate).toStdString(),
                  std::string(c.read).substr(0, std::string(c.read) == "-" ? 0 : 10));
    }
}

struct FileCase {
    const char* name;
    QByteArray text;
    std::vector<std::string> read;
    QStringList skipped;
};

TEST(PriceFileCsv, LineEndsShortLinesAndUnusableLines) {
    const std::vector<FileCase> cases = {
        {"CR-only line ends",
         "symbol,price,prev\rIBM,182.34,181.1\rT,27.5,27\r",
         {"IBM [] 18234 18110 - - - -", "T [] 2750 2700 - - - -"},
         {}},
        {"CRLF, and a last line without an end",
         "symbol,price,name\r\nIBM,182.34,Intl\r\nT,27.5,AT&T",
         {"IBM [Intl] 18234 - - - - -", "T [AT&T] 2750 - - - - -"},
         {}},
        {"line numbers count every line end",
         "symbol,price\r\n\r\nIBM,x\rT,1\n\nF,y\n",
         {"T [] 100 - - - - -"},
         {"line 3: price or previous close is not a number",
          "line 6: price or previous close is not a number"}},
        {"blank lines and comments, also before the header",
         "\n  \nsymbol,price\n# IBM,1\n\n   \nT,1\n",
         {"T [] 100 - - - - -"},
         {}},
        {"symbols: upper-cased, else refused",
         "symbol,price\nbrk.b,1\n<B>,1\nABCDEFGHIJK,1\n,1\nA B,1\n^dji,2\n",
         {"BRK.B [] 100 - - - - -", "^DJI [] 200 - - - - -"},
         {"line 3: no usable symbol", "line 4: no usable symbol", "line 5: no usable symbol",
          "line 6: no usable symbol"}},
        {"figures: an empty one is not given, anything else must be a number",
         "symbol,price,prev,volume,bid,ask\nA,1,,,,\nB,-1,1,1,1,1\nC,1,x,1,1,1\nD,1,1,many,1,1\n"
         "E,\"1,234.5\",$1,12.9,x,-1\nF,N/A,1,1,1,1\n",
         {"A [] 100 - - - - -", "E [] 123450 100 12 - - -"},
         {"line 3: price or previous close is not a number",
          "line 4: price or previous close is not a number", "line 5: volume is not a number",
          "line 7: price or previous close is not a number"}},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const quotesite::CsvPrices prices = Parse(c.text);
        EXPECT_EQ(DescribeAll(prices), c.read);
        EXPECT_EQ(Lines(prices.skipped), Lines(c.skipped));
        EXPECT_EQ(prices.skippedCount, c.skipped.size());
        EXPECT_EQ(prices.repeatedCount, 0);
    }
}

// Names are kept byte for byte (the pages decide how to show them), quoted commas and quotes
// included.
TEST(PriceFileCsv, NamesAreKeptByteForByte) {
    const QByteArray utf8 = "Soci\xc3\xa9t\xc3\xa9 G\xc3\xa9n\xc3\xa9rale";
    const QByteArray latin1 = "Soci\xe9t\xe9 G\xe9n\xe9rale";
    const quotesite::CsvPrices prices =
        Parse("symbol,name,price\nGLE," + utf8 + ",40.1\nGLF," + latin1 +
              ",40.1\nMS,\"Morgan Stanley, \"\"MS\"\"\",90\nX,  \"  padded  \"  ,1\n");
    EXPECT_EQ(prices.bySymbol.value("GLE").name, utf8);
    EXPECT_EQ(prices.bySymbol.value("GLF").name, latin1);
    EXPECT_EQ(prices.bySymbol.value("MS").name, "Morgan Stanley, \"MS\"");
    EXPECT_EQ(prices.bySymbol.value("MS").lastCents, 9000);
    EXPECT_EQ(prices.bySymbol.value("X").name, "padded");
}

// A symbol named again keeps its first line; the later lines are counted and the first few named,
// and they add nothing (not even their day to the session).
TEST(PriceFileCsv, ASymbolNamedAgainKeepsItsFirstLineAndIsReported) {
    const quotesite::CsvPrices prices = Parse(
        "symbol,price,time\nIBM,1,2026-12-14\nibm,2,2026-12-15\nT,3,\nIBM,x,\nT,4,\nIBM,5,\n");
    EXPECT_EQ(DescribeAll(prices),
              (std::vector<std::string>{"IBM [] 100 - - - - 2026-12-14 ?", "T [] 300 - - - - -"}));
    EXPECT_EQ(prices.sessionDate.toString(Qt::ISODate), "2026-12-14");
    EXPECT_EQ(Lines(prices.repeated), "line 3 (IBM) | line 6 (T) | line 7 (IBM)");
    EXPECT_EQ(prices.repeatedCount, 3);
    EXPECT_EQ(Lines(prices.skipped), "line 5: price or previous close is not a number");

    QByteArray many = "symbol,price\n";
    for (int i = 0; i < 9; ++i) {
        many += "IBM," + QByteArray::number(i + 1) + "\n";
    }
    const quotesite::CsvPrices repeated = Parse(many);
    EXPECT_EQ(repeated.bySymbol.value("IBM").lastCents, 100);
    EXPECT_EQ(repeated.repeated.size(), 5) << "named a few at a time";
    EXPECT_EQ(repeated.repeated.front(), "line 3 (IBM)");
    EXPECT_EQ(repeated.repeatedCount, 8);
}

// The table of a file's prices: a later read merged over an earlier one keeps the symbols it
// lacks, its own lines win, and a symbol costs a few dozen bytes.
TEST(PriceTable, AMergedReadKeepsTheLastGoodPricesOfTheSymbolsItLacks) {
    const quotesite::CsvPrices older =
        Parse("symbol,price,prev,time,name\nIBM,1,0.5,2026-12-14,Intl\nKO,2,,,\nT,3,,,\n");
    quotesite::CsvPrices newer = Parse("symbol,price\nKO,20\nAAPL,40\n");
    newer.bySymbol.keepFrom(older.bySymbol);
    EXPECT_EQ(
        DescribeAll(newer),
        (std::vector<std::string>{"AAPL [] 4000 - - - - -", "IBM [Intl] 100 50 - - - 2026-12-14 ?",
                                  "KO [] 2000 - - - - -", "T [] 300 - - - - -"}));
    EXPECT_EQ(newer.bySymbol.latestTradeMs(), older.bySymbol.latestTradeMs());
    EXPECT_FALSE(newer.bySymbol.contains("ZZ"));
    EXPECT_FALSE(newer.bySymbol.contains("TOOLONGSYMBOL"));
    EXPECT_EQ(newer.bySymbol.value("ZZ").state, quotesite::QuoteState::NotKnown);

    QByteArray many = "symbol,price\n";
    constexpr int kSymbols = 100000;
    for (int i = 0; i < kSymbols; ++i) {
        many += "S" + QByteArray::number(i) + "," + QByteArray::number(10 + i % 900) + ".25\n";
    }
    const quotesite::CsvPrices large = Parse(many);
    ASSERT_EQ(large.bySymbol.size(), kSymbols);
    EXPECT_EQ(large.bySymbol.value("S99999").lastCents, 10925);  // 10 + 99999 % 900
    EXPECT_LE(large.bySymbol.bytes(), 40 * kSymbols) << "before: several hundred bytes a symbol";
}

}  // namespace
