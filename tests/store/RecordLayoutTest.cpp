/*
 * Checks RecordLayout, which is built from a field count or a field bit set and which names,
 * sizes, encodes and decodes price records. It then checks how the store keeps each layout when
 * reading, appending, rebuilding, renaming, adding and deleting in hand-made directories.
 * LayoutDirectoryTest writes one entry of each layout into both the low files and XMASTER. Each
 * change is then checked against the raw index bytes, against CheckDirectory and CheckStore, and
 * against an independent reader. The last tests cover layouts the store must treat as in doubt,
 * which it reports and refuses to write or repair by.
 */
#include <gmock/gmock.h>

#include "store/Coding.h"
#include "store/RecordLayout.h"
#include "store/StoreCheck.h"
#include "support/DataDirBuilder.h"
#include "support/DirectoryCheck.h"
#include "support/HandMadeDirectory.h"
#include "support/StoreFixture.h"

namespace corvane::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// A null field text means the factory must return no layout. Counts 5 to 8 are accepted and 4 and
// 9 are not. RecordSize is four bytes per field, so 5 fields give 20 and 8 give 32.
TEST(RecordLayoutTest, CountsAndBitSetsNameTheFieldsInRecordOrder) {
    struct Case {
        std::optional<RecordLayout> layout;
        const char* fields;  // nullptr: no layout
        std::size_t recordSize;
    };
    const Case cases[] = {
        {RecordLayout::FromCount(4), nullptr, 0},
        {RecordLayout::FromCount(5), "date, high, low, close, volume", 20},
        {RecordLayout::FromCount(6), "date, open, high, low, close, volume", 24},
        {RecordLayout::FromCount(7), "date, open, high, low, close, volume, open interest", 28},
        {RecordLayout::FromCount(8), "date, time, open, high, low, close, volume, open interest",
         32},
        {RecordLayout::FromCount(9), nullptr, 0},
        {RecordLayout::FromBits(0xBF), "date, time, open, high, low, close, volume", 28},
        {RecordLayout::FromBits(0x7E), nullptr, 0},  // no date
        {RecordLayout::FromBits(0x0F), nullptr, 0},  // four fields
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields ? c.fields : "none");
        ASSERT_EQ(c.layout.has_value(), c.fields != nullptr);
        if (!c.layout) continue;
        EXPECT_EQ(c.layout->Describe(), c.fields);
        EXPECT_EQ(c.layout->RecordSize(), c.recordSize);
    }
    // The seven-field layout is the standard one.
    EXPECT_EQ(RecordLayout::FromCount(7), RecordLayout::Standard());
}

TEST(RecordLayoutTest, FieldsStandInRecordOrderAndMissingOnesReadZero) {
    const auto layout = *RecordLayout::FromCount(8);
    PriceBar bar{1050315, 1.5f, 2.5f, 0.75f, 2.0f, 1000.0f, 7.0f};
    bar.time = 93000;
    std::vector<std::uint8_t> record(layout.RecordSize());
    ASSERT_TRUE(layout.Encode(bar, record));
    // Date, time, open, high: the time sits between the date and the open.
    EXPECT_EQ(TruncateToInt(MbfToIeee(DecodeU32(record, 4))), 93000);
    EXPECT_EQ(MbfToIeee(DecodeU32(record, 8)), 1.5f);
    const PriceBar back = layout.Decode(record);
    EXPECT_EQ(back.date, bar.date);
    EXPECT_EQ(back.time, bar.time);
    EXPECT_EQ(back.open, bar.open);
    EXPECT_EQ(back.openInterest, bar.openInterest);

    // The five-field layout has no open, time or open interest; decoding fills them with zero,
    // while the fields it does hold survive.
    const auto five = *RecordLayout::FromCount(5);
    std::vector<std::uint8_t> short_(five.RecordSize());
    ASSERT_TRUE(five.Encode(bar, short_));
    const PriceBar lean = five.Decode(short_);
    EXPECT_EQ(lean.open, 0.0f);
    EXPECT_EQ(lean.openInterest, 0.0f);
    EXPECT_EQ(lean.time, 0);
    EXPECT_EQ(lean.high, 2.5f);
    EXPECT_EQ(lean.volume, 1000.0f);
}

