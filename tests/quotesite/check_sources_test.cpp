// quotesite --check-sources: one symbol asked of every source of the chain, one line per source
// in chain order, against stand-ins that answer as the real sources do; and the table itself.
#include "quotesite/SiteConstants.h"
#include "quotesite/sources/SourceCheck.h"
#include "support/ProgramRun.h"
#include "support/SourceStandIn.h"
#include "support/TestSupport.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using quotesite::CheckResult;
using quotesite::SourceCheck;

struct SiteRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

SiteRun Quotesite(const QStringList& arguments) {
    const testsupport::ProgramRun run =
        testsupport::RunHeadless(QStringLiteral(TICKLANE_QUOTESITE_BIN), arguments);
    return {run.exitCode, QByteArray::fromStdString(run.out), QByteArray::fromStdString(run.err)};
}

// The lines of a --tsv run, each split at its tabs.
std::vector<QList<QByteArray>> TsvLines(const QByteArray& out) {
    std::vector<QList<QByteArray>> lines;
    for (const QByteArray& line : out.split('\n')) {
        if (!line.isEmpty()) {
            lines.push_back(line.split('\t'));
        }
    }
    return lines;
}

TEST(CheckSources, TheTableForPeopleAndTheLinesForPrograms) {
    const std::vector<SourceCheck> checks = {
        {"cboe", CheckResult::Answered, 84, "IBM 150.12 at 12/16 11:07am ET"},
        {"nasdaq", CheckResult::Refused, 10012, "it stalls\tprograms\r\n\x1b[31mred\x1b[0m"},
        {"stooq", CheckResult::NotAsked, -1, "no key: add it in Options > Quote Source"},
    };
    EXPECT_EQ(quotesite::CheckTable(checks, true),
              "cboe\tanswered\t84\tIBM 150.12 at 12/16 11:07am ET\n"
              "nasdaq\trefused\t10012\tit stalls programs [31mred [0m\n"
              "stooq\tnot_asked\t\tno key: add it in Options > Quote Source\n");
    EXPECT_EQ(quotesite::CheckTable(checks, false),
              "SOURCE  RESULT     TIME      DETAIL\n"
              "cboe    answered   84 ms     IBM 150.12 at 12/16 11:07am ET\n"
              "nasdaq  refused    10012 ms  it stalls programs [31mred [0m\n"
              "stooq   not asked            no key: add it in Options > Quote Source\n"
              "Keys: the window takes them in Options > Quote Source; the office service reads "
              "/etc/credstore/NAME (root's, mode 0600, one line), and quotesite --keys-dir DIR a "
              "file NAME in DIR.\n");
    EXPECT_EQ(quotesite::CheckTable({checks[0]}, false).count("Keys:"), 0) << "none asked";
    EXPECT_TRUE(quotesite::AnySourceAnswered(checks));
    EXPECT_FALSE(quotesite::AnySourceAnswered({checks[1], checks[2]}));
    // Text from outside keeps its letters, never its controls, bidirectional marks or bad bytes.
    EXPECT_EQ(quotesite::CleanDetail("caf\xc3\xa9 \xe2\x80\xae"
                                     "evil\xff\x7f end  \n"),
              "caf\xc3\xa9 evil end");
    EXPECT_EQ(quotesite::CleanDetail(QByteArray(500, 'x')).size(), quotesite::kMaxCheckDetailChars);
}

TEST(CheckSources, AsksEverySourceOfTheChainOnceInChainOrder) {
    testsupport::SourceStandIn cboe("cboe", "quote");
    testsupport::SourceStandIn nasdaq("nasdaq", "access-denied");
    const SiteRun run =
        Quotesite({"--source", "live", "--upstream", cboe.upstream("cboe"), "--upstream",
                   nasdaq.upstream("nasdaq"), "--check-sources", "--tsv"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const auto lines = TsvLines(run.out);
    ASSERT_EQ(lines.size(), 5u) << run.out.toStdString();
    EXPECT_EQ(lines[0].mid(0, 2), (QList<QByteArray>{"cboe", "answered"}));
    bool numeric = false;
    EXPECT_GE(lines[0].value(2).toInt(&numeric), 0);
    EXPECT_TRUE(numeric) << lines[0].value(2).toStdString();
    EXPECT_EQ(lines[0].value(3), "IBM 150.12 at 12/16 11:07am ET");
    EXPECT_EQ(lines[1].value(0), "nasdaq");
    EXPECT_NE(lines[1].value(1), "answered");
    for (size_t i = 2; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].value(1), "not_asked") << lines[i].value(0).toStdString();
        EXPECT_EQ(lines[i].mid(2),
                  (QList<QByteArray>{"", "no key: add it in Options > Quote Source"}));
    }
    EXPECT_EQ(lines[2].value(0), "tiingo");
    EXPECT_EQ(lines[3].value(0), "stooq");
    EXPECT_EQ(lines[4].value(0), "twelvedata");
    // Each source was asked for the symbol once.
    EXPECT_EQ(cboe.connections(), 1);
    EXPECT_EQ(nasdaq.connections(), 1);
    ASSERT_EQ(cboe.requests().size(), 1u);
    EXPECT_NE(cboe.requests()[0].find("/quotes/IBM.json"), std::string::npos);
}

