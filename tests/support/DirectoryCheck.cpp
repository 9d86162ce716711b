/*
 * Reads an index-and-price-file data directory straight from its bytes, using its own
 * little-endian, MBF and date decoders, and reports or extracts what it finds. ReadEntries turns
 * MASTER and EMASTER, then XMASTER, into one Entry per security in index order, and notes each
 * disagreement between the index copies in a problem list. CheckDirectory, ReadAsOthersDo,
 * ReadAllBars and DecodeAllBars all start from Files and ReadEntries. Each then opens an entry's
 * F<n>.DAT or F<n>.MWD, where record 0 is a header with the record count at offset 2 and the later
 * records are bars of RecordSize bytes.
 */
#include "support/DirectoryCheck.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <set>

#include "support/TempDir.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;

// One index entry. For low entries, first and last are normalised to YYYYMMDD; extended entries
// keep XMASTER's values as read. Both construction sites in ReadEntries set fields, so the 0x7F
// default is not relied on.
struct Entry {
    std::string symbol;
    unsigned fileNumber = 0;
    bool extended = false;
    std::int64_t first = 0;  // YYYYMMDD
    std::int64_t last = 0;
    unsigned fields = 0x7F;  // the field bit set of its records
};

// Bits of the field set, in the order the fields stand in a record.
constexpr unsigned kFieldOrder[] = {0x01, 0x80, 0x20, 0x02, 0x04, 0x08, 0x10, 0x40};

// Four bytes per field present: 0x7F has 7 fields, so 28 bytes, and 0xFF (with time) is 32. An
// empty set gives 0, which callers treat as unreadable.
std::size_t RecordSize(const Entry& e) {
    return 4 * static_cast<std::size_t>(std::popcount(e.fields));
}

