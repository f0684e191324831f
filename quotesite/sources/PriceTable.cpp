#include "quotesite/sources/PriceTable.h"

#include "quotesite/SiteClock.h"

#include <algorithm>
#include <cstring>

namespace quotesite {

namespace {

enum Given : quint8 {
    kPrevious = 1,
    kVolume = 2,
    kBid = 4,
    kAsk = 8,
    kTime = 16,
    kTimeKnown = 32,
    kName = 64,
    kCurrency = 128,
};

// Gives back unused room only when it is a good part of the whole.
template <typename T>
void ShrinkIfWasteful(std::vector<T>& table) {
    if (table.capacity() - table.size() > table.size() / 8) {
        table.shrink_to_fit();
    }
}

}  // namespace

bool PriceTable::Before(const Entry& a, const Entry& b) {
    return std::memcmp(a.symbol.data(), b.symbol.data(), a.symbol.size()) < 0;
}

bool PriceTable::Same(const Entry& a, const Entry& b) {
    return std::memcmp(a.symbol.data(), b.symbol.data(), a.symbol.size()) == 0;
}

void PriceTable::reserve(qsizetype lines) {
    entries_.reserve(static_cast<size_t>(std::max<qsizetype>(lines, 0)));
}

void PriceTable::add(const QuoteFigures& figures, qsizetype line) {
    Entry entry;
    entry.length = static_cast<quint8>(std::min<qsizetype>(figures.symbol.size(), kMaxSymbolChars));
    std::memcpy(entry.symbol.data(), figures.symbol.constData(), entry.length);
    entry.line = static_cast<quint32>(line);
    entry.lastCents = figures.lastCents;
    Extra extra;
    const auto give = [&entry](Given bit, const std::optional<qint64>& value, qint64& into) {
        if (value) {
            entry.given |= bit;
            into = *value;
        }
    };
    give(kPrevious, figures.previousCloseCents, extra.previousCloseCents);
    give(kVolume, figures.volume, extra.volume);
    give(kBid, figures.bidCents, extra.bidCents);
    give(kAsk, figures.askCents, extra.askCents);
    if (figures.tradeTime.isValid()) {
        entry.given |= kTime | (figures.timeKnown ? kTimeKnown : 0);
        extra.tradeMs = figures.tradeTime.toMSecsSinceEpoch();
    }
    if (!figures.name.isEmpty()) {
        entry.given |= kName;
        extra.nameAt = static_cast<quint32>(names_.size());
        extra.nameLength = static_cast<quint32>(figures.name.size());
        names_.append(figures.name);
    }
    if (figures.currency.size() == static_cast<qsizetype>(extra.currency.size())) {
        entry.given |= kCurrency;
        std::memcpy(extra.currency.data(), figures.currency.constData(), extra.currency.size());
    }
    if (entry.given != 0) {
        entry.extra = static_cast<qint32>(extras_.size());
        extras_.push_back(extra);
    }
    entries_.push_back(entry);
}

PriceTable::Repeats PriceTable::finish(int namedRepeats) {
    // Of the lines naming one symbol, the first comes first (by its line, so that no second
    // table is needed for a stable sort).
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        const int order = std::memcmp(a.symbol.data(), b.symbol.data(), a.symbol.size());
        return order < 0 || (order == 0 && a.line < b.line);
    });
    Repeats repeats;
    auto kept = entries_.begin();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it != entries_.begin() && Same(*it, *(kept - 1))) {
            ++repeats.count;
            // The first few in file order: the lowest line numbers seen.
            const bool full = static_cast<int>(repeats.first.size()) >= namedRepeats;
            if (namedRepeats > 0 && (!full || it->line < repeats.first.back().first)) {
                if (full) {
                    repeats.first.pop_back();
                }
                repeats.first.emplace_back(it->line, QByteArray(it->symbol.data(), it->length));
                std::sort(repeats.first.begin(), repeats.first.end());
            }
            continue;
        }
        noteTradeTime(*it);
        *kept++ = *it;
    }
    entries_.erase(kept, entries_.end());
    // A copy to give back a little room would cost a whole second table for a moment.
    ShrinkIfWasteful(entries_);
    ShrinkIfWasteful(extras_);
    names_.squeeze();
    return repeats;
}

