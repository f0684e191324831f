#pragma once

#include <QByteArray>

// The ways a live source refuses to serve a program, each named for what it is, so that a user
// learns what the source asks for instead of reading "unreachable".
namespace quotesite {

enum class SourceRefusal {
    None,
    ApiKeyPage,       // a page asking for an API key, sent as data (Stooq, HTTP 200)
    BrowserCheck,     // a browser check (a proof-of-work script) where data was expected
    AccessDenied,     // an HTML 403 or "Access Denied": the source refuses this client
    TooManyRequests,  // HTTP 429, or a source's own text for it: fewer requests, please
    QuotaSpent,       // the source's daily allowance is used up ("Exceeded the daily hits limit")
    KeyRejected,      // the source does not accept the key it was given
    Stalled,          // connected, asked, and no answer within the time limit
    BlockPage,        // some other web page where data was expected
};

// "api_key_page", "browser_check", "access_denied", "too_many_requests", "quota_spent",
// "key_rejected", "stalled", "block_page": as /metrics counts them.
const char* to_string(SourceRefusal refusal);

// What a source needs to say a refusal in words a user can act on.
struct RefusalContext {
    QByteArray title;    // "Stooq"
    QByteArray keySite;  // where a key is had: "stooq.com"; empty for a source without keys
    bool takesKey = false;
    bool hasKey = false;
    int timeoutSeconds = 0;
};

// For example "Stooq asks for an API key (free from stooq.com); add it in Options > Quote
// Source", or "Stooq answers programs with a browser check and cannot be used without a key".
QByteArray UserText(SourceRefusal refusal, const RefusalContext& context);

// What the source answered, for the log: "a page asking for an API key", ...
const char* AnsweredText(SourceRefusal refusal);

// The refusal a name in a source description stands for ("api-key-page", ...), or None.
SourceRefusal RefusalNamed(const QByteArray& name);

}  // namespace quotesite