// Little-endian reads. The caller keeps every byte read inside b, as ReadEntries does by checking
// sizes and counts first.
unsigned U16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8);
}
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
// Cuts at the first NUL only, so trailing spaces stay; MASTER's symbol is trimmed at its first
// space separately.
std::string Text(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t width) {
    std::string text(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + width));
    return text.substr(0, text.find('\0'));
}
float Ieee(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::bit_cast<float>(U32(b, at));
}
// Microsoft Binary Format single, decoded here without the store's code.
float Mbf(const std::vector<std::uint8_t>& b, std::size_t at) {
    const std::uint32_t w = U32(b, at);
    // The MBF exponent is the top byte and the sign is bit 23. The IEEE exponent is two less:
    // 0x81000000 decodes to 0x3F800000, which is 1.0f.
    const std::uint32_t exponent = w >> 24;
    // Exponents 0 and 1 have no IEEE counterpart after subtracting 2, so they read as zero, which
    // covers the all-zero word.
    if (exponent < 2) return 0;
    return std::bit_cast<float>((((w >> 23) & 1) << 31) | ((exponent - 2) << 23) | (w & 0x7FFFFF));
}
std::int64_t LongDate(std::int64_t date) {
    // Values at or below 10,000,000 are taken as CYYMMDD: 1050103 becomes 20050103 and 991231
    // becomes 19991231. Larger values pass through unchanged.
    return date > 10'000'000 ? date : date + 19'000'000;
}
// A first date worth believing (YYYYMMDD or CYYMMDD): a day of the calendar
// from 1900-01-02 to 2099-12-31, not after the last date. MetaStock leaves
// 1900-01-01 in XMASTER's first date at 104 while 108 holds the first bar's.
bool PlausibleFirst(std::int64_t first, std::int64_t last) {
    const std::int64_t date = LongDate(first);
    // Both bounds are compared in YYYYMMDD, so short and long forms can be mixed; 19000101 itself
    // fails the <= test.
    if (date <= 19000101 || date > 20991231 || date > LongDate(last)) return false;
    const std::int64_t year = date / 10000, month = date / 100 % 100, day = date % 100;
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    // February has 29 days only in Gregorian leap years, so 20050230 and 20041301 fail while
    // 20040229 passes.
    const int days[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month >= 1 && month <= 12 && day >= 1 && day <= days[month - 1];
}
// The store's rule for XMASTER's two first-date copies: 104 unless it is not
// plausible and 108 is.
std::int64_t XmasterFirst(const std::vector<std::uint8_t>& x, std::size_t record) {
    const std::int64_t at104 = static_cast<std::int32_t>(U32(x, record + 104));
    const std::int64_t at108 = static_cast<std::int32_t>(U32(x, record + 108));
    const std::int64_t last = static_cast<std::int32_t>(U32(x, record + 116));
    // Example: 104 holds 19000101, 108 holds 20050103 and last is 20050310. 104 fails the lower
    // bound and 108 passes, so 20050103 is returned. If both fail, 104 is kept.
    return !PlausibleFirst(at104, last) && PlausibleFirst(at108, last) ? at108 : at104;
}
std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
// The name is built in upper case so it matches the keys Files builds.
std::string PriceName(const Entry& e) {
    return "F" + std::to_string(e.fileNumber) + (e.extended ? ".MWD" : ".DAT");
}

// File names in upper case mapped to their real paths.
std::map<std::string, fs::path> Files(const fs::path& directory) {
    std::map<std::string, fs::path> files;
    // Keys are upper-cased so that MASTER, master and Master are all found by the same lookup.
    for (const auto& item : fs::directory_iterator(directory))
        files[Upper(item.path().filename().string())] = item.path();
    return files;
}

std::vector<Entry> ReadEntries(const std::map<std::string, fs::path>& files,
                               std::vector<std::string>& problems) {
    std::vector<Entry> entries;
    const bool hasMaster = files.count("MASTER") > 0, hasEmaster = files.count("EMASTER") > 0;
    // A directory with neither index yields no entries and no problem. CheckDirectory then only
    // looks for orphan price files and unfinished changes.
    if (!hasMaster && !hasEmaster) return entries;
    if (hasMaster != hasEmaster) {
        problems.push_back(std::string(hasMaster ? "EMASTER" : "MASTER") + " is missing");
        return entries;
    }
    const auto master = ReadBytes(files.at("MASTER"));
    const auto emaster = ReadBytes(files.at("EMASTER"));
    // 53 and 192 are the record sizes; record 0 is the header, so one header is the least each
    // file may hold.
    if (master.size() < 53 || emaster.size() < 192) {
        problems.push_back("an index header is short");
        return entries;
    }
    const unsigned masterCount = U16(master, 0), emasterCount = U16(emaster, 0);
    if (master.size() != 53u * (masterCount + 1))
        problems.push_back("MASTER size and count differ");
    if (emaster.size() != 192u * (emasterCount + 1))
        problems.push_back("EMASTER size and count differ");
    if (masterCount != emasterCount) problems.push_back("MASTER and EMASTER counts differ");
    // Only records that both files declare and actually hold are read, so mismatched counts or
    // truncated files never index past the buffers.
    const unsigned low =
        std::min({masterCount, emasterCount, static_cast<unsigned>(master.size() / 53 - 1),
                  static_cast<unsigned>(emaster.size() / 192 - 1)});
    for (unsigned i = 1; i <= low; ++i) {
        // The field count of MASTER names the layout: its first `count` bits.
        const unsigned count = master[53 * i + 4];
        // EMASTER supplies the symbol, the file number and IEEE dates. A MASTER count of 5 gives
        // 0xFF >> 3 = 0x1F (date, high, low, close, volume). A count of 0 or above 8 gives an
        // empty set, which CheckDirectory reports as a layout without dates.
        Entry e{Text(emaster, 192 * i + 11, 14),
                U16(emaster, 192 * i + 2),
                false,
                LongDate(static_cast<std::int64_t>(Ieee(emaster, 192 * i + 64))),
                LongDate(static_cast<std::int64_t>(Ieee(emaster, 192 * i + 72))),
                count >= 1 && count <= 8 ? 0xFFu >> (8 - count) : 0u};
        const unsigned emasterBits = emaster[192 * i + 7];
        // MASTER's record length must be four bytes per field and EMASTER's count must match. An
        // EMASTER bit set of 0 is accepted as undeclared; any other value must equal the set
        // implied by MASTER's count.
        if (master[53 * i + 3] != 4 * count || emaster[192 * i + 6] != count ||
            (emasterBits != 0 && emasterBits != e.fields))
            problems.push_back(e.symbol + ": MASTER and EMASTER declare other record layouts");
        std::string masterSymbol = Text(master, 53 * i + 36, 14);
        masterSymbol = masterSymbol.substr(0, masterSymbol.find(' '));
        if (Upper(masterSymbol) != Upper(e.symbol) || master[53 * i] != e.fileNumber)
            problems.push_back("MASTER record " + std::to_string(i) + " (" + masterSymbol +
                               ") differs from EMASTER's (" + e.symbol + ")");
        // MASTER stores its dates as MBF and EMASTER as IEEE, so both are decoded and normalised
        // before comparing.
        if (LongDate(static_cast<std::int64_t>(Mbf(master, 53 * i + 25))) != e.first ||
            LongDate(static_cast<std::int64_t>(Mbf(master, 53 * i + 29))) != e.last)
            problems.push_back("MASTER dates of " + e.symbol + " differ from EMASTER's");
        // The entry is kept even when problems were recorded, so the later per-file checks still
        // run on it.
        entries.push_back(e);
    }
    if (files.count("XMASTER")) {
        const auto xmaster = ReadBytes(files.at("XMASTER"));
        if (xmaster.size() < 150) {
            problems.push_back("XMASTER header is short");
            // A short XMASTER stops reading but keeps the low entries already collected.
            return entries;
        }
        const std::uint32_t count = U32(xmaster, 14);
        if (U32(xmaster, 10) != count) problems.push_back("XMASTER count copies differ");
        if (xmaster.size() != 150u * (count + 1))
            problems.push_back("XMASTER size and count differ");
        if (count == 0) problems.push_back("XMASTER without entries");
        // The loop stops at the count or at the last whole 150-byte record. The bit set comes from
        // offset 70, and the last date is taken as stored.
        for (std::uint32_t i = 1; i <= count && 150u * (i + 1) <= xmaster.size(); ++i)
            entries.push_back({Text(xmaster, 150 * i + 1, 14), U16(xmaster, 150 * i + 65), true,
                               XmasterFirst(xmaster, 150 * i), U32(xmaster, 150 * i + 116),
                               xmaster[150 * i + 70]});
    }
    return entries;
}

}  // namespace

