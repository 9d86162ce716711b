/*
 * Checks and repairs a data directory's index files and price files. CheckStore takes a shared
 * lock and reports the state of an intent record. It then loads the index and gathers findings
 * from IndexDamage, each entry's price file and leftover files. RepairStore takes an exclusive
 * lock, sets aside a refused intent record, finishes an interrupted change, and creates an empty
 * MASTER or EMASTER when only the other is there. It then mends counts, reconciles the low files
 * when they disagree and dates entries from their bars in memory. Finally it puts every index file
 * and each patched price header into one DirectoryChange committed at the end.
 */
#include "store/StoreCheck.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <set>
#include <string_view>
#include <utility>

#include "platform/DirectoryLock.h"
#include "platform/NativeFile.h"
#include "store/Coding.h"
#include "store/DirectoryChange.h"
#include "store/DirectoryFiles.h"
#include "store/IndexRecords.h"
#include "store/PriceFile.h"

namespace corvane {
namespace {

namespace m = layout::master;
namespace e = layout::emaster;
namespace x = layout::xmaster;
namespace p = layout::price;

// How long CheckStore waits for the shared lock before it reports the directory in use.
constexpr std::chrono::milliseconds kCheckWait(3000);

// The first four bytes of the signature ("]\xFEXM"); MetaStock itself writes
// other values in the two after them.
bool HasXmasterSignature(std::span<const std::uint8_t> header) {
    return std::equal(x::kMagic.begin(), x::kMagic.begin() + 4, header.begin());
}

std::string Label(const SecurityRecord& entry) {
    return entry.symbol + " (" + entry.PriceFileName() + ")";
}

// Both ends go through ToLongDate, so low and extended dates print alike.
std::string Dates(std::int32_t first, std::int32_t last) {
    return std::to_string(ToLongDate(first)) + "-" + std::to_string(ToLongDate(last));
}

// A negative stored count means the file is shorter than its header, and the other two checks are
// skipped. Otherwise the header count and the loose tail are judged separately, so one file can
// give two lines.
void CheckCount(const IndexImage& image, const std::string& name, std::vector<std::string>& out) {
    if (image.StoredCount() < 0) {
        out.push_back(name + ": the file is shorter than its header");
        return;
    }
    if (image.StoredCount() != image.RecordsPresent())
        out.push_back(name + ": its header counts " + std::to_string(image.StoredCount()) +
                      " records, the file holds " + std::to_string(image.RecordsPresent()));
    if (image.LooseBytes() > 0)
        out.push_back(name + ": " + std::to_string(image.LooseBytes()) +
                      " bytes after its last whole record");
}

// A missing signature ends the check, so the counts of a file that is not an XMASTER are never
// judged.
void CheckXmasterHeader(const IndexSet& index, std::vector<std::string>& out) {
    const std::string name = NameOf(index.xmasterPath);
    const auto header = index.xmaster.Header();
    if (!HasXmasterSignature(header)) {
        out.push_back(name + ": not an XMASTER file (its signature is missing)");
        return;
    }
    const auto raw = index.xmaster.RawHeader();
    if (DecodeU32(raw, x::kCountCopy) != DecodeU32(raw, x::kCount))
        out.push_back(name + ": its two record counts differ (" +
                      std::to_string(DecodeU32(raw, x::kCountCopy)) + " and " +
                      std::to_string(DecodeU32(raw, x::kCount)) + ")");
    CheckCount(index.xmaster, name, out);
}

// Records are paired by position: MASTER record i must name EMASTER record i's file number and
// symbol. Different counts are reported once, and only the shorter run is compared; with 12 and 10
// records, records 1 to 10 are compared.
void CheckLowInStep(const IndexSet& index, std::vector<std::string>& out) {
    const std::string master = NameOf(index.masterPath), emaster = NameOf(index.emasterPath);
    if (index.master.Count() != index.emaster.Count())
        out.push_back(master + " lists " + std::to_string(index.master.Count()) + " securities, " +
                      emaster + " " + std::to_string(index.emaster.Count()));
    const std::uint32_t both = std::min(index.master.Count(), index.emaster.Count());
    for (std::uint32_t i = 0; i < both; ++i) {
        const auto low = index.emaster.Record(i);
        const auto record = index.master.Record(i);
        // MASTER's symbol by its lookup rule: up to the first NUL, then the first space.
        std::string_view symbol = TextField(record, m::kSymbol, m::kSymbolWidth);
        // Example: a symbol field reading "ABC DEF" looks up as "ABC".
        symbol = symbol.substr(0, symbol.find(' '));
        // MASTER's file number is one byte and EMASTER's is sixteen bits; they compare as numbers.
        if (record[m::kFileNumber] == DecodeU16(low, e::kFileNumber) &&
            EqualsNoCase(symbol, TextField(low, e::kSymbol, e::kSymbolWidth)))
            continue;
        const SecurityRecord entry = DecodeEmasterRecord(low);
        out.push_back(master + " record " + std::to_string(i + 1) + " (" + std::string(symbol) +
                      ", " + PriceFileName(record[m::kFileNumber], false) + ") differs from " +
                      emaster + "'s (" + Label(entry) + ")");
    }
}

// Entries that share a price file or a symbol (without regard to case), each
// named against the first entry in store order that has it. Keys are sorted
// rather than kept in a map: a writer checks this on every open.
void CheckShared(const IndexSet& index, std::vector<std::string>& out) {
    struct Entry {
        std::string_view symbol;
        std::uint32_t file;  // file number, and 1 << 16 for an extended entry
    };
    std::vector<Entry> entries;
    entries.reserve(index.emaster.Count() + (index.hasXmaster ? index.xmaster.Count() : 0));
    for (std::uint32_t i = 0; i < index.emaster.Count(); ++i) {
        const auto record = index.emaster.Record(i);
        entries.push_back(
            {TextField(record, e::kSymbol, e::kSymbolWidth), DecodeU16(record, e::kFileNumber)});
    }
    for (std::uint32_t i = 0; index.hasXmaster && i < index.xmaster.Count(); ++i) {
        const auto record = index.xmaster.Record(i);
        // Bit 16 keeps low file 5 and extended file 5 apart as keys, so a low and an extended
        // entry with the same number never count as sharing a file.
        entries.push_back({TextField(record, x::kSymbol, x::kSymbolWidth),
                           DecodeU16(record, x::kFileNumber) | 1u << 16});
    }
    // For each entry, the first entry with its key, or itself.
    auto firstOfKey = [&](const auto& keyOf) {
        // Pairs of key and entry index are sorted, so equal keys sit together in ascending index
        // order, and the first of each run is the earliest entry in store order. Example: keys 3,
        // 1, 3 for entries 0, 1, 2 sort to (1, 1), (3, 0), (3, 2), giving first = 0, 1, 0.
        std::vector<std::pair<decltype(keyOf(entries[0])), std::size_t>> keys;
        keys.reserve(entries.size());
        for (std::size_t k = 0; k < entries.size(); ++k) keys.emplace_back(keyOf(entries[k]), k);
        std::sort(keys.begin(), keys.end());
        std::vector<std::size_t> first(entries.size());
        for (std::size_t k = 0; k < keys.size(); ++k)
            first[keys[k].second] = k > 0 && keys[k].first == keys[k - 1].first
                                        ? first[keys[k - 1].second]
                                        : keys[k].second;
        return first;
    };
    if (entries.empty()) return;
    const auto firstOfFile = firstOfKey([](const Entry& entry) { return entry.file; });
    // The folded symbol as two words: any order groups equal keys, and words
    // compare faster than bytes.
    const auto firstOfSymbol = firstOfKey([](const Entry& entry) {
        // At most 14 bytes are folded into 16 zeroed ones, so symbols that differ only in case
        // always give equal words.
        std::array<char, 16> folded{};  // symbols have 14 bytes at most
        std::transform(entry.symbol.begin(), entry.symbol.end(), folded.begin(),
                       [](char c) { return UpperCase(c); });
        std::pair<std::uint64_t, std::uint64_t> words;
        std::memcpy(&words.first, folded.data(), 8);
        std::memcpy(&words.second, folded.data() + 8, 8);
        return words;
    });
    auto fileName = [](const Entry& entry) {
        // The low 16 bits are the file number, and bit 16 is the extended flag.
        return PriceFileName(entry.file & 0xFFFF, entry.file >> 16 != 0);
    };
    // Each later entry of a shared file or symbol gives one line naming the first such entry, and
    // the first gives none; three entries on one file give two lines.
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const Entry& entry = entries[k];
        if (firstOfFile[k] != k)
            out.push_back(std::string(entries[firstOfFile[k]].symbol) + " and " +
                          std::string(entry.symbol) + " share the price file " + fileName(entry));
        if (firstOfSymbol[k] != k)
            out.push_back(std::string(entry.symbol) + " is listed twice (" +
                          fileName(entries[firstOfSymbol[k]]) + ", " + fileName(entry) + ")");
    }
}

// Dates outside 1900 to 2099 are refused before the calendar check. That check then turns away
// days such as 20230230 or a month of 13.
bool IsCalendarDay(std::int32_t date) {
    const std::int32_t day = ToLongDate(date);
    if (day < 19000101 || day > 20991231) return false;
    using namespace std::chrono;
    return year_month_day{year{day / 10000}, month{static_cast<unsigned>(day / 100 % 100)},
                          ::std::chrono::day{static_cast<unsigned>(day % 100)}}
        .ok();
}

// What one entry's price file says, read by the entry's own layout.
struct PriceFileState {
    // What makes its bars unfit to date the entry by: a missing or unreadable
    // file, a size or count that does not fit the layout, bars on no
    // calendar day or out of order, a layout its index is in doubt about.
    std::vector<std::string> faults;
    std::vector<std::string> oddities;  // bars with their high below their low
    std::optional<std::pair<std::int32_t, std::int32_t>> barDates;  // first and last
};

// Walks every counted bar once, counting three kinds of trouble and keeping the date of the first
// of each. Undated and unordered bars are faults; inverted ones are only oddities. moment folds
// date and time into one number, so 20240105 at 93000 becomes 20240105093000.
void CheckBars(const SecurityRecord& entry, std::span<const std::uint8_t> bytes, std::size_t count,
               PriceFileState& state) {
    const std::size_t recordSize = entry.layout.RecordSize();
    const auto barAt = [&](std::size_t k) {
        return entry.layout.Decode(bytes.subspan((k + 1) * recordSize, recordSize));
    };
    // Intraday records share their day: order goes by date and time.
    const auto moment = [](const PriceBar& bar) {
        return std::int64_t{ToLongDate(bar.date)} * 1'000'000 + bar.time;
    };
    std::int64_t previous = 0;
    int unordered = 0, inverted = 0, undated = 0;
    std::string firstUnordered, firstInverted, firstUndated;
    for (std::size_t k = 0; k < count; ++k) {
        const PriceBar bar = barAt(k);
        const std::string date = std::to_string(ToLongDate(bar.date));
        if (!IsCalendarDay(bar.date) && undated++ == 0) firstUndated = date;
        // The comparison is <=, so two bars at the same moment count as out of order. In a layout
        // without time every bar has time 0, so two bars on one day are out of order.
        if (k > 0 && moment(bar) <= previous && unordered++ == 0) firstUnordered = date;
        if (bar.high < bar.low && inverted++ == 0) firstInverted = date;
        previous = moment(bar);
    }
    if (undated > 0)
        state.faults.push_back(Label(entry) + ": " + std::to_string(undated) +
                               " bars dated on no calendar day, the first " + firstUndated);
    if (unordered > 0)
        state.faults.push_back(Label(entry) + ": " + std::to_string(unordered) +
                               " bars out of date order, the first on " + firstUnordered);
    if (inverted > 0)
        state.oddities.push_back(Label(entry) + ": " + std::to_string(inverted) +
                                 " bars with their high below their low, the first on " +
                                 firstInverted);
    // The first and last bars' dates are kept as stored, not in long form.
    if (count > 0) state.barDates.emplace(barAt(0).date, barAt(count - 1).date);
}

// Unlike CountedBars, nothing here is capped or trusted. The whole file is read, any count that
// differs from the whole records present is a fault, and a file under four bytes reads as a count
// of -1.
PriceFileState InspectPrices(const std::filesystem::path& directory, const SecurityRecord& entry,
                             const std::string& layoutProblem) {
    PriceFileState state;
    if (!layoutProblem.empty()) state.faults.push_back(Label(entry) + ": " + layoutProblem);
    const std::filesystem::path path = FindFile(directory, entry.PriceFileName());
    if (!PathExists(path)) {
        state.faults.push_back(Label(entry) + ": the price file is missing");
        return state;
    }
    NativeFile file;
    const auto size = file.Open(path, NativeFile::Mode::Read) ? file.Size() : std::nullopt;
    std::vector<std::uint8_t> bytes(size.value_or(0));
    if (!size || !file.ReadAt(0, bytes)) {
        state.faults.push_back(Label(entry) +
                               ": the price file cannot be read: " + LastFileError());
        return state;
    }
    const std::size_t recordSize = entry.layout.RecordSize();
    // Example: a 313-byte file of 28-byte records holds 313 / 28 - 1 = 10 bars, and its 5 loose
    // bytes are reported as a size fault below.
    const std::size_t present = bytes.size() < recordSize ? 0 : bytes.size() / recordSize - 1;
    const int declared =
        bytes.size() < 4 ? -1 : static_cast<std::int16_t>(DecodeU16(bytes, p::kCount)) - 1;
    const std::string records =
        " records of " + std::to_string(recordSize) + " bytes (" + entry.layout.Describe() + ")";
    if (declared != static_cast<int>(present))
        state.faults.push_back(Label(entry) + ": its header counts " + std::to_string(declared) +
                               " bars, the file holds " + std::to_string(present) + records);
    if (bytes.size() % recordSize != 0)
        state.faults.push_back(Label(entry) + ": its size, " + std::to_string(bytes.size()) +
                               " bytes, is no whole number of" + records);
    // Only bars that are both counted and present are checked. A count of 12 over 10 records
    // checks 10; a count of -1 checks none and leaves no bar dates.
    CheckBars(entry, bytes, std::min<std::size_t>(present, std::max(declared, 0)), state);
    return state;
}

// Dates are compared in long form, so CYYMMDD and YYYYMMDD forms of one day agree. A file that
// yields no bar dates has no dates compared.
void CheckPrices(const std::filesystem::path& directory, const SecurityRecord& entry,
                 const std::string& layoutProblem, std::vector<std::string>& out) {
    PriceFileState state = InspectPrices(directory, entry, layoutProblem);
    for (std::string& line : state.faults) out.push_back(std::move(line));
    for (std::string& line : state.oddities) out.push_back(std::move(line));
    if (!state.barDates) return;
    const auto [first, last] = *state.barDates;
    if (ToLongDate(first) != ToLongDate(entry.firstDate) ||
        ToLongDate(last) != ToLongDate(entry.lastDate))
        out.push_back(Label(entry) + ": index dates " + Dates(entry.firstDate, entry.lastDate) +
                      ", bars " + Dates(first, last));
}

// Names are compared in upper case, so a price file that differs from its entry's name only in
// case is not a leftover. A failed listing ends the walk with the names read so far, and sorting
// keeps the findings in a fixed order.
void CheckLeftovers(const std::filesystem::path& directory, const IndexSet& index,
                    std::vector<std::string>& out) {
    std::set<std::string> named;
    for (const auto& [place, entry] : index.Entries())
        named.insert(UpperCase(entry.PriceFileName()));
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
         it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (IsPriceFileName(name) && !named.count(UpperCase(name)))
            out.push_back(name + ": no entry names this price file");
        if (name.ends_with(kStagedSuffix)) out.push_back(name + ": left by an unfinished change");
    }
}

