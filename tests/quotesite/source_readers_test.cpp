// The user's price file served by the real site as it changes.
#include "quotesite/sources/CsvFileSource.h"
#include "support/QuoteSiteProcess.h"
#include "support/TestSupport.h"
#include "tests/quotesite/SiteProbe.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace sitetest;

QList<QByteArray> DelayedWords(const QByteArray& page, const QByteArray& symbol) {
    const QByteArray text = FilterText(page, 0, page.size());
    const SymbolMatch match = FindSymbol(text, symbol);
    return match.at < 0 ? QList<QByteArray>() : Words(Snippet(text, match), 7);
}

QByteArray Page(quint16 port, const QByteArray& symbols, const char* kind) {
    return ParseReply(Exchange(port, ReaderRequest("/q/cq?s=" + symbols + "&d=" + kind)).bytes)
        .body;
}

// Asks for the delayed page until the symbol shows the price (a changed file is read on a worker
// once it has settled, a second after its last change); false when it never does.
bool ShowsPrice(quint16 port, const QByteArray& symbol, const QByteArray& price,
                int waitMs = 10000) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < waitMs) {
        if (DelayedWords(Page(port, symbol, "v1"), symbol).value(1) == price) {
            return true;
        }
        QThread::msleep(100);
    }
    return false;
}

testsupport::QuoteSiteProcess PriceFileSite(const testsupport::TempDir& dir) {
    return testsupport::QuoteSiteProcess(
        QString::fromLatin1(testsupport::kDefaultClock), 1,
        {"--source", "csv:" + QString::fromStdString(dir.file("prices.csv"))});
}