// Problems come out in three groups: index problems, then per-entry price file problems in index
// order, then orphans and leftovers.
std::vector<std::string> CheckDirectory(const fs::path& directory) {
    std::vector<std::string> problems;
    const auto files = Files(directory);
    const std::vector<Entry> entries = ReadEntries(files, problems);
    std::set<std::string> named;
    std::set<std::string> symbols;
    for (const Entry& e : entries) {
        const std::string name = PriceName(e);
        // Two entries that map to one price file name are reported once per repeat. The symbol
        // check ignores case.
        if (!named.insert(name).second) problems.push_back("two entries name " + name);
        if (!symbols.insert(Upper(e.symbol)).second)
            problems.push_back("two entries are " + e.symbol);
        if (!files.count(name)) {
            problems.push_back(e.symbol + ": " + name + " is missing");
            continue;
        }
        const auto bytes = ReadBytes(files.at(name));
        const std::size_t size = RecordSize(e);
        // Bit 0x01 is the date. Without it, or with an empty set, the bars cannot be dated or
        // ordered, so the file is skipped.
        if (size == 0 || !(e.fields & 1)) {
            problems.push_back(e.symbol + ": a record layout without dates");
            continue;
        }
        // The file must be the header plus whole records, e.g. 112 bytes for three 28-byte bars.
        if (bytes.size() < size || bytes.size() % size != 0) {
            problems.push_back(name + " has a partial record");
            continue;
        }
        const std::size_t bars = bytes.size() / size - 1;
        // The header count includes record 0, so three bars must read 4.
        if (static_cast<std::int16_t>(U16(bytes, 2)) != static_cast<int>(bars + 1))
            problems.push_back(name + " count differs from its size");
        // A header-only file has no bars to compare with the index dates.
        if (bars == 0) continue;
        const auto first = LongDate(static_cast<std::int64_t>(Mbf(bytes, size)));
        const auto last = LongDate(static_cast<std::int64_t>(Mbf(bytes, size * bars)));
        if (first != e.first || last != e.last)
            problems.push_back(e.symbol + ": index dates " + std::to_string(e.first) + "-" +
                               std::to_string(e.last) + ", bars " + std::to_string(first) + "-" +
                               std::to_string(last));
        // Intraday records share a day and follow each other by their time.
        const bool timed = (e.fields & 0x80) != 0;
        // Orders bars by date*1e6 plus time, e.g. 1050103 at 93000 gives 1050103093000. Since an
        // HHMMSS time is below 1e6, it never reaches the next day.
        auto moment = [&](std::size_t k) {
            return static_cast<double>(Mbf(bytes, size * k)) * 1e6 +
                   (timed ? Mbf(bytes, size * k + 4) : 0);
        };
        // Equal moments count as out of order, so a repeated bar is reported at its second
        // position.
        for (std::size_t k = 2; k <= bars; ++k)
            if (moment(k) <= moment(k - 1))
                problems.push_back(e.symbol + ": bars out of date order at " + std::to_string(k));
    }
    for (const auto& [upper, path] : files) {
        // Matches F plus at least one character before .DAT or .MWD; F1.DAT, with six characters,
        // is the shortest.
        const bool priceFile = upper.size() > 5 && upper[0] == 'F' &&
                               (upper.ends_with(".DAT") || upper.ends_with(".MWD"));
        if (priceFile && !named.count(upper)) problems.push_back("orphan price file " + upper);
        // The intent file counts as a leftover only when it has content; an empty one passes.
        const bool pending = upper == "CORVANE.INTENT" && fs::file_size(path) > 0;
        if (pending || upper.ends_with(".CORVANE-NEW"))
            problems.push_back("unfinished change: " + path.filename().string());
    }
    return problems;
}