// Header counts from the records (both copies in XMASTER).
void MendCounts(IndexSet& index, std::vector<std::string>& done) {
    // `copies` is true only for XMASTER, whose two header counts must also agree. A file whose
    // count already matches its records is left alone and gives no line.
    auto mend = [&](IndexImage& image, const std::filesystem::path& path, bool copies) {
        const auto raw = image.RawHeader();
        const bool copiesDiffer =
            copies && DecodeU32(raw, x::kCountCopy) != DecodeU32(raw, x::kCount);
        if (image.StoredCount() == image.RecordsPresent() && !copiesDiffer) return;
        image.CountAllRecords();
        done.push_back(NameOf(path) + ": record count set to " +
                       std::to_string(image.RecordsPresent()) + " from the records");
    };
    mend(index.emaster, index.emasterPath, false);
    mend(index.master, index.masterPath, false);
    if (index.hasXmaster) mend(index.xmaster, index.xmasterPath, true);
}

// The file as it is on disk, for comparing the mended one with; nothing
// when it cannot be read (a file that is not there reads as empty).
std::optional<std::vector<std::uint8_t>> OnDisk(const std::filesystem::path& path) {
    if (!PathExists(path)) return std::vector<std::uint8_t>{};
    return ReadWholeFile(path);
}

// A low entry as one of the two low files names it.
struct LowName {
    std::uint16_t fileNumber;
    std::string symbol;  // by that file's lookup rule
};

