#pragma once

// Captions as they read and the letter Alt presses them by: "&Get Quotes" reads "Get Quotes"
// and has the mnemonic G ("&&" stands for one "&").
#include <QChar>
#include <QString>

namespace testsupport {

inline QString Caption(QString text) {
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// The upper-case mnemonic letter, or a null character when the caption has none. `markers`
// counts the single "&" of the caption (more than one is a fault).
inline QChar Mnemonic(const QString& text, int* markers = nullptr) {
    QChar letter;
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) {
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        ++count;
        if (i + 1 < text.size()) {
            letter = text[i + 1].toUpper();
        }
    }
    if (markers != nullptr) {
        *markers = count;
    }
    return letter;
}

}  // namespace testsupport
