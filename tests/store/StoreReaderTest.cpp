/*
 * Exercises the read side of the store on directories the fixture's writer builds, then alters by
 * hand. The reader counts down entries as it steps through them, and extended entries follow the
 * 255 low ones with eight-digit dates. Symbol search only moves forward, while the entry table
 * finds any symbol and gives the same results and messages. File names match in any case.
 * `OverstatedCountTest` shows that readers trust the records actually present rather than header
 * counts, and that a writer refuses such counts until a repair sets them from the records.
 */
#include <gmock/gmock.h>

#include "store/Coding.h"
#include "store/StoreCheck.h"
#include "support/StoreFixture.h"

namespace corvane::test {
namespace {

using ::testing::ElementsAre;

class StoreReaderTest : public StoreFixture {};

// The remaining count starts at the number of entries. `NextSecurity` moves to the next entry and
// lowers the count, so the getters then describe entry 1. The first date is two years before the
// fixture clock's 15 March 2005, in the short form: year 2003 becomes 103, giving 1030315.
TEST_F(StoreReaderTest, CountsDownTheEntries) {
    CreateAndOpen();
    AddSecurities(2);
    writer_.Close();
    ASSERT_EQ(reader_.Open(Dir()), Result::Ok);
    EXPECT_EQ(reader_.GetRemainingSecurities(), 2);
    reader_.NextSecurity();
    EXPECT_EQ(reader_.GetRemainingSecurities(), 1);
    EXPECT_EQ(reader_.GetSymbol(), "S1");
    EXPECT_EQ(reader_.GetName(), "Name 1");
    EXPECT_EQ(reader_.GetPeriodicity(), 'D');
    EXPECT_EQ(reader_.GetFieldCount(), 7);
    EXPECT_EQ(reader_.GetFirstDate(), 1030315);
    EXPECT_EQ(reader_.GetPriceFileName(), "F1.DAT");
    reader_.NextSecurity();
    EXPECT_EQ(reader_.GetRemainingSecurities(), 0);
    reader_.Close();
}

// Indices 0 to 254 are the 255 low entries. From 255 on, entries are extended, carry the long date
// 20030315, use file number i+1 (256 upward) and end in ".MWD".
TEST_F(StoreReaderTest, ExtendedEntriesComeLastInLongDateForm) {
    CreateAndOpen();
    AddSecurities(258);
    writer_.Close();
    const auto entries = Entries();
    ASSERT_EQ(entries.size(), 258u);
    EXPECT_FALSE(entries[254].extended);
    EXPECT_EQ(entries[254].firstDate, 1030315);
    for (int i = 255; i < 258; ++i) {
        EXPECT_TRUE(entries[i].extended);
        EXPECT_EQ(entries[i].firstDate, 20030315);
        EXPECT_EQ(entries[i].fileNumber, i + 1);
        EXPECT_TRUE(entries[i].PriceFileName().ends_with(".MWD"));
    }
}

// "s2" finds S2 regardless of case. S1 lies behind the current position, so the next search fails
// and shows one message.
TEST_F(StoreReaderTest, SearchOnlyGoesForward) {
    CreateAndOpen();
    AddSecurities(3);
    writer_.Close();
    ASSERT_EQ(reader_.Open(Dir()), Result::Ok);
    ASSERT_EQ(reader_.OpenPriceFileBySymbol("s2"), Result::Ok);
    reader_.ClosePriceFile();
    EXPECT_EQ(reader_.OpenPriceFileBySymbol("S1"), Result::Failed);
    reader_.Close();
    ASSERT_EQ(prompt_.shown.size(), 1u);
    EXPECT_EQ(prompt_.shown[0].text, "Can not find security: S1");
    EXPECT_EQ(prompt_.shown[0].caption, "Vaultix");
}

// The index still opens; the missing file is reported only when its price file is opened.
TEST_F(StoreReaderTest, MissingPriceFileIsReported) {
    CreateAndOpen();
    AddSecurities(1);
    writer_.Close();
    std::filesystem::remove(PathOf("F1.DAT"));
    ASSERT_EQ(reader_.Open(Dir()), Result::Ok);
    EXPECT_EQ(reader_.OpenPriceFileBySymbol("S1"), Result::Failed);
    EXPECT_THAT(prompt_.Texts(), ElementsAre("Can not open security file."));
}

// Three bars dated 1050315 to 1050317. After the third read nothing remains, and the getters
// describe the last bar.
TEST_F(StoreReaderTest, ReadsBarsToTheEnd) {
    CreateAndOpen();
    AddSecurities(1);
    AppendBars("S1", 3, 1050315);
    writer_.Close();
    ASSERT_EQ(reader_.Open(Dir()), Result::Ok);
    ASSERT_EQ(reader_.OpenPriceFileBySymbol("S1"), Result::Ok);
    EXPECT_EQ(reader_.GetBarCount(), 3);
    for (int i = 0; i < 3; ++i) reader_.ReadNextBar();
    EXPECT_EQ(reader_.GetRemainingBars(), 0);
    EXPECT_EQ(reader_.GetBarDate(), 1050317);
    EXPECT_EQ(reader_.GetBarClose(), 12.0f);
    EXPECT_EQ(reader_.GetBarHigh(), 13.0f);
    EXPECT_EQ(reader_.GetBarOpenInterest(), 0.0f);
}

// A run over many symbols reads the entries once and finds each symbol in
// that table: the same entry, bars and messages as a search, wherever the
// walk stands.
TEST_F(StoreReaderTest, EntryTableFindsAnySymbolWithTheSearchsResults) {
    CreateAndOpen();
    AddSecurities(258);
    AppendBars("S1", 2);
    AppendBars("S257", 4, 1060101);
    writer_.Close();
    // S3's price file is gone, so reading S3 must report a file that cannot be opened.
    std::filesystem::remove(PathOf("F3.DAT"));
    // S2 renamed to S1 by another program: the first entry of a symbol wins.
    auto emaster = Bytes("EMASTER");
    // Record 2 starts at 192*2 and its symbol at offset 11, so S2 is now named "s1" as well.
    EncodeText(emaster, 192 * 2 + 11, 14, "s1");
    WriteBytes(PathOf("EMASTER"), emaster);
    const auto entries = Entries();
    ASSERT_EQ(reader_.Open(Dir()), Result::Ok);
    // The reader's own list must match the fixture's, entry by entry.
    const auto all = reader_.ReadAllEntries();
    ASSERT_EQ(all.size(), entries.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].symbol, entries[i].symbol);
        EXPECT_EQ(all[i].PriceFileName(), entries[i].PriceFileName());
        EXPECT_EQ(all[i].firstDate, entries[i].firstDate);
    }
    // These positions cover both sides of the low/extended boundary (254 and 255) and the last
    // entry (257).
    for (const int position : {0, 1, 254, 255, 257}) {
        ASSERT_TRUE(reader_.SeekEntry(position)) << position;
        EXPECT_EQ(reader_.GetPriceFileName(), entries[position].PriceFileName());
    }
    EXPECT_FALSE(reader_.SeekEntry(258));
    EXPECT_FALSE(reader_.SeekEntry(-1));

