/*
 * Checks CompareTextIgnoreCase in two ways: against a table of expected orders, and against
 * QCollator on many random pairs. Only signs are compared, as the size of a comparison result
 * carries no meaning.
 */
#include <gtest/gtest.h>

#include <QCollator>
#include <QLocale>
#include <QString>

#include <random>
#include <string>

#include "platform/Collation.h"

using platform::CompareTextIgnoreCase;

namespace {
// Reduces a result to -1, 0 or 1: for 5 it is 1 - 0, for -3 it is 0 - 1.
int Sign(int value) {
    return (value > 0) - (value < 0);
}
}  // namespace

TEST(Collation, OrdersSymbolsAsTheUserExpects) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"^dji", "ABC", -1},   {"ABC", "abc", 0},   {"ABC", "abd", -1},
        {"abd", "ABC", 1},     {"^", "0", -1},      {"-", "9", -1},
        {".", "a", -1},        {"9", "a", -1},      {"0", "Z", -1},
        {"AB", "ABC", -1},     {"", "A", -1},       {"", "", 0},
        {"IBM", "ibm", 0},     {"MSFT", "msft", 0}, {"^IXIC", "^DJI", 1},
        {"\xc3\xa9", "f", -1},  // non-ASCII takes the full collator: e-acute before f
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(CompareTextIgnoreCase(c.a, c.b)), c.expected) << c.a << " vs " << c.b;
        // The swapped call must give the opposite sign, and equal texts 0 both ways.
        EXPECT_EQ(Sign(CompareTextIgnoreCase(c.b, c.a)), -c.expected) << c.b << " vs " << c.a;
    }
}

// The fast path for printable ASCII must give exactly the collator's order.
TEST(Collation, FastAsciiPathAgreesWithTheCollator) {
    // These settings are the reference for the order. Punctuation must count, or "^" and "." would
    // be skipped in the comparison.
    QCollator collator{QLocale(QLocale::English, QLocale::UnitedStates)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setIgnorePunctuation(false);

    // The fixed seed makes each run try the same pairs, so a failure can be repeated.
    std::mt19937 random(20240607);
    // Small alphabets make equal and near-equal texts common; the full range covers every rank.
    const std::string alphabets[] = {"aAbB^.", "xX0 -_", "AaZz9^~"};
    auto randomText = [&](int kind) {
        std::string text;
        // Lengths run from 0 to 6, so empty texts and prefixes occur as well.
        const size_t length = random() % 7;
        for (size_t k = 0; k < length; ++k) {
            // Kind 3 has no entry in alphabets and must be handled before the lookup. It draws
            // from codes 32 to 126, space to tilde.
            if (kind == 3) {
                text += static_cast<char>(32 + random() % 95);
            } else {
                const std::string& alphabet = alphabets[kind];
                text += alphabet[random() % alphabet.size()];
            }
        }
        return text;
    };
    int disagreements = 0;
    // Stops after ten disagreements to keep the output of a broken order readable.
    for (int n = 0; n < 40000 && disagreements < 10; ++n) {
        const int kind = static_cast<int>(random() % 4);
        const std::string a = randomText(kind);
        const std::string b = randomText(kind);
        const int expected = Sign(collator.compare(QString::fromLatin1(a), QString::fromLatin1(b)));
        const int got = Sign(CompareTextIgnoreCase(a, b));
        if (got != expected) {
            ++disagreements;
            ADD_FAILURE() << "\"" << a << "\" vs \"" << b << "\": collator " << expected
                          << ", fast path " << got;
        }
    }
}