TEST(PriceFile, ServesTheUsersPricesAndFollowsTheFile) {
    testsupport::TempDir dir;
    dir.write("prices.csv",
              "Name,Symbol,Price,Previous Close,Volume,Time,Bid,Ask\n"
              "International Business Machines,IBM,182.34,181.10,\"3,456,789\",15:59,182.30,"
              "182.40\n"
              "Microsoft,MSFT,abc,411,100,16:00,,\n"  // line 3: bad price
              "Ford,F,12.5,12.75,,2026-12-14,,\n"     // an earlier day
              "Bad,<B>,1,1,1,,,\n"                    // line 5: bad symbol
              "IBM again,IBM,1,1,1,,,\n");            // line 6: IBM named again
    testsupport::QuoteSiteProcess site(
        QString::fromLatin1(testsupport::kDefaultClock), 1,
        {"--source", "csv:" + QString::fromStdString(dir.file("prices.csv"))});
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    const QByteArray page =
        ParseReply(Exchange(site.port(), ReaderRequest("/q/cq?s=IBM,MSFT,F&d=v1")).bytes).body;
    EXPECT_EQ(DelayedWords(page, "IBM").mid(1),
              (QList<QByteArray>{"3:59pm", "ET", "182.34", "1.24", "+0.68%", "3,456,789"}));
    EXPECT_TRUE(DelayedWords(page, "MSFT").isEmpty());
    // The page says how many lines were skipped, and the first reasons.
    EXPECT_TRUE(
        page.startsWith("<!--quote-source kind=file name=prices.csv skipped=2 "
                        "skipped_why=line%203%3A%20price%20or%20previous%20close%20is%20"
                        "not%20a%20number%3B%20line%205%3A%20no%20usable%20symbol "))
        << page.left(300).toStdString();
    EXPECT_EQ(DelayedWords(page, "F").mid(1, 4),
              (QList<QByteArray>{"12/14", "ET", "12.50", "0.25"}));
    // Bid and ask where the file has them, N/A where not.
    const QByteArray realTime = Page(site.port(), "IBM,F", "e");
    EXPECT_TRUE(realTime.contains(">182.30<"));
    EXPECT_EQ(realTime.count("N/A"), 4) << "after-hours of both, bid and ask of F";

    // A new file is read soon after it has settled; a vanished one keeps the last good prices.
    dir.write("prices.csv", "symbol,price,prev\nIBM,190,182.34\n");
    EXPECT_TRUE(ShowsPrice(site.port(), "IBM", "190.00"));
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
    // The first line of a symbol is kept; the later one is reported once.
    EXPECT_EQ(log.count("1 line(s) name a symbol an earlier line named and are ignored: line 6 "
                        "(IBM)"),
              1)
        << log.toStdString();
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

// A pipe or a device in place of the file never holds up a page: it is refused from its opened
// descriptor, and the last good prices stay.
TEST(PriceFile, APipeOrADeviceInPlaceOfTheFileKeepsTheLastGoodPrices) {
    testsupport::TempDir dir;
    const std::string path = dir.file("prices.csv");
    dir.write("prices.csv", "symbol,price,prev\nIBM,182.34,181.10\n");
    testsupport::QuoteSiteProcess site = PriceFileSite(dir);
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    ASSERT_TRUE(ShowsPrice(site.port(), "IBM", "182.34"));
    for (const bool pipe : {true, false}) {
        SCOPED_TRACE(pipe ? "a pipe" : "a link to /dev/zero");
        ASSERT_EQ(::unlink(path.c_str()), 0);
        ASSERT_EQ(pipe ? ::mkfifo(path.c_str(), 0600) : ::symlink("/dev/zero", path.c_str()), 0);
        for (int i = 0; i < 3; ++i) {
            const HttpReply reply =
                ParseReply(Exchange(site.port(), ReaderRequest("/q/cq?s=IBM&d=v1")).bytes);
            ASSERT_EQ(reply.status, 200) << i;
            EXPECT_EQ(DelayedWords(reply.body, "IBM").value(1), "182.34") << i;
            QThread::msleep(200);
        }
    }
    // A regular file again is read again.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    dir.write("prices.csv", "symbol,price,prev\nIBM,190,182.34\n");
    EXPECT_TRUE(ShowsPrice(site.port(), "IBM", "190.00"));
    EXPECT_EQ(site.stop(), 0);
    // Logged once while the fault lasts.
    EXPECT_EQ(site.standardError().count("it is not a regular file"), 1)
        << site.standardError().toStdString();

    // Nor does such a file hold up the start.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    testsupport::QuoteSiteProcess refused = PriceFileSite(dir);
    EXPECT_FALSE(refused.started());
    EXPECT_EQ(refused.stop(), 1);
    EXPECT_TRUE(refused.standardError().contains("it is not a regular file"))
        << refused.standardError().toStdString();
}

TEST(PriceFile, ALineWithFewerFieldsThanTheHeaderIsSkippedAndReported) {
    const platform::Result<quotesite::CsvPrices> read = quotesite::ParseCsvPrices(
        "symbol,price,prev,volume\nIBM,182.34,181.1,100\nMSFT,412.5,41\nKO,60,59,\n",
        QDate(2026, 12, 15));
    ASSERT_TRUE(read.ok()) << read.error();
    const quotesite::CsvPrices& prices = read.value();
    EXPECT_TRUE(prices.bySymbol.contains("IBM"));
    EXPECT_FALSE(prices.bySymbol.contains("MSFT")) << "cut mid-number: not served";
    EXPECT_TRUE(prices.bySymbol.contains("KO")) << "an empty last field is still a field";
    ASSERT_EQ(prices.skipped.size(), 1);
    EXPECT_TRUE(prices.skipped[0].startsWith("line 3:")) << prices.skipped[0].toStdString();
}

// A writer that rewrites the file in place, in two halves 50 ms apart, cut inside a line: no page
// shows a figure of the cut line; a line written whole may show its new price at once, the others
// keep their last good ones, and the page says the file is being rewritten; once the file has
// settled it is read whole.
TEST(PriceFile, AFileCaughtMidWriteNeverServesACutLine) {
    QByteArray symbols;
    auto file = [](const char* price) {
        std::string text = "symbol,price,prev\n";
        for (char a = 'A'; a <= 'T'; ++a) {
            text += std::string("Q") + a + "," + price + ",100.00\n";
        }
        return text;
    };
    for (char a = 'A'; a <= 'T'; ++a) {
        symbols.append(symbols.isEmpty() ? "" : ",").append('Q').append(a);
    }
    testsupport::TempDir dir;
    dir.write("prices.csv", file("101.25"));
    QThread::msleep(1100);
    testsupport::QuoteSiteProcess site = PriceFileSite(dir);
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    const std::string next = file("102.75");
    bool saidRewritten = false;
    {
        std::ofstream out(dir.file("prices.csv"), std::ios::trunc | std::ios::binary);
        // Nine whole lines and the start of the tenth: "QJ,102.75,1", which would read as a
        // previous close of 0.01.
        out << next.substr(0, next.size() / 2 + 3) << std::flush;
        for (int i = 0; i < 5; ++i) {
            const QByteArray page = Page(site.port(), symbols, "v1");
            saidRewritten = saidRewritten || page.contains("is%20being%20rewritten");
            for (char a = 'A'; a <= 'T'; ++a) {
                const QList<QByteArray> words = DelayedWords(page, QByteArray("Q") + a);
                const bool old = words.value(1) == "101.25" && words.value(2) == "1.25";
                const bool fresh = words.value(1) == "102.75" && words.value(2) == "2.75";
                EXPECT_TRUE(old || (fresh && a < 'J')) << a << ": " << words.join(' ').data();
            }
            QThread::msleep(60);
        }
        out << next.substr(next.size() / 2 + 3) << std::flush;
    }
    EXPECT_TRUE(saidRewritten);
    EXPECT_TRUE(ShowsPrice(site.port(), "QT", "102.75"));
    // Once the file has been quiet for a second it is read whole; a slow machine (a sanitizer
    // build) may take longer to get there, never forever.
    QByteArray settled;
    QElapsedTimer waited;
    waited.start();
    do {
        QThread::msleep(100);
        settled = Page(site.port(), symbols, "v1");
    } while (settled.contains("trouble=") && waited.elapsed() < 10000);
    for (char a = 'A'; a <= 'T'; ++a) {
        EXPECT_EQ(DelayedWords(settled, QByteArray("Q") + a).value(1), "102.75") << a;
    }
    EXPECT_FALSE(settled.contains("trouble=")) << "read whole once settled";
}

// A file rewritten in place again and again, never a second quiet, is still read each time it
// changes: the pages follow it, and say when the prices were read.
TEST(PriceFile, AFileThatKeepsChangingIsStillFollowed) {
    testsupport::TempDir dir;
    dir.write("prices.csv", "symbol,price\nIBM,100\n");
    QThread::msleep(1100);
    testsupport::QuoteSiteProcess site = PriceFileSite(dir);
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int version = 1; version <= 12; ++version) {
            std::ofstream out(dir.file("prices.csv"), std::ios::trunc | std::ios::binary);
            out << "symbol,price\nIBM," << 100 + version << "\n" << std::flush;
            QThread::msleep(300);
        }
        done = true;
    });
    std::set<QByteArray> seen;
    bool saidWhen = false;
    while (!done) {
        const QByteArray page = Page(site.port(), "IBM", "v1");
        seen.insert(DelayedWords(page, "IBM").value(1));
        saidWhen = saidWhen || page.contains("prices%20as%20read%20at%20");
        QThread::msleep(50);
    }
    writer.join();
    // Before, the start's price was served for ever.
    EXPECT_GE(seen.size(), 6U);
    EXPECT_TRUE(saidWhen);
    EXPECT_TRUE(ShowsPrice(site.port(), "IBM", "112.00"));
}