// This is the same lookup rule CheckLowInStep uses for MASTER's symbol.
LowName MasterName(std::span<const std::uint8_t> record) {
    std::string_view symbol = TextField(record, m::kSymbol, m::kSymbolWidth);
    return {record[m::kFileNumber], std::string(symbol.substr(0, symbol.find(' ')))};
}

LowName EmasterName(std::span<const std::uint8_t> record) {
    return {DecodeU16(record, e::kFileNumber),
            std::string(TextField(record, e::kSymbol, e::kSymbolWidth))};
}

bool SameEntry(const LowName& a, const LowName& b) {
    return a.fileNumber == b.fileNumber && EqualsNoCase(a.symbol, b.symbol);
}

// One match is enough for a clash, where SameEntry needs both.
bool Collide(const LowName& a, const LowName& b) {
    return a.fileNumber == b.fileNumber || EqualsNoCase(a.symbol, b.symbol);
}

std::string Named(const LowName& name) {
    return name.symbol + " (" + PriceFileName(name.fileNumber, false) + ")";
}

// MASTER and EMASTER made to list the same low entries, record for record,
// without dropping any: EMASTER's entries in its order, each with its own
// MASTER record where MASTER has it and a new one where not, then the
// entries only MASTER names, added to EMASTER. An entry only one file names
// that shares its price file or symbol with an entry of the other cannot be
// kept beside it without a choice: then both files stay as they are, and
// the clash is reported for the user to decide.
void ReconcileLowFiles(IndexSet& index, std::vector<std::string>& done,
                       std::vector<std::string>& undecided) {
    const std::string masterName = NameOf(index.masterPath);
    const std::string emasterName = NameOf(index.emasterPath);
    // Each EMASTER record takes the first unpaired MASTER record with its file number and symbol,
    // and `paired` keeps one MASTER record from serving two.
    std::vector<std::optional<std::uint32_t>> masterOf(index.emaster.Count());
    std::vector<bool> paired(index.master.Count(), false);
    for (std::uint32_t i = 0; i < index.emaster.Count(); ++i) {
        const LowName name = EmasterName(index.emaster.Record(i));
        for (std::uint32_t k = 0; k < index.master.Count() && !masterOf[i]; ++k)
            if (!paired[k] && SameEntry(name, MasterName(index.master.Record(k)))) {
                masterOf[i] = k;
                paired[k] = true;
            }
    }
    std::vector<std::uint32_t> masterOnly;
    for (std::uint32_t k = 0; k < index.master.Count(); ++k) {
        if (paired[k]) continue;
        const LowName name = MasterName(index.master.Record(k));
        // An unpaired MASTER record is checked against every EMASTER record, paired ones included,
        // and against the MASTER-only records before it. Sharing a file number or symbol with any
        // of them leaves the choice to the user.
        for (std::uint32_t i = 0; i < index.emaster.Count(); ++i)
            if (Collide(name, EmasterName(index.emaster.Record(i))))
                undecided.push_back(masterName + " names " + Named(name) + ", " + emasterName +
                                    " " + Named(EmasterName(index.emaster.Record(i))) +
                                    ": both are left as they are; decide which to keep");
        for (const std::uint32_t other : masterOnly)
            if (Collide(name, MasterName(index.master.Record(other))))
                undecided.push_back(masterName + " names both " +
                                    Named(MasterName(index.master.Record(other))) + " and " +
                                    Named(name) + ": decide which to keep");
        masterOnly.push_back(k);
    }
    // Example: 250 EMASTER records and 8 MASTER-only ones make 258, above 255.
    if (index.emaster.Count() + masterOnly.size() > static_cast<std::size_t>(m::kMaxLowEntries))
        undecided.push_back(masterName + " and " + emasterName + " together name more than " +
                            std::to_string(m::kMaxLowEntries) +
                            " securities: both are left as they are");
    // Any undecided line stops here, before either image is touched.
    if (!undecided.empty()) return;

    IndexImage master(m::kHeaderSize, m::kRecordSize);
    // The highest file number starts as the larger of the two headers' values and rises with each
    // EMASTER record's number. It is capped at 255 below.
    std::uint16_t highest = std::max(DecodeU16(index.master.Header(), m::kHighestNumber),
                                     DecodeU16(index.emaster.Header(), e::kHighestNumber));
    for (const std::uint32_t k : masterOnly) {
        NewEntry entry = DecodeMasterRecord(index.master.Record(k));
        index.emaster.Append(BuildEmasterRecord(entry));
        // masterOf grows with EMASTER, so each appended entry reuses its own MASTER record in the
        // loop below rather than getting a built one.
        masterOf.push_back(k);
        done.push_back(Named(MasterName(index.master.Record(k))) + ": added to " + emasterName +
                       " from " + masterName);
    }
    // The new MASTER starts from the old header with no records and takes one record per EMASTER
    // record, in EMASTER's order.
    std::vector<std::uint8_t> header(index.master.Header().begin(), index.master.Header().end());
    master.Load(header, 0);
    std::string added;
    int addedCount = 0;
    for (std::uint32_t i = 0; i < index.emaster.Count(); ++i) {
        const auto record = index.emaster.Record(i);
        highest = std::max(highest, DecodeU16(record, e::kFileNumber));
        if (masterOf[i]) {
            master.Append(index.master.Record(*masterOf[i]));
            continue;
        }
        const SecurityRecord entry = DecodeEmasterRecord(record);
        // A '6' at EMASTER's first byte marks a record moved from XMASTER, and the built MASTER
        // record carries that flag.
        master.Append(BuildMasterRecord({entry.symbol, entry.name, entry.periodicity,
                                         entry.fileNumber, entry.firstDate, entry.lastDate,
                                         record[e::kMovedMark] == '6', entry.layout}));
        added += (addedCount++ == 0 ? "" : ", ") + Named(EmasterName(record));
    }
    if (addedCount > 0)
        done.push_back(masterName + ": " + std::to_string(addedCount) + " records added from " +
                       emasterName + ": " + added);
    // Example: file numbers up to 300 are stored as 255 in both headers.
    highest = std::min<std::uint16_t>(highest, m::kMaxLowEntries);
    EncodeU16(master.Header(), m::kHighestNumber, highest);
    EncodeU16(index.emaster.Header(), e::kHighestNumber, highest);
    // The old bytes are compared before being replaced. The order line is added only when nothing
    // else was reported, since added records already account for the change.
    const bool reordered = master.Bytes() != index.master.Bytes();
    index.master = master;
    index.StampCounts();
    if (reordered && done.empty())
        done.push_back(masterName + ": records put in the order of " + emasterName);
}

