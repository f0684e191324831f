#pragma once

#include <string>
#include <string_view>

// The text of exported fields: the rows' Latin-1 bytes written as UTF-8, quoted for CSV
// (RFC 4180) or escaped for JSON. Shared by the quote rows and the holdings listing.
namespace quote {

void AppendUtf8(std::string& out, std::string_view latin1);
// A CSV field, in double quotes when it holds a comma, a quote or a line break.
void AppendCsvField(std::string& out, std::string_view text);
// A JSON string, quotes included.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace quote
