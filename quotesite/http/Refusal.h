#pragma once

#include <array>
#include <cstddef>

namespace quotesite {

// Why the site refuses a request or drops a connection without serving it: one named cause each,
// with the status it answers (0: closed without an answer), the name /metrics counts it by, and
// the text the log and the error page give.
enum class Refusal {
    None,
    NotHttp,             // the request line is not "METHOD target HTTP/1.x"
    BadHeaderLine,       // a header line without a name, or folded onto the one before
    BareCarriageReturn,  // a line ended by a carriage return without its line feed
    MissingHost,         // an HTTP/1.1 request without Host
    RepeatedHost,        // two Host lines
    BadHost,             // a Host that is no host name (empty, blanks, a path)
    LengthWithEncoding,  // Content-Length and Transfer-Encoding together
    BadContentLength,    // not plain digits, or given twice
    HeadTooLarge,        // past the head size cap
    BodyWithMethod,      // a body announced with a method other than GET or HEAD
    BodyOnGet,           // a body announced with GET or HEAD
    IncompleteHead,      // the client ended its sending before the head was whole
    TimedOut,            // no whole request in time
    ConnectionLimit,     // no room under the connection caps: closed at once
    StalledWrite,        // the client read nothing of its answer for too long: dropped
    HeldTooMuch,         // the answers waiting for slow clients passed their memory cap
};

struct RefusalInfo {
    int status;          // 0: the connection is closed without an answer
    const char* reason;  // the status line's reason phrase
    const char* name;    // the label in /metrics
    const char* text;    // for the log and the error page
};

const RefusalInfo& Describe(Refusal refusal);

// The cause's name as /metrics labels it: "missing_host", "bare_cr", ...
inline const char* to_string(Refusal refusal) {
    return Describe(refusal).name;
}

// Every cause but None, in the order /metrics lists them.
inline constexpr std::array kRefusals = {
    Refusal::NotHttp,
    Refusal::BadHeaderLine,
    Refusal::BareCarriageReturn,
    Refusal::MissingHost,
    Refusal::RepeatedHost,
    Refusal::BadHost,
    Refusal::LengthWithEncoding,
    Refusal::BadContentLength,
    Refusal::HeadTooLarge,
    Refusal::BodyWithMethod,
    Refusal::BodyOnGet,
    Refusal::IncompleteHead,
    Refusal::TimedOut,
    Refusal::ConnectionLimit,
    Refusal::StalledWrite,
    Refusal::HeldTooMuch,
};

}  // namespace quotesite