// Directories laid out byte by byte as MetaStock writes them, one entry of
// each layout in the low files and in XMASTER, read and changed by the store
// and compared with what an independent reader makes of them.
class LayoutDirectoryTest : public StoreFixture {
protected:
    void SetUp() override {
        // One low entry per field count; the true argument and the 'I' mark the eight-field
        // entries as intraday.
        low_ = {{"FIVE", "Five fields", kFiveFields, DistinctBars(30, 20050103)},
                {"SIX", "Six fields", kSixFields, DistinctBars(40, 20050103)},
                {"SEVEN", "Seven fields", kSevenFields, DistinctBars(20, 20050103)},
                {"INTRA", "Intraday", kEightFields, DistinctBars(12, 20050103, true), 'I'}};
        extended_ = {
            {"XFIVE", "Extended five fields here ok!", kFiveFields, DistinctBars(25, 20060102)},
            {"XSIX", "Extended six", kSixFields, DistinctBars(35, 20060102)},
            {"XINTRA", "Extended intraday", kEightFields, DistinctBars(9, 20060102, true), 'I'},
            {"XTIMED", "Intraday without OI", 0xBF, DistinctBars(6, 20060102, true), 'I'}};
        WriteHandMadeDirectory(Dir(), low_, extended_);
    }

    // Low entries first, then extended, which is the order in which Entries lists them.
    std::vector<HandMadeEntry> All() const {
        std::vector<HandMadeEntry> all = low_;
        all.insert(all.end(), extended_.begin(), extended_.end());
        return all;
    }

    // Converts store bars into the independent reader's form, with long dates.
    static std::vector<DecodedBar> AsDecoded(const std::vector<PriceBar>& bars) {
        std::vector<DecodedBar> decoded;
        for (const PriceBar& bar : bars)
            decoded.push_back({ToLongDate(bar.date), bar.time, bar.open, bar.high, bar.low,
                               bar.close, bar.volume, bar.openInterest});
        return decoded;
    }

    // Every bar the store reads equals what the independent reader reads.
    void ExpectStoreReadsAsIndependentReader() {
        const auto independent = DecodeAllBars(Dir());
        for (const SecurityRecord& entry : Entries()) {
            SCOPED_TRACE(entry.symbol);
            // at() throws if the independent reader found no bars for an entry that the store
            // lists.
            EXPECT_EQ(AsDecoded(Bars(entry.symbol)), independent.at(entry.symbol));
        }
    }

    std::vector<HandMadeEntry> low_, extended_;
};

TEST_F(LayoutDirectoryTest, EveryLayoutReadsAsItWasWritten) {
    // The hand-made directory must pass the directory check before anything is read from it.
    ASSERT_EQ(CheckDirectory(Dir()), std::vector<std::string>{});
    const auto entries = Entries();
    const auto all = All();
    ASSERT_EQ(entries.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].symbol);
        EXPECT_EQ(entries[i].layout.Bits(), all[i].fields);
        EXPECT_EQ(entries[i].name, all[i].name.substr(0, entries[i].extended ? 29 : 16));
        // Compared with AsStored of the written bars under the entry's field set, not with the
        // bars as written.
        EXPECT_EQ(AsDecoded(Bars(all[i].symbol)), AsStored(all[i].bars, all[i].fields));
        // The one-read path of conversions and analytics reads the same.
        std::vector<PriceBar> whole;
        // The one-read path runs on its own reader, opened and closed for each entry.
        ASSERT_EQ(reader_.Open(Dir()), Result::Ok);
        ASSERT_EQ(reader_.ReadBarsBySymbol(all[i].symbol, whole), Result::Ok);
        reader_.Close();
        EXPECT_EQ(AsDecoded(whole), AsStored(all[i].bars, all[i].fields));
    }
    ExpectStoreReadsAsIndependentReader();
    EXPECT_EQ(CheckStore(Dir()).findings, std::vector<std::string>{});
    EXPECT_TRUE(prompt_.shown.empty());
}

