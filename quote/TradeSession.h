#pragma once

#include <string>
#include <string_view>

// Which trading session a quote is of, by the time its row shows: a clock time is today's, a
// date ("12/15") an earlier day's, and "Unknown" (or nothing) states none. At the weekend or
// on a holiday every quote is of the last session, so that session, not today, is what a
// portfolio is worth: only a quote older than the last session of its load is out of date.
namespace quote {

struct TradeSession {
    enum class Kind {
        Today,     // a clock time: "4:00pm", "14:30"
        Dated,     // an earlier day's: "12/15"
        Unstated,  // "Unknown", empty, or a form of no session
    };
    Kind kind = Kind::Unstated;
    int month = 0;     // 1 to 12, for Dated
    int day = 0;       // 1 to 31, for Dated
    std::string date;  // "12/15", for Dated
};

// The session of a row's time text (as the delayed and real-time rows hold it, zone and all).
TradeSession TradeSessionOf(std::string_view time);

// The latest of a load's sessions, added one by one: today's once any row is of today, else the
// latest date (a date of January or February comes after one of November or December: the year
// turned between them), else none stated.
class LastSession {
  public:
    void Add(const TradeSession& session);
    const TradeSession& Session() const { return last_; }
    // True for a dated quote of a session before the last one. A quote stating no session is
    // never older: nothing says so.
    bool IsOlder(const TradeSession& session) const;

  private:
    TradeSession last_;
};

}  // namespace quote