namespace {

// Each entry's price file, with the size of its records: `use` takes the
// entry, the file's bytes (empty when it is missing) and the record size.
template <typename Use>
void ForEachPriceFile(const fs::path& directory, Use use) {
    std::vector<std::string> ignored;
    const auto files = Files(directory);
    for (const Entry& e : ReadEntries(files, ignored)) {
        const std::size_t size = RecordSize(e);
        // A missing file or an empty layout passes empty bytes, so use still runs once for every
        // entry.
        const bool readable = files.count(PriceName(e)) && size > 0;
        use(e, readable ? ReadBytes(files.at(PriceName(e))) : std::vector<std::uint8_t>{}, size);
    }
}

// Walks kFieldOrder, taking the next MBF value for each bit present; absent fields stay 0. With
// 0x1F, date, high, low, close and volume are read at offsets 0 to 16.
DecodedBar DecodeRecord(const std::vector<std::uint8_t>& bytes, std::size_t at, unsigned fields) {
    float values[8] = {};
    for (int i = 0; i < 8; ++i)
        if (fields & kFieldOrder[i]) {
            values[i] = Mbf(bytes, at);
            at += 4;
        }
    return {LongDate(static_cast<std::int64_t>(values[0])),
            static_cast<std::int64_t>(values[1]),
            values[2],
            values[3],
            values[4],
            values[5],
            values[6],
            values[7]};
}

}  // namespace

