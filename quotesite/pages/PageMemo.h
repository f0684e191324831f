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

    // A page whose source said it stays as it is for a while (QuoteBatch::steadyUntilMs) is
    // sent again for the same request target without asking the source, until then or until a
    // source notes a change. Empty when there is none to send.
    struct SteadyPage {
        QuotePageKind kind = QuotePageKind::Delayed;
        QByteArray bytes;
    };
    SteadyPage steadyResponse(const QByteArray& target, bool chunked);
    // Notes the request target of a page just written, and whether it is steady.
    void noteSteady(const QByteArray& target, QuotePageKind kind, const QuoteBatch& batch,
                    const char* footNote);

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

    struct Steady {
        QByteArray pageKey;
        QuotePageKind kind = QuotePageKind::Delayed;
        const char* footNote = nullptr;
        qint64 untilMs = 0;
        quint64 changes = 0;
    };

    QHash<QByteArray, Page> pages_;     // by kind and symbols
    QHash<QByteArray, Chart> charts_;   // by symbol
    QHash<QByteArray, Steady> steady_;  // by request target
};

}  // namespace quotesite
