// The source the options name: built from a parsed command line, or refused with the reason.
#include "quotesite/SiteOptions.h"
#include "quotesite/sources/MakeSource.h"
#include "support/TestSupport.h"
#include "tests/quotesite/SourceAnswers.h"

#include <QFile>

#include <gtest/gtest.h>

#include <string>

namespace {

struct FactoryCase {
    QStringList arguments;
    const char* described;  // start of describe(); empty when refused
    const char* reason;     // part of the reason when refused
};

TEST(MakeSource, BuildsTheNamedSourceOrSaysWhyNot) {
    testsupport::TempDir dir;
    const QString prices = QString::fromStdString(dir.file("prices.csv"));
    {
        QFile file(prices);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("symbol,price\nIBM,182.34\n");
    }
    const QString listing = QStringLiteral(TICKLANE_LISTINGS_FILE);
    const QString missing = QString::fromStdString(dir.file("none.csv"));
    const FactoryCase cases[] = {
        {{"--listings", listing}, "simulated", ""},
        {{}, "", "no listings.csv found"},
        {{"--listings", missing}, "", "none.csv"},
        {{"--source", "csv:" + prices}, "csv:", ""},
        {{"--source", "csv:" + missing}, "", "cannot use the price file"},
        {{"--source", "stooq", "--upstream", "http://127.0.0.1:9"},
         "stooq (upstream http://127.0.0.1:9)",
         ""},
        {{"--source", "nasdaq", "--upstream", "nasdaq=http://127.0.0.1:7"},
         "nasdaq (upstream http://127.0.0.1:7)",
         ""},
        {{"--source", "cboe", "--upstream", "cboe=http://127.0.0.1:8"},
         "cboe (upstream http://127.0.0.1:8)",
         ""},
        {{"--source", "live", "--upstream", "nasdaq=http://127.0.0.1:7", "--upstream",
          "cboe=http://127.0.0.1:8", "--upstream", "stooq=http://127.0.0.1:9"},
         "chain of cboe (upstream http://127.0.0.1:8), nasdaq (upstream "
         "http://127.0.0.1:7)",
         ""},
        {{"--source", "stooq,cboe", "--upstream", "http://127.0.0.1:9", "--upstream",
          "cboe=http://127.0.0.1:8"},
         "chain of stooq (upstream http://127.0.0.1:9), cboe",
         ""},
        {{"--source", "cboe"}, "cboe (upstream https://cdn.cboe.com)", ""},
        {{"--source", "cboe,nosuch"}, "", "no source is called \"nosuch\""},
        // Named on its own, a source that needs a key is refused without one.
        {{"--source", "tiingo"}, "", "the source tiingo needs a key: a file named tiingo"},
    };
    for (const FactoryCase& c : cases) {
        const std::string line = c.arguments.join(' ').toStdString();
        const auto options = quotesite::ParseSiteOptions(c.arguments);
        ASSERT_TRUE(options.ok()) << line << ": " << options.error();
        quotesite::SourceSetup setup;
        setup.descriptions = sourcetest::BuiltInDescriptions();
        const auto made = quotesite::MakeSource(options.value(), {}, setup);
        if (*c.described != '\0') {
            ASSERT_TRUE(made.ok()) << line << ": " << made.error();
            EXPECT_TRUE(made.value()->describe().startsWith(c.described))
                << line << ": " << made.value()->describe().toStdString();
        } else {
            ASSERT_FALSE(made.ok()) << line;
            EXPECT_NE(made.error().find(c.reason), std::string::npos)
                << line << ": " << made.error();
        }
    }
}

TEST(MakeSource, TheWholeChainTakesASourceThatNeedsAKeyOnlyWithItsKey) {
    const auto options =
        quotesite::ParseSiteOptions({"--source", "live", "--upstream", "stooq=http://127.0.0.1:9"});
    ASSERT_TRUE(options.ok()) << options.error();
    quotesite::SourceSetup setup;
    setup.descriptions = sourcetest::BuiltInDescriptions();
    setup.keys.set("stooq", "secret");
    const auto made = quotesite::MakeSource(options.value(), {}, setup);
    ASSERT_TRUE(made.ok()) << made.error();
    EXPECT_TRUE(made.value()->describe().endsWith(", stooq (upstream http://127.0.0.1:9)"))
        << made.value()->describe().toStdString();
    EXPECT_FALSE(made.value()->describe().contains("secret"));

    // Named on its own it is asked as it is.
    const auto alone = quotesite::ParseSiteOptions({"--source", "stooq"});
    ASSERT_TRUE(alone.ok());
    setup.keys = {};
    const auto stooq = quotesite::MakeSource(alone.value(), {}, setup);
    ASSERT_TRUE(stooq.ok()) << stooq.error();

    const auto members = quotesite::MakeCheckMembers(options.value(), {}, setup);
    ASSERT_TRUE(members.ok()) << members.error();
    ASSERT_EQ(members.value().size(), 5u);
    EXPECT_EQ(members.value()[3].name, "stooq");
    EXPECT_EQ(members.value()[3].source, nullptr);
    EXPECT_EQ(members.value()[3].notAsked, "no key: add it in Options > Quote Source");
}

}  // namespace
