/*
 * Splits text into lines and lines into fields, parses or detects the separator, and reads
 * numbers. SplitFieldsInto cuts a line with no quote at each separator, and walks any other line
 * character by character so quoted separators are kept. Both paths hand fields to a sink that
 * reuses the caller's strings. PlainFieldAt reaches one field of a simple line without building
 * the others.
 */
#include "import/TextFields.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace corvane {
namespace {

bool StartsAt(std::string_view line, std::size_t at, std::string_view what) {
    return line.compare(at, what.size(), what) == 0;
}

// The next separator; one character is looked for as a character.
std::size_t FindSeparator(std::string_view line, const std::string& separator) {
    return separator.size() == 1 ? line.find(separator[0]) : line.find(separator);
}

std::string_view TrimSpaces(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::vector<std::string_view> SplitLines(std::string_view text) {
    if (StartsAt(text, 0, "\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<std::string_view> lines;
    // "a\n\nb\n" gives "a", "", "b": an empty line in the middle stays, and the final LF adds no
    // empty line because the loop stops on empty text.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::optional<std::string> ParseSeparator(const std::string& text) {
    if (text == "comma" || text == ",") return ",";
    if (text == "semicolon" || text == ";") return ";";
    if (text == "tab" || text == "\t") return "\t";
    if (text == "space" || text == " ") return " ";
    if (text == "slash" || text == "//") return "//";
    return std::nullopt;
}

std::string DetectSeparator(std::string_view line) {
    bool quoted = false, semicolon = false, slashes = false, comma = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // A quote toggles the state, so separators inside "..." are ignored: for "1,5";2 the comma
        // is skipped and ";" is returned.
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '\t') return "\t";
        semicolon = semicolon || c == ';';
        slashes = slashes || StartsAt(line, i, "//");
        comma = comma || c == ',';
    }
    // Apart from a tab, which returns at once, the choice follows this fixed order rather than
    // position: "a,b;c" gives ";".
    return semicolon ? ";" : slashes ? "//" : comma ? "," : " ";
}

std::vector<std::string> SplitFields(std::string_view line, const std::string& separator) {
    std::vector<std::string> fields;
    SplitFieldsInto(line, separator, fields);
    return fields;
}

namespace {

// Adds the next field, in the place of one a line before left.
class FieldSink {
public:
    explicit FieldSink(std::vector<std::string>& fields) : fields_(fields) {}
    // Strings left over from a longer earlier line are dropped: a reused vector of 5 fields that
    // is filled with 3 is cut to 3.
    ~FieldSink() { fields_.resize(count_); }
    void Add(std::string_view text) {
        if (count_ < fields_.size())
            fields_[count_].assign(text);
        else
            fields_.emplace_back(text);
        ++count_;
    }

private:
    std::vector<std::string>& fields_;
    std::size_t count_ = 0;
};

}  // namespace

std::optional<std::string_view> PlainFieldAt(std::string_view line, const std::string& separator,
                                             std::size_t column) {
    // With the space separator a run of spaces parts fields, and with a quote a separator may be
    // quoted, so counting separators would land on the wrong field; such a line needs SplitFields
    // instead.
    if (separator == " " || line.find('"') != std::string_view::npos) return std::nullopt;
    for (std::size_t k = 0; k < column; ++k) {
        const std::size_t end = FindSeparator(line, separator);
        if (end == std::string_view::npos) return std::string_view();
        line.remove_prefix(end + separator.size());
    }
    return TrimSpaces(line.substr(0, FindSeparator(line, separator)));
}

void SplitFieldsInto(std::string_view line, const std::string& separator,
                     std::vector<std::string>& fields) {
    const bool spaces = separator == " ";
    // Blanks at both ends go first, so "  1  2 " gives "1" and "2" with no empty first field;
    // trimming after each cut makes a run of spaces count as one separator.
    if (spaces) line = TrimSpaces(line);
    FieldSink sink(fields);
    // Most lines hold no quote: their fields are cut out whole.
    if (line.find('"') == std::string_view::npos) {
        for (;;) {
            const std::size_t end = FindSeparator(line, separator);
            sink.Add(TrimSpaces(line.substr(0, end)));
            if (end == std::string_view::npos) return;
            line.remove_prefix(end + separator.size());
            if (spaces) line = TrimSpaces(line);
        }
    }
    std::string field;
    bool quoted = false;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // Inside quotes a doubled quote is one literal quote; any other quote only toggles the
        // state and is not kept. For example, 1, "x,y" ,3 with "," gives "1", "x,y", "3".
        if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') {
            field += '"';
            i += 2;
        } else if (c == '"') {
            quoted = !quoted;
            ++i;
        } else if (!quoted && StartsAt(line, i, separator)) {
            sink.Add(TrimSpaces(field));
            field.clear();
            i += separator.size();
            while (spaces && i < line.size() && line[i] == ' ') ++i;
        } else {
            field += c;
            ++i;
        }
    }
    // The last field is added even when empty, so "a," gives two fields, as on the path without
    // quotes.
    sink.Add(TrimSpaces(field));
}

std::optional<double> ParseNumber(std::string_view text) {
    // from_chars takes no leading plus, so one is dropped here; a lone "+" leaves nothing and
    // fails.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used, so "12abc" fails. The "inf" and "nan" that from_chars accepts
    // fail the finite check, and "1e39" fits a double but exceeds a float and is refused.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        std::fabs(value) > std::numeric_limits<float>::max())
        return std::nullopt;
    return value;
}

}  // namespace corvane
