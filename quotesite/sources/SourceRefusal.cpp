#include "quotesite/sources/SourceRefusal.h"

#include <array>
#include <utility>

namespace quotesite {

namespace {

constexpr char kWhereKeysGo[] = "Options > Quote Source";

// The names of the refusals in a source description, which spell them with dashes.
constexpr std::array<std::pair<const char*, SourceRefusal>, 8> kDescriptionNames{{
    {"api-key-page", SourceRefusal::ApiKeyPage},
    {"browser-check", SourceRefusal::BrowserCheck},
    {"access-denied", SourceRefusal::AccessDenied},
    {"too-many-requests", SourceRefusal::TooManyRequests},
    {"quota-spent", SourceRefusal::QuotaSpent},
    {"key-rejected", SourceRefusal::KeyRejected},
    {"stalled", SourceRefusal::Stalled},
    {"block-page", SourceRefusal::BlockPage},
}};

QByteArray KeyRejectedText(const RefusalContext& context) {
    return context.title + " does not accept the key; check it in " + kWhereKeysGo;
}

}  // namespace

const char* to_string(SourceRefusal refusal) {
    switch (refusal) {
        case SourceRefusal::None:
            return "none";
        case SourceRefusal::ApiKeyPage:
            return "api_key_page";
        case SourceRefusal::BrowserCheck:
            return "browser_check";
        case SourceRefusal::AccessDenied:
            return "access_denied";
        case SourceRefusal::TooManyRequests:
            return "too_many_requests";
        case SourceRefusal::QuotaSpent:
            return "quota_spent";
        case SourceRefusal::KeyRejected:
            return "key_rejected";
        case SourceRefusal::Stalled:
            return "stalled";
        case SourceRefusal::BlockPage:
            return "block_page";
    }
    return "none";
}

const char* AnsweredText(SourceRefusal refusal) {
    switch (refusal) {
        case SourceRefusal::None:
            return "data";
        case SourceRefusal::ApiKeyPage:
            return "a page asking for an API key";
        case SourceRefusal::BrowserCheck:
            return "a browser check";
        case SourceRefusal::AccessDenied:
            return "access denied";
        case SourceRefusal::TooManyRequests:
            return "that it gets too many requests";
        case SourceRefusal::QuotaSpent:
            return "that its daily request limit is used up";
        case SourceRefusal::KeyRejected:
            return "that the key is not valid";
        case SourceRefusal::Stalled:
            return "nothing in time";
        case SourceRefusal::BlockPage:
            return "a web page instead of data";
    }
    return "data";
}

SourceRefusal RefusalNamed(const QByteArray& name) {
    for (const auto& [text, refusal] : kDescriptionNames) {
        if (name == text) {
            return refusal;
        }
    }
    return SourceRefusal::None;
}

QByteArray UserText(SourceRefusal refusal, const RefusalContext& context) {
    const QByteArray& title = context.title;
    switch (refusal) {
        case SourceRefusal::None:
            return {};
        case SourceRefusal::ApiKeyPage:
            // A page asking for a key that the request carried says the key is no good.
            if (context.hasKey) {
                return KeyRejectedText(context);
            }
            return title + " asks for an API key" +
                   (context.keySite.isEmpty() ? QByteArray()
                                              : " (free from " + context.keySite + ")") +
                   "; add it in " + kWhereKeysGo;
        case SourceRefusal::BrowserCheck:
            if (context.hasKey) {
                return title + " answers with a browser check even with the key";
            }
            return title + " answers programs with a browser check and cannot be used " +
                   (context.takesKey ? "without a key" : "by this program");
        case SourceRefusal::AccessDenied:
            return title + " refuses this program (access denied)";
        case SourceRefusal::TooManyRequests:
            return title +
                   " asks for fewer requests (too many requests); it is asked again after a rest";
        case SourceRefusal::QuotaSpent:
            return title + "'s request allowance is used up for today";
        case SourceRefusal::KeyRejected:
            return KeyRejectedText(context);
        case SourceRefusal::Stalled:
            return title + " took the request and sent no answer within " +
                   QByteArray::number(context.timeoutSeconds) +
                   " s (it stalls programs it does not serve)";
        case SourceRefusal::BlockPage:
            return title + " answered with a web page instead of data (a block or challenge page)";
    }
    return {};
}

}  // namespace quotesite
