/*
 * Builds, decodes and edits the fixed-size index records of MASTER, EMASTER and XMASTER, each
 * through its own offset namespace. New records start zeroed and are filled by the same Set*Text
 * and Set*Info writers that rename and update use, so a built record and an edited one encode
 * text, dates and periodicity the same way. MASTER stores dates as MBF floats, EMASTER as IEEE
 * floats and XMASTER as integers in several slots. Layout decoding weighs a record's field count
 * against its field bit set and returns the chosen layout, with a message when the two disagree.
 */
#include "store/IndexRecords.h"

#include <chrono>

#include "store/Coding.h"
#include "store/DirectoryFiles.h"

namespace corvane {
namespace {

namespace m = layout::master;
namespace e = layout::emaster;
namespace x = layout::xmaster;

// The integer date is stored as an MBF float, not as the integer itself; DecodeMasterRecord undoes
// this with MbfToIeee and TruncateToInt.
std::uint32_t MbfDate(std::int32_t cyymmdd) {
    // Dates are far inside MBF's range, so the encoding always succeeds.
    return IeeeToMbf(static_cast<float>(cyymmdd)).value_or(0);
}

// Formats a byte as "0x" and two uppercase hex digits for layout messages; 63 gives 63 >> 4 = 3
// and 63 & 15 = 15, so "0x3F".
std::string HexByte(std::uint8_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return std::string("0x") + kDigits[value >> 4] + kDigits[value & 15];
}

// Maps a char to its unsigned byte, so a char of -1 becomes 255.
std::uint8_t Byte(char c) {
    return static_cast<std::uint8_t>(c);
}

// Writes the same first date, converted by ToLongDate, into every first-date slot: as 32 bits at
// kFirstDateA, kFirstDate and kFirstDateB, and as its low three bytes, least significant first, at
// kFirstDateLow. For 0x00AABBCC those three bytes are CC, BB, AA. Only the last date goes to
// kLastDate.
void SetXmasterDates(std::span<std::uint8_t> record, std::int32_t first, std::int32_t last) {
    const auto firstLong = static_cast<std::uint32_t>(ToLongDate(first));
    EncodeU32(record, x::kFirstDateA, firstLong);
    for (std::size_t i = 0; i < 3; ++i)
        record[x::kFirstDateLow + i] = static_cast<std::uint8_t>(firstLong >> (8 * i));
    EncodeU32(record, x::kFirstDate, firstLong);
    EncodeU32(record, x::kFirstDateB, firstLong);
    EncodeU32(record, x::kLastDate, static_cast<std::uint32_t>(ToLongDate(last)));
}

// A plausible first date of an entry whose last date is `last` (either form):
// a real calendar day from 1900-01-02 to 2099-12-31 (the years the CYYMMDD
// form can hold, less the 1900-01-01 that MetaStock leaves in place of a
// date) and not after the last date. An entry whose last date is no date has
// no plausible first date.
bool IsPlausibleFirstDate(std::int32_t first, std::int32_t last) {
    // Both dates are compared in ToLongDate's form, so a short-form date can be weighed against a
    // long-form one.
    const std::int32_t date = ToLongDate(first);
    // The lower bound is exclusive, so the placeholder day fails here before any calendar check.
    if (date <= 19000101 || date > 20991231 || date > ToLongDate(last)) return false;
    using namespace std::chrono;
    // ok() rejects values that pass the range test but are not real days, such as a month of 13, a
    // day of 0 or a 30th of February.
    return year_month_day{year{date / 10000}, month{static_cast<unsigned>(date / 100 % 100)},
                          day{static_cast<unsigned>(date % 100)}}
        .ok();
}

// MetaStock often leaves 1900-01-01 (19000101, or 101 in the short form) at
// offset 104 while offset 108 holds the first bar's date. The copy at 104 is
// taken unless it is not a plausible first date and the one at 108 is.
std::int32_t XmasterFirstDate(std::span<const std::uint8_t> record, std::int32_t last) {
    // Both slots are read as unsigned 32-bit values and reinterpreted as signed, so a very large
    // stored value turns negative and fails the plausibility test.
    const auto first = static_cast<std::int32_t>(DecodeU32(record, x::kFirstDate));
    const auto second = static_cast<std::int32_t>(DecodeU32(record, x::kFirstDateB));
    // When neither slot is plausible, the copy at kFirstDate is still returned as it is.
    if (!IsPlausibleFirstDate(first, last) && IsPlausibleFirstDate(second, last)) return second;
    return first;
}

}  // namespace

// Uppercases only ASCII a to z by subtracting 32, so 'd' (100) becomes 'D' (68); every other byte
// passes through unchanged. All three Set*Info writers store the result.
char UpperPeriodicity(char periodicity) {
    return (periodicity >= 'a' && periodicity <= 'z') ? static_cast<char>(periodicity - 32)
                                                      : periodicity;
}

MasterRecord BuildMasterRecord(const NewEntry& entry) {
    // The record starts zeroed, so every byte not set below stays 0.
    MasterRecord record{};
    // MASTER keeps the file number in a single byte, so only its low eight bits are stored.
    record[m::kFileNumber] = static_cast<std::uint8_t>(entry.fileNumber);
    record[m::kFileType] = 0x65;
    // MasterLayoutProblem later checks these two bytes against the layout the EMASTER record
    // declares.
    record[m::kRecordLength] = static_cast<std::uint8_t>(entry.layout.RecordSize());
    record[m::kFieldCount] = static_cast<std::uint8_t>(entry.layout.FieldCount());
    SetMasterText(record, entry.symbol, entry.name);
    SetMasterInfo(record, entry.firstDate, entry.lastDate, entry.periodicity);
    // DecodeMasterRecord reads movedFromXmaster back as true only when this byte equals 0x20.
    record[m::kMovedFlag] = entry.movedFromXmaster ? 0x20 : 0x00;
    record[m::kSpace] = 0x20;
    return record;
}

EmasterRecord BuildEmasterRecord(const NewEntry& entry) {
    EmasterRecord record{};
    // A moved entry carries two '6' characters at kMovedMark; a new one leaves both bytes zero.
    if (entry.movedFromXmaster) {
        record[e::kMovedMark] = '6';
        record[e::kMovedMark + 1] = '6';
    }
    // New seven-field records leave the bit set zero, as they always have;
    // any other layout, and a record moved over, state theirs.
    if (entry.movedFromXmaster || entry.layout != RecordLayout::Standard())
        record[e::kFieldBits] = entry.layout.Bits();
    // EMASTER holds the full 16-bit file number, unlike MASTER's single byte.
    EncodeU16(record, e::kFileNumber, entry.fileNumber);
    record[e::kFieldCount] = static_cast<std::uint8_t>(entry.layout.FieldCount());
    record[e::kSpace] = 0x20;
    SetEmasterText(record, entry.symbol, entry.name);
    SetEmasterInfo(record, entry.firstDate, entry.lastDate, entry.periodicity);
    return record;
}

XmasterRecord BuildXmasterRecord(const NewEntry& entry) {
    XmasterRecord record{};
    record[x::kMarker] = 0x01;
    SetXmasterText(record, entry.symbol, entry.name);
    EncodeU16(record, x::kFileNumber, entry.fileNumber);
    // The bit set is always written, because XmasterLayout takes the layout from it alone, with no
    // field count to fall back on.
    record[x::kFieldBits] = entry.layout.Bits();
    SetXmasterInfo(record, entry.firstDate, entry.lastDate, entry.periodicity);
    return record;
}

SecurityRecord DecodeEmasterRecord(std::span<const std::uint8_t> record) {
    SecurityRecord security;
    security.symbol = DecodeText(record, e::kSymbol, e::kSymbolWidth);
    security.name = DecodeText(record, e::kName, e::kNameWidth);
    security.periodicity = static_cast<char>(record[e::kPeriodicity]);
    // EMASTER dates are IEEE floats holding the integer date; truncation drops any fraction rather
    // than rounding.
    security.firstDate = TruncateToInt(DecodeIeee(record, e::kFirstDate));
    security.lastDate = TruncateToInt(DecodeIeee(record, e::kLastDate));
    security.fileNumber = DecodeU16(record, e::kFileNumber);
    // The count byte is read as signed, the same way EmasterLayout reads it.
    security.fieldCount = static_cast<std::int8_t>(record[e::kFieldCount]);
    const DeclaredLayout declared = EmasterLayout(record);
    security.layout = declared.layout;
    // An entry is in doubt whenever EmasterLayout produced a message, even though a layout is
    // still returned.
    security.layoutInDoubt = !declared.problem.empty();
    security.extended = false;
    return security;
}

SecurityRecord DecodeXmasterRecord(std::span<const std::uint8_t> record) {
    SecurityRecord security;
    security.symbol = DecodeText(record, x::kSymbol, x::kSymbolWidth);
    security.name = DecodeText(record, x::kName, x::kNameWidth);
    security.periodicity = static_cast<char>(record[x::kPeriodicity]);
    // The last date is decoded first because XmasterFirstDate weighs the first-date candidates
    // against it.
    security.lastDate = static_cast<std::int32_t>(DecodeU32(record, x::kLastDate));
    security.firstDate = XmasterFirstDate(record, security.lastDate);
    security.fileNumber = DecodeU16(record, x::kFileNumber);
    const DeclaredLayout declared = XmasterLayout(record);
    security.layout = declared.layout;
    security.layoutInDoubt = !declared.problem.empty();
    // XMASTER stores no field count, so the count is taken from the declared layout.
    security.fieldCount = security.layout.FieldCount();
    security.extended = true;
    return security;
}

NewEntry DecodeMasterRecord(std::span<const std::uint8_t> record) {
    NewEntry entry;
    const std::string_view symbol = TextField(record, m::kSymbol, m::kSymbolWidth);
    // Cutting at the first space drops the padding; with no space, substr keeps the whole field.
    entry.symbol = std::string(symbol.substr(0, symbol.find(' ')));
    entry.name = DecodeText(record, m::kName, m::kNameWidth);
    // On an all-space name find_last_not_of returns npos, and npos + 1 wraps to 0, so the name
    // becomes empty.
    entry.name.erase(entry.name.find_last_not_of(' ') + 1);
    entry.periodicity = static_cast<char>(record[m::kPeriodicity]);
    entry.fileNumber = record[m::kFileNumber];
    // The MBF bytes are turned back to IEEE and truncated, reversing MbfDate.
    entry.firstDate = TruncateToInt(MbfToIeee(DecodeU32(record, m::kFirstDate)));
    entry.lastDate = TruncateToInt(MbfToIeee(DecodeU32(record, m::kLastDate)));
    entry.movedFromXmaster = record[m::kMovedFlag] == 0x20;
    // An unrecognised field count falls back to the standard layout rather than failing the
    // decode.
    entry.layout =
        RecordLayout::FromCount(record[m::kFieldCount]).value_or(RecordLayout::Standard());
    return entry;
}

DeclaredLayout EmasterLayout(std::span<const std::uint8_t> record) {
    const int count = static_cast<std::int8_t>(record[e::kFieldCount]);
    const std::uint8_t bits = record[e::kFieldBits];
    const auto byCount = RecordLayout::FromCount(count);
    const auto byBits = RecordLayout::FromBits(bits);
    // A recognised count agrees with bits of zero, which is what BuildEmasterRecord writes for new
    // standard-layout records, or with bits naming the same layout.
    if (byCount && (bits == 0 || byBits == byCount)) return {*byCount, ""};
    // Readers that go by MASTER take the count's own fields, not these.
    if (byBits && byCount && byBits->FieldCount() == count)
        return {*byBits, "its index declares the field set " + HexByte(bits) + " (" +
                             byBits->Describe() + "), but " + std::to_string(count) +
                             " price fields, which readers that go by MASTER take as " +
                             byCount->Describe()};
    // Only the count is unrecognised here, but the bits' field count equals it, so the bits are
    // taken with no message.
    if (byBits && byBits->FieldCount() == count) return {*byBits, ""};
    const std::string declared = "its index declares " + std::to_string(count) + " price fields";
    // A recognised count wins over bits that name another field count or nothing; the bits'
    // description is added only when they name a layout.
    if (byCount)
        return {*byCount, declared + " but the field set " + HexByte(bits) +
                              (byBits ? " (" + byBits->Describe() + ")" : "")};
    // Only the bits name a layout, so it is taken, and the message carries the count that does not
    // match it.
    if (byBits)
        return {*byBits,
                declared + " and the field set " + HexByte(bits) + " (" + byBits->Describe() + ")"};
    // Neither names a layout, so the standard one is used; a zero bit set is left out of the
    // message.
    return {RecordLayout::Standard(), declared +
                                          (bits ? " and the field set " + HexByte(bits) : "") +
                                          "; its bars are read as seven fields"};
}

DeclaredLayout XmasterLayout(std::span<const std::uint8_t> record) {
    const std::uint8_t bits = record[x::kFieldBits];
    // Any recognised bit set is accepted with no message; otherwise the standard layout is
    // returned with one.
    if (const auto layout = RecordLayout::FromBits(bits)) return {*layout, ""};
    return {RecordLayout::Standard(), "its index declares the field set " + HexByte(bits) +
                                          "; its bars are read as seven fields"};
}

std::string MasterLayoutProblem(std::span<const std::uint8_t> master, RecordLayout layout) {
    // Unlike EmasterLayout, this function reads the count byte as unsigned.
    const int count = master[m::kFieldCount];
    const int length = master[m::kRecordLength];
    // Both bytes must match: a count of 7 whose length differs from layout.RecordSize() still
    // yields a message.
    if (count == layout.FieldCount() && length == static_cast<int>(layout.RecordSize())) return "";
    return "MASTER declares " + std::to_string(count) + " price fields of " +
           std::to_string(length) + " bytes, EMASTER " + std::to_string(layout.FieldCount()) +
           " (" + layout.Describe() + ")";
}

// Lookups compare the symbol fields in place: a writer searches them often.
bool MasterSymbolMatches(std::span<const std::uint8_t> record, const std::string& symbol) {
    const std::string_view stored = TextField(record, m::kSymbol, m::kSymbolWidth);
    // The stored symbol is cut at its first space before the case-insensitive compare, the same
    // rule DecodeMasterRecord applies.
    return EqualsNoCase(stored.substr(0, stored.find(' ')), symbol);
}

bool EmasterSymbolMatches(std::span<const std::uint8_t> record, const std::string& symbol) {
    // EMASTER and XMASTER symbols are compared as TextField returns them, with no space trimming.
    return EqualsNoCase(TextField(record, e::kSymbol, e::kSymbolWidth), symbol);
}

bool XmasterSymbolMatches(std::span<const std::uint8_t> record, const std::string& symbol) {
    return EqualsNoCase(TextField(record, x::kSymbol, x::kSymbolWidth), symbol);
}

void SetMasterText(std::span<std::uint8_t> record, const std::string& symbol,
                   const std::string& name) {
    // Builders and edits both go through these writers, so text is fitted to the same fixed widths
    // either way.
    EncodeText(record, m::kSymbol, m::kSymbolWidth, symbol);
    EncodeText(record, m::kName, m::kNameWidth, name);
}

void SetEmasterText(std::span<std::uint8_t> record, const std::string& symbol,
                    const std::string& name) {
    EncodeText(record, e::kSymbol, e::kSymbolWidth, symbol);
    EncodeText(record, e::kName, e::kNameWidth, name);
}

void SetXmasterText(std::span<std::uint8_t> record, const std::string& symbol,
                    const std::string& name) {
    EncodeText(record, x::kSymbol, x::kSymbolWidth, symbol);
    EncodeText(record, x::kName, x::kNameWidth, name);
}

void SetMasterInfo(std::span<std::uint8_t> record, std::int32_t first, std::int32_t last,
                   char periodicity) {
    // Both dates go through MbfDate, which DecodeMasterRecord reverses.
    EncodeU32(record, m::kFirstDate, MbfDate(first));
    EncodeU32(record, m::kLastDate, MbfDate(last));
    record[m::kPeriodicity] = Byte(UpperPeriodicity(periodicity));
}

void SetEmasterInfo(std::span<std::uint8_t> record, std::int32_t first, std::int32_t last,
                    char periodicity) {
    record[e::kPeriodicity] = Byte(UpperPeriodicity(periodicity));
    // The dates are stored as IEEE floats of the integer value, which DecodeEmasterRecord
    // truncates back.
    EncodeIeee(record, e::kFirstDate, static_cast<float>(first));
    EncodeIeee(record, e::kLastDate, static_cast<float>(last));
}

void SetXmasterInfo(std::span<std::uint8_t> record, std::int32_t first, std::int32_t last,
                    char periodicity) {
    record[x::kPeriodicity] = Byte(UpperPeriodicity(periodicity));
    // Every first-date slot is rewritten with the same value, so both slots XmasterFirstDate reads
    // agree after an edit.
    SetXmasterDates(record, first, last);
}

}  // namespace corvane
