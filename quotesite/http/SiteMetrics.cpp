#include "quotesite/http/SiteMetrics.h"

namespace quotesite {

namespace {

// A label value as the text format wants it: backslash, quote and line feed escaped.
QByteArray LabelValue(const QByteArray& value) {
    QByteArray out;
    for (const char c : value) {
        if (c == '\\' || c == '"') {
            out.append('\\').append(c);
        } else if (c == '\n') {
            out.append("\\n");
        } else {
            out.append(c);
        }
    }
    return out;
}

void Family(QByteArray& out, const char* name, const char* type, const char* help) {
    out.append("# HELP ").append(name).append(' ').append(help).append('\n');
    out.append("# TYPE ").append(name).append(' ').append(type).append('\n');
}

QByteArray Number(double value) {
    return QByteArray::number(value, 'g', 12);
}

void SourceFamilies(QByteArray& out, const std::vector<SourceCounters>& sources) {
    Family(out, "quotesite_upstream_requests_total", "counter",
           "Requests to the live sources, by source and result.");
    for (const SourceCounters& source : sources) {
        for (const auto& [result, count] : source.upstreamResults) {
            out.append("quotesite_upstream_requests_total{source=\"")
                .append(LabelValue(source.name))
                .append("\",result=\"")
                .append(LabelValue(result))
                .append("\"} ")
                .append(QByteArray::number(count))
                .append('\n');
        }
    }
    struct PerSource {
        const char* name;
        const char* type;
        const char* help;
        qint64 (*value)(const SourceCounters&);
    };
    const PerSource perSource[] = {
        {"quotesite_cache_hits_total", "counter",
         "Symbols a live source answered from its cache without asking upstream.",
         [](const SourceCounters& s) { return s.cacheHits; }},
        {"quotesite_cache_misses_total", "counter",
         "Symbols a live source had to ask upstream for.",
         [](const SourceCounters& s) { return s.cacheMisses; }},
        {"quotesite_source_resting", "gauge", "1 while a live source rests after failing, else 0.",
         [](const SourceCounters& s) { return static_cast<qint64>(s.resting); }},
    };
    for (const PerSource& family : perSource) {
        Family(out, family.name, family.type, family.help);
        for (const SourceCounters& source : sources) {
            out.append(family.name)
                .append("{source=\"")
                .append(LabelValue(source.name))
                .append("\"} ")
                .append(QByteArray::number(family.value(source)))
                .append('\n');
        }
    }
    qint64 resting = 0;
    for (const SourceCounters& source : sources) {
        resting += source.resting ? 1 : 0;
    }
    Family(out, "quotesite_sources_resting", "gauge", "Live sources resting now.");
    out.append("quotesite_sources_resting ").append(QByteArray::number(resting)).append('\n');
}

}  // namespace

void SiteMetrics::countRequest(const char* page, int status) {
    ++requests_[{QByteArray(page), status}];
}

void SiteMetrics::countPageTime(double seconds) {
    size_t bucket = 0;
    while (bucket < kAnswerSecondsBounds.size() && seconds > kAnswerSecondsBounds[bucket]) {
        ++bucket;
    }
    // Past the page limit a page is counted by +Inf alone.
    if (bucket < kAnswerSecondsBounds.size() || seconds <= kAnswerSecondsLimitBound) {
        ++buckets_[bucket];
    }
    ++pages_;
    pageSeconds_ += seconds;
}

void SiteMetrics::countRefusal(Refusal cause) {
    ++refusals_[static_cast<size_t>(cause)];
}

QByteArray SiteMetrics::exposition(const std::vector<SourceCounters>& sources) const {
    QByteArray out;
    Family(out, "quotesite_client_requests_total", "counter",
           "Client requests answered, by page kind and HTTP status.");
    for (const auto& [key, count] : requests_) {
        out.append("quotesite_client_requests_total{page=\"")
            .append(LabelValue(key.first))
            .append("\",status=\"")
            .append(QByteArray::number(key.second))
            .append("\"} ")
            .append(QByteArray::number(count))
            .append('\n');
    }
    // Every cause is listed, at 0 too, so that a rate of any of them can be watched from the start.
    Family(out, "quotesite_refusals_total", "counter",
           "Requests refused from their head and connections dropped unserved, by cause.");
    for (const Refusal cause : kRefusals) {
        out.append("quotesite_refusals_total{cause=\"")
            .append(to_string(cause))
            .append("\"} ")
            .append(QByteArray::number(refusals_[static_cast<size_t>(cause)]))
            .append('\n');
    }
    Family(out, "quotesite_pages_waiting", "gauge",
           "Quote and chart pages waiting for their source now.");
    out.append("quotesite_pages_waiting ").append(QByteArray::number(pagesWaiting_)).append('\n');
    Family(out, "quotesite_pages_unwaited_total", "counter",
           "Pages answered at once from what the source held, past the bound of pages waiting.");
    out.append("quotesite_pages_unwaited_total ")
        .append(QByteArray::number(unwaited_))
        .append('\n');
    SourceFamilies(out, sources);
    Family(out, "quotesite_page_answer_seconds", "histogram",
           "Time from a whole quote or chart request to its answer.");
    qint64 cumulative = 0;
    auto bucketLine = [&out, &cumulative](const QByteArray& bound) {
        out.append("quotesite_page_answer_seconds_bucket{le=\"")
            .append(bound)
            .append("\"} ")
            .append(QByteArray::number(cumulative))
            .append('\n');
    };
    for (size_t i = 0; i < kAnswerSecondsBounds.size(); ++i) {
        cumulative += buckets_[i];
        bucketLine(Number(kAnswerSecondsBounds[i]));
    }
    cumulative += buckets_.back();
    bucketLine(Number(kAnswerSecondsLimitBound));
    cumulative = pages_;
    bucketLine("+Inf");
    out.append("quotesite_page_answer_seconds_sum ").append(Number(pageSeconds_)).append('\n');
    out.append("quotesite_page_answer_seconds_count ")
        .append(QByteArray::number(pages_))
        .append('\n');
    return out;
}

}  // namespace quotesite