// Header counts of price files that claim more bars than they hold, set from
// the records, when those pass the check; the entry's dates then follow its
// bars. A count below the records is left: those records are what a crash
// left uncounted, and the next writer drops them.
void MendPriceCounts(const std::filesystem::path& directory, const IndexSet& index,
                     DirectoryChange& change, std::vector<std::string>& done) {
    // Entries are skipped for a layout problem, an unreadable file or a file shorter than one
    // record. They are also skipped for a count at or below the records present (negative counts
    // included), more than 32766 records, or a size of no whole number of records. Example:
    // 28-byte records in 308 bytes are 10 bars, so a count field of 16 is patched to 11.
    for (const auto& [place, entry] : index.Entries()) {
        if (!index.Layout(place).problem.empty()) continue;
        const std::filesystem::path path = FindFile(directory, entry.PriceFileName());
        const auto bytes = OnDisk(path);
        const std::size_t recordSize = entry.layout.RecordSize();
        if (!bytes || bytes->size() < recordSize) continue;
        const std::size_t present = bytes->size() / recordSize - 1;
        const int declared = static_cast<std::int16_t>(DecodeU16(*bytes, p::kCount)) - 1;
        // A size of no whole number of records, or bars that fail the check,
        // say the file is read by a layout it was not written in: no guess.
        if (declared <= static_cast<int>(present) || present > p::kMaxRecords ||
            bytes->size() % recordSize != 0)
            continue;
        PriceFileState state;
        CheckBars(entry, *bytes, present, state);
        if (!state.faults.empty()) continue;
        std::array<std::uint8_t, 2> count{};
        EncodeU16(count, 0, static_cast<std::uint16_t>(present + 1));
        // The patch joins the index rewrites in the same change.
        change.Patch(NameOf(path), p::kCount, count);
        change.RefreshDates(NameOf(path));
        done.push_back(Label(entry) + ": header count set to " + std::to_string(present) +
                       " bars from the records");
    }
}

