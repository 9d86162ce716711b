/*
 * Reads settings files in the text format QSettings writes into one flat map from "section/key" to
 * text. Take parses each file line by line: headers and keys lose their %-escapes, values their
 * quotes and C escapes (through UTF-16 and back to UTF-8), and ValueOf then makes the text a byte
 * string or nothing. Files are taken in the order given, and the first that holds a key wins.
 * ReadInt and ReadString look a key up and fall back when it is missing or holds no value.
 */
#include "platform/IniSettingsStore.h"

#include <charconv>
#include <sstream>

#include "platform/NativeFile.h"
#include "platform/UserPaths.h"

namespace corvane {
namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}

std::string Trim(const std::string& text) {
    std::size_t first = 0, last = text.size();
    while (first < last && IsSpace(text[first])) ++first;
    while (last > first && IsSpace(text[last - 1])) --last;
    return text.substr(first, last - first);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Encodes a code point in one to four UTF-8 bytes by its range: U+00E9 gives C3 A9.
void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// UTF-8 bytes as UTF-16 units; a sequence that is not UTF-8 reads as U+FFFD.
void AppendUtf16(std::u16string& out, std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        // The lead byte gives the length: 110xxxxx means two bytes, 1110xxxx three, 11110xxx four;
        // a stray continuation byte or any other lead gives 0.
        const int length = lead < 0x80       ? 1
                           : lead >> 5 == 6  ? 2
                           : lead >> 4 == 14 ? 3
                           : lead >> 3 == 30 ? 4
                                             : 0;
        char32_t code = length == 1   ? lead
                        : length == 2 ? lead & 0x1F
                        : length == 3 ? lead & 0x0F
                                      : lead & 0x07;
        bool whole = length > 0 && i + static_cast<std::size_t>(length) <= bytes.size();
        for (int k = 1; whole && k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
            whole = next >> 6 == 2;
            code = code << 6 | (next & 0x3F);
        }
        static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        // Overlong forms, values past U+10FFFF and surrogates are rejected, and only one byte is
        // skipped, so the bytes C0 80 give two U+FFFD.
        if (!whole || code < kLeast[length] || code > 0x10FFFF ||
            (code >= 0xD800 && code < 0xE000)) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            // Above U+FFFF the code point becomes a surrogate pair: U+1F600 gives D83D DE00.
            out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
        i += static_cast<std::size_t>(length);
    }
}

std::string ToUtf8(const std::u16string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        const bool pair = code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() &&
                          text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000;
        // A high surrogate followed by a low one makes one code point; any lone surrogate becomes
        // U+FFFD.
        if (pair)
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (code >= 0xD800 && code < 0xE000)
            code = 0xFFFD;
        AppendUtf8(out, code);
    }
    return out;
}

