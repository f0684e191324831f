// Price alert rules: reading a rules text, and firing and re-arming over successive loads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quote/PriceAlerts.h"
#include "quote/QuoteValues.h"

namespace {

using quote::AlertKind;
using quote::AlertRules;
using quote::ParseAlertRules;

TEST(AlertRulesText, ReadsRulesCommentsAndBlankLines) {
    const AlertRules read = ParseAlertRules(
        "# my alerts\n"
        "ibm above 200\n"
        "\n"
        "  MSFT\tBELOW 150.5   # after the rule\r\n"
        "^DJI move 2.5%\n"
        "T move 3");
    ASSERT_TRUE(read.errors.empty()) << read.errors[0].message;
    ASSERT_EQ(read.rules.size(), 4u);
    EXPECT_EQ(read.rules[0].symbol, "IBM");
    EXPECT_EQ(read.rules[0].kind, AlertKind::Above);
    EXPECT_DOUBLE_EQ(read.rules[0].limit, 200);
    EXPECT_EQ(read.rules[0].line, 2);
    EXPECT_EQ(read.rules[1].text, "MSFT below 150.5");
    EXPECT_EQ(read.rules[1].line, 4);
    EXPECT_EQ(read.rules[2].kind, AlertKind::Move);
    EXPECT_DOUBLE_EQ(read.rules[2].limit, 2.5);
    EXPECT_EQ(read.rules[3].line, 6);  // a last line without a line feed counts
}

TEST(AlertRulesText, BadLinesAreReportedInPlaceAndSkipped) {
    const struct {
        const char* line;
        const char* messagePart;
    } cases[] = {
        {"IBM abov 200", "unknown word \"abov\""},
        {"IBM above 2OO", "\"2OO\" is not a number"},
        {"IBM above -5", "\"-5\" is not a number"},
        {"IBM above 1e3", "\"1e3\" is not a number"},
        {"IBM above nan", "\"nan\" is not a number"},
        {"IBM below 5%", "\"5%\" is not a number"},  // a percent only after "move"
        {"ABCDEFG above 1", "longer than 6 characters"},
        {"IBM above", "expected SYMBOL above|below|move NUMBER"},
        {"IBM above 200 now", "expected SYMBOL above|below|move NUMBER"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const AlertRules read =
            ParseAlertRules(std::string("F above 10\n") + c.line + "\nGE below 5\n");
        ASSERT_EQ(read.errors.size(), 1u);
        EXPECT_EQ(read.errors[0].line, 2);
        EXPECT_NE(read.errors[0].message.find(c.messagePart), std::string::npos)
            << read.errors[0].message;
        ASSERT_EQ(read.rules.size(), 2u);  // the good lines around it stay
        EXPECT_EQ(read.rules[1].line, 3);
    }
    // Six characters is what a symbol slot holds.
    EXPECT_TRUE(ParseAlertRules("ABCDEF above 1").errors.empty());
}

TEST(AlertRulesText, FileNameFollowsThePortfolio) {
    EXPECT_EQ(quote::AlertsFileName("input.txt"), "input_alerts.txt");
    EXPECT_EQ(quote::AlertsFileName("dir/tech.txt"), "dir/tech_alerts.txt");
    EXPECT_EQ(quote::AlertsFileName("list"), "list_alerts.txt");
}

// One delayed load in which IBM has the price and percent change given.
std::vector<quote::QuoteReading> IbmAt(const std::string& price, const std::string& sign,
                                       const std::string& percent) {
    return quote::ReadingsOf(std::vector<quote::Quote>({
        testsupport::DelayedQuote("F", "3:59pm", "12.00", "+", "0.10", "0.84", "100"),
        testsupport::DelayedQuote("IBM", "3:59pm", price, sign, "1.00", percent, "1,000"),
        testsupport::NotFoundDelayedQuote("XYZ"),
    }));
}

std::vector<std::string> FiredTexts(const std::vector<quote::AlertFiring>& firings) {
    std::vector<std::string> texts;
    for (const quote::AlertFiring& firing : firings) {
        texts.push_back(firing.rule.text);
    }
    return texts;
}

// Each rule against three loads of IBM: 190.00 -1.50%, 210.00 +5.00%, 200.00 +2.00%.
TEST(AlertChecks, FireWhenTrueOnceAndAgainAfterFalse) {
    const AlertRules read = ParseAlertRules(
        "IBM above 200\n"    // false, true, at the line: false
        "IBM below 200\n"    // true, false, at the line: false
        "IBM above 150\n"    // true all three times: fires once
        "IBM move 4\n"       // 1.5 no, 5 yes, 2 no
        "IBM move 1.5\n"     // exactly 1.5: no; 5: yes; 2: still true, no new firing
        "XYZ above 0\n"      // not found: never fires
        "NONE below 1000\n"  // not in the portfolio: never fires
    );
    ASSERT_TRUE(read.errors.empty());
    quote::AlertState state;
    EXPECT_EQ(FiredTexts(state.Check(read.rules, IbmAt("190.00", "-", "1.50"))),
              (std::vector<std::string>{"IBM below 200", "IBM above 150"}));
    EXPECT_EQ(FiredTexts(state.Check(read.rules, IbmAt("210.00", "+", "5.00"))),
              (std::vector<std::string>{"IBM above 200", "IBM move 4", "IBM move 1.5"}));
    EXPECT_EQ(FiredTexts(state.Check(read.rules, IbmAt("200.00", "+", "2.00"))),
              std::vector<std::string>{});
    // Below again after being at the line: re-armed, fires again.
    EXPECT_EQ(FiredTexts(state.Check(read.rules, IbmAt("199.99", "-", "0.50"))),
              (std::vector<std::string>{"IBM below 200"}));
}

TEST(AlertChecks, FiringTextNamesSymbolRuleAndPrice) {
    quote::AlertState state;
    const auto firings = state.Check(ParseAlertRules("ibm move 4\nIBM above 200").rules,
                                     IbmAt("210.00", "-", "5.00"));
    ASSERT_EQ(firings.size(), 2u);
    EXPECT_EQ(firings[0].message, "IBM move 4%: price 210.00 (-5.00%)");
    EXPECT_EQ(firings[1].message, "IBM above 200: price 210.00 (-5.00%)");
    EXPECT_DOUBLE_EQ(firings[1].price, 210.0);
}

// A load that says nothing of the symbol (not found, stale, N/A) neither fires nor re-arms.
TEST(AlertChecks, RowsWithoutFiguresKeepTheRuleState) {
    const auto rules = ParseAlertRules("IBM above 200").rules;
    quote::AlertState state;
    ASSERT_EQ(state.Check(rules, IbmAt("210.00", "+", "1.00")).size(), 1u);
    const auto notFound =
        quote::ReadingsOf(std::vector<quote::Quote>({testsupport::NotFoundDelayedQuote("IBM")}));
    EXPECT_TRUE(state.Check(rules, notFound).empty());
    // Older than the load's last session (today's, by KO's time).
    const auto stale = quote::ReadingsOf(std::vector<quote::Quote>(
        {testsupport::DelayedQuote("IBM", "12/15", "190.00", "-", "1.00", "0.50", "10"),
         testsupport::DelayedQuote("KO", "4:00pm", "60.00", "+", "1.00", "1.69", "10")}));
    EXPECT_TRUE(state.Check(rules, stale).empty());
    EXPECT_TRUE(state.Check(rules, IbmAt("211.00", "+", "1.00")).empty());  // still held
    EXPECT_TRUE(state.Check(rules, IbmAt("190.00", "+", "1.00")).empty());
    EXPECT_EQ(state.Check(rules, IbmAt("211.00", "+", "1.00")).size(), 1u);
}

// At the weekend every quote is of the last session: its prices are the ones a rule is about.
TEST(AlertChecks, QuotesOfTheLastSessionFireAtTheWeekend) {
    const auto rules = ParseAlertRules("IBM above 200\nKO below 50\nOLD above 1").rules;
    quote::AlertState state;
    const auto saturday = quote::ReadingsOf(std::vector<quote::Quote>(
        {testsupport::DelayedQuote("IBM", "12/18", "210.00", "+", "1.00", "0.48", "10"),
         testsupport::DelayedQuote("KO", "12/18", "49.00", "-", "1.00", "2.00", "10"),
         testsupport::DelayedQuote("OLD", "12/16", "5.00", "+", "1.00", "25.00", "10")}));
    EXPECT_EQ(FiredTexts(state.Check(rules, saturday)),
              (std::vector<std::string>{"IBM above 200", "KO below 50"}));
}

TEST(AlertChecks, RealTimeRowsUseTradeAndSignedPercent) {
    using testsupport::RtQuoteOfItems;
    const std::vector<quote::Quote> rows = {
        RtQuoteOfItems(
            {"T", "2:30pm ET", "27.21", "0.42 (1.52%)", "0.00 (0.00%)", "27.19", "27.22"},
            quote::kIndicatorFall, quote::kIndicatorNoChange),
        // Delisted: the page gave no figures, the grid shows N/A.
        RtQuoteOfItems({"GONE", "no longer quoted"}, quote::kIndicatorNotAvailable,
                       quote::kIndicatorNotAvailable, quote::Quote::State::NoLongerQuoted),
        RtQuoteOfItems({"NOPE", "symbol not found", "0.00", "+0.00%", "0"},
                       quote::kIndicatorNotAvailable, quote::kIndicatorNotAvailable,
                       quote::Quote::State::NotFound),
    };
    const auto readings = quote::ReadingsOf(rows);
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_DOUBLE_EQ(*readings[0].price, 27.21);
    EXPECT_DOUBLE_EQ(*readings[0].percentChange, -1.52);
    quote::AlertState state;
    const auto fired = state.Check(
        ParseAlertRules("T below 27.5\nT move 1.5\nT move 1.52\nGONE below 100\nNOPE above 0")
            .rules,
        readings);
    EXPECT_EQ(FiredTexts(fired), (std::vector<std::string>{"T below 27.5", "T move 1.5"}));
}

TEST(AlertChecks, EditedRulesForgetRemovedOnes) {
    quote::AlertState state;
    const auto above = ParseAlertRules("IBM above 200").rules;
    ASSERT_EQ(state.Check(above, IbmAt("210.00", "+", "1.00")).size(), 1u);
    EXPECT_TRUE(
        state.Check(ParseAlertRules("F above 1").rules, IbmAt("210.00", "+", "1.00")).size() ==
        1u);  // F fires; IBM's state is dropped
    EXPECT_EQ(state.Check(above, IbmAt("210.00", "+", "1.00")).size(), 1u);
}

}  // namespace