// Index dates from the bars, for every entry whose bars pass the check:
// bars misread by a wrong layout must never date an entry.
void MendDates(const std::filesystem::path& directory, IndexSet& index,
               std::vector<std::string>& done) {
    // While MASTER and EMASTER disagree, MASTER's record i may be another
    // security's: no low entry's dates are written then.
    std::vector<std::string> outOfStep;
    // This works on the index as passed in; in RepairStore, that is after counts are mended and
    // the low files reconciled.
    CheckLowInStep(index, outOfStep);
    for (const auto& [place, entry] : index.Entries()) {
        // Extended entries are still dated while the low files disagree.
        if (!place.extended && !outOfStep.empty()) continue;
        const PriceFileState state = InspectPrices(directory, entry, index.Layout(place).problem);
        // A file with any fault, or with no bars, leaves the entry's dates alone; oddities alone
        // do not.
        if (!state.faults.empty() || !state.barDates) continue;
        const auto [first, last] = *state.barDates;
        if (ToLongDate(first) == ToLongDate(entry.firstDate) &&
            ToLongDate(last) == ToLongDate(entry.lastDate))
            continue;
        // The periodicity is passed back unchanged.
        index.SetInfo(place, first, last, entry.periodicity);
        done.push_back(Label(entry) + ": dates set to " + Dates(first, last) + " from its bars");
    }
}

}  // namespace

