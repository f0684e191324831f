#include "quote/TradeSession.h"

#include "quote/AsciiChars.h"
#include "quote/Quote.h"

namespace quote {
namespace {

constexpr int kMonths = 12;
constexpr int kDaysInLongestMonth = 31;
// A date in these months beside one in the late months is of the next year.
constexpr int kLastEarlyMonth = 2;
constexpr int kFirstLateMonth = 11;

// "M/D" or "MM/DD" at the start of the text, then its end or a blank.
bool ReadDate(std::string_view text, int& month, int& day) {
    size_t at = 0;
    auto number = [&text, &at](int& value) {
        const size_t start = at;
        value = 0;
        while (at < text.size() && at - start < 2 && IsDigit(text[at])) {
            value = value * 10 + (text[at] - '0');
            ++at;
        }
        return at > start;
    };
    if (!number(month) || at >= text.size() || text[at] != '/') {
        return false;
    }
    ++at;
    if (!number(day) || (at < text.size() && text[at] != ' ')) {
        return false;
    }
    return month >= 1 && month <= kMonths && day >= 1 && day <= kDaysInLongestMonth;
}

bool Early(const TradeSession& session) {
    return session.month <= kLastEarlyMonth;
}

bool Late(const TradeSession& session) {
    return session.month >= kFirstLateMonth;
}

// a before b, for two dated sessions of at most a few weeks apart.
bool Before(const TradeSession& a, const TradeSession& b) {
    if (Late(a) && Early(b)) {
        return true;
    }
    if (Early(a) && Late(b)) {
        return false;
    }
    return a.month != b.month ? a.month < b.month : a.day < b.day;
}

}  // namespace

TradeSession TradeSessionOf(std::string_view time) {
    while (!time.empty() && time.front() == ' ') {
        time.remove_prefix(1);
    }
    TradeSession session;
    if (time.empty()) {
        return session;
    }
    if (!IsStaleTime(time)) {
        session.kind = TradeSession::Kind::Today;
        return session;
    }
    if (ReadDate(time, session.month, session.day)) {
        session.kind = TradeSession::Kind::Dated;
        session.date = std::to_string(session.month) + "/" + std::to_string(session.day);
    }
    return session;
}

void LastSession::Add(const TradeSession& session) {
    using Kind = TradeSession::Kind;
    if (last_.kind == Kind::Today || session.kind == Kind::Unstated) {
        return;
    }
    if (session.kind == Kind::Today || last_.kind == Kind::Unstated || Before(last_, session)) {
        last_ = session;
    }
}

bool LastSession::IsOlder(const TradeSession& session) const {
    using Kind = TradeSession::Kind;
    if (session.kind != Kind::Dated) {
        return false;
    }
    return last_.kind == Kind::Today || (last_.kind == Kind::Dated && Before(session, last_));
}

}  // namespace quote
