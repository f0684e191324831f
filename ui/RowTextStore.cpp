#include "ui/RowTextStore.h"

#include <algorithm>

namespace ui {

namespace {

// A line break counts as two characters, as in the rich-text boxes the positions come from.
constexpr int kLineBreakLength = 2;

int LineLength(const RowTextStore::Line& line) {
    return static_cast<int>(line.text.size());
}

}  // namespace

void RowTextStore::Clear() {
    shown_ = 0;
    selStart_ = 0;
    selLength_ = 0;
}

void RowTextStore::ShowLines(int count) {
    shown_ = std::max(shown_, count);
}

std::string RowTextStore::Text() const {
    std::string text;
    for (int i = 0; i < shown_; ++i) {
        if (i > 0) {
            text += '\n';
        }
        text.append(LineAt(i).text);
    }
    return text;
}

int RowTextStore::LineStart(int j) const {
    int position = 0;
    const int last = std::min(j, LineCount());
    for (int i = 0; i < last; ++i) {
        position += LineLength(LineAt(i)) + kLineBreakLength;
    }
    return position;
}

void RowTextStore::SetCaret(int position) {
    Select(position, 0);
}

void RowTextStore::Select(int start, int length) {
    // Every line is followed by its break, so the text ends where line LineCount() would start.
    const int end = LineStart(LineCount());
    selStart_ = std::clamp(start, 0, end);
    selLength_ = std::clamp(length, 0, end - selStart_);
}

std::string RowTextStore::SelectedText() const {
    std::string text;
    int position = 0;
    const int selEnd = selStart_ + selLength_;
    for (int i = 0; i < shown_; ++i) {
        if (position >= selEnd) {
            break;
        }
        const Line line = LineAt(i);
        const int length = LineLength(line);
        const int lineEnd = position + length + kLineBreakLength;
        if (lineEnd > selStart_) {
            for (int p = std::max(position, selStart_); p < std::min(lineEnd, selEnd); ++p) {
                const int column = p - position;
                if (column < length) {
                    text += line.text[static_cast<size_t>(column)];
                } else {
                    text += column == length ? '\r' : '\n';
                }
            }
        }
        position = lineEnd;
    }
    return text;
}

}  // namespace ui