TEST(CheckSources, AKeyedSourceIsAskedWithItsKeyWhichNoOutputShows) {
    constexpr char kKey[] = "Zq7-stooq-key";
    testsupport::TempDir dir;
    const std::string keys = dir.file("keys");
    ASSERT_EQ(::mkdir(keys.c_str(), 0700), 0);
    dir.write("keys/stooq", std::string(kKey) + "\n");
    ASSERT_EQ(::chmod(dir.file("keys/stooq").c_str(), 0600), 0);
    testsupport::ClosedPort cboe;
    testsupport::ClosedPort nasdaq;
    testsupport::SourceStandIn stooq("stooq", "quotes");
    const SiteRun run =
        Quotesite({"--source", "live", "--upstream",
                   QStringLiteral("cboe=http://127.0.0.1:%1").arg(cboe.port()), "--upstream",
                   QStringLiteral("nasdaq=http://127.0.0.1:%1").arg(nasdaq.port()), "--upstream",
                   stooq.upstream("stooq"), "--keys-dir", QString::fromStdString(keys),
                   "--check-sources", "ibm"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QList<QByteArray> lines = run.out.split('\n');
    ASSERT_GE(lines.size(), 6);
    EXPECT_TRUE(lines[0].startsWith("SOURCE      RESULT")) << lines[0].toStdString();
    EXPECT_TRUE(lines[4].startsWith("stooq       answered")) << lines[4].toStdString();
    EXPECT_TRUE(lines[4].endsWith("IBM 182.34 at 12/15 4:00pm ET")) << lines[4].toStdString();
    ASSERT_EQ(stooq.requests().size(), 1u);
    EXPECT_NE(stooq.requests()[0].find("&apikey=Zq7-stooq-key HTTP/1.1"), std::string::npos)
        << stooq.requests()[0];
    EXPECT_FALSE(run.out.contains(kKey)) << run.out.toStdString();
    EXPECT_FALSE(run.err.contains(kKey)) << run.err.toStdString();
}

// Cboe answers a file it does not have with 403 and an XML "AccessDenied"; its content network
// refuses a client it blocks with 403 and a web page. Only the first is a symbol it does not know.
TEST(CheckSources, AWebPageSentWithTheStatusOfAnUnknownSymbolIsARefusal) {
    struct Case {
        const char* fixture;
        const char* result;
        const char* detail;
    };
    const Case cases[] = {
        {"access-denied", "not_known", "does not know IBM"},
        {"request-blocked", "refused", "Cboe refuses this program (access denied)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        testsupport::SourceStandIn cboe("cboe", c.fixture);
        const SiteRun run = Quotesite(
            {"--source", "cboe", "--upstream", cboe.upstream("cboe"), "--check-sources", "--tsv"});
        const auto lines = TsvLines(run.out);
        ASSERT_EQ(lines.size(), 1u) << run.out.toStdString() << run.err.toStdString();
        EXPECT_EQ(lines[0].value(1), c.result);
        EXPECT_EQ(lines[0].value(3), c.detail);
    }
}

TEST(CheckSources, SaysByItsExitStatusWhetherAnySourceAnswered) {
    testsupport::ClosedPort closed;
    const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(closed.port());
    const SiteRun none = Quotesite({"--source", "cboe,nasdaq", "--upstream", "cboe=" + nowhere,
                                    "--upstream", "nasdaq=" + nowhere, "--check-sources", "--tsv"});
    EXPECT_EQ(none.exitCode, 1) << none.err.toStdString();
    EXPECT_EQ(TsvLines(none.out).size(), 2u) << none.out.toStdString();
    for (const QStringList& misuse :
         {QStringList{"--check-sources", "IBM", "MSFT"}, QStringList{"--tsv"},
          QStringList{"--check-sources", "<b>"}, QStringList{"IBM"}}) {
        const SiteRun run = Quotesite(misuse);
        EXPECT_EQ(run.exitCode, 2) << misuse.join(' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << misuse.join(' ').toStdString();
    }
    const SiteRun badKeys =
        Quotesite({"--source", "live", "--keys-dir", "/nonexistent/keys", "--check-sources"});
    EXPECT_EQ(badKeys.exitCode, 1);
    EXPECT_TRUE(badKeys.err.contains("--keys-dir: cannot read /nonexistent/keys"))
        << badKeys.err.toStdString();
}

}  // namespace
