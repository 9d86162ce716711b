#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "store/Layout.h"
#include "store/RecordLayout.h"
#include "store/SecurityRecord.h"

namespace corvane {

using MasterRecord = std::array<std::uint8_t, layout::master::kRecordSize>;
using EmasterRecord = std::array<std::uint8_t, layout::emaster::kRecordSize>;
using XmasterRecord = std::array<std::uint8_t, layout::xmaster::kRecordSize>;

// What a new index record says. Dates: CYYMMDD for the low files, YYYYMMDD
// for XMASTER.
struct NewEntry {
    std::string symbol;
    std::string name;
    char periodicity = 'D';
    std::uint16_t fileNumber = 0;
    std::int32_t firstDate = 0;
    std::int32_t lastDate = 0;
    bool movedFromXmaster = false;  // marks the low records as MetaStock does for moved entries
    RecordLayout layout = RecordLayout::Standard();
};

MasterRecord BuildMasterRecord(const NewEntry& entry);
EmasterRecord BuildEmasterRecord(const NewEntry& entry);
XmasterRecord BuildXmasterRecord(const NewEntry& entry);

SecurityRecord DecodeEmasterRecord(std::span<const std::uint8_t> record);
// What a MASTER record says of its entry, for a repair that keeps an entry
// EMASTER lost: its symbol up to the first space, its name without trailing
// spaces, its layout from its field count.
NewEntry DecodeMasterRecord(std::span<const std::uint8_t> record);

// The layout of an entry's price records as its index record declares it,
// and what is wrong with that declaration (empty when nothing is). A low
// entry declares a field count and, where it is not zero, a field bit set;
// an extended entry a bit set alone. Where they disagree the count is
// taken, as readers that go by MASTER do; where neither is usable, seven
// fields, the only layout readers agree on.
struct DeclaredLayout {
    RecordLayout layout = RecordLayout::Standard();
    std::string problem;
};
DeclaredLayout EmasterLayout(std::span<const std::uint8_t> record);
DeclaredLayout XmasterLayout(std::span<const std::uint8_t> record);
// What a MASTER record's record length and field count say against the
// layout its EMASTER record declares; empty when they agree.
std::string MasterLayoutProblem(std::span<const std::uint8_t> master, RecordLayout layout);
// The first date comes from offset 104, or from the copy at 108 when the one
// at 104 is not a plausible first date (MetaStock leaves 1900-01-01 there) and
// the one at 108 is: a calendar day after 1900-01-01, not after the last date.
SecurityRecord DecodeXmasterRecord(std::span<const std::uint8_t> record);

// Lookup rules: MASTER symbols end at the first space or NUL (other programs
// pad with spaces), EMASTER and XMASTER symbols at the first NUL. Case is
// ignored.
bool MasterSymbolMatches(std::span<const std::uint8_t> record, const std::string& symbol);
bool EmasterSymbolMatches(std::span<const std::uint8_t> record, const std::string& symbol);
bool XmasterSymbolMatches(std::span<const std::uint8_t> record, const std::string& symbol);

// Field writers used by rename and update.
void SetMasterText(std::span<std::uint8_t> record, const std::string& symbol,
                   const std::string& name);
void SetEmasterText(std::span<std::uint8_t> record, const std::string& symbol,
                    const std::string& name);
void SetXmasterText(std::span<std::uint8_t> record, const std::string& symbol,
                    const std::string& name);
void SetMasterInfo(std::span<std::uint8_t> record, std::int32_t first, std::int32_t last,
                   char periodicity);
void SetEmasterInfo(std::span<std::uint8_t> record, std::int32_t first, std::int32_t last,
                    char periodicity);
void SetXmasterInfo(std::span<std::uint8_t> record, std::int32_t first, std::int32_t last,
                    char periodicity);

char UpperPeriodicity(char periodicity);

}  // namespace corvane