// EMASTER's count is checked first, and every check runs, so one call can report several kinds of
// damage.
std::vector<std::string> IndexDamage(const IndexSet& index) {
    std::vector<std::string> damage;
    CheckCount(index.emaster, NameOf(index.emasterPath), damage);
    CheckCount(index.master, NameOf(index.masterPath), damage);
    if (index.hasXmaster) CheckXmasterHeader(index, damage);
    CheckLowInStep(index, damage);
    CheckShared(index, damage);
    return damage;
}

std::vector<std::string> XmasterHeaderDamage(const IndexSet& index) {
    std::vector<std::string> damage;
    if (index.hasXmaster) CheckXmasterHeader(index, damage);
    return damage;
}

// A directory without EMASTER gives nothing, and a failed load gives its problem. Otherwise only
// the first damage line is returned.
std::optional<std::string> IndexDamageOf(const std::filesystem::path& directory) {
    if (!PathExists(FindFile(directory, kEmasterName))) return std::nullopt;
    IndexSet index;
    if (index.Load(directory, nullptr, true) != Result::Ok) return index.Problem();
    std::vector<std::string> damage = IndexDamage(index);
    if (damage.empty()) return std::nullopt;
    return damage.front();
}

CheckReport CheckStore(const std::filesystem::path& directory) {
    CheckReport report;
    // Either low file makes it a data directory; with neither, the report stays empty and no lock
    // is taken.
    report.dataDirectory = PathExists(FindFile(directory, kEmasterName)) ||
                           PathExists(FindFile(directory, kMasterName));
    if (!report.dataDirectory) return report;
    DirectoryLock lock;
    // The directory is reported in use when the shared lock is not had within kCheckWait.
    if (!lock.Acquire(directory, DirectoryLock::Kind::Shared, kCheckWait)) {
        report.inUse = true;
        return report;
    }
    // A refused record and an interrupted change are reported as alternatives, and the refused one
    // is checked first.
    if (const auto refused = RefusedIntentRecord(directory))
        report.findings.push_back(std::string(kIntentName) + ": " + *refused +
                                  "; corvane-cli check --repair sets the record aside");
    else if (HasInterruptedChange(directory))
        report.findings.push_back(std::string(kIntentName) + ": a change was interrupted; " +
                                  "the next program to open the directory finishes it");
    IndexSet index;
    // A failed load ends the check with its problem, after any intent-record line.
    if (index.Load(directory, nullptr, true) != Result::Ok) {
        report.findings.push_back(index.Problem());
        return report;
    }
    for (std::string& line : IndexDamage(index)) report.findings.push_back(std::move(line));
    for (const auto& [place, entry] : index.Entries())
        CheckPrices(directory, entry, index.Layout(place).problem, report.findings);
    CheckLeftovers(directory, index, report.findings);
    return report;
}

