// How the live and file sources name and read symbols: the mapping to the upstream's own names,
// and the user's price file served by the real site as it changes.
#include "quotesite/StooqSymbols.h"
#include "support/QuoteSiteProcess.h"
#include "support/TestSupport.h"
#include "tests/quotesite/SiteProbe.h"

#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace sitetest;

TEST(StooqSymbols, MapsStocksIndicesAndTheSourcesOwnForms) {
    struct Case {
        const char* ours;
        const char* theirs;  // empty: cannot be mapped, so an unknown symbol
    };
    const Case cases[] = {
        {"IBM", "ibm.us"},
        {"T", "t.us"},
        {"BRK.B", "brk-b.us"},
        {"BF.B", "bf-b.us"},
        {"GOOGL", "googl.us"},
        {"^DJI", "^dji"},
        {"^GSPC", "^spx"},
        {"^IXIC", "^ndq"},
        {"^NDX", "^ndx"},
        {"IBM.US", "ibm.us"},
        {"BRK-B.US", "brk-b.us"},
        {"^SPX", "^spx"},
        {"^DJI.US", ""},
        {"^RUT", ""},
        {"^FOO", ""},
        {"A&B", ""},
        {"<B>", ""},
        {"", ""},
        {".US", ""},
        {"X..Y", ""},
        {"ABCDEFGHIJK", ""},
        {"-A", ""},
        {"A B", ""},
        {"ÄB", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quotesite::StooqSymbol(QByteArray(c.ours)), QByteArray(c.theirs)) << c.ours;
    }
}

QList<QByteArray> DelayedWords(const QByteArray& page, const QByteArray& symbol) {
    const QByteArray text = FilterText(page, 0, page.size());
    const SymbolMatch match = FindSymbol(text, symbol);
    return match.at < 0 ? QList<QByteArray>() : Words(Snippet(text, match), 7);
}

QByteArray Page(quint16 port, const QByteArray& symbols, const char* kind) {
    return ParseReply(Exchange(port, ReaderRequest("/q/cq?s=" + symbols + "&d=" + kind)).bytes)
        .body;
}

TEST(PriceFile, ServesTheUsersPricesAndFollowsTheFile) {
    testsupport::TempDir dir;
    dir.write("prices.csv",
              "Name,Symbol,Price,Previous Close,Volume,Time,Bid,Ask\n"
              "International Business Machines,IBM,182.34,181.10,\"3,456,789\",15:59,182.30,"
              "182.40\n"
              "Microsoft,MSFT,abc,411,100,16:00,,\n"  // line 3: bad price
              "Ford,F,12.5,12.75,,2026-12-14,,\n"     // an earlier day
              "Bad,<B>,1,1,1,,,\n");                  // line 5: bad symbol
    testsupport::QuoteSiteProcess site(
        QString::fromLatin1(testsupport::kDefaultClock), 1,
        {"--source", "csv:" + QString::fromStdString(dir.file("prices.csv"))});
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    const QByteArray page =
        ParseReply(Exchange(site.port(), ReaderRequest("/q/cq?s=IBM,MSFT,F&d=v1")).bytes).body;
    EXPECT_EQ(DelayedWords(page, "IBM").mid(1),
              (QList<QByteArray>{"3:59pm", "ET", "182.34", "1.24", "+0.68%", "3,456,789"}));
    EXPECT_TRUE(DelayedWords(page, "MSFT").isEmpty());
    EXPECT_EQ(DelayedWords(page, "F").mid(1, 4),
              (QList<QByteArray>{"12/14", "ET", "12.50", "0.25"}));
    // Bid and ask where the file has them, N/A where not.
    const QByteArray realTime = Page(site.port(), "IBM,F", "e");
    EXPECT_TRUE(realTime.contains(">182.30<"));
    EXPECT_EQ(realTime.count("N/A"), 4) << "after-hours of both, bid and ask of F";

    // A new file is read at the next request; a vanished one keeps the last good prices.
    dir.write("prices.csv", "symbol,price,prev\nIBM,190,182.34\n");
    EXPECT_EQ(DelayedWords(Page(site.port(), "IBM", "v1"), "IBM").value(1), "190.00");
    ASSERT_TRUE(QFile::remove(QString::fromStdString(dir.file("prices.csv"))));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(DelayedWords(Page(site.port(), "IBM", "v1"), "IBM").value(1), "190.00");
    }
    // Chart of a symbol of the file: two days, the previous close and the price.
    const HttpReply chart =
        ParseReply(Exchange(site.port(), ReaderRequest("/q/bc?s=IBM&t=1y")).bytes);
    EXPECT_EQ(chart.status, 200);
    EXPECT_EQ(ParseReply(Exchange(site.port(), ReaderRequest("/q/bc?s=ZZZ&t=1y")).bytes).status,
              404);

    site.stop();
    const QString log = site.standardError();
    EXPECT_TRUE(log.contains("source csv:")) << log.toStdString();
    EXPECT_EQ(log.count("line 3:"), 1) << log.toStdString();
    EXPECT_EQ(log.count("line 5:"), 1) << log.toStdString();
    EXPECT_EQ(log.count("keeping the last good prices"), 1) << log.toStdString();
}

