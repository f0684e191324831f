#include "quotesite/sources/CsvText.h"

#include <cmath>

namespace quotesite {

namespace {

constexpr double kMaxPrice = 1e10;  // keeps cents well inside 64 bits

}  // namespace

QList<QByteArray> SplitCsvLine(const QByteArray& line) {
    const qsizetype end = line.endsWith('\r') ? line.size() - 1 : line.size();
    if (!line.contains('"')) {
        // Most lines quote nothing: cut them whole instead of a character at a time, which a
        // history of hundreds of thousands of lines would feel.
        QList<QByteArray> fields = line.left(end).split(',');
        for (QByteArray& field : fields) {
            field = field.trimmed();
        }
        return fields;
    }
    QList<QByteArray> fields;
    QByteArray field;
    bool quoted = false;
    for (qsizetype i = 0; i < end; ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < end && line[i + 1] == '"') {
                field.append('"');
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field.append(c);
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.append(field.trimmed());
            field.clear();
        } else {
            field.append(c);
        }
    }
    fields.append(field.trimmed());
    return fields;
}

QByteArray FoldedName(const QByteArray& name) {
    QByteArray folded;
    for (char c : name.toLower()) {
        if (c != ' ' && c != '_' && c != '-' && c != '.' && c != '\t') {
            folded.append(c);
        }
    }
    return folded;
}

CsvHeader::CsvHeader(const QByteArray& line) : names_(SplitCsvLine(line)) {
    for (QByteArray& name : names_) {
        name = FoldedName(name);
    }
}

qsizetype CsvHeader::find(std::initializer_list<const char*> names) const {
    for (const char* name : names) {
        const qsizetype at = names_.indexOf(QByteArray(name));
        if (at >= 0) {
            return at;
        }
    }
    return -1;
}

QByteArray FieldAt(const QList<QByteArray>& fields, qsizetype column) {
    return column >= 0 && column < fields.size() ? fields[column] : QByteArray();
}

std::optional<double> ParseDecimal(const QByteArray& field) {
    QByteArray text = field.trimmed();
    if (text.startsWith('$')) {
        text.remove(0, 1);
    }
    text.replace(",", "");
    if (text.isEmpty()) {
        return std::nullopt;
    }
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) {
            return std::nullopt;
        }
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<qint64> CentsOf(double price) {
    if (!(price >= 0.0) || price > kMaxPrice) {
        return std::nullopt;
    }
    return std::llround(price * 100.0);
}

std::optional<qint64> ParseCount(const QByteArray& field) {
    const std::optional<double> value = ParseDecimal(field);
    if (!value || *value < 0 || *value > 1e15) {
        return std::nullopt;
    }
    return static_cast<qint64>(*value);
}

bool LineReader::next(QByteArray& line) {
    if (at_ > text_.size()) {
        return false;
    }
    qsizetype end = at_;
    while (end < text_.size() && text_[end] != '\n' && text_[end] != '\r') {
        ++end;
    }
    line = text_.sliced(at_, end - at_);
    ended_ = end < text_.size();
    at_ = end + 1;
    if (end + 1 < text_.size() && text_[end] == '\r' && text_[end + 1] == '\n') {
        ++at_;
    }
    return true;
}

}  // namespace quotesite