// A value as QSettings writes it: spaces around it dropped unless quoted,
// escapes as in C ("\x" of any number of hex digits is one UTF-16 unit), an
// unquoted comma making it a list. Nothing for a list.
std::optional<std::u16string> UnescapedText(const std::string& raw) {
    static constexpr std::pair<char, char16_t> kEscapes[] = {
        {'a', u'\a'}, {'b', u'\b'}, {'f', u'\f'}, {'n', u'\n'},  {'r', u'\r'}, {'t', u'\t'},
        {'v', u'\v'}, {'"', u'"'},  {'?', u'?'},  {'\'', u'\''}, {'\\', u'\\'}};
    std::u16string text;
    std::size_t keep = 0;  // escaped characters are never cut as trailing spaces
    bool quoted = false, anyQuote = false;
    std::size_t i = 0;
    while (i < raw.size() && IsSpace(raw[i])) ++i;
    while (i < raw.size()) {
        const char c = raw[i];
        if (c == '"') {
            // Quotes toggle. Spaces after a closing quote are skipped, and once any quote appears
            // no trailing spaces are trimmed at the end.
            quoted = !quoted;
            anyQuote = true;
            ++i;
            if (!quoted)
                while (i < raw.size() && IsSpace(raw[i])) ++i;
            keep = text.size();
        } else if (c == ',' && !quoted) {
            // An unquoted comma marks a list: a, b gives nothing, while the quoted "a, b" gives
            // the text a, b.
            return std::nullopt;
        } else if (c == '\\') {
            // A backslash at the very end of the value is dropped.
            if (++i >= raw.size()) break;
            const char code = raw[i++];
            bool known = false;
            for (const auto& [letter, value] : kEscapes)
                if (code == letter) {
                    text += value;
                    known = true;
                }
            // \x needs at least one hex digit after it. An unknown letter such as \q adds nothing,
            // so it vanishes with its backslash.
            const bool hex = code == 'x' && i < raw.size() && HexValue(raw[i]) >= 0;
            if (!known && (hex || (code >= '0' && code <= '7'))) {
                const int base = hex ? 16 : 8;
                // Octal starts from the digit already read, so \101 gives 65, "A"; hex reads every
                // hex digit that follows, so \x41 also gives "A".
                char16_t unit = hex ? 0 : static_cast<char16_t>(code - '0');
                for (; i < raw.size(); ++i) {
                    const int digit = HexValue(raw[i]);
                    if (digit < 0 || digit >= base) break;
                    unit = static_cast<char16_t>(unit * base + digit);
                }
                text += unit;
            }
            keep = text.size();
        } else {
            std::size_t end = i + 1;
            while (end < raw.size() && raw[end] != '\\' && raw[end] != '"' && raw[end] != ',')
                ++end;
            // Plain bytes up to the next backslash, quote or comma are UTF-8, turned into UTF-16
            // so they join the units the escapes give.
            AppendUtf16(text, std::string_view(raw).substr(i, end - i));
            i = end;
        }
    }
    // Only spaces past keep are cut: "ab  " gives ab, but a tab written as the escape \t stays.
    if (!anyQuote)
        while (text.size() > keep && (text.back() == u' ' || text.back() == u'\t')) text.pop_back();
    return text;
}

// The value a text stands for: a byte array, text, or nothing (an invalid or
// a serialised value). Text that starts with "@" is written with one more.
std::optional<std::string> ValueOf(const std::u16string& text) {
    const std::u16string bytesTag = u"@ByteArray(";
    if (text.starts_with(u'@') && text.ends_with(u')')) {
        // The units between "@ByteArray(" and the closing parenthesis are taken as bytes; a unit
        // above 0xFF becomes "?".
        if (text.starts_with(bytesTag)) {
            std::string bytes;
            for (std::size_t i = bytesTag.size(); i + 1 < text.size(); ++i)
                bytes += text[i] < 0x100 ? static_cast<char>(text[i]) : '?';
            return bytes;
        }
        // Serialised variants, dates and typed strings, like the invalid marker, hold no text this
        // store can give.
        for (const std::u16string tag : {u"@Variant(", u"@DateTime(", u"@String("})
            if (text.starts_with(tag)) return std::nullopt;
        if (text == u"@Invalid()") return std::nullopt;
    }
    // A doubled "@" stands for text that starts with one, so "@@x" gives "@x"; other text starting
    // with "@" is kept as it is.
    if (text.starts_with(u"@@")) return ToUtf8(text.substr(1));
    return ToUtf8(text);
}

// A key as QSettings writes it: %XX for a byte, %UXXXX for a UTF-16 unit, a
// backslash for the slash between groups.
std::string UnescapedKey(const std::string& key) {
    // Reads count hex digits from at, or nothing when they run past the end or one of them is not
    // hex.
    const auto hexRun = [&](std::size_t at, std::size_t count) -> std::optional<char32_t> {
        if (at + count > key.size()) return std::nullopt;
        char32_t value = 0;
        for (std::size_t k = at; k < at + count; ++k) {
            const int digit = HexValue(key[k]);
            if (digit < 0) return std::nullopt;
            value = value << 4 | static_cast<char32_t>(digit);
        }
        return value;
    };
    std::string out;
    for (std::size_t i = 0; i < key.size(); ++i) {
        // %U with four hex digits is one UTF-16 unit, written as UTF-8: %U00E9 gives é.
        if (key[i] == '%' && i + 1 < key.size() && key[i + 1] == 'U') {
            if (const auto unit = hexRun(i + 2, 4)) {
                AppendUtf8(out, *unit);
                i += 5;
                continue;
            }
        }
        // %XX is one byte, so %41 gives A; a % without two hex digits after it stays as it is.
        if (key[i] == '%') {
            if (const auto byte = hexRun(i + 1, 2)) {
                out += static_cast<char>(*byte);
                i += 2;
                continue;
            }
        }
        out += key[i] == '\\' ? '/' : key[i];
    }
    return out;
}