TEST(PriceFile, AFileWithoutTheNeededColumnsStopsTheStart) {
    testsupport::TempDir dir;
    dir.write("prices.csv", "symbol,prev\nIBM,1\n");
    testsupport::QuoteSiteProcess site(
        QString::fromLatin1(testsupport::kDefaultClock), 1,
        {"--source", "csv:" + QString::fromStdString(dir.file("prices.csv"))});
    EXPECT_FALSE(site.started());
    EXPECT_EQ(site.stop(), 1);
    EXPECT_TRUE(site.standardError().contains("symbol and price"))
        << site.standardError().toStdString();
}

// A price file that is not there stops the start with one line that says so.
TEST(PriceFile, AMissingFileIsSaidOnce) {
    testsupport::TempDir dir;
    const QString path = QString::fromStdString(dir.file("none.csv"));
    testsupport::QuoteSiteProcess site(QString::fromLatin1(testsupport::kDefaultClock), 1,
                                       {"--source", "csv:" + path});
    EXPECT_FALSE(site.started());
    EXPECT_EQ(site.stop(), 1);
    const QString log = site.standardError();
    EXPECT_EQ(log.count(path), 1) << log.toStdString();
    EXPECT_TRUE(log.contains("cannot use the price file " + path + ": there is no such file"))
        << log.toStdString();
    EXPECT_FALSE(log.contains("gone")) << log.toStdString();
}

// A price file without a previous close (no such column, or an empty field) gives no change:
// the pages show N/A rather than a change of zero.
TEST(PriceFile, APriceWithoutAPreviousCloseHasNoChange) {
    testsupport::TempDir dir;
    dir.write("prices.csv",
              "symbol,price,prev,volume,time\nIBM,182.34,,100,15:59\nT,27.5,27,,16:00\n");
    dir.write("bare.csv", "symbol,price,time\nF,12.5,16:00\n");
    for (const char* file : {"prices.csv", "bare.csv"}) {
        testsupport::QuoteSiteProcess site(
            QString::fromLatin1(testsupport::kDefaultClock), 1,
            {"--source", "csv:" + QString::fromStdString(dir.file(file))});
        ASSERT_TRUE(site.started()) << site.failure().toStdString();
        if (std::string(file) == "prices.csv") {
            const QByteArray page = Page(site.port(), "IBM,T", "v1");
            EXPECT_EQ(DelayedWords(page, "IBM").mid(3),
                      (QList<QByteArray>{"182.34", "N/A", "N/A", "100"}));
            EXPECT_EQ(DelayedWords(page, "T").mid(3),
                      (QList<QByteArray>{"27.50", "0.50", "+1.85%", "N/A"}));
        } else {
            EXPECT_EQ(DelayedWords(Page(site.port(), "F", "v1"), "F").mid(3, 3),
                      (QList<QByteArray>{"12.50", "N/A", "N/A"}));
            // The chart has the one price the file gives, no made-up day before it.
            const HttpReply chart =
                ParseReply(Exchange(site.port(), ReaderRequest("/q/bc?s=F&t=1y")).bytes);
            EXPECT_EQ(chart.status, 200);
            EXPECT_EQ(chart.body.count("<title>"), 2) << "the page's and one day's";
        }
    }
}

}  // namespace
