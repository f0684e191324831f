#include "quotesite/SiteOptions.h"

#include <gtest/gtest.h>

namespace {

platform::Result<quotesite::SiteOptions> Parse(const char* line) {
    return quotesite::ParseSiteOptions(
        QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts));
}

TEST(SiteOptions, ReadsEveryOption) {
    const auto result =
        Parse("--listen 127.0.0.1:0 --listings /tmp/l.csv --seed 42 --clock 2026-12-15T14:30:00Z");
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value().address, QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(result.value().port, 0);
    EXPECT_EQ(result.value().listingsPath, QStringLiteral("/tmp/l.csv"));
    EXPECT_EQ(result.value().seed, 42u);
    EXPECT_EQ(result.value().clockText, QStringLiteral("2026-12-15T14:30:00Z"));

    const auto defaults = Parse("");
    ASSERT_TRUE(defaults.ok());
    EXPECT_EQ(defaults.value().port, 8080);
    EXPECT_EQ(defaults.value().seed, 1u);
    EXPECT_TRUE(defaults.value().clockText.isEmpty());

    EXPECT_EQ(Parse("--listen localhost:9000").value().address,
              QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(Parse("--listen [::1]:9000").value().address,
              QHostAddress(QHostAddress::LocalHostIPv6));
    EXPECT_TRUE(Parse("--help").value().help);

    EXPECT_EQ(defaults.value().source, QStringLiteral("simulated"));
    const auto gateway =
        Parse("--source stooq --upstream http://127.0.0.1:9/base --refresh-seconds 5");
    ASSERT_TRUE(gateway.ok()) << gateway.error();
    EXPECT_EQ(gateway.value().source, QStringLiteral("stooq"));
    EXPECT_EQ(quotesite::UpstreamOf(gateway.value(), "stooq"),
              QStringLiteral("http://127.0.0.1:9/base"));
    EXPECT_EQ(gateway.value().refreshSeconds, 5);
    const auto file = Parse("--source csv:/tmp/my:prices.csv");
    EXPECT_EQ(file.value().source, QStringLiteral("csv"));
    EXPECT_EQ(file.value().csvPath, QStringLiteral("/tmp/my:prices.csv"));

    // The limits: defaults, and each as set.
    EXPECT_EQ(defaults.value().upstreamPerMinute, 0) << "each source's own budget";
    EXPECT_EQ(defaults.value().maxCachedSymbols, 10000);
    EXPECT_EQ(defaults.value().maxConnections, 4096);
    EXPECT_EQ(defaults.value().maxConnectionsPerClient, 256);
    EXPECT_TRUE(defaults.value().accessLog.isEmpty());
    const auto limits = Parse(
        "--upstream-per-minute 5 --max-cached-symbols 7 --max-connections 9 "
        "--max-connections-per-client 3 --access-log -");
    ASSERT_TRUE(limits.ok()) << limits.error();
    EXPECT_EQ(limits.value().upstreamPerMinute, 5);
    EXPECT_EQ(limits.value().maxCachedSymbols, 7);
    EXPECT_EQ(limits.value().maxConnections, 9);
    EXPECT_EQ(limits.value().maxConnectionsPerClient, 3);
    EXPECT_EQ(limits.value().accessLog, QStringLiteral("-"));

    // The day's path: kept in the default place unless named or turned off.
    EXPECT_TRUE(defaults.value().keepHistory);
    EXPECT_TRUE(defaults.value().historyPath.isEmpty());
    EXPECT_EQ(defaults.value().historyDays, 30);
    EXPECT_EQ(defaults.value().historySymbols, 2000);
    const auto history = Parse("--history-db /tmp/h.sqlite --history-days 5 --history-symbols 9");
    ASSERT_TRUE(history.ok()) << history.error();
    EXPECT_EQ(history.value().historyPath, QStringLiteral("/tmp/h.sqlite"));
    EXPECT_EQ(history.value().historyDays, 5);
    EXPECT_EQ(history.value().historySymbols, 9);
    EXPECT_FALSE(Parse("--no-history").value().keepHistory);
}

TEST(SiteOptions, RefusesBadOptionsWithAReason) {
    for (const char* line : {"--listen",
                             "--listen 127.0.0.1",
                             "--listen 127.0.0.1:70000",
                             "--listen host:80",
                             "--listen :80",
                             "--seed -1",
                             "--seed x",
                             "--clock tomorrow",
                             "--port 80",
                             "extra",
                             "--source live,simulated",
                             "--source stooq,stooq",
                             "--source nasdaq,",
                             "--source Cboe",
                             "--source cboe,live",
                             "--source a_b",
                             "--sources-dir",
                             "--upstream cboe=ftp://x",
                             "--upstream nasdaq=",
                             "--source csv:",
                             "--upstream ftp://x",
                             "--upstream nowhere",
                             "--refresh-seconds -1",
                             "--upstream-per-minute 0",
                             "--max-cached-symbols x",
                             "--max-connections 0",
                             "--max-connections-per-client -2",
                             "--access-log",
                             "--keys-dir",
                             "--tsv",
                             "IBM",
                             "--check-sources IBM MSFT",
                             "--check-sources ^G%SPC",
                             "--check-sources ABCDEFGHIJKLMNOPQ",
                             "--history-days 0",
                             "--history-symbols x",
                             "--history-db /tmp/h.sqlite --no-history",
                             "--no-history=yes"}) {
        EXPECT_FALSE(Parse(line).ok()) << line;
    }
}

TEST(SiteOptions, LiveSourcesAndTheirAddresses) {
    struct Case {
        const char* line;
        const char* source;
        QStringList chain;
    };
    const Case cases[] = {
        {"--source live",
         "cboe,nasdaq,tiingo,stooq,twelvedata",
         {"cboe", "nasdaq", "tiingo", "stooq", "twelvedata"}},
        {"--source cboe,stooq", "cboe,stooq", {"cboe", "stooq"}},
        {"--source nasdaq", "nasdaq", {"nasdaq"}},
        {"--source live --source simulated", "simulated", {}},
        {"--source=stooq", "stooq", {"stooq"}},
    };
    for (const Case& c : cases) {
        const auto parsed = Parse(c.line);
        ASSERT_TRUE(parsed.ok()) << c.line << ": " << parsed.error();
        EXPECT_EQ(parsed.value().source, QLatin1String(c.source)) << c.line;
        EXPECT_EQ(parsed.value().liveSources, c.chain) << c.line;
    }

    // Without --upstream every source asks the address of its description.
    const auto defaults = Parse("");
    ASSERT_TRUE(defaults.ok());
    EXPECT_EQ(quotesite::UpstreamOf(defaults.value(), "nasdaq"), "");
    EXPECT_EQ(quotesite::UpstreamOf(defaults.value(), "stooq"), "");
    const auto named = Parse(
        "--upstream http://127.0.0.1:1/s --upstream nasdaq=http://127.0.0.1:2 "
        "--upstream cboe=http://127.0.0.1:3/c");
    ASSERT_TRUE(named.ok()) << named.error();
    EXPECT_EQ(quotesite::UpstreamOf(named.value(), "stooq"), "http://127.0.0.1:1/s");
    EXPECT_EQ(quotesite::UpstreamOf(named.value(), "nasdaq"), "http://127.0.0.1:2");
    EXPECT_EQ(quotesite::UpstreamOf(named.value(), "cboe"), "http://127.0.0.1:3/c");
    const auto stooqNamed = Parse("--upstream stooq=http://127.0.0.1:4 --upstream my-src=http://h");
    ASSERT_TRUE(stooqNamed.ok()) << stooqNamed.error();
    EXPECT_EQ(quotesite::UpstreamOf(stooqNamed.value(), "stooq"), "http://127.0.0.1:4");
    // Any source a description may add is named the same way; whether it is described is
    // known once the descriptions are read.
    EXPECT_EQ(quotesite::UpstreamOf(stooqNamed.value(), "my-src"), "http://h");
    const auto listed = Parse("--source cboe,my-src --sources-dir /a --sources-dir /b");
    ASSERT_TRUE(listed.ok()) << listed.error();
    EXPECT_EQ(listed.value().liveSources, (QStringList{"cboe", "my-src"}));
    EXPECT_EQ(listed.value().sourcesDirs, (QStringList{"/a", "/b"}));
}

TEST(SiteOptions, TheWholeChainKeysAndTheChecks) {
    const auto whole = Parse("--source live");
    ASSERT_TRUE(whole.ok()) << whole.error();
    EXPECT_TRUE(whole.value().wholeChain);
    EXPECT_FALSE(Parse("--source cboe,nasdaq,stooq").value().wholeChain);
    EXPECT_FALSE(Parse("--source live --source stooq").value().wholeChain);

    const auto defaults = Parse("");
    EXPECT_FALSE(defaults.value().checkSources);
    EXPECT_TRUE(defaults.value().keysDir.isEmpty());
    const auto checks = Parse("--keys-dir /run/keys --check-sources");
    ASSERT_TRUE(checks.ok()) << checks.error();
    EXPECT_TRUE(checks.value().checkSources);
    EXPECT_EQ(checks.value().checkSymbol, "IBM");
    EXPECT_FALSE(checks.value().tsv);
    EXPECT_EQ(checks.value().keysDir, QStringLiteral("/run/keys"));
    const auto named = Parse("--tsv --check-sources brk.b");
    ASSERT_TRUE(named.ok()) << named.error();
    EXPECT_EQ(named.value().checkSymbol, "BRK.B");
    EXPECT_TRUE(named.value().tsv);
    EXPECT_EQ(Parse("--check-sources ^gspc").value().checkSymbol, "^GSPC");
}

TEST(SiteOptions, ReasonsNameTheOptionAsTyped) {
    const std::pair<const char*, const char*> cases[] = {
        {"--port 80", "unknown option \"--port\""},
        {"-x", "unknown option \"-x\""},
        {"extra", "unknown option \"extra\""},
        {"--check-sources IBM extra", "unknown option \"extra\""},
        {"--tsv", "--tsv goes with --check-sources"},
        {"--seed 1 --listen", "--listen needs a value"},
        {"--upstream cboe=nowhere",
         "--upstream cboe needs an http:// or https:// address, got \"nowhere\""},
    };
    for (const auto& [line, reason] : cases) {
        const auto parsed = Parse(line);
        ASSERT_FALSE(parsed.ok()) << line;
        EXPECT_EQ(parsed.error(), reason) << line;
    }
}

}  // namespace
