#include "quotesite/http/Refusal.h"

#include "quotesite/SiteConstants.h"

#include <string>

namespace quotesite {

namespace {

const std::string& HeadTooLargeText() {
    static const std::string text =
        "The request head is larger than " + std::to_string(kMaxRequestHeadBytes) + " bytes.";
    return text;
}

}  // namespace

const RefusalInfo& Describe(Refusal refusal) {
    static const RefusalInfo kCauses[] = {
        {200, "OK", "none", "served"},
        {400, "Bad Request", "not_http", "The request could not be read as HTTP/1.x."},
        {400, "Bad Request", "bad_header_line", "A header line could not be read."},
        {400, "Bad Request", "bare_cr",
         "A line ends in a carriage return without a line feed after it."},
        {400, "Bad Request", "missing_host", "An HTTP/1.1 request must name its Host."},
        {400, "Bad Request", "repeated_host", "The request names its Host more than once."},
        {400, "Bad Request", "bad_host", "The Host header does not name a host."},
        {400, "Bad Request", "length_with_encoding",
         "Content-Length and Transfer-Encoding together leave the end of the body unclear."},
        {400, "Bad Request", "bad_content_length",
         "Content-Length must be given once, as plain digits."},
        {431, "Request Header Fields Too Large", "head_too_large", HeadTooLargeText().c_str()},
        {405, "Method Not Allowed", "body_with_method", "Only GET and HEAD are served."},
        {413, "Content Too Large", "body_on_get", "A GET request carries no body."},
        {400, "Bad Request", "incomplete_head", "The request ended before its head did."},
        {408, "Request Timeout", "timeout", "The request did not arrive in time."},
        {0, "", "connection_limit", "no room under the connection caps"},
        {0, "", "stalled_write", "the client read nothing of its answer for too long"},
        {0, "", "held_answers",
         "the answers waiting for slow clients passed their memory cap; the slowest went first"},
    };
    static_assert(std::size(kCauses) == kRefusals.size() + 1, "one entry per cause, None first");
    const auto index = static_cast<std::size_t>(refusal);
    return kCauses[index < std::size(kCauses) ? index : 0];
}

}  // namespace quotesite
