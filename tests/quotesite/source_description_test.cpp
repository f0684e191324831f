// Sources as data: the reader of a source description and its errors (each with its file, line
// and reason), the built-in descriptions, folders that add or replace one, and the site that
// refuses to start with a description it cannot read.
#include "quotesite/sources/SourceDescription.h"
#include "quotesite/sources/SourceSymbols.h"
#include "support/ProgramRun.h"
#include "support/SourceStandIn.h"
#include "support/TestSupport.h"
#include "tests/quotesite/SourceAnswers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The smallest description a source can have, before the lines a case adds.
constexpr char kMinimal[] =
    "name mine\n"
    "title Mine\n"
    "upstream https://quotes.example.org\n"
    "[symbols]\n"
    "stock {symbol}\n"
    "[quotes]\n"
    "path /q/{symbol}.json\n"
    "figure last price price\n";

platform::Result<quotesite::SourceDescription> Read(const std::string& text) {
    return quotesite::ReadSourceDescription(QByteArray::fromStdString(text),
                                            QStringLiteral("/etc/quotesite/sources/mine.source"));
}

TEST(SourceDescription, ReadsEverySettingOfASource) {
    const auto read = Read(std::string(kMinimal) +
                           "[source]\n"
                           "# a comment, and a blank line\n"
                           "\n"
                           "key required\r\n"
                           "key-query token\n"
                           "key-site example.org\n"
                           "budget 8 per minute\n"
                           "budget 800 per day\n"
                           "cost symbol\n"
                           "in-flight 2\n"
                           "foot Quotes come from\n"
                           "foot Mine.\n"
                           "[history]\n"
                           "path /h/{symbol}?from={from}\n"
                           "rows values\n"
                           "figure date datetime date\n"
                           "figure close close price\n"
                           "[refusals]\n"
                           "key-rejected when code is 401\n"
                           "quota-spent contains run out of credits for the day\n"
                           "too-many-requests status 429 503\n");
    ASSERT_TRUE(read.ok()) << read.error();
    const quotesite::SourceDescription& d = read.value();
    EXPECT_EQ(d.name, "mine");
    EXPECT_EQ(d.title, "Mine");
    EXPECT_EQ(d.upstream, QUrl(QStringLiteral("https://quotes.example.org")));
    EXPECT_EQ(d.key, quotesite::KeyNeed::Required);
    EXPECT_EQ(d.keyQuery, "token");
    EXPECT_EQ(d.keySite, "example.org");
    ASSERT_EQ(d.budgets.size(), 2u);
    EXPECT_EQ(d.requestsPerMinute(), 8);
    EXPECT_TRUE(d.costPerSymbol);
    EXPECT_EQ(d.inFlight, 2);
    EXPECT_EQ(d.footNote, "Quotes come from Mine.");
    EXPECT_TRUE(d.quotes.given);
    EXPECT_EQ(d.quotes.maxBytes, quotesite::kMaxJsonQuoteBodyBytes);
    EXPECT_EQ(d.quotes.zone, "America/New_York");
    EXPECT_TRUE(d.history.given);
    EXPECT_EQ(d.history.rows, (QList<QByteArray>{"values"}));
    ASSERT_EQ(d.refusals.size(), 3u);
    EXPECT_EQ(d.refusals[0].refusal, quotesite::SourceRefusal::KeyRejected);
    EXPECT_EQ(d.refusals[2].statuses, (std::vector<int>{429, 503}));

    // Without budgets or a limit of requests at once, the site's defaults.
    const auto minimal = Read(kMinimal);
    ASSERT_TRUE(minimal.ok()) << minimal.error();
    EXPECT_EQ(minimal.value().requestsPerMinute(), quotesite::kDefaultUpstreamPerMinute);
    EXPECT_EQ(minimal.value().inFlight, quotesite::kDefaultMaxInFlight);
    EXPECT_FALSE(minimal.value().history.given);
}