// What spreadsheets write as "CSV UTF-8" opens with a byte-order mark; UTF-16 text is refused
// with the way out.
TEST(PriceFile, AByteOrderMarkIsReadAndUtf16IsRefusedSayingWhatToDo) {
    testsupport::TempDir dir;
    dir.write("prices.csv", "\xEF\xBB\xBFSymbol,Price\r\nIBM,182.34\r\n");
    {
        testsupport::QuoteSiteProcess site = PriceFileSite(dir);
        ASSERT_TRUE(site.started()) << site.failure().toStdString();
        EXPECT_EQ(DelayedWords(Page(site.port(), "IBM", "v1"), "IBM").value(1), "182.34");
    }
    dir.write("prices.csv", std::string("\xFF\xFES\0y\0m\0", 8));
    testsupport::QuoteSiteProcess refused = PriceFileSite(dir);
    EXPECT_FALSE(refused.started());
    EXPECT_EQ(refused.stop(), 1);
    EXPECT_TRUE(refused.standardError().contains("UTF-16"))
        << refused.standardError().toStdString();
}

// A price of an earlier day than the latest session shows its date, however the file writes its
// time; one of the session shows its time. (The site's clock: 2:30pm ET on 15 December 2026.)
TEST(PriceFile, AnEarlierDaysPriceIsServedWithItsDate) {
    testsupport::TempDir dir;
    dir.write("prices.csv",
              "symbol,price,time\n"
              "IBM,182.34,2026-12-14 16:00\n"
              "T,20.5,2026-12-14T16:00:00-05:00\n"
              "KO,60.25,2026-12-15T19:00:00Z\n"
              "GE,150,2026-12-15 10:15:30\n");
    testsupport::QuoteSiteProcess site = PriceFileSite(dir);
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    const QByteArray page = Page(site.port(), "IBM,T,KO,GE", "v1");
    EXPECT_EQ(DelayedWords(page, "IBM").mid(1, 3), (QList<QByteArray>{"12/14", "ET", "182.34"}));
    EXPECT_EQ(DelayedWords(page, "T").mid(1, 3), (QList<QByteArray>{"12/14", "ET", "20.50"}));
    EXPECT_EQ(DelayedWords(page, "KO").mid(1, 3), (QList<QByteArray>{"2:00pm", "ET", "60.25"}));
    EXPECT_EQ(DelayedWords(page, "GE").mid(1, 3), (QList<QByteArray>{"10:15am", "ET", "150.00"}));
}

