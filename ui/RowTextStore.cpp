#include "ui/RowTextStore.h"

#include <algorithm>
#include <cstring>

namespace ui {

namespace {

// A line break counts as two characters, as in the rich-text boxes the positions come from.
constexpr int kLineBreakLength = 2;

int LineLength(const RowTextStore::Line& line) {
    return static_cast<int>(strnlen(line.text, RowTextStore::kLineCapacity));
}

}  // namespace

RowTextStore::RowTextStore() {
    lines_.reserve(kReservedLines);
}

void RowTextStore::Clear() {
    lines_.clear();
    selStart_ = 0;
    selLength_ = 0;
}

void RowTextStore::AppendLine(const char* text, std::uint32_t colour) {
    Line line;
    const size_t length = strnlen(text, kLineCapacity - 1);
    std::memcpy(line.text, text, length);
    line.text[length] = '\0';
    line.colour = colour;
    lines_.push_back(line);
}

std::string RowTextStore::Text() const {
    std::string text;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) {
            text += '\n';
        }
        text.append(lines_[i].text, static_cast<size_t>(LineLength(lines_[i])));
    }
    return text;
}

int RowTextStore::LineStart(int j) const {
    int position = 0;
    const int last = std::min(j, LineCount());
    for (int i = 0; i < last; ++i) {
        position += LineLength(lines_[static_cast<size_t>(i)]) + kLineBreakLength;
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
    for (const Line& line : lines_) {
        if (position >= selEnd) {
            break;
        }
        const int length = LineLength(line);
        const int lineEnd = position + length + kLineBreakLength;
        if (lineEnd > selStart_) {
            for (int p = std::max(position, selStart_); p < std::min(lineEnd, selEnd); ++p) {
                const int column = p - position;
                if (column < length) {
                    text += line.text[column];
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
