/*
 * Case mapping and name checks for the store's files. The Latin-1 case mapping backs the no-case
 * comparison, the price file name test and both directory lookups, so a directory where another
 * program wrote "Master" or "f1.dat" is still found. The lookups try the upper-case spelling
 * first, because that is how the store creates files, and list the folder only when they must.
 */
#include "store/DirectoryFiles.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "platform/NativeFile.h"

namespace corvane {
// The store's texts are Latin-1: its small letters a-z and 0xE0-0xFE (but
// the division sign 0xF7) have their capital 32 below. Sharp s and y with
// diaeresis have no single-byte capital and stay as they are.
char UpperCase(char c) {
    // For example, 'a' (0x61) becomes 'A' (0x41) and 0xE9 becomes 0xC9, while 0xF7 and 0xFF come
    // back unchanged.
    const auto byte = static_cast<unsigned char>(c);
    const bool small =
        (byte >= 'a' && byte <= 'z') || (byte >= 0xE0 && byte <= 0xFE && byte != 0xF7);
    return small ? static_cast<char>(byte - 32) : c;
}

namespace {

// The small letter of a Latin-1 capital; any other character as it is.
char LowerCase(char c) {
    const auto byte = static_cast<unsigned char>(c);
    // The mirror of UpperCase: 0xD7 is left out here just as 0xF7 is left out there, so each pair
    // maps both ways.
    const bool capital =
        (byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7);
    return capital ? static_cast<char>(byte + 32) : c;
}

}  // namespace

std::string UpperCase(std::string text) {
    // The lambda selects the char overload; passing the overloaded name UpperCase to
    // std::transform could not be deduced.
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return UpperCase(c); });
    return text;
}

std::string PriceFileName(std::uint32_t fileNumber, bool extended) {
    // For example, (12, false) gives "F12.DAT" and (12, true) gives "F12.MWD".
    std::string name = "F";
    name += std::to_string(fileNumber);
    name += extended ? ".MWD" : ".DAT";
    return name;
}

bool IsPriceFileName(const std::string& name) {
    const std::string upper = UpperCase(name);
    // The shortest valid name, "F1.DAT", has 6 characters. For "f12.dat" the digits are substr(1,
    // 7 - 5) = "12". Any number of digits is accepted, and so are leading zeros.
    if (upper.size() < 6 || upper[0] != 'F') return false;
    if (!upper.ends_with(".DAT") && !upper.ends_with(".MWD")) return false;
    const std::string digits = upper.substr(1, upper.size() - 5);
    return !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos;
}

std::filesystem::path FindFile(const std::filesystem::path& directory, const std::string& name) {
    // One existence check covers the usual upper-case name. An error from exists counts as not
    // found and falls through to the listing.
    const std::filesystem::path exact = directory / UpperCase(name);
    std::error_code error;
    if (std::filesystem::exists(exact, error)) return exact;
    // The listing stops at the first iteration error. If nothing matches, the upper-case path is
    // returned even though it does not exist.
    for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
         it.increment(error)) {
        const std::string candidate = it->path().filename().string();
        if (EqualsNoCase(candidate, name)) return it->path();
    }
    return exact;
}

bool ExistsInAnyCase(const std::filesystem::path& directory, const std::string& name) {
    // Positions whose letter has a small and a capital form.
    const std::string capitals = UpperCase(name);
    std::vector<std::size_t> letters;
    for (std::size_t i = 0; i < capitals.size(); ++i)
        if (LowerCase(capitals[i]) != capitals[i]) letters.push_back(i);
    // Each letter doubles the number of spellings, so six letters mean 64 probes. Past six, a
    // single folder listing is cheaper.
    if (letters.size() > 6) return PathExists(FindFile(directory, name));
    std::string spelling = capitals;
    // Bit k of `smalls` chooses the small form of the k-th letter. "F1.DAT" has 4 letters (F, D,
    // A, T), so all 16 spellings are tried, from "F1.DAT" up to "f1.dat".
    for (std::uint32_t smalls = 0; smalls < (1u << letters.size()); ++smalls) {
        for (std::size_t k = 0; k < letters.size(); ++k) {
            const char capital = capitals[letters[k]];
            spelling[letters[k]] = (smalls >> k & 1) != 0 ? LowerCase(capital) : capital;
        }
        if (PathExists(directory / spelling)) return true;
    }
    return false;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // The length check comes first so that std::equal never reads past the end of `b`. Folding is
    // byte by byte, so no letter maps to two bytes.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return UpperCase(x) == UpperCase(y);
           });
}

bool HoldsControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes below 0x20 cover tab, line breaks and escape, and 0x7F is delete. Bytes 0x80 to
        // 0x9F are not counted.
        return byte < 0x20 || byte == 0x7F;
    });
}

}  // namespace corvane
