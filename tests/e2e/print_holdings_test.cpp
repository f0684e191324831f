// `Ticklane --print --holdings`: the holdings priced by one delayed load from the real quote site
// (the user's price file as its source, so every figure is known), as text, CSV and JSON read
// back by Python's csv and json modules, and the exit status of an unreadable holdings file.
#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

#include "support/ProgramRun.h"
#include "support/QuoteSiteProcess.h"
#include "support/SourceStandIn.h"
#include "support/TestSupport.h"

namespace {

using testsupport::Lines;
using testsupport::ProgramRun;

ProgramRun RunProgram(const QString& program, const QStringList& arguments,
                      const std::string& folder, const std::string& input = {}) {
    return testsupport::RunHeadless(program, arguments, testsupport::InFolder(folder, input));
}

// Python reads the listing from standard input with its own reader and writes back what it read.
std::string ReadBackWithPython(const std::string& listing, const char* script) {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
        // A missing Python fails the test rather than skipping it, so the read-back checks cannot
        // drop out unnoticed.
        ADD_FAILURE() << "python3 is missing (scripts/deps test installs it)";
        return {};
    }
    // The temporary folder lives until the end of this statement, which is after the program has
    // ended.
    const ProgramRun run = RunProgram(python, {QStringLiteral("-c"), QString::fromLatin1(script)},
                                      testsupport::TempDir().path(), listing);
    // A listing that Python cannot parse raises an exception there, which shows up here as a
    // non-zero exit code with the traceback.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run.out;
}

constexpr const char* kCsvReader =
    "import csv, io, sys\n"
    "data = sys.stdin.buffer.read().decode('utf-8')\n"
    "rows = list(csv.DictReader(io.StringIO(data, newline=''), strict=True))\n"
    "for r in rows:\n"
    "    print('|'.join([r['Symbol'], r['Quantity'], r['Currency'], r['Value (USD)'],\n"
    "                    r['Day Change (USD)'], r['Gain (USD)'], r['Gain %'], r['Weight'],\n"
    "                    r['Quote']]))\n";

// Every figure must be a JSON number or null: repr() shows which.
constexpr const char* kJsonReader =
    "import json, sys\n"
    "d = json.load(sys.stdin)\n"
    "def fig(v):\n"
    "    assert v is None or type(v) in (int, float), v\n"
    "    return repr(v)\n"
    "for p in d['positions']:\n"
    "    print('|'.join([p['symbol'], fig(p['quantity']), fig(p['value']), fig(p['dayChange']),\n"
    "                    fig(p['gain']), fig(p['gainPercent']), p['quote'], str(p['counted'])]))\n"
    "t = d['totals']\n"
    "print('|'.join(['totals', fig(t['value']), fig(t['dayChange']), fig(t['dayChangePercent']),\n"
    "                fig(t['cost']), fig(t['gain']), str(t['positionsLeftOut']),\n"
    "                str(t['positionsWithoutCost'])]))\n"
    "s = d['source']\n"
    "print(d['portfolio'], d['holdingsFile'], s['kind'], s['name'], s['trouble'])\n";

// Each test gets its own folder and its own quote site, so files written by one cannot change
// another.
class PrintHoldingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // IBM, MSFT and H quoted today; OLD last traded the day before (a stale quote).
        dir_.write("prices.csv",
                   "symbol,price,previous close,time\n"
                   "IBM,120.00,118.00,14:00\n"
                   "MSFT,290.00,295.00,14:00\n"
                   "H,10.01,10.00,14:00\n"
                   "OLD,6.00,5.00,2026-12-14\n");
        // The price file has to exist before the site starts on it. The clock is fixed, which is
        // what makes OLD's date the day before.
        site_ = std::make_unique<testsupport::QuoteSiteProcess>(
            QString::fromLatin1(testsupport::kDefaultClock), 1,
            QStringList{"--source", "csv:" + QString::fromStdString(dir_.file("prices.csv"))});
        ASSERT_TRUE(site_->started()) << site_->failure().toStdString();
        // ZZZZ is listed but has no price, which gives the "not found" row.
        dir_.write("tech.txt", "IBM\nMSFT\nH\nOLD\nZZZZ\n");
        // The holdings file is found by name: tech.txt goes with tech_holdings.txt. Two IBM lots
        // must merge into one position, MSFT is a short one, and H has no cost.
        dir_.write("tech_holdings.txt",
                   "# lots\n"
                   "IBM 10 100 2024-01-02\n"
                   "MSFT -10 300\n"
                   "IBM 5 110\n"
                   "H 0.5\n"
                   "OLD 10 5\n"
                   "ZZZZ 1 1\n"
                   "IBM ten\n");  // line 8: skipped and said
    }

    // Runs in the test's folder, so the tests name their files without a path.
    ProgramRun Ticklane(QStringList arguments) {
        return RunProgram(QStringLiteral(TICKLANE_BIN),
                          QStringList{"--quote-host", site_->hostPort()} + arguments, dir_.path());
    }

    testsupport::TempDir dir_;
    std::unique_ptr<testsupport::QuoteSiteProcess> site_;
};

