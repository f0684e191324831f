// The session of a quote by its row's time, and the last session of a load.
#include <gtest/gtest.h>

#include "quote/TradeSession.h"

namespace {

using quote::LastSession;
using quote::TradeSession;
using quote::TradeSessionOf;
using Kind = quote::TradeSession::Kind;

TEST(TradeSessions, TheTimeOfARowNamesItsSession) {
    const struct {
        const char* time;
        Kind kind;
        const char* date;
    } cases[] = {
        {"4:00pm", Kind::Today, ""},       {"14:30", Kind::Today, ""},
        {"2:30pm ET", Kind::Today, ""},    {"12/15", Kind::Dated, "12/15"},
        {" 01/02 ET", Kind::Dated, "1/2"}, {"Unknown", Kind::Unstated, ""},
        {"", Kind::Unstated, ""},          {"13/40", Kind::Unstated, ""},
        {"12/15x", Kind::Unstated, ""},    {"/15", Kind::Unstated, ""},
    };
    for (const auto& c : cases) {
        const TradeSession session = TradeSessionOf(c.time);
        EXPECT_EQ(session.kind, c.kind) << c.time;
        EXPECT_EQ(session.date, c.date) << c.time;
    }
}

TEST(TradeSessions, TheLastSessionIsTodayOrTheLatestDateAcrossTheNewYear) {
    LastSession weekend;
    for (const char* time : {"12/30", "Unknown", "1/2", "12/31"}) {
        weekend.Add(TradeSessionOf(time));
    }
    EXPECT_EQ(weekend.Session().date, "1/2");
    EXPECT_TRUE(weekend.IsOlder(TradeSessionOf("12/31")));
    EXPECT_FALSE(weekend.IsOlder(TradeSessionOf("1/2")));
    EXPECT_FALSE(weekend.IsOlder(TradeSessionOf("Unknown"))) << "nothing says it is older";

    LastSession weekday = weekend;
    weekday.Add(TradeSessionOf("10:05am"));
    weekday.Add(TradeSessionOf("1/3"));
    EXPECT_EQ(weekday.Session().kind, Kind::Today);
    EXPECT_TRUE(weekday.IsOlder(TradeSessionOf("1/3")));
    EXPECT_FALSE(weekday.IsOlder(TradeSessionOf("3:59pm")));

    const LastSession none;
    EXPECT_FALSE(none.IsOlder(TradeSessionOf("12/15")));
}

}  // namespace