// Reports only what blocks reading, not inconsistencies: an index longer than its count passes,
// while a shorter one is reported.
std::vector<std::pair<std::string, std::vector<std::vector<std::uint8_t>>>> ReadAsOthersDo(
    const fs::path& directory, std::vector<std::string>& problems) {
    std::vector<std::pair<std::string, std::vector<std::vector<std::uint8_t>>>> seen;
    const auto files = Files(directory);
    std::vector<std::string> indexProblems;
    const std::vector<Entry> entries = ReadEntries(files, indexProblems);
    for (const std::string& problem : indexProblems)
        if (problem.find("size and count differ") != std::string::npos) {
            // Records past the end are what stops a reader; some beyond the count it skips.
            const bool low = problem.starts_with("MASTER") || problem.starts_with("EMASTER");
            // The problem text starts with the file name, which selects the record size and
            // whether the count is a U16 at 0 or a U32 at 14.
            const std::string name = problem.substr(0, problem.find(' '));
            const auto bytes = ReadBytes(files.at(name));
            const std::size_t record = name == "MASTER" ? 53 : name == "EMASTER" ? 192 : 150;
            const std::size_t count = low ? U16(bytes, 0) : U32(bytes, 14);
            if (bytes.size() < record * (count + 1))
                problems.push_back(name + " counts more records than it holds");
        }
    for (const Entry& e : entries) {
        const std::string name = PriceName(e);
        if (!files.count(name)) {
            problems.push_back(e.symbol + ": " + name + " is missing");
            continue;
        }
        const auto bytes = ReadBytes(files.at(name));
        const std::size_t size = RecordSize(e);
        // counted is the header count minus record 0; under 4 bytes it is 0, and a negative count
        // is clamped to 0 in the size check.
        const int counted = bytes.size() < 4 ? 0 : static_cast<std::int16_t>(U16(bytes, 2)) - 1;
        if (size == 0 || static_cast<std::size_t>(std::max(counted, 0) + 1) * size > bytes.size())
            problems.push_back(name + " counts more records than it holds");
        // The pair is added even after a problem, so a short price file still yields the records
        // it holds.
        auto& [symbol, bars] =
            seen.emplace_back(e.symbol, std::vector<std::vector<std::uint8_t>>{});
        // Example: a header of 5 over three records gives counted 4, but only the three whole
        // records are read.
        for (std::size_t k = 1;
             size > 0 && static_cast<int>(k) <= counted && (k + 1) * size <= bytes.size(); ++k)
            bars.emplace_back(bytes.begin() + static_cast<long>(k * size),
                              bytes.begin() + static_cast<long>((k + 1) * size));
    }
    return seen;
}

// Ignores the header count and takes every whole record after record 0, dropping any trailing
// partial record. Entries sharing a symbol append to one vector.
BarRecords ReadAllBars(const fs::path& directory) {
    BarRecords all;
    ForEachPriceFile(directory, [&](const Entry& e, const auto& bytes, std::size_t size) {
        auto& bars = all[e.symbol];
        for (std::size_t at = size; size > 0 && at + size <= bytes.size(); at += size)
            bars.emplace_back(bytes.begin() + static_cast<long>(at),
                              bytes.begin() + static_cast<long>(at + size));
    });
    return all;
}

// Bounded both by the header count and by the bytes held; entries sharing a symbol append to one
// vector.
std::map<std::string, std::vector<DecodedBar>> DecodeAllBars(const fs::path& directory) {
    std::map<std::string, std::vector<DecodedBar>> all;
    ForEachPriceFile(directory, [&](const Entry& e, const auto& bytes, std::size_t size) {
        auto& bars = all[e.symbol];
        const int counted = bytes.size() < 4 ? 0 : static_cast<std::int16_t>(U16(bytes, 2)) - 1;
        for (std::size_t k = 1;
             size > 0 && static_cast<int>(k) <= counted && (k + 1) * size <= bytes.size(); ++k)
            bars.push_back(DecodeRecord(bytes, k * size, e.fields));
    });
    return all;
}

}  // namespace corvane::test