// Only ASCII capitals in text are lowered before comparing, so "GENERAL" equals "general".
bool EqualsLowerCase(const std::string& text, const std::string& lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((text[i] >= 'A' && text[i] <= 'Z' ? text[i] - 'A' + 'a' : text[i]) != lower[i])
            return false;
    return true;
}

}  // namespace

// Files are taken in the order given, so the first file that has a key decides its value.
IniSettingsStore::IniSettingsStore(const std::vector<std::filesystem::path>& files) {
    // A file that is not there, the usual case of the others, adds nothing.
    for (const auto& file : files)
        if (const auto bytes = ReadWholeFile(file)) Take(std::string(bytes->begin(), bytes->end()));
}

IniSettingsStore IniSettingsStore::FromText(const std::string& text) {
    IniSettingsStore store;
    store.Take(text);
    return store;
}

// A file read after another only adds the keys it lacks.
void IniSettingsStore::Take(const std::string& text) {
    std::map<std::string, std::optional<std::string>> found;
    std::istringstream lines(text);
    std::string line, section;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') continue;
        if (trimmed[0] == '[') {
            // The name runs to the first "]", so "[Data]" gives Data; without a "]" it runs to the
            // end of the line.
            const std::string name = trimmed.substr(1, trimmed.find(']') - 1);
            // [General] holds the keys outside any group; a group of that
            // name is written [%General].
            section = EqualsLowerCase(name, "general")    ? ""
                      : EqualsLowerCase(name, "%general") ? name.substr(1)
                                                          : UnescapedKey(name);
            continue;
        }
        // The key ends at the first "=" of the line: "a=b=c" sets a to b=c, and a key can hold "="
        // only as %3D.
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = UnescapedKey(Trim(line.substr(0, equals)));
        const auto value = UnescapedText(line.substr(equals + 1));
        // Within one file a later line for the same key replaces the earlier one; a list or a
        // serialised value is stored as an entry with no value.
        found[section.empty() ? key : section + "/" + key] = value ? ValueOf(*value) : std::nullopt;
    }
    // try_emplace keeps keys from earlier files, and an entry with no value counts too: a list in
    // the first file hides a plain value for the same key in a later one.
    for (auto& [key, value] : found) values_.try_emplace(key, std::move(value));
}

std::optional<std::string> IniSettingsStore::Value(const std::string& section,
                                                   const std::string& key) const {
    const auto found = values_.find(section + "/" + key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

std::int32_t IniSettingsStore::ReadInt(const std::string& section, const std::string& key,
                                       std::int32_t fallback) const {
    const auto value = Value(section, key);
    if (!value) return fallback;
    // The text is trimmed, one leading "+" is dropped, and the rest must parse whole within int32:
    // "+42" gives 42, while "42x" and "3000000000" give the fallback.
    std::string number = Trim(*value);
    if (number.starts_with('+')) number.erase(0, 1);
    std::int64_t parsed = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), parsed);
    if (number.empty() || error != std::errc() || end != number.data() + number.size() ||
        parsed < INT32_MIN || parsed > INT32_MAX)
        return fallback;
    return static_cast<std::int32_t>(parsed);
}

std::string IniSettingsStore::ReadString(const std::string& section, const std::string& key,
                                         const std::string& fallback) const {
    // A missing key and one stored without a value both give the fallback.
    return Value(section, key).value_or(fallback);
}

std::vector<std::filesystem::path> AppSettingsFiles() {
    std::vector<std::filesystem::path> files;
    // The user's configuration folder comes before /etc/xdg, and in each the program's own file
    // comes before the organisation's shared one; with the first file winning, values take
    // precedence in that order.
    for (const std::filesystem::path& base :
         {UserConfigHome(), std::filesystem::path("/etc/xdg")}) {
        files.push_back(base / "Halbrook Labs" / "Corvane.conf");
        files.push_back(base / "Halbrook Labs.conf");
    }
    return files;
}

}  // namespace corvane