namespace {

// A record no program would carry out is renamed beside the directory's
// files, so that the directory can be written again.
bool SetAsideRefusedRecord(const std::filesystem::path& directory, RepairReport& report) {
    // No refused record means success with nothing done.
    const auto refused = RefusedIntentRecord(directory);
    if (!refused) return true;
    std::string asName;
    if (SetAsideIntentRecord(directory, asName) != Result::Ok) {
        report.failure = "cannot set aside " + std::string(kIntentName) + ": " + LastFileError();
        report.result = Result::Failed;
        return false;
    }
    report.done.push_back("set aside " + std::string(kIntentName) + " as " + asName + " (" +
                          *refused + "); the change it describes was not made");
    return true;
}

bool FinishChange(const std::filesystem::path& directory, RepairReport& report) {
    // Sampled before finishing, since afterwards there would be no interrupted change left to see.
    const bool interrupted = HasInterruptedChange(directory);
    if (FinishInterruptedChange(directory, report.failure) != Result::Ok) {
        report.result = Result::Failed;
        return false;
    }
    if (interrupted) report.done.push_back("finished the change a crash had interrupted");
    return true;
}

// MASTER or EMASTER gone while the other is there: an empty one to load,
// filled from its partner by the reconciling of the low files.
bool CreateMissingLowFile(const std::filesystem::path& directory, RepairReport& report,
                          bool& created) {
    const bool masterThere = PathExists(FindFile(directory, kMasterName));
    const bool emasterThere = PathExists(FindFile(directory, kEmasterName));
    // Both present or both absent means there is nothing to create.
    if (masterThere == emasterThere) return true;
    const std::string name = masterThere ? kEmasterName : kMasterName;
    // The missing file gets a header of its own size, all zero, which counts no records.
    const std::size_t header = masterThere ? e::kHeaderSize : m::kHeaderSize;
    NativeFile blank;
    if (!blank.Open(directory / name, NativeFile::Mode::CreateNew) ||
        !blank.WriteAt(0, std::vector<std::uint8_t>(header, 0))) {
        report.failure = "cannot create " + name + ": " + LastFileError();
        report.result = Result::Failed;
        return false;
    }
    // `created` forces the low files to be reconciled even when they look in step.
    created = true;
    return true;
}

}  // namespace

