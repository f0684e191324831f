#pragma once

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <iterator>
#include <vector>

// Upkeep shared by the live sources' caches, and how they name symbols and addresses.
namespace quotesite {

// Keeps at most `limit` entries: the least recently asked for go, a tenth more at a time so that
// a full cache does not sort on every insert. Use counts are unique, so exactly the oldest go.
template <typename Cache>
void TrimLeastRecent(Cache& cache, qsizetype limit) {
    if (cache.size() <= limit) {
        return;
    }
    std::vector<quint64> used;
    used.reserve(static_cast<size_t>(cache.size()));
    for (auto it = cache.cbegin(); it != cache.cend(); ++it) {
        used.push_back(it->used);
    }
    const qsizetype keep = std::max<qsizetype>(limit - limit / 10, 1);
    const auto cut = used.end() - keep;
    std::nth_element(used.begin(), cut, used.end());
    const quint64 oldestKept = *cut;
    for (auto it = cache.begin(); it != cache.end();) {
        it = it->used < oldestKept ? cache.erase(it) : std::next(it);
    }
}

// Drops the entries nobody asked for since `before`.
template <typename Cache>
void DropUnasked(Cache& cache, qint64 before) {
    for (auto it = cache.begin(); it != cache.end();) {
        it = it->askedMs < before ? cache.erase(it) : std::next(it);
    }
}

// Notes that a page asked for `key` now, which keeps its cache entry (if any) from being dropped
// or evicted first.
template <typename Cache>
void MarkAsked(Cache& cache, const QByteArray& key, qint64 nowMs, quint64& useCount) {
    if (const auto cached = cache.find(key); cached != cache.end()) {
        cached->askedMs = nowMs;
        cached->used = ++useCount;
    }
}

// Whether the cached quote of `key` was fetched less than `seconds` before `nowMs`.
template <typename Cache>
bool FetchedWithin(const Cache& cache, const QByteArray& key, qint64 nowMs, int seconds) {
    const auto it = cache.constFind(key);
    return it != cache.constEnd() && nowMs - it->fetchedMs < static_cast<qint64>(seconds) * 1000;
}

// Whether the last failure of `key` lies less than `seconds` before `nowMs`.
template <typename Failures>
bool FailedWithin(const Failures& failedAtMs, const QByteArray& key, qint64 nowMs, int seconds) {
    const auto it = failedAtMs.constFind(key);
    return it != failedAtMs.constEnd() && nowMs - *it < static_cast<qint64>(seconds) * 1000;
}

// "IBM MSFT ..." with the first few symbols, for the log.
QByteArray NamesForLog(const QList<QByteArray>& symbols);

// An address as text without the slashes that end it, to append a path to.
QByteArray WithoutTrailingSlash(QByteArray text);

}  // namespace quotesite