TEST_F(PrintHoldingsTest, TextIsAlignedInColumnsWithTheTotalsLast) {
    const ProgramRun run = Ticklane({"--print", "--holdings", "tech.txt"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err,
              "tech_holdings.txt:8: quantity \"ten\" is not a number with at most 6 "
              "decimals (skipped)\n");
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 7u) << run.out;  // header, 5 positions, total
    EXPECT_EQ(lines[0].rfind("Symbol", 0), 0u);
    EXPECT_EQ(lines[1].rfind("IBM ", 0), 0u);
    EXPECT_EQ(lines[6].rfind("Total ", 0), 0u);
    // Figures end under the end of their heading (the value after the local value).
    const std::size_t valueStart = lines[0].find("Value (USD)");
    const std::size_t valueEnd = valueStart + 11;
    EXPECT_EQ(lines[1].find("1,800.00", valueStart) + 8, valueEnd) << run.out;
    EXPECT_EQ(lines[2].find("-2,900.00", valueStart) + 9, valueEnd) << run.out;
    EXPECT_EQ(lines[6].find("-1,095.00", valueStart) + 9, valueEnd) << run.out;
    EXPECT_NE(lines[3].find("5.01"), std::string::npos) << "0.5 x 10.01 rounds up at half a cent";
    EXPECT_NE(lines[4].find("stale"), std::string::npos);
    EXPECT_NE(lines[5].find("not found"), std::string::npos);
    EXPECT_NE(lines[6].find("2 left out (no current quote); 1 without cost"), std::string::npos);
    EXPECT_EQ(run.out.find('\033'), std::string::npos);

    // Alerts checked beside the holdings go to standard error and set the exit status.
    dir_.write("rules.txt", "IBM above 100\n");
    const ProgramRun alerted =
        Ticklane({"--print", "--holdings", "--alerts", "rules.txt", "tech.txt"});
    EXPECT_EQ(alerted.exitCode, 3);
    EXPECT_EQ(alerted.out, run.out);
    EXPECT_NE(alerted.err.find("ALERT IBM above 100: price 120.00"), std::string::npos)
        << alerted.err;
}

