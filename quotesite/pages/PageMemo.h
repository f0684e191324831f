#pragma once

#include "quotesite/pages/QuotePages.h"
#include "quotesite/sources/QuoteSource.h"

#include <QByteArray>
#include <QHash>

namespace quotesite {

// The quote and chart pages written last, each as the whole response that went out: a page
// asked for again with the same figures (the clients of an office ask for the same portfolios,
// and a source answers from its cache) goes out as it was written, without writing it again,
// and every connection sending it shares its one copy.
class PageMemo {
  public:
    // The response for a quote page of the figures: chunked, or whole with its length.
    QByteArray response(QuotePageKind kind, const QuoteBatch& batch, const char* footNote,
                        bool chunked);

    struct Response {
        int status = 200;
        QByteArray bytes;
    };
    // The response for a chart page (or the error that stands for it) of the source's answer.
    Response chartResponse(const QByteArray& symbol, const ChartResult& result,
                           const char* footNote, bool chunked);

  private:
    struct Chart {
        ChartResult result;
        const char* footNote = nullptr;
        int status = 200;
        QByteArray chunked;
        QByteArray whole;
    };

    struct Page {
        QuoteBatch batch;
        const char* footNote = nullptr;
        QByteArray chunked;
        QByteArray whole;
    };

    QHash<QByteArray, Page> pages_;    // by kind and symbols
    QHash<QByteArray, Chart> charts_;  // by symbol
};

}  // namespace quotesite
