// Any request head through the quote site's answer: the head read by the site's own reader, its
// target split into path and query, and the answer built and encoded. The chunked body must
// decode back to the page, and the status must be one the site gives.
#include <QByteArray>

#include <cstdint>
#include <cstdlib>

#include "quotesite/SiteClock.h"
#include "quotesite/http/RequestHead.h"
#include "quotesite/pages/SiteAnswer.h"
#include "quotesite/sources/Listing.h"

namespace {

const quotesite::SiteContext& Site() {
    static const quotesite::SiteContext site = [] {
        quotesite::SiteContext context;
        const platform::Result<quotesite::Listing> loaded =
            quotesite::LoadListing(QStringLiteral(TICKLANE_LISTINGS_FILE));
        if (!loaded) {
            std::abort();
        }
        context.listing = loaded.value();
        context.clock.fixed = quotesite::ParseClockText(QStringLiteral("2026-12-15T14:30:00"));
        return context;
    }();
    return site;
}

// Decodes a chunked body; false when it is not well formed.
bool DecodeChunked(const QByteArray& coded, QByteArray& body) {
    qsizetype at = 0;
    while (true) {
        const qsizetype lineEnd = coded.indexOf("\r\n", at);
        if (lineEnd < 0) {
            return false;
        }
        bool ok = false;
        const qsizetype size = coded.mid(at, lineEnd - at).toLongLong(&ok, 16);
        if (!ok || size < 0) {
            return false;
        }
        at = lineEnd + 2;
        if (size == 0) {
            return coded.mid(at) == "\r\n";
        }
        if (at + size + 2 > coded.size() || coded.mid(at + size, 2) != "\r\n") {
            return false;
        }
        body.append(coded.mid(at, size));
        at += size + 2;
    }
}

bool KnownStatus(int status) {
    return status == 200 || status == 400 || status == 404 || status == 405;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype end = quotesite::HeadEnd(bytes);
    if (end > bytes.size()) {
        std::abort();
    }
    const quotesite::RequestHead head =
        quotesite::ReadRequestHead(end < 0 ? bytes : bytes.first(end));
    if (head.refusal != quotesite::Refusal::None) {
        const quotesite::RefusalInfo& info = quotesite::Describe(head.refusal);
        if (info.status < 400 || info.text == nullptr) {
            std::abort();
        }
        return 0;
    }
    const quotesite::RequestTarget target = quotesite::SplitTarget(head.target);
    const quotesite::SiteAnswer answer = quotesite::AnswerRequest(
        Site(), head.method == "GET" || head.headOnly, target.path, target.query);
    if (!KnownStatus(answer.status) || answer.reason == nullptr || answer.body.isEmpty()) {
        std::abort();
    }
    QByteArray decoded;
    if (!DecodeChunked(quotesite::EncodeChunked(answer.body), decoded) || decoded != answer.body) {
        std::abort();
    }
    const QByteArray raw = quotesite::EncodeRawResponse(answer);
    if (!raw.startsWith("HTTP/1.1 ") || !raw.endsWith("0\r\n\r\n")) {
        std::abort();
    }
    return 0;
}
