#include "quotesite/sources/Listing.h"
#include "quotesite/sources/ListingsLocation.h"

#include <QFileInfo>
#include <QList>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using quotesite::ListingStatus;

TEST(Listing, ShippedListingHoldsTheMarket) {
    const platform::Result<quotesite::Listing> loaded =
        quotesite::LoadListing(QStringLiteral(TICKLANE_LISTINGS_FILE));
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const quotesite::Listing& listing = loaded.value();
    int stocks = 0;
    QList<QByteArray> delisted;
    int notTrading = 0;
    for (const auto& listed : listing.symbols) {
        EXPECT_GE(listed.symbol.size(), 1);
        EXPECT_LE(listed.symbol.size(), 5);
        EXPECT_NE(listed.symbol, "ET") << "a symbol that reads like the time-zone cell";
        stocks += !listed.symbol.startsWith('^');
        if (listed.status == ListingStatus::Delisted) {
            delisted.append(listed.symbol);
        }
        notTrading += listed.status == ListingStatus::NoTrade;
    }
    EXPECT_GE(stocks, 500);
    // Exactly these: one of each length but two, for the spacing cases of the pages.
    std::sort(delisted.begin(), delisted.end());
    EXPECT_EQ(delisted, (QList<QByteArray>{"ATVI", "BSC", "ENRNQ", "LEH", "Q", "TWTR"}));
    EXPECT_GE(notTrading, 3);
    for (const char* symbol :
         {"^DJI", "^IXIC", "^GSPC", "AAPL", "MSFT", "IBM", "T",    "GE",   "F",    "KO",
          "XOM",  "JPM",   "INTC",  "CSCO", "ORCL", "WMT", "PG",   "JNJ",  "PFE",  "MRK",
          "DIS",  "BA",    "CAT",   "MMM",  "HD",   "MCD", "NVDA", "AMZN", "GOOG", "C"}) {
        const quotesite::ListedSymbol* listed = listing.find(symbol);
        ASSERT_NE(listed, nullptr) << symbol;
        EXPECT_EQ(listed->status, ListingStatus::Active) << symbol;
    }
    EXPECT_EQ(listing.find("xxxx"), nullptr);
    EXPECT_EQ(listing.find("XXXX"), nullptr);
}

TEST(Listing, RejectsMalformedLinesWithTheirLineNumber) {
    const QByteArray header("symbol,name,price,volatility,volume,status\n");
    struct Case {
        const char* line;
        const char* complaint;
    } cases[] = {
        {"IBM,International Business Machines,182,0.02", "5 to 7"},
        {"TOOLONG,Name,10,0.02,1000", "symbol"},
        {"IB M,Name,10,0.02,1000", "symbol"},
        {"IBM,,10,0.02,1000", "name"},
        {"IBM,Name,abc,0.02,1000", "price"},
        {"IBM,Name,0.5,0.02,1000", "price"},
        {"IBM,Name,10,0,1000", "volatility"},
        {"IBM,Name,10,0.02,-5", "volume"},
        {"IBM,Name,10,0.02,1000,sleeping", "status"},
        {"VOD.L,Name,72.5,0.02,1000,,gbp", "currency"},
        {"VOD.L,Name,72.5,0.02,1000,,POUND", "currency"},
    };
    for (const Case& c : cases) {
        const auto result = quotesite::ParseListing(header + "# comment\n\n" + c.line + "\n");
        ASSERT_FALSE(result.ok()) << c.line;
        EXPECT_NE(result.error().find("line 4"), std::string::npos) << c.line;
        EXPECT_NE(result.error().find(c.complaint), std::string::npos)
            << c.line << " -> " << result.error();
    }
    const auto twice = quotesite::ParseListing(header + "IBM,A,10,0.02,1\nibm,B,10,0.02,1\n");
    EXPECT_NE(twice.error().find("twice"), std::string::npos);
    EXPECT_FALSE(quotesite::ParseListing(header).ok());
    EXPECT_FALSE(quotesite::LoadListing(QStringLiteral("/nonexistent/listings.csv")).ok());
}

TEST(Listing, ASharesCurrencyIsItsOwnOrTheDollarAndAnIndexHasNone) {
    const auto result = quotesite::ParseListing(
        "symbol,name,price,volatility,volume,status,currency\n"
        "^dji,Dow,38000,0.01,100\nIBM,IBM,10,0.02,1000\nVOD.L,Vodafone,72.5,0.02,1000,,GBp\n"
        "MC.PA,LVMH,700,0.02,1000,,EUR\n");
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value().find("^DJI")->currency, "");
    EXPECT_EQ(result.value().find("IBM")->currency, "USD");
    EXPECT_EQ(result.value().find("VOD.L")->currency, "GBp");
    EXPECT_EQ(result.value().find("MC.PA")->currency, "EUR");
}

TEST(Listing, FindsSymbolsInUpperCaseAndReadsStatus) {
    const auto result = quotesite::ParseListing(
        "symbol,name,price,volatility,volume,status\n"
        "^dji,Dow,38000,0.01,100\nabc,ABC Co,10,0.02,1000,delisted\nXYZ,XYZ "
        "Co,5,0.03,10,notrade\n");
    ASSERT_TRUE(result.ok()) << result.error();
    ASSERT_NE(result.value().find("^DJI"), nullptr);
    EXPECT_EQ(result.value().find("ABC")->status, ListingStatus::Delisted);
    EXPECT_EQ(result.value().find("XYZ")->status, ListingStatus::NoTrade);
    EXPECT_EQ(result.value().find("^DJI")->status, ListingStatus::Active);
}

TEST(Listing, DefaultListingIsFoundFromTheBuildTree) {
    const QString found = quotesite::DefaultListingsPath(QStringLiteral("/nonexistent"));
    ASSERT_FALSE(found.isEmpty());
    EXPECT_EQ(QFileInfo(found).canonicalFilePath(),
              QFileInfo(QStringLiteral(TICKLANE_LISTINGS_FILE)).canonicalFilePath());
}

}  // namespace