void PriceTable::noteTradeTime(const Entry& entry) {
    if ((entry.given & kTime) != 0) {
        const qint64 at = extras_[static_cast<size_t>(entry.extra)].tradeMs;
        latestTradeMs_ = latestTradeMs_ ? std::max(*latestTradeMs_, at) : at;
    }
}

PriceTable::Entry PriceTable::adopt(const PriceTable& older, const Entry& entry) {
    Entry copy = entry;
    if (entry.extra >= 0) {
        Extra extra = older.extras_[static_cast<size_t>(entry.extra)];
        if ((entry.given & kName) != 0) {
            const QByteArrayView name =
                QByteArrayView(older.names_).sliced(extra.nameAt, extra.nameLength);
            extra.nameAt = static_cast<quint32>(names_.size());
            names_.append(name);
        }
        copy.extra = static_cast<qint32>(extras_.size());
        extras_.push_back(extra);
    }
    return copy;
}

void PriceTable::keepFrom(const PriceTable& older) {
    std::vector<Entry> merged;
    merged.reserve(entries_.size() + older.entries_.size());
    auto mine = entries_.begin();
    auto theirs = older.entries_.begin();
    while (mine != entries_.end() || theirs != older.entries_.end()) {
        if (theirs == older.entries_.end() || (mine != entries_.end() && !Before(*theirs, *mine))) {
            if (theirs != older.entries_.end() && Same(*mine, *theirs)) {
                ++theirs;  // this read's line wins
            }
            merged.push_back(*mine++);
        } else {
            merged.push_back(adopt(older, *theirs++));
            noteTradeTime(merged.back());
        }
    }
    entries_ = std::move(merged);
    ShrinkIfWasteful(entries_);
    ShrinkIfWasteful(extras_);
    names_.squeeze();
}

QuoteFigures PriceTable::figuresOf(const Entry& entry) const {
    QuoteFigures figures;
    figures.symbol = QByteArray(entry.symbol.data(), entry.length);
    figures.state = QuoteState::Trades;
    figures.lastCents = entry.lastCents;
    figures.timeKnown = false;
    if (entry.extra < 0) {
        return figures;
    }
    const Extra& extra = extras_[static_cast<size_t>(entry.extra)];
    const auto given = [&entry](Given bit, qint64 value) {
        return (entry.given & bit) != 0 ? std::optional<qint64>(value) : std::nullopt;
    };
    figures.previousCloseCents = given(kPrevious, extra.previousCloseCents);
    figures.volume = given(kVolume, extra.volume);
    figures.bidCents = given(kBid, extra.bidCents);
    figures.askCents = given(kAsk, extra.askCents);
    if ((entry.given & kTime) != 0) {
        figures.tradeTime = QDateTime::fromMSecsSinceEpoch(extra.tradeMs, NewYorkZone());
        figures.timeKnown = (entry.given & kTimeKnown) != 0;
    }
    if ((entry.given & kName) != 0) {
        figures.name = names_.mid(extra.nameAt, extra.nameLength);
    }
    if ((entry.given & kCurrency) != 0) {
        figures.currency =
            QByteArray(extra.currency.data(), static_cast<qsizetype>(extra.currency.size()));
    }
    return figures;
}

std::optional<QuoteFigures> PriceTable::find(const QByteArray& symbol) const {
    if (symbol.isEmpty() || symbol.size() > kMaxSymbolChars) {
        return std::nullopt;
    }
    Entry key;
    std::memcpy(key.symbol.data(), symbol.constData(), static_cast<size_t>(symbol.size()));
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), key, Before);
    if (it == entries_.end() || !Same(*it, key)) {
        return std::nullopt;
    }
    return figuresOf(*it);
}

QuoteFigures PriceTable::value(const QByteArray& symbol) const {
    return find(symbol).value_or(QuoteFigures());
}

QList<QByteArray> PriceTable::symbols() const {
    QList<QByteArray> all;
    all.reserve(size());
    for (const Entry& entry : entries_) {
        all.append(QByteArray(entry.symbol.data(), entry.length));
    }
    return all;
}

qint64 PriceTable::bytes() const {
    return static_cast<qint64>(entries_.capacity() * sizeof(Entry) +
                               extras_.capacity() * sizeof(Extra)) +
           names_.capacity();
}

}  // namespace quotesite
