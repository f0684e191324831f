#pragma once

#include <algorithm>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The typed quote: what a load learned of one symbol, as values. The page scanners build it from
// the words they lay into a row (never from the row text), and everything that needs a figure
// reads it here: the counts, the sorts, the grids' colours, export, alerts, holdings and every
// form of the listing.
namespace quote {

inline constexpr int kMaxDecimalDigits = 18;  // decimals a figure may have

// An exact decimal number as a page writes it: units of 10^-digits. No binary floating point.
class Decimal {
  public:
    Decimal() = default;
    Decimal(std::int64_t units, int digits) : units_(units), digits_(digits) {}

    // A decimal filling the whole text: an optional sign, digits (grouping commas allowed in the
    // whole part), an optional point and fraction; with percent, a "%" may end it. Empty for
    // anything else (an exponent, "inf", "N/A", a value that does not fit).
    static std::optional<Decimal> Read(std::string_view text, bool percent = false);

    std::int64_t Units() const { return units_; }
    int Digits() const { return digits_; }
    int Sign() const { return units_ > 0 ? 1 : (units_ < 0 ? -1 : 0); }
    Decimal Negated() const { return {-units_, digits_}; }
    // The value in units of 10^-digits, rounded half away from zero when it has more decimals;
    // empty when it does not fit.
    std::optional<std::int64_t> Scaled(int digits) const;
    // For comparisons with limits a user typed (alerts) and nothing exact.
    double ToDouble() const;
    // The shortest text of the value: "224.34", "-0.5", "1889468", "0" (a JSON number).
    std::string Text() const;

    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);
    friend bool operator==(const Decimal& a, const Decimal& b) {
        return (a <=> b) == std::strong_ordering::equal;
    }

  private:
    std::int64_t units_ = 0;
    int digits_ = 0;
};

// One figure of a quote: its text as the row shows it ("+1.73", "1,889,468", "N/A") and its
// value, empty where the text is no number or the figure was too long for its field.
struct Figure {
    std::string text;
    std::optional<Decimal> value;

    // A figure whose value is read from its text (percent: a "%" may end it).
    static Figure Of(std::string_view text, bool percent = false);
};

struct Quote {
    enum class State {
        Found,           // on the page with its figures
        NotFound,        // the page does not show the symbol
        NoLongerQuoted,  // the site says it is no longer quoted (delisted)
        Unavailable,     // listed, but the source could not answer: no figures
    };
    // The direction of a real-time change, from the page's colour code.
    enum class Direction { NotGiven, Rise, Fall, NoChange };

    std::string symbol;  // as the row shows it, upper case
    State state = State::Found;
    // False where the row shows no figures although the symbol was found (a real-time quote
    // no longer quoted); an unavailable or not-found quote never shows any.
    bool figuresShown = true;
    std::string time;      // "2:15pm", "12/15", "Unknown"; real-time with its zone, "2:30pm ET"
    std::string zone;      // delayed: "ET"
    Figure price;          // delayed price, real-time trade
    Figure change;         // signed as the row signs it
    Figure percentChange;  // signed; no value where the page gave none ("N/A")
    Figure volume;         // delayed
    Figure afterHours;     // real-time: the after-hours change, signed, and its percent
    Figure afterHoursPercent;
    Figure bid;
    Figure ask;
    Direction changeDirection = Direction::NotGiven;  // real-time
    Direction afterHoursDirection = Direction::NotGiven;
    bool stale = false;  // a quote with figures whose time is not a clock time of today
    std::string source;  // the source its page named ("Simulated market", "Stooq"), or empty
    // The currency of the figures, once the pages state it; empty means the quotes' own, as
    // assumed everywhere until then.
    std::optional<std::string> currency;

    bool Found() const { return state != State::NotFound; }
    bool Delisted() const { return state == State::NoLongerQuoted; }
    // The row shows this quote's figures (export and JSON write them).
    bool HasFigures() const {
        return (state == State::Found || state == State::NoLongerQuoted) && figuresShown;
    }
    // Counted as advancer, decliner or unchanged: a quoted symbol with a percent change. Rows not
    // found, no longer quoted, unavailable or without a percent change count nowhere.
    bool Counted() const { return state == State::Found && percentChange.value.has_value(); }
};

// The quotes of a table's rows, by row index, grown as rows are written: a table of 4,000 rows
// costs only the quotes it holds. Reading a row never written gives an empty quote. A worker's
// table, which hands each page's quotes on, drops the rows before the page it parses.
class QuoteColumn {
  public:
    Quote& operator[](int row) {
        if (row < origin_) {
            dropped_ = Quote{};  // a row handed on: written nowhere
            return dropped_;
        }
        const size_t at = static_cast<size_t>(row - origin_);
        if (at >= quotes_.size()) {
            quotes_.resize(at + 1);
        }
        return quotes_[at];
    }
    const Quote& operator[](int row) const {
        static const Quote kNone;
        return row >= origin_ && row - origin_ < static_cast<int>(quotes_.size())
                   ? quotes_[static_cast<size_t>(row - origin_)]
                   : kNone;
    }
    // Room for rows 0 to rows - 1 at once, so that a load's rows are not moved as they come.
    void Reserve(int rows) { quotes_.reserve(static_cast<size_t>(std::max(rows - origin_, 0))); }
    // Keeps no row before `row` from now on: they read as empty.
    void DropBefore(int row);
    // Rows 0 to count - 1 (written or not) as values.
    std::vector<Quote> First(int count) const;
    // Rows 0 to count - 1 moved out as values; the column keeps none of them.
    std::vector<Quote> TakeFirst(int count);
    // Exchanges two rows' quotes. Growing the column for one row would move the other, so both
    // are made to exist before either is touched.
    void Swap(int a, int b) {
        if (std::min(a, b) < origin_) {
            return;  // rows handed on are not kept
        }
        (*this)[std::max(a, b)];
        std::swap(quotes_[static_cast<size_t>(a - origin_)],
                  quotes_[static_cast<size_t>(b - origin_)]);
    }

  private:
    std::vector<Quote> quotes_;  // rows origin_ on
    int origin_ = 0;
    Quote dropped_;
};

// "ok", "not found", "unavailable" or "delisted".
const char* RowStatus(const Quote& quote);

struct MoveCounts {
    int advancers = 0;
    int decliners = 0;
    int unchanged = 0;
};

// Advancers, decliners and unchanged among the counted quotes, by the sign of the percent change.
MoveCounts CountMoves(const std::vector<Quote>& quotes);

// How a delayed row is painted and coloured: a rise (or no change), a fall, or plain (a quote that
// counts nowhere).
enum class Move { Plain, Rise, Fall };
Move DelayedMove(const Quote& quote);

// The state of a found symbol as the page's source statement lists it: unavailable, no longer
// quoted, or `otherwise`. symbol: as the row shows it.
Quote::State StatedState(std::string_view symbol, const std::vector<std::string>& unavailable,
                         const std::vector<std::string>& delisted, Quote::State otherwise);

// A change with its percent, as a real-time row writes it ("+2.29 (1.03%)"), split into the two
// figures: the percent takes the change's sign when it has none. Another form is the change
// alone, with no percent.
void SplitChangeItem(std::string_view text, Figure& change, Figure& percent);

// Quote age. A row is stale when its time is not a clock time of today's session: "h:mm" or
// "hh:mm", optionally followed by "am" or "pm" and then a blank or the end. So "Unknown" (no
// trade today), a date such as "12/15" that stands in for the time of an earlier day's quote,
// and an empty time are stale.
bool IsStaleTime(std::string_view time);

}  // namespace quote