    while (reader_.GetRemainingSecurities() > 0) reader_.NextSecurity();
    reader_.LoadEntryTable();
    std::vector<PriceBar> bars;
    ASSERT_EQ(reader_.ReadBarsBySymbol("s257", bars), Result::Ok);
    EXPECT_EQ(reader_.GetSymbol(), "S257");
    const auto stored = Bars("S257");
    ASSERT_EQ(bars.size(), 4u);
    for (std::size_t i = 0; i < bars.size(); ++i) EXPECT_EQ(bars[i].date, stored[i].date);
    EXPECT_EQ(bars[3].close, stored[3].close);
    // Two entries now answer to S1, and the first (F1.DAT, with its 2 bars) wins.
    ASSERT_EQ(reader_.ReadBarsBySymbol("S1", bars), Result::Ok);
    EXPECT_EQ(reader_.GetPriceFileName(), "F1.DAT");
    EXPECT_EQ(bars.size(), 2u);
    // S4 has an empty price file, so it opens with zero bars.
    ASSERT_EQ(reader_.OpenPriceFileBySymbol("S4"), Result::Ok);
    EXPECT_EQ(reader_.GetBarCount(), 0);
    reader_.ClosePriceFile();
    EXPECT_EQ(reader_.ReadBarsBySymbol("S3", bars), Result::Failed);
    // A failed lookup leaves `bars` empty.
    EXPECT_EQ(reader_.ReadBarsBySymbol("NOPE", bars), Result::Failed);
    EXPECT_TRUE(bars.empty());
    EXPECT_THAT(prompt_.Texts(),
                ElementsAre("Can not open security file.", "Can not find security: NOPE"));
}