TEST_F(LayoutDirectoryTest, AppendsAndRebuildsKeepTheEntrysLayout) {
    struct Case {
        const char* symbol;
        const char* file;
        std::size_t recordSize;
        bool rebuild;
    };
    // An append and a rebuild in each of the low and extended files, with 20-byte five-field and
    // 24-byte six-field records.
    const Case cases[] = {{"FIVE", "F1.DAT", 20, false},
                          {"SIX", "F2.DAT", 24, true},
                          {"XSIX", "F257.MWD", 24, false},
                          {"XFIVE", "F256.MWD", 20, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        const auto before = Bars(c.symbol);
        ASSERT_EQ(writer_.Open(Dir()), Result::Ok);
        ASSERT_EQ(writer_.OpenPriceFileForWrite(c.symbol, c.rebuild), Result::Ok);
        std::vector<PriceBar> bars = c.rebuild ? before : std::vector<PriceBar>{};
        for (int k = 0; k < 3; ++k) bars.push_back(MakeBar(1070102 + k, 50.0f + k));
        // Neither five nor six fields hold open interest, so the 99 must read back as zero.
        bars.back().openInterest = 99;  // the entry cannot hold it
        ASSERT_EQ(writer_.AppendBars(bars), Result::Ok);
        ASSERT_EQ(writer_.ClosePriceFile(), Result::Ok);
        writer_.Close();
        const auto after = Bars(c.symbol);
        ASSERT_EQ(after.size(), before.size() + 3);
        // Records fill the file after one leading record, e.g. FIVE's 30 + 3 bars give (33 + 1) *
        // 20 = 680 bytes.
        EXPECT_EQ(SizeOf(c.file), (after.size() + 1) * c.recordSize);
        EXPECT_EQ(after.back().openInterest, 0.0f);
        EXPECT_EQ(after.back().close, 52.0f);
    }
    EXPECT_EQ(CheckDirectory(Dir()), std::vector<std::string>{});
    ExpectStoreReadsAsIndependentReader();
}

TEST_F(LayoutDirectoryTest, IntradayEntriesAreNeverWrittenWithDailyBars) {
    // INTRA is the fourth low entry (F4.DAT), and XINTRA the third extended one (256, 257, then
    // F258.MWD).
    for (const auto& [symbol, file] : {std::pair{"INTRA", "F4.DAT"}, {"XINTRA", "F258.MWD"}}) {
        SCOPED_TRACE(symbol);
        const auto bytes = Bytes(file);
        ASSERT_EQ(writer_.Open(Dir()), Result::Ok);
        // A rebuild of an intraday entry is refused, and the failure names the eight-field layout.
        EXPECT_EQ(writer_.OpenPriceFileForWrite(symbol, true), Result::Failed);
        EXPECT_THAT(writer_.LastFailure(),
                    HasSubstr("intraday records (date, time, open, high, low, close, volume, "
                              "open interest)"));
        // Opened to look at, it refuses every bar.
        ASSERT_EQ(writer_.OpenPriceFileForWrite(symbol, false), Result::Ok);
        EXPECT_EQ(writer_.AppendBar(MakeBar(1070102, 5)), Result::Failed);
        EXPECT_EQ(writer_.OverwriteLastBar(MakeBar(1070102, 5)), Result::Failed);
        EXPECT_EQ(writer_.ClosePriceFile(), Result::Ok);
        writer_.Close();
        EXPECT_EQ(Bytes(file), bytes);
    }
    EXPECT_EQ(CheckDirectory(Dir()), std::vector<std::string>{});
}

TEST_F(LayoutDirectoryTest, IndexChangesKeepEveryEntrysLayout) {
    const auto master = Bytes("MASTER");
    ASSERT_EQ(writer_.Open(Dir()), Result::Ok);
    ASSERT_EQ(writer_.RenameSecurity("SIX", "Renamed six", "SIX2"), Result::Ok);
    ASSERT_EQ(writer_.RenameSecurity("XINTRA", "Renamed intraday", "XI2"), Result::Ok);
    ASSERT_EQ(writer_.UpdateSecurityInfo("FIVE", 1050103, 1050201, 'D'), Result::Ok);
    ASSERT_EQ(writer_.AddSecurity("NEW", "New", 'D'), Result::Ok);
    writer_.Close();
    // MASTER's layout bytes of the renamed entry are as they were.
    EXPECT_EQ(Bytes("MASTER")[53 * 2 + 3], master[53 * 2 + 3]);
    EXPECT_EQ(Bytes("MASTER")[53 * 2 + 4], 6);
    const auto entries = Entries();
    EXPECT_EQ(entries[1].layout.Bits(), kSixFields);
    EXPECT_EQ(entries[4].symbol, "NEW");
    // A newly added entry gets the standard seven-field layout.
    EXPECT_EQ(entries[4].layout, RecordLayout::Standard());
    EXPECT_EQ(Bars("XI2").size(), 9u);
    // The rename keeps XI2's intraday times, such as 120000 on its second bar.
    EXPECT_EQ(Bars("XI2")[1].time, 120000);
    ExpectStoreReadsAsIndependentReader();
}

// With 255 low entries, deleting one moves the first extended entry into the
// low files: its six-field layout goes with it into MASTER and EMASTER.
TEST(LayoutMoveTest, AnExtendedEntryMovedIntoTheLowFilesTakesItsLayout) {
    TempDir dir;
    std::vector<HandMadeEntry> low;
    // 255 low entries fill the low files, so XSIX is the only extended entry.
    for (int i = 1; i <= 255; ++i)
        low.push_back({"L" + std::to_string(i), "Low", kSevenFields, DistinctBars(2, 20050103)});
    const std::vector<HandMadeEntry> extended = {
        {"XSIX", "Extended six", kSixFields, DistinctBars(30, 20060102)}};
    WriteHandMadeDirectory(dir.Path(), low, extended);
    const auto bars = DecodeAllBars(dir.Path()).at("XSIX");
    RecordingPrompt prompt;
    FixedClock clock;
    StoreWriter writer(prompt, clock);
    ASSERT_EQ(writer.Open(dir.Path()), Result::Ok);
    ASSERT_EQ(writer.DeleteSecurity("L1"), Result::Ok);
    writer.Close();
    const auto master = ReadBytes(dir.Path() / "MASTER");
    const auto emaster = ReadBytes(dir.Path() / "EMASTER");
    // MASTER records are 53 bytes and EMASTER records 192, each after a header of the same size,
    // so the 255th record starts at size times 255.
    const std::size_t m = 53 * 255, e = 192 * 255;  // the last low records
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&emaster[e + 11])), "XSIX");
    // MASTER byte 3 holds the record size, 24 for six fields, and byte 4 holds the count. EMASTER
    // holds the count at byte 6 and the bit set at byte 7.
    EXPECT_EQ(master[m + 3], 24);
    EXPECT_EQ(master[m + 4], 6);
    EXPECT_EQ(emaster[e + 6], 6);
    EXPECT_EQ(emaster[e + 7], kSixFields);
    // The move leaves every bar of XSIX as it was.
    EXPECT_EQ(DecodeAllBars(dir.Path()).at("XSIX"), bars);
    EXPECT_EQ(CheckDirectory(dir.Path()), std::vector<std::string>{});

    // A first extended entry whose field set holds no date would move down
    // as a sure seven-field entry: the delete is refused, nothing changes.
    TempDir doubtful;
    WriteHandMadeDirectory(doubtful.Path(), low,
                           {{"XBAD", "No date bit", 0x3E, DistinctBars(30, 20060102)}});
    const auto xmaster = ReadBytes(doubtful.Path() / "XMASTER");
    ASSERT_EQ(writer.Open(doubtful.Path()), Result::Ok);
    EXPECT_EQ(writer.DeleteSecurity("L1"), Result::Failed);
    EXPECT_NE(writer.LastFailure().find("XBAD, which would take the freed place, is in doubt"),
              std::string::npos)
        << writer.LastFailure();
    writer.Close();
    EXPECT_EQ(ReadBytes(doubtful.Path() / "XMASTER"), xmaster);
    // All 255 low entries and XBAD remain, 256 in all.
    EXPECT_EQ(ReadEntries(doubtful.Path()).size(), 256u);
}