TEST_F(PrintHoldingsTest, CsvAndJsonReadBackByRealReaders) {
    const ProgramRun csv = Ticklane({"--print", "--holdings", "--format", "csv", "tech.txt"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    // A price file that names no currency: everything is in the holdings currency.
    EXPECT_EQ(csv.out.rfind("Symbol,Quantity,Currency,Price,Local Value,Value (USD),"
                            "Day Change (USD),Day %,Cost (USD),Gain (USD),Gain %,Weight,Quote\r\n",
                            0),
              0u);
    EXPECT_EQ(ReadBackWithPython(csv.out, kCsvReader),
              "IBM|15|USD|1800.00|30.00|250.00|16.13|164.38|current\n"
              "MSFT|-10|USD|-2900.00|50.00|100.00|3.33|-264.84|current\n"
              "H|0.5|USD|5.01|0.01|||0.46|current\n"
              "OLD|10|USD|60.00|10.00|10.00|20.00||stale (12/14)\n"
              "ZZZZ|1|USD||||||not found\n"
              "Total||USD|-1095.00|80.01|350.00|24.14||2 left out (no current quote); 1 without "
              "cost\n");

    const ProgramRun json = Ticklane({"--print", "--holdings", "--format", "json", "tech.txt"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(ReadBackWithPython(json.out, kJsonReader),
              "IBM|15|1800.0|30.0|250.0|16.13|current|True\n"
              "MSFT|-10|-2900.0|50.0|100.0|3.33|current|True\n"
              "H|0.5|5.01|0.01|None|None|current|True\n"
              "OLD|10|60.0|10.0|10.0|20.0|stale|False\n"
              "ZZZZ|1|None|None|None|None|not found|False\n"
              "totals|-1095.0|80.01|6.81|-1450.0|350.0|2|1\n"
              "tech.txt tech_holdings.txt file prices.csv None\n");
}

TEST_F(PrintHoldingsTest, AnUnreadableHoldingsFileIsExitTwoWithTheReason) {
    dir_.write("other.txt", "IBM\n");
    const ProgramRun missing = Ticklane({"--print", "--holdings", "other.txt"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err,
              "Ticklane: cannot read the holdings file other_holdings.txt: No such file or "
              "directory\n");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir_.file("other_data_qt1.txt"))))
        << "nothing is loaded";

    for (const QStringList& misuse :
         {QStringList{"--holdings"}, QStringList{"--print", "--realtime", "--holdings"}}) {
        const ProgramRun run = Ticklane(misuse);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find("--holdings goes with --print, without --realtime"),
                  std::string::npos)
            << run.err;
    }
    const ProgramRun bad = Ticklane({"--print", "--holdings", "--holdings-currency", "pounds"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("bad --holdings-currency value \"pounds\""), std::string::npos)
        << bad.err;
    EXPECT_EQ(Ticklane({"--print", "--holdings-currency", "EUR"}).exitCode, 2);
}

// Python checks each converted figure against the rates of the ECB's fixtures: the local value
// (in pence for VOD.L) into dollars at the day's rates, the cost at the rates of its date.
constexpr const char* kConversionCheck =
    "import json, sys\n"
    "from decimal import Decimal as D, ROUND_HALF_UP\n"
    "d = json.load(sys.stdin, parse_float=D)\n"
    "today = {'USD': D('1.0856'), 'GBP': D('0.84638'), 'EUR': D(1)}\n"
    "then = {'USD': D('1.083'), 'GBP': D('0.85553'), 'EUR': D(1)}\n"
    "major = {'USD': ('USD', 1), 'GBp': ('GBP', 100), 'EUR': ('EUR', 1)}\n"
    "def usd(amount, currency, rates):\n"
    "    code, per = major[currency]\n"
    "    exact = D(amount) / per * rates['USD'] / rates[code]\n"
    "    return exact.quantize(D('0.01'), rounding=ROUND_HALF_UP)\n"
    "assert d['holdingsCurrency'] == 'USD' and d['rates'] == {'source': 'ECB', "
    "'date': '2026-12-15'}, d\n"
    "for p in d['positions']:\n"
    "    assert p['counted'] and not p['currencyAssumed'], p\n"
    "    assert abs(p['value'] - usd(p['localValue'], p['currency'], today)) <= D('0.01'), p\n"
    "    print(p['symbol'], p['currency'], p['costRates'])\n"
    "vod = [p for p in d['positions'] if p['symbol'] == 'VOD.L'][0]\n"
    "assert abs(vod['cost'] - usd(1000 * D('68.5'), 'GBp', then)) <= D('0.01'), vod\n"
    "total = sum(p['value'] for p in d['positions'])\n"
    "assert abs(d['totals']['value'] - total) <= D('0.02'), d['totals']\n"
    "print('total', d['totals']['currency'])\n";

// The done-when portfolio: shares of the US, one of London quoted in pence and one of Paris in
// euros, priced by the simulated market, converted at the ECB's rates from its stand-in.
TEST(PrintHoldingsCurrencies, USLondonAndParisMakeOneTotalWithTheRatesDate) {
    const testsupport::SourceStandIn ecb([](int, const std::string& request) {
        const char* file = request.find("hist-90d") != std::string::npos   ? "hist-90d"
                           : request.find("hist.xml") != std::string::npos ? "hist"
                                                                           : "daily";
        return testsupport::RawReply{testsupport::FixtureAnswer("ecb", file)};
    });
    const testsupport::QuoteSiteProcess site(QString::fromLatin1(testsupport::kDefaultClock), 1,
                                             {"--upstream", ecb.upstream("ecb")});
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    testsupport::TempDir dir;
    dir.write("world.txt", "IBM\nMSFT\nVOD.L\nMC.PA\n");
    dir.write("world_holdings.txt",
              "IBM 10 150\n"
              "MSFT 5 300 2025-06-02\n"
              "VOD.L 1000 68.5 2024-03-01\n"  // pence, at the pound of that day
              "MC.PA 2 650 EUR\n");           // euros, at today's rates
    const auto run = [&](QStringList arguments) {
        return RunProgram(QStringLiteral(TICKLANE_BIN),
                          QStringList{"--quote-host", site.hostPort(), "--print", "--holdings"} +
                              arguments + QStringList{"world.txt"},
                          dir.path());
    };
    const ProgramRun text = run({});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    const auto lines = Lines(text.out);
    ASSERT_EQ(lines.size(), 6u) << text.out;
    EXPECT_NE(lines[0].find("Currency"), std::string::npos);
    EXPECT_NE(lines[0].find("Value (USD)"), std::string::npos) << "the most quoted, first of a tie";
    EXPECT_NE(lines[3].find("GBp"), std::string::npos) << text.out;
    EXPECT_NE(lines[3].find("cost at the rates of 2024-03-01"), std::string::npos) << text.out;
    EXPECT_NE(lines[4].find("EUR"), std::string::npos) << text.out;
    EXPECT_NE(lines[4].find("cost at today's rates"), std::string::npos) << text.out;
    EXPECT_EQ(lines[5].rfind("Total", 0), 0u);
    EXPECT_NE(lines[5].find("rates of 2026-12-15 (ECB)"), std::string::npos) << text.out;

    const ProgramRun json = run({"--format", "json", "--holdings-currency", "usd"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(ReadBackWithPython(json.out, kConversionCheck),
              "IBM USD None\nMSFT USD None\nVOD.L GBp cost at the rates of 2024-03-01\n"
              "MC.PA EUR cost at today's rates\ntotal USD\n");

    // In euros: the dollars are converted now, the euros not.
    const ProgramRun csv = run({"--format", "csv", "--holdings-currency", "EUR"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    EXPECT_EQ(csv.out.rfind("Symbol,Quantity,Currency,Price,Local Value,Value (EUR),", 0), 0u)
        << csv.out;
    // Of a day the rates' history has no publication within a week of: no cost, never a guess.
    EXPECT_NE(csv.out.find(",,,,28.48,current; no rate of 2025-06-02 for the cost"),
              std::string::npos)
        << csv.out;
    EXPECT_NE(csv.out.find("\r\nTotal,,EUR,"), std::string::npos) << csv.out;
}

// Without rates the converted figures are empty and the total says why; the dollars still count.
TEST(PrintHoldingsCurrencies, NoRatesLeaveTheConvertedFiguresEmpty) {
    const testsupport::ClosedPort closed;
    const testsupport::QuoteSiteProcess site(
        QString::fromLatin1(testsupport::kDefaultClock), 1,
        {"--upstream", QStringLiteral("ecb=http://127.0.0.1:%1").arg(closed.port())});
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    testsupport::TempDir dir;
    dir.write("world.txt", "IBM\nVOD.L\n");
    dir.write("world_holdings.txt", "IBM 10 150\nVOD.L 1000 68.5\n");
    const ProgramRun run =
        RunProgram(QStringLiteral(TICKLANE_BIN),
                   {"--quote-host", site.hostPort(), "--print", "--holdings", "--holdings-currency",
                    "USD", "--format", "csv", "world.txt"},
                   dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 4u) << run.out;
    EXPECT_NE(lines[2].find("VOD.L,1000,GBp,"), std::string::npos) << run.out;
    // The day's percent is the same in any currency; what needs a rate is empty.
    EXPECT_NE(lines[2].find("57630.00,,,1.55,,,,,current; no exchange rates: 127.0.0.1 "
                            "unreachable since"),
              std::string::npos)
        << run.out;
    EXPECT_NE(lines[3].find("1 left out (no exchange rate); no exchange rates: 127.0.0.1 "
                            "unreachable since"),
              std::string::npos)
        << run.out;
}

}  // namespace