TEST_F(StoreReaderTest, DataDirectoryTestNeedsOnlyEmaster) {
    // A 192-byte EMASTER of zeros, a header and nothing else.
    WriteBytes(PathOf("EMASTER"), std::vector<std::uint8_t>(192, 0));
    EXPECT_TRUE(StoreReader::IsDataDirectory(Dir()));
    // Being recognised as a data directory is not enough for `Open` to succeed.
    EXPECT_EQ(reader_.Open(Dir()), Result::Failed);
    EXPECT_FALSE(StoreReader::IsDataDirectory(Dir() / "elsewhere"));
}

TEST_F(StoreReaderTest, FileNamesMatchWhateverTheirCase) {
    CreateAndOpen();
    AddSecurities(256);
    AppendBars("S1", 2);
    writer_.Close();
    // Every index file and one price file get names in other cases.
    std::filesystem::rename(PathOf("MASTER"), PathOf("master"));
    std::filesystem::rename(PathOf("EMASTER"), PathOf("Emaster"));
    std::filesystem::rename(PathOf("XMASTER"), PathOf("xMaster"));
    std::filesystem::rename(PathOf("F1.DAT"), PathOf("f1.dat"));
    EXPECT_EQ(Entries().size(), 256u);
    EXPECT_EQ(Bars("S1").size(), 2u);
    // The writer finds them too and keeps their names.
    ASSERT_EQ(writer_.Open(Dir()), Result::Ok);
    AppendBars("S1", 1);
    ASSERT_EQ(writer_.DeleteSecurity("S256"), Result::Ok);
    writer_.Close();
    // S256 was the only extended entry, so deleting it leaves no `xMaster` behind.
    EXPECT_FALSE(Exists("xMaster"));
    EXPECT_EQ(Bars("S1").size(), 3u);
    // The writer appended to `f1.dat` under its existing name instead of creating an upper-case
    // `F1.DAT` beside it.
    EXPECT_FALSE(Exists("F1.DAT") && !Exists("f1.dat"));
}

// Counts that claim more records than the file holds.
class OverstatedCountTest : public StoreFixture {
protected:
    // 257 securities: 255 low entries plus S256 and S257 in XMASTER. S1 gets three bars.
    void SetUp() override {
        CreateAndOpen();
        AddSecurities(257);
        AppendBars("S1", 3);
        writer_.Close();
    }
    // The bars as one read of the whole file gives them.
    std::vector<PriceBar> WholeRead(const std::string& symbol) {
        std::vector<PriceBar> bars;
        EXPECT_EQ(ReadPriceFile(Dir() / ("F" + symbol.substr(1) + ".DAT"), RecordLayout::Standard(),
                                bars),
                  true);
        return bars;
    }
};

