#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

// A hidden row-text store (DisplayQR, DisplayQR1): one coloured text line per row, line j at
// character position 81 * j for rows of 80 characters, and a selection that Find can set.
class RowTextStore {
  public:
    // Fixed-size lines, reserved once, so appending a row allocates nothing.
    static constexpr int kLineCapacity = 93;  // the longest row (92 characters) and a terminator
    static constexpr int kReservedLines = 4000;
    struct Line {
        char text[kLineCapacity];
        std::uint32_t colour;
    };

    RowTextStore();

    void Clear();
    void AppendLine(const char* text, std::uint32_t colour);
    int LineCount() const { return static_cast<int>(lines_.size()); }
    const Line& LineAt(int index) const { return lines_[static_cast<size_t>(index)]; }
    // The whole text, lines joined by line feeds.
    std::string Text() const;
    // Character position where line j starts.
    int LineStart(int j) const;

    void SetCaret(int position);
    void Select(int start, int length);
    int SelectionStart() const { return selStart_; }
    int SelectionLength() const { return selLength_; }
    std::string SelectedText() const;

  private:
    std::vector<Line> lines_;
    int selStart_ = 0;
    int selLength_ = 0;
};

}  // namespace ui
