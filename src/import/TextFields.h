#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The lines of a text file: a byte-order mark at the start is dropped, lines
// end with LF or CRLF, and a last line without its end still counts.
std::vector<std::string_view> SplitLines(std::string_view text);

// The separator named on a command line or in a dialog: "comma", "semicolon",
// "tab", "space", "slash" (the export's "//"), or the character itself.
std::optional<std::string> ParseSeparator(const std::string& text);
// The separator a data line uses: tab, semicolon, the export's "//", comma,
// then space, the first found outside quotes.
std::string DetectSeparator(std::string_view line);

// The fields of one line. Spaces around a field are dropped; with the space
// separator a run of spaces separates once. A field in double quotes keeps
// its separators, and "" inside it is one quote.
std::vector<std::string> SplitFields(std::string_view line, const std::string& separator);
// The field at `column` of a line without quotes and not parted by spaces,
// as SplitFields gives it, without splitting the rest; nothing for any other
// line. Empty past the last field.
std::optional<std::string_view> PlainFieldAt(std::string_view line, const std::string& separator,
                                             std::size_t column);
// The same into `fields`, whose strings are reused: no allocation per line.
void SplitFieldsInto(std::string_view line, const std::string& separator,
                     std::vector<std::string>& fields);

// A number as the C locale writes it ("1234.5", "-3", "1e6", "000"); no value
// for anything else, or for one beyond a float's range.
std::optional<double> ParseNumber(std::string_view text);

}  // namespace corvane