// Both the 16-bit EMASTER count at offset 0 and the 32-bit XMASTER count at 14 are raised, up to
// their largest values. Entries still number 257, because the reader stops at the last record
// present. Each case restores the original bytes before the next.
TEST_F(OverstatedCountTest, IndexCountsBeyondTheRecordsPresent) {
    struct Case {
        const char* file;
        std::size_t offset;
        std::uint32_t count;
        bool wide;
    };
    const Case cases[] = {
        {"EMASTER", 0, 300, false},
        {"EMASTER", 0, 0xFFFF, false},
        {"XMASTER", 14, 9, true},
        {"XMASTER", 14, 0xFFFFFFFF, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " count " + std::to_string(c.count));
        const auto original = Bytes(c.file);
        if (c.wide)
            SetU32(c.file, c.offset, c.count);
        else
            SetU16(c.file, c.offset, static_cast<std::uint16_t>(c.count));
        const auto entries = Entries();
        EXPECT_EQ(entries.size(), 257u);
        EXPECT_EQ(entries.back().symbol, "S257");
        WriteBytes(PathOf(c.file), original);
    }
}

TEST_F(OverstatedCountTest, PriceCountBeyondTheRecordsPresentOrNegative) {
    // Covers small, largest-signed, sign-bit-set (negative when read as 16-bit signed), zero and
    // all-ones counts in the header at offset 2. Three bars come back every time.
    for (std::uint16_t count : {std::uint16_t{5}, std::uint16_t{32767}, std::uint16_t{0x8000},
                                std::uint16_t{0}, std::uint16_t{0xFFFF}}) {
        SCOPED_TRACE(count);
        SetU16("F1.DAT", 2, count);
        const auto bars = Bars("S1");
        ASSERT_EQ(bars.size(), 3u);
        EXPECT_EQ(bars[2].close, 12.0f);
        EXPECT_EQ(WholeRead("S1").size(), 3u);
    }
}

TEST_F(OverstatedCountTest, TruncatedFilesReadOnlyWhatIsThere) {
    // Price records are 28 bytes, so losing the last 10 bytes leaves the third bar incomplete.
    TruncateBy("F1.DAT", 10);  // the third record is cut short
    EXPECT_EQ(Bars("S1").size(), 2u);
    EXPECT_EQ(WholeRead("S1").size(), 2u);
    // EMASTER keeps 5 of its 255 records. XMASTER loses one byte, which leaves S257's record
    // incomplete. That gives 5 low entries plus S256, so 6 in all.
    TruncateBy("EMASTER", 192 * 250);
    TruncateBy("XMASTER", 1);
    const auto entries = Entries();
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries.back().symbol, "S256");
}

TEST_F(OverstatedCountTest, WriterRefusesUntilRepairedThenAppendsAfterTheLastRealRecord) {
    SetU16("F1.DAT", 2, 40);
    SetU16("EMASTER", 0, 400);
    // Both counts are overstated, but the refusal quotes only the EMASTER count.
    ASSERT_EQ(writer_.Open(Dir()), Result::Failed);
    EXPECT_EQ(writer_.OpenFailureMessage(),
              "Directory " + Dir().string() +
                  " is damaged: EMASTER: its header counts 400 records, the file holds 255; run "
                  "corvane-cli check --repair");
    const RepairReport repair = RepairStore(Dir(), std::chrono::milliseconds(0));
    ASSERT_EQ(repair.result, Result::Ok) << repair.failure;
    EXPECT_EQ(repair.done.front(), "EMASTER: record count set to 255 from the records");
    ASSERT_EQ(writer_.Open(Dir()), Result::Ok);
    // The new bar goes after the three real bars, not after the 39 the header claimed.
    AppendBars("S1", 1, 1060101);
    writer_.Close();
    const auto bars = Bars("S1");
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_EQ(bars.back().date, 1060101);
    // Header plus 4 bars gives 5: the repair did not set this count, and the append did.
    EXPECT_EQ(U16At("F1.DAT", 2), 5);
}

}  // namespace
}  // namespace corvane::test
