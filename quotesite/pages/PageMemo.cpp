#include "quotesite/pages/PageMemo.h"

#include "quotesite/SiteConstants.h"
#include "quotesite/pages/SiteAnswer.h"
#include "quotesite/sources/SourceChanges.h"

namespace quotesite {

namespace {

QByteArray PageKey(QuotePageKind kind, const QuoteBatch& batch) {
    QByteArray key;
    key.reserve(static_cast<qsizetype>(batch.quotes.size()) * 8 + 1);
    key.append(kind == QuotePageKind::Delayed ? 'v' : 'e');
    for (const QuoteFigures& quote : batch.quotes) {
        key.append(',');
        key.append(quote.symbol);
    }
    return key;
}

}  // namespace

QByteArray PageMemo::response(QuotePageKind kind, const QuoteBatch& batch, const char* footNote,
                              bool chunked) {
    const QByteArray key = PageKey(kind, batch);
    auto page = pages_.find(key);
    if (page == pages_.end() || page->footNote != footNote ||
        !WriteTheSamePage(page->batch, batch)) {
        if (page == pages_.end() && pages_.size() >= kMaxMemoPages) {
            // A burst of distinct pages: start again rather than keep every one.
            pages_.clear();
        }
        page = pages_.insert(key, Page{batch, footNote, {}, {}});
    }
    QByteArray& response = chunked ? page->chunked : page->whole;
    if (response.isEmpty()) {
        response = EncodeRawResponse(QuotesAnswer(kind, batch, footNote), chunked);
    }
    return response;
}

PageMemo::SteadyPage PageMemo::steadyResponse(const QByteArray& target, bool chunked) {
    const auto steady = steady_.constFind(target);
    if (steady == steady_.constEnd() || steady->changes != SourceChangeCount() ||
        SteadyNowMs() >= steady->untilMs) {
        return {};
    }
    const auto page = pages_.find(steady->pageKey);
    if (page == pages_.end() || page->footNote != steady->footNote) {
        return {};
    }
    QByteArray& response = chunked ? page->chunked : page->whole;
    if (response.isEmpty()) {
        response =
            EncodeRawResponse(QuotesAnswer(steady->kind, page->batch, steady->footNote), chunked);
    }
    return {steady->kind, response};
}

void PageMemo::noteSteady(const QByteArray& target, QuotePageKind kind, const QuoteBatch& batch,
                          const char* footNote) {
    if (batch.steadyUntilMs <= SteadyNowMs()) {
        steady_.remove(target);
        return;
    }
    if (!steady_.contains(target) && steady_.size() >= kMaxMemoPages) {
        steady_.clear();
    }
    steady_.insert(target, Steady{PageKey(kind, batch), kind, footNote, batch.steadyUntilMs,
                                  SourceChangeCount()});
}

PageMemo::Response PageMemo::chartResponse(const QByteArray& symbol, const ChartResult& result,
                                           const char* footNote, bool chunked) {
    auto chart = charts_.find(symbol);
    if (chart == charts_.end() || chart->footNote != footNote || !(chart->result == result)) {
        if (chart == charts_.end() && charts_.size() >= kMaxMemoCharts) {
            charts_.clear();
        }
        chart = charts_.insert(symbol, Chart{result, footNote, 200, {}, {}});
    }
    QByteArray& response = chunked ? chart->chunked : chart->whole;
    if (response.isEmpty()) {
        const SiteAnswer answer = ChartAnswer(symbol, result, footNote);
        chart->status = answer.status;
        response = EncodeRawResponse(answer, chunked);
    }
    return {chart->status, response};
}

}  // namespace quotesite
