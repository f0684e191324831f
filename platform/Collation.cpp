#include "platform/Collation.h"

#include <QCollator>
#include <QLocale>
#include <QString>

#include <array>
#include <string>

namespace platform {
namespace {

QCollator MakeCollator() {
    QCollator collator{QLocale(QLocale::English, QLocale::UnitedStates)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setIgnorePunctuation(false);
    collator.setNumericMode(false);
    return collator;
}

// For printable ASCII the collation is a plain lexicographic order over per-character ranks
// (no contractions or expansions, case ignored), so symbols compare without building QStrings.
// The ranks come from the collator itself, so both paths agree.
struct AsciiRanks {
    std::array<int, 128> rank{};
    AsciiRanks() {
        QCollator collator = MakeCollator();
        for (int c = 32; c < 127; ++c) {
            int below = 0;
            const QString mine(QChar(static_cast<char16_t>(c)));
            for (int other = 32; other < 127; ++other) {
                if (collator.compare(QString(QChar(static_cast<char16_t>(other))), mine) < 0) {
                    ++below;
                }
            }
            rank[c] = below + 1;
        }
    }
};

bool PrintableAscii(std::string_view text) {
    for (unsigned char c : text) {
        if (c < 32 || c > 126) {
            return false;
        }
    }
    return true;
}

}  // namespace

int CompareTextIgnoreCase(std::string_view a, std::string_view b) {
    if (PrintableAscii(a) && PrintableAscii(b)) {
        static const AsciiRanks ranks;
        const size_t common = a.size() < b.size() ? a.size() : b.size();
        for (size_t i = 0; i < common; ++i) {
            const int ra = ranks.rank[static_cast<unsigned char>(a[i])];
            const int rb = ranks.rank[static_cast<unsigned char>(b[i])];
            if (ra != rb) {
                return ra < rb ? -1 : 1;
            }
        }
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    }
    thread_local QCollator collator = MakeCollator();
    return collator.compare(QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size())),
                            QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())));
}

}  // namespace platform
