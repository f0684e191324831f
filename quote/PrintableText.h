#pragma once

#include <string>
#include <string_view>

// Text that came from a page, made safe to print: on a terminal, in a title, in a log line.
namespace quote {

// The text with every control character (C0, DEL, and the C1 controls written in UTF-8) made a
// blank, and every byte that is not part of valid UTF-8 made a "?": an escape sequence from a
// page can then never reach a terminal.
std::string PrintableText(std::string_view text);

}  // namespace quote