TEST_F(LayoutDirectoryTest, ALayoutTheIndexContradictsIsReportedAndNeverWritten) {
    struct Case {
        // The low byte, the count, lands at offset 6 and the high byte, the bit set, at 7, as the
        // case values show: kSixFields << 8 | 7 is count 7 with set 0x3F.
        std::uint16_t countAndBits;  // EMASTER offsets 6 and 7 of SIX
        const char* finding;
    };
    const Case cases[] = {
        {kSixFields << 8 | 7,
         "SIX (F2.DAT): its index declares 7 price fields but the field set 0x3F (date, open, "
         "high, low, close, volume)"},
        // Six fields by count and by bit set, but not the same six.
        {0x5F << 8 | 6,
         "SIX (F2.DAT): its index declares the field set 0x5F (date, high, low, close, volume, "
         "open interest), but 6 price fields"},
    };
    const auto emaster = Bytes("EMASTER");
    const auto bytes = Bytes("F2.DAT");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.finding);
        // The original EMASTER is written back before each case, so the two contradictions never
        // stack.
        WriteBytes(PathOf("EMASTER"), emaster);
        // EMASTER records are 192 bytes after a 192-byte header, so 192 * 2 is SIX's record.
        SetU16("EMASTER", 192 * 2 + 6, c.countAndBits);
        EXPECT_THAT(CheckStore(Dir()).findings, Contains(HasSubstr(c.finding)));
        ASSERT_EQ(writer_.Open(Dir()), Result::Ok);
        ASSERT_EQ(writer_.OpenPriceFileForWrite("SIX", false), Result::Ok);
        EXPECT_EQ(writer_.AppendBar(MakeBar(1070102, 5)), Result::Failed);
        EXPECT_THAT(writer_.LastFailure(), HasSubstr("the record layout of SIX is in doubt"));
        (void)writer_.ClosePriceFile();
        writer_.Close();
        EXPECT_EQ(Bytes("F2.DAT"), bytes);
        // Readers say so, and a paste refuses to copy it as if it were sure.
        EXPECT_EQ(reader_.Open(Dir()), Result::Ok);
        EXPECT_TRUE(reader_.SeekSymbol("SIX"));
        EXPECT_TRUE(reader_.CurrentSecurity().layoutInDoubt);
        reader_.Close();
    }
}