// A large file is read off the thread that answers the pages, and its bad lines are named only
// a few at a time.
TEST(PriceFile, ALargeFileNeverStallsThePagesAndItsBadLinesAreCounted) {
    testsupport::TempDir dir;
    dir.write("prices.csv", "symbol,price,prev\nIBM,182.34,181.10\n");
    testsupport::QuoteSiteProcess site = PriceFileSite(dir);
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    std::string large = "symbol,price,prev\nIBM,190,182.34\n";
    large.reserve(16 << 20);
    while (large.size() < (16u << 20) - 64) {
        large += "BAD,x,y\n";
    }
    const qint64 badLines = (static_cast<qint64>(large.size()) - 33) / 8;
    // Written beside it and renamed over it, as a writer should.
    dir.write("next.csv", large);
    ASSERT_EQ(::rename(dir.file("next.csv").c_str(), dir.file("prices.csv").c_str()), 0);
    // Every page while the file is read comes at once, with the last good or the new price.
    QElapsedTimer waited;
    waited.start();
    bool loaded = false;
    while (!loaded && waited.elapsed() < 60000) {
        QElapsedTimer page;
        page.start();
        const QByteArray price = DelayedWords(Page(site.port(), "IBM", "v1"), "IBM").value(1);
        EXPECT_LT(page.elapsed(), 1500) << "a page waited for the file";
        EXPECT_TRUE(price == "182.34" || price == "190.00") << price.toStdString();
        loaded = price == "190.00";
        QThread::msleep(50);
    }
    EXPECT_TRUE(loaded);
    EXPECT_EQ(site.stop(), 0);
    const QString log = site.standardError();
    EXPECT_EQ(log.count("; line skipped"), 5) << log.left(2000).toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("%1 more bad line(s) skipped").arg(badLines - 5)))
        << log.left(2000).toStdString();
}

TEST(PriceFile, NamesBeyondAsciiReadAsUtf8AndShowRightInThePage) {
    // UTF-8, and the same name in Latin-1 (an older file).
    for (const std::string& name : {std::string("Soci\xc3\xa9t\xc3\xa9 G\xc3\xa9n\xc3\xa9rale"),
                                    std::string("Soci\xe9t\xe9 G\xe9n\xe9rale")}) {
        testsupport::TempDir dir;
        dir.write("prices.csv", "symbol,name,price,prev\nGLE," + name + ",40.1,39.9\n");
        testsupport::QuoteSiteProcess site = PriceFileSite(dir);
        ASSERT_TRUE(site.started()) << site.failure().toStdString();
        const HttpReply chart =
            ParseReply(Exchange(site.port(), ReaderRequest("/q/bc?s=GLE&t=1y")).bytes);
        ASSERT_EQ(chart.status, 200);
        EXPECT_TRUE(chart.head.contains("charset=iso-8859-1"));
        EXPECT_TRUE(chart.body.contains("Soci&#233;t&#233; G&#233;n&#233;rale"))
            << chart.body.left(600).toStdString();
        EXPECT_FALSE(chart.body.contains("Soci?")) << "nothing lost to a question mark";
    }
}

}  // namespace
