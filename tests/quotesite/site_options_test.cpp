#include "quotesite/SiteOptions.h"

#include <gtest/gtest.h>

namespace {

quotesite::SiteOptionsResult Parse(const char* line) {
    return quotesite::ParseSiteOptions(
        QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts));
}

TEST(SiteOptions, ReadsEveryOption) {
    const auto result =
        Parse("--listen 127.0.0.1:0 --listings /tmp/l.csv --seed 42 --clock 2026-12-15T14:30:00Z");
    ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_EQ(result.options.address, QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(result.options.port, 0);
    EXPECT_EQ(result.options.listingsPath, QStringLiteral("/tmp/l.csv"));
    EXPECT_EQ(result.options.seed, 42u);
    EXPECT_EQ(result.options.clockText, QStringLiteral("2026-12-15T14:30:00Z"));

    const auto defaults = Parse("");
    ASSERT_TRUE(defaults.error.isEmpty());
    EXPECT_EQ(defaults.options.port, 8080);
    EXPECT_EQ(defaults.options.seed, 1u);
    EXPECT_TRUE(defaults.options.clockText.isEmpty());

    EXPECT_EQ(Parse("--listen localhost:9000").options.address,
              QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(Parse("--listen [::1]:9000").options.address,
              QHostAddress(QHostAddress::LocalHostIPv6));
    EXPECT_TRUE(Parse("--help").options.help);

    EXPECT_EQ(defaults.options.source, QStringLiteral("simulated"));
    const auto gateway =
        Parse("--source stooq --upstream http://127.0.0.1:9/base --refresh-seconds 5");
    ASSERT_TRUE(gateway.error.isEmpty()) << gateway.error.toStdString();
    EXPECT_EQ(gateway.options.source, QStringLiteral("stooq"));
    EXPECT_EQ(gateway.options.upstream, QStringLiteral("http://127.0.0.1:9/base"));
    EXPECT_EQ(gateway.options.refreshSeconds, 5);
    const auto file = Parse("--source csv:/tmp/my:prices.csv");
    EXPECT_EQ(file.options.source, QStringLiteral("csv"));
    EXPECT_EQ(file.options.csvPath, QStringLiteral("/tmp/my:prices.csv"));

    // The limits: defaults, and each as set.
    EXPECT_EQ(defaults.options.upstreamPerMinute, 30);
    EXPECT_EQ(defaults.options.maxCachedSymbols, 10000);
    EXPECT_EQ(defaults.options.maxConnections, 4096);
    EXPECT_EQ(defaults.options.maxConnectionsPerClient, 256);
    EXPECT_TRUE(defaults.options.accessLog.isEmpty());
    const auto limits = Parse(
        "--upstream-per-minute 5 --max-cached-symbols 7 --max-connections 9 "
        "--max-connections-per-client 3 --access-log -");
    ASSERT_TRUE(limits.error.isEmpty()) << limits.error.toStdString();
    EXPECT_EQ(limits.options.upstreamPerMinute, 5);
    EXPECT_EQ(limits.options.maxCachedSymbols, 7);
    EXPECT_EQ(limits.options.maxConnections, 9);
    EXPECT_EQ(limits.options.maxConnectionsPerClient, 3);
    EXPECT_EQ(limits.options.accessLog, QStringLiteral("-"));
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
                             "--source live",
                             "--source csv:",
                             "--upstream ftp://x",
                             "--upstream nowhere",
                             "--refresh-seconds -1",
                             "--upstream-per-minute 0",
                             "--max-cached-symbols x",
                             "--max-connections 0",
                             "--max-connections-per-client -2",
                             "--access-log"}) {
        EXPECT_FALSE(Parse(line).error.isEmpty()) << line;
    }
}

}  // namespace