RepairReport RepairStore(const std::filesystem::path& directory, std::chrono::milliseconds wait) {
    RepairReport report;
    DirectoryLock lock;
    // The report is in use and failed when the exclusive lock is not had within `wait`.
    if (!lock.Acquire(directory, DirectoryLock::Kind::Exclusive, wait)) {
        report.inUse = true;
        report.result = Result::Failed;
        return report;
    }
    bool lowFileMissing = false;
    // Each step stops the repair on failure, with its reason already in the report.
    if (!SetAsideRefusedRecord(directory, report) || !FinishChange(directory, report) ||
        !CreateMissingLowFile(directory, report, lowFileMissing))
        return report;

    IndexSet index;
    // The index is loaded only after any missing low file was created, so both low files load.
    if (index.Load(directory) != Result::Ok) {
        report.failure = index.Problem();
        report.result = Result::Failed;
        return report;
    }
    // An XMASTER without its signature is not ours to guess at: left as it is.
    const bool xmasterSound = index.hasXmaster && HasXmasterSignature(index.xmaster.Header());
    // With hasXmaster cleared, XMASTER is neither mended nor put into the change below, so it
    // stays on disk as it is.
    if (index.hasXmaster && !xmasterSound) index.hasXmaster = false;
    // Counts are mended first, so the in-step check and the reconciling see every record.
    MendCounts(index, report.done);
    std::vector<std::string> outOfStep;
    CheckLowInStep(index, outOfStep);
    // Reconciling runs only when the low files disagree or one was just created.
    if (!outOfStep.empty() || lowFileMissing) {
        std::vector<std::string> lowDone;
        ReconcileLowFiles(index, lowDone, report.undecided);
        report.done.insert(report.done.end(), lowDone.begin(), lowDone.end());
    }
    MendDates(directory, index, report.done);
    index.StampCounts();

    DirectoryChange change(directory);
    std::vector<const std::filesystem::path*> files = {&index.emasterPath, &index.masterPath};
    if (index.hasXmaster) files.push_back(&index.xmasterPath);
    for (const std::filesystem::path* path : files) {
        const auto before = OnDisk(*path);
        // An unreadable file ends the repair before anything is committed, and no mend is reported
        // as done.
        if (!before) {
            report.failure = NameOf(*path) + " cannot be read: " + LastFileError();
            report.result = Result::Failed;
            report.done.clear();
            return report;
        }
        // The image is picked by which member the pointer names.
        const IndexImage& image = path == &index.emasterPath  ? index.emaster
                                  : path == &index.masterPath ? index.master
                                                              : index.xmaster;
        change.Rewrite(NameOf(*path), *before, image.Bytes());
    }
    // Price count patches join the same change as the index files.
    MendPriceCounts(directory, index, change, report.done);
    const auto fromDisk = [&](const std::string& name) {
        return RefreshEntryDates(directory, name) == Result::Ok;
    };
    // fromDisk has the commit refresh a named file's entry dates through RefreshEntryDates. When
    // the commit fails, the done list is cleared.
    report.result = change.Commit(report.failure, fromDisk, true);
    if (report.result != Result::Ok) report.done.clear();
    return report;
}

}  // namespace corvane
