#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace ui {

// A hidden row-text store (DisplayQR, DisplayQR1): one coloured text line per row shown, line j
// at character position 81 * j for rows of 80 characters, and a selection that Find can set.
// It is a view of its tab's table: it holds no line of its own, only how many of the table's
// rows it shows, so it never grows past them.
class RowTextStore {
  public:
    struct Line {
        std::string_view text;
        std::uint32_t colour;
    };
    // Line j of the table: row j's text and its colour.
    using LineOf = std::function<Line(int)>;

    RowTextStore() = default;
    explicit RowTextStore(LineOf lineOf) : lineOf_(std::move(lineOf)) {}
    void SetLines(LineOf lineOf) { lineOf_ = std::move(lineOf); }

    // Shows no line.
    void Clear();
    // Shows lines 0 to count - 1 (a page of a load, a sorted row); it never shows fewer.
    void ShowLines(int count);
    int LineCount() const { return shown_; }
    Line LineAt(int index) const { return lineOf_(index); }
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
    LineOf lineOf_;
    int shown_ = 0;
    int selStart_ = 0;
    int selLength_ = 0;
};

}  // namespace ui
