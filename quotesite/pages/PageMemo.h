#pragma once

#include "quotesite/pages/QuotePages.h"

#include <QByteArray>
#include <QHash>

namespace quotesite {

// The quote pages written last, each as the whole response that went out: a page asked for
// again with the same figures (the clients of an office ask for the same portfolios, and a
// source answers from its cache) goes out as it was written, without writing it again.
class PageMemo {
  public:
    // The response for a quote page of the figures: chunked, or whole with its length.
    QByteArray response(QuotePageKind kind, const QuoteBatch& batch, const char* footNote,
                        bool chunked);

  private:
    struct Page {
        QuoteBatch batch;
        const char* footNote = nullptr;
        QByteArray chunked;
        QByteArray whole;
    };

    QHash<QByteArray, Page> pages_;  // by kind and symbols
};

}  // namespace quotesite