// A price file read by a layout it was not written in gives bars that fail
// the check: a repair must not date the entry by them.
TEST_F(LayoutDirectoryTest, RepairNeverDatesAnEntryByBarsThatFailTheCheck) {
    // XMASTER records are 150 bytes after the header, so 150 * 2 is XSIX. Setting the field set at
    // offset 70 to seven fields makes its 35 six-field records, 36 * 24 = 864 bytes, read as
    // 28-byte records.
    SetU16("XMASTER", 150 * 2 + 70, kSevenFields);  // XSIX's six-field records read as seven
    SetU32("XMASTER", 150 * 2 + 116, 20060301);     // and its last date off its bars
    const auto xmaster = Bytes("XMASTER");
    const auto findings = CheckStore(Dir()).findings;
    // The check finds that the header's count of 35 bars disagrees with a file read as seven
    // fields.
    EXPECT_THAT(findings, Contains(HasSubstr("XSIX (F257.MWD): its header counts 35 bars")));
    const RepairReport repair = RepairStore(Dir(), std::chrono::milliseconds(0));
    ASSERT_EQ(repair.result, Result::Ok) << repair.failure;
    for (const std::string& line : repair.done)
        EXPECT_THAT(line, ::testing::Not(HasSubstr("XSIX")));
    EXPECT_EQ(Bytes("XMASTER"), xmaster);
}

}  // namespace
}  // namespace corvane::test