TEST(SourceDescription, ADescriptionThatCannotBeReadSaysWhereAndWhy) {
    const std::string file = "/etc/quotesite/sources/mine.source";
    struct Case {
        std::string text;
        const char* error;  // after "FILE:"
    };
    const Case cases[] = {
        {std::string(kMinimal) + "colour blue\n", "9: unknown setting \"colour\" in [quotes]"},
        {"title Mine\n[sources]\n", "2: unknown section [sources]"},
        {"name Mine\n", "1: name needs lower-case letters, digits and \"-\", not \"Mine\""},
        {"upstream ftp://quotes.example.org\n", "1: upstream needs an http:// or https://"},
        {"key sometimes\n", "1: key is none, optional or required, not \"sometimes\""},
        {"budget 8 per week\n", "1: budget is N per minute, hour or day"},
        {"budget 0 per minute\n", "1: budget needs a whole number from 1"},
        {"in-flight 99\n", "1: in-flight needs a whole number from 1 to 16"},
        {"currency dollars\n", "1: currency is an ISO code such as USD (or GBp, GBX, ZAc, ILA)"},
        {"currency gbp\n", "1: currency is an ISO code such as USD"},
        {"[symbols]\nelsewhere L\n", "2: a suffix begins with ., not \"L\""},
        {"[symbols]\nelsewhere\n", "2: elsewhere needs the suffixes"},
        {"[symbols]\nindex GSPC SPX\n", "2: an index begins with ^"},
        {"[symbols]\nstock {ticker}\n", "2: \"{ticker}\" may name only {symbol}"},
        {"[symbols]\nstock {symbol|shout}\n", "2: unknown filter \"shout\""},
        {"[symbols]\nstock {symbol} class\n", "2: \"class\" is not NAME=VALUE"},
        {"[quotes]\nformat xml\n", "2: format is json or csv, not \"xml\""},
        {"[quotes]\nfigure last price dollars\n", "2: unknown form \"dollars\""},
        {"[quotes]\nfigure cost price price\n", "2: \"figure cost price price\" is not figure"},
        {"[quotes]\nfigure last price price when open\n",
         "2: no condition is called \"open\" (define it first)"},
        {"[quotes]\nunknown when data equals x\n", "2: \"data equals x\" is not PATH"},
        {"[quotes]\nunknown when data present x\n", "2: \"data present x\" takes no value"},
        {"[quotes]\nbatch 0\n", "2: batch needs a whole number from 1 to 100"},
        {"[quotes]\npath q/{symbol}\n", "2: path begins with /"},
        {"[quotes]\n[quotes]\n", "2: a second [quotes] section"},
        {"[refusals]\nnot-today contains no\n", "2: unknown refusal \"not-today\""},
        {"[refusals]\nquota-spent smells bad\n", "2: a refusal is REFUSAL status N..."},
        {"title Mine\n", " no name"},
        {"name other\n", " the source other is described in a file named mine.source"},
        {"name mine\n", " no title"},
        {"name mine\ntitle Mine\n", " no upstream"},
        {"name mine\ntitle Mine\nupstream https://x.org\nkey optional\n",
         " a source that takes a key names its key-query"},
        {"name mine\ntitle Mine\nupstream https://x.org\n", " no rule in [symbols]"},
        {"name mine\ntitle Mine\nupstream https://x.org\n[symbols]\nstock {symbol}\n",
         " no [quotes] section"},
        {std::string(kMinimal) + "batch 20\n",
         " a batch needs {symbols} in the path and where a row names its symbol in [quotes]"},
        {"name mine\ntitle Mine\nupstream https://x.org\n[symbols]\nstock {symbol}\n"
         "[quotes]\npath /q\nfigure last p price\n",
         " the path names {symbol} or {symbols}, once in [quotes]"},
        {"name mine\ntitle Mine\nupstream https://x.org\n[symbols]\nstock {symbol}\n"
         "[quotes]\npath /q/{symbol}\n",
         " no last figure in [quotes]"},
        {std::string(kMinimal) + "[history]\npath /h/{symbol}\nfigure close c price\n",
         " no date figure in [history]"},
        {std::string(kMinimal) + "format csv\nrequire data\n",
         " conditions and required members are for JSON answers in [quotes]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = Read(c.text);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().rfind(file + ":" + c.error, 0), 0u) << read.error();
    }
}

TEST(SourceDescription, TheBuiltInSourcesAreDescribed) {
    const quotesite::SourceDescriptions& built = sourcetest::BuiltInDescriptions();
    for (const char* name : {"cboe", "nasdaq", "stooq"}) {
        ASSERT_EQ(built.count(name), 1u) << name;
        EXPECT_FALSE(built.at(name)->footNote.isEmpty()) << name;
        EXPECT_TRUE(built.at(name)->upstream.scheme() == QLatin1String("https")) << name;
    }
    EXPECT_EQ(built.at("stooq")->key, quotesite::KeyNeed::Optional);
    EXPECT_EQ(built.at("cboe")->key, quotesite::KeyNeed::None);
    EXPECT_TRUE(built.at("cboe")->history.given) << "Cboe's charts draw the chart pages";
    EXPECT_FALSE(built.at("nasdaq")->history.given);
    EXPECT_EQ(built.at("stooq")->quotes.batch, 20);
}

TEST(SourceDescription, ALaterFolderAddsOrReplacesADescription) {
    testsupport::TempDir office;
    testsupport::TempDir user;
    std::string mine = kMinimal;
    office.write("mine.source", mine);
    // The user's own Cboe, with another address, in place of the built-in one.
    std::string cboe = sourcetest::BuiltIn("cboe").file.isEmpty() ? "" : [] {
        QFile file(QStringLiteral(TICKLANE_SOURCE_DIR "/quotesite/descriptions/cboe.source"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }();
    ASSERT_FALSE(cboe.empty());
    const std::string from = "upstream https://cdn.cboe.com";
    cboe.replace(cboe.find(from), from.size(), "upstream https://mirror.example.org");
    user.write("cboe.source", cboe);
    user.write("notes.txt", "not a description");
    const auto loaded = quotesite::LoadSourceDescriptions(
        {QStringLiteral(TICKLANE_SOURCE_DIR "/quotesite/descriptions"),
         QString::fromStdString(office.path()), QString::fromStdString(user.path()),
         QStringLiteral("/nonexistent/folder")});
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded.value().count("mine"), 1u);
    EXPECT_EQ(loaded.value().at("cboe")->upstream.host(), QStringLiteral("mirror.example.org"));
    EXPECT_EQ(loaded.value().at("cboe")->file, QString::fromStdString(user.file("cboe.source")));
    EXPECT_EQ(loaded.value().count("stooq"), 1u);

    user.write("broken.source", "name broken\ntitle Broken\nupstream nowhere\n");
    const auto broken = quotesite::LoadSourceDescriptions({QString::fromStdString(user.path())});
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().rfind(user.file("broken.source") + ":3: upstream needs", 0), 0u)
        << broken.error();
}

struct DescribedRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

DescribedRun RunDescribedSite(const QStringList& arguments) {
    const testsupport::ProgramRun run =
        testsupport::RunHeadless(QStringLiteral(TICKLANE_QUOTESITE_BIN), arguments);
    return {run.exitCode, QByteArray::fromStdString(run.out), QByteArray::fromStdString(run.err)};
}

TEST(SourceDescription, TheSiteStartsWithTheDescriptionsItCanReadOnly) {
    testsupport::TempDir folder;
    folder.write("bad.source", "name bad\ntitle Bad\nfigure last x price\n");
    const DescribedRun refused =
        RunDescribedSite({"--source", "live", "--listen", "127.0.0.1:0", "--sources-dir",
                          QString::fromStdString(folder.path())});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.out.isEmpty()) << "it never listened";
    EXPECT_TRUE(refused.err.contains(QByteArray::fromStdString(
        "a source description cannot be used: " + folder.file("bad.source") +
        ":3: unknown setting \"figure\" in [source]")))
        << refused.err.toStdString();

    // A description of the user's own joins the whole chain after the built-in ones, asked in
    // the same way.
    testsupport::TempDir own;
    testsupport::SourceStandIn mine("cboe", "quote");
    own.write("mine.source", std::string(kMinimal).replace(
                                 std::string(kMinimal).find("https://quotes.example.org"),
                                 std::string("https://quotes.example.org").size(),
                                 "http://127.0.0.1:" + std::to_string(mine.port())) +
                                 "rows data\nsymbol symbol\nfigure last current_price price\n");
    testsupport::ClosedPort closed;
    const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(closed.port());
    const DescribedRun checked = RunDescribedSite(
        {"--source", "live", "--sources-dir", QString::fromStdString(own.path()), "--upstream",
         "cboe=" + nowhere, "--upstream", "nasdaq=" + nowhere, "--check-sources", "--tsv"});
    EXPECT_EQ(checked.exitCode, 0) << checked.err.toStdString();
    const QList<QByteArray> lines = checked.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 6) << checked.out.toStdString();
    EXPECT_TRUE(lines[5].startsWith("mine\tanswered\t")) << lines[5].toStdString();
    EXPECT_EQ(mine.requests().size(), 1u);

    const DescribedRun unknown = RunDescribedSite({"--source", "cboe,nosuch", "--check-sources"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.contains("--source: no source is called \"nosuch\""))
        << unknown.err.toStdString();
}

}  // namespace
