/*
 * Runs the store check and repair against copies of sample directories and hand-made directories
 * that have been damaged on purpose. Each `Damage` row bends one file and states what must follow.
 * The check must name the damage, and a writer must open or refuse. The repair must either mend
 * the damage without changing a bar or leave it still reported. Further tests crash the repair at
 * every file operation in turn, finish a change left in an intent record, refuse FIFOs standing in
 * for files, and settle MASTER/EMASTER disagreements. `SetUp` arms a 60-second alarm, so a
 * blocking open kills the run instead of hanging it.
 */
#include <gmock/gmock.h>

#include <sys/stat.h>
#include <unistd.h>
#include <bit>
#include <set>

#include "platform/FileFaults.h"
#include "store/Coding.h"
#include "store/StoreCheck.h"
#include "support/DirectoryCheck.h"
#include "support/HandMadeDirectory.h"
#include "support/StoreFixture.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Copies of real directories, bent by verbs that name the damage, then
// checked, repaired and written to.
class StoreCheckTest : public StoreFixture {
public:
    // Nothing here may wait on a FIFO: a hang ends the test run.
    void SetUp() override { ::alarm(60); }
    // Cancels the alarm so it cannot fire during a later test.
    void TearDown() override { ::alarm(0); }

    using StoreFixture::PathOf;
    using StoreFixture::SetU16;
    using StoreFixture::SetU32;

    // Every test works on this copy in `Dir()`, so the sample directories themselves are never
    // changed.
    void Use(const std::string& name) { CopyDirectory(TestDataDir() / "metastock" / name, Dir()); }

    void TruncateIndex(const std::string& name, std::uint64_t bytes) { TruncateBy(name, bytes); }
    // Offset 0 holds the 16-bit record count of an index header. Setting it to 300 on the sample's
    // EMASTER yields the row "counts 300 records, the file holds 255".
    void CorruptHeaderCount(const std::string& name, std::uint16_t count) {
        SetU16(name, 0, count);
    }
    // Takes record `index` (from 1) out of MASTER, as a lost write would.
    void DropMasterRecord(std::size_t index) {
        // Records are 53 bytes and record 0 is the header, so record `index` starts at byte
        // 53*index.
        auto bytes = Bytes("Master");
        bytes.erase(bytes.begin() + static_cast<long>(53 * index),
                    bytes.begin() + static_cast<long>(53 * (index + 1)));
        // Recounts the header as size/53 - 1, so it no longer counts the header itself. A file of
        // 256 records (header plus 255) shrinks to 255 and gets a count of 254. The count then
        // agrees with the file, and the missing record is the only damage.
        EncodeU16(bytes, 0, static_cast<std::uint16_t>(bytes.size() / 53 - 1));
        WriteBytes(PathOf("Master"), bytes);
    }
    void ReplaceWithFifo(const std::string& name) {
        // The old file must go first, because `mkfifo` fails on an existing path. The ASSERT
        // inside this void helper only returns from the helper.
        fs::remove(PathOf(name));
        ASSERT_EQ(::mkfifo(PathOf(name).c_str(), 0644), 0);
    }

    // Runs a fresh check on each call, so it reflects the directory as it stands now.
    std::vector<std::string> Findings() { return CheckStore(Dir()).findings; }
    bool WriterOpens() {
        // Closes at once, so the writer holds nothing open while the repair or the next check
        // runs.
        const bool opened = writer_.Open(Dir()) == Result::Ok;
        writer_.Close();
        return opened;
    }
};

// One kind of damage and what the check, the writers and a repair must do about it.
struct Damage {
    const char* name;
    std::function<void(StoreCheckTest&)> apply;
    // A substring that must appear in at least one finding, both before and (if not mended) after
    // the repair.
    const char* finding;  // a line of the check names it
    // Whether `StoreWriter::Open` must fail on the damaged directory; a failure must then quote
    // `refusal`.
    bool writersRefuse;
    // Whether `RepairStore` must leave the directory with no findings, the same bars and an
    // openable writer.
    bool mended;                                               // by --repair
    const char* refusal = "; run corvane-cli check --repair";  // what a writer says
};

class DamageTest : public StoreCheckTest, public ::testing::WithParamInterface<Damage> {};

// Lets gtest print a parameter by its name instead of its raw bytes.
void PrintTo(const Damage& damage, std::ostream* out) {
    *out << damage.name;
}

// The order matters. The directory is checked clean, its bars are recorded, the damage is applied,
// then the check runs, the writer is tried, and the repair runs. The bars recorded before the
// damage are what the repair must give back.
TEST_P(DamageTest, CheckNamesItRepairMendsWhatItMayWritersRefuse) {
    const Damage& damage = GetParam();
    Use("okomarov-sample");
    // A clean start means every finding below comes from the damage alone.
    ASSERT_EQ(Findings(), std::vector<std::string>{});
    const BarRecords bars = ReadAllBars(Dir());
    damage.apply(*this);

    EXPECT_THAT(Findings(), ::testing::Contains(HasSubstr(damage.finding)));
    EXPECT_EQ(WriterOpens(), !damage.writersRefuse);
    if (damage.writersRefuse) {
        EXPECT_THAT(writer_.OpenFailureMessage(), HasSubstr(damage.refusal));
    }

    const RepairReport repair = RepairStore(Dir(), std::chrono::milliseconds(0));
    if (damage.mended) {
        EXPECT_TRUE(ReadAllBars(Dir()) == bars) << "a repair never changes a bar";
    }
    if (damage.mended) {
        ASSERT_EQ(repair.result, Result::Ok) << repair.failure;
        EXPECT_FALSE(repair.done.empty());
        EXPECT_EQ(Findings(), std::vector<std::string>{});
        EXPECT_TRUE(WriterOpens());
        // A second, independent check from the support code must also find nothing after the
        // repair.
        EXPECT_EQ(CheckDirectory(Dir()), std::vector<std::string>{});
    } else {
        // A repair that may not mend this damage must leave it still reported, not hidden.
        EXPECT_THAT(Findings(), ::testing::Contains(HasSubstr(damage.finding)));
    }
}

// Offsets follow the record layouts that StoreWriterTest shows. XMASTER keeps two 32-bit counts at
// 10 and 14 and has 150-byte records, so 150+116 is a date in its first record (F256.MWD). A price
// file counts its header at offset 2, so 500 means 499 bars. Byte 2 of EMASTER record 2 is its
// file number, and 1 makes it share F1.DAT with record 1. Truncating 53*10 bytes drops 10 MASTER
// records, leaving 245 against 255.
const Damage kDamages[] = {
    {"overstated EMASTER count", [](auto& t) { t.CorruptHeaderCount("Emaster", 300); },
     "Emaster: its header counts 300 records, the file holds 255", true, true},
    {"truncated MASTER", [](auto& t) { t.TruncateIndex("Master", 53 * 10); },
     "Master lists 245 securities, Emaster 255", true, true},
    {"dropped MASTER record", [](auto& t) { t.DropMasterRecord(5); }, "Master record 5 (", true,
     true},
    {"MASTER missing", [](auto& t) { fs::remove(t.PathOf("Master")); }, "MASTER is missing", true,
     true},
    {"XMASTER count copies differ", [](auto& t) { t.SetU32("Xmaster", 10, 5); },
     "Xmaster: its two record counts differ (5 and 207)", true, true},
    {"index dates off their bars", [](auto& t) { t.SetU32("Xmaster", 150 + 116, 20200101); },
     "RCF (F256.MWD): index dates 20100105-20200101, bars 20100105-20100709", false, true},
    {"price file header overstates its bars", [](auto& t) { t.SetU16("F3.DAT", 2, 500); },
     "(F3.DAT): its header counts 499 bars", false, true},
    {"orphan price file",
     [](auto& t) { WriteBytes(t.PathOf("F999.MWD"), std::vector<std::uint8_t>(28, 0)); },
     "F999.MWD: no entry names this price file", false, false},
    {"price file replaced by a FIFO", [](auto& t) { t.ReplaceWithFifo("F3.DAT"); },
     "the price file cannot be read: not a regular file", false, false},
    {"EMASTER replaced by a FIFO", [](auto& t) { t.ReplaceWithFifo("Emaster"); },
     "Emaster cannot be read: not a regular file", true, false,
     "cannot be changed: Emaster cannot be read and written: not a regular file"},
    {"XMASTER truncated to text",
     [](auto& t) {
         // Four bytes of text replace the whole XMASTER, so no header can be read from it.
         WriteBytes(t.PathOf("Xmaster"), {'n', 'o', 't', 'e'});
     },
     "Xmaster: not an XMASTER file", true, false},
    {"two entries share a file number", [](auto& t) { t.SetU16("Emaster", 192 * 2 + 2, 1); },
     "share the price file F1.DAT", true, false},
};

// Spaces become underscores because a gtest parameter name may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, DamageTest, ::testing::ValuesIn(kDamages), [](const auto& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
});

// Four entries carry index dates that disagree with their bars. The check names each one, a writer
// still opens, and the repair makes one change per entry (hence four `done` lines) without
// touching the bars.
TEST_F(StoreCheckTest, MetaStockOwnDirectoryGetsItsDatesFromItsBars) {
    Use("atem-equis-b");
    const BarRecords bars = ReadAllBars(Dir());
    EXPECT_THAT(Findings(),
                ::testing::ElementsAre(HasSubstr(".DJX (F1.DAT): index dates 19970923-20111227"),
                                       HasSubstr(".FCHI (F2.DAT)"), HasSubstr("AZM.L (F256.MWD)"),
                                       HasSubstr(".N225 (F2853.MWD)")));
    EXPECT_TRUE(WriterOpens());  // dates alone do not stop a writer
    const RepairReport repair = RepairStore(Dir(), std::chrono::milliseconds(0));
    ASSERT_EQ(repair.result, Result::Ok);
    EXPECT_EQ(repair.done.size(), 4u);
    EXPECT_EQ(Findings(), std::vector<std::string>{});
    EXPECT_TRUE(ReadAllBars(Dir()) == bars);
    // The third entry's first date is read back in the eight-digit form after the repair took it
    // from the bars.
    EXPECT_EQ(ToLongDate(Entries()[2].firstDate), 19961231);  // AZM.L, stored as 1900-01-01
}

// A repair stopped at any file operation leaves the directory as it was or
// as the whole repair leaves it, never half mended.
TEST_F(StoreCheckTest, ARepairIsNeverLeftHalfDone) {
    Use("atem-equis-b");
    TruncateIndex("MASTER", 53);  // MASTER loses its second record
    // Snapshots the three index files together, so a state counts only if all three match a
    // snapshot at once.
    const auto indexFiles = [this] {
        return std::vector{Bytes("MASTER"), Bytes("EMASTER"), Bytes("XMASTER")};
    };
    // Gathers every file whose name starts with 'F', meaning the price files, keyed by name.
    const auto priceFiles = [this] {
        std::map<std::string, std::vector<std::uint8_t>> files;
        for (const auto& item : fs::directory_iterator(Dir()))
            if (item.path().filename().string()[0] == 'F')
                files[item.path().filename().string()] = ReadBytes(item.path());
        return files;
    };
    // `damaged` and `bars` are taken before any repair; `repaired` is taken from one repair that
    // ran uninterrupted. Those are the only two index states allowed after a crash.
    const auto damaged = indexFiles();
    const auto bars = priceFiles();
    // A pristine copy of the damaged directory, restored before every attempt.
    TempDir original;
    CopyDirectory(Dir(), original.Path());
    ASSERT_EQ(RepairStore(Dir(), std::chrono::milliseconds(0)).result, Result::Ok);
    const auto repaired = indexFiles();
    ASSERT_EQ(Findings(), std::vector<std::string>{});

    // Crashes at file operation 1, then 2, and so on. Once an attempt runs past the last operation
    // without reaching the crash point, `FileFaultHit` is false and the loop ends, so every
    // operation of the repair has been tried.
    for (int at = 1;; ++at) {
        SCOPED_TRACE("stopped at file operation " + std::to_string(at));
        fs::remove_all(Dir());
        CopyDirectory(original.Path(), Dir());
        // Arms a crash at the `at`-th file operation.
        ArmFileFaults({FilePlan::Kind::Crash, at, 0, ""});
        (void)RepairStore(Dir(), std::chrono::milliseconds(0));
        const bool hit = FileFaultHit();
        DisarmFileFaults();
        ASSERT_EQ(reader_.Open(Dir()), Result::Ok);  // the next opener finishes what began
        reader_.Close();
        const auto now = indexFiles();
        // Must equal one whole snapshot, never a mix of the two.
        EXPECT_TRUE(now == damaged || now == repaired);
        // No crash point may touch a price file, because only the index files are repaired here.
        EXPECT_TRUE(priceFiles() == bars);
        if (!hit) break;
    }
}

// An intent record that begins removing F999.MWD but never completes it. The check must report it,
// and the repair must complete the removal.
TEST_F(StoreCheckTest, AnInterruptedChangeIsNamedAndFinished) {
    Use("okomarov-sample");
    WriteBytes(PathOf("CORVANE.INTENT"), [] {
        // A version header line, one tab-separated action, then a closing `end` line.
        const std::string text = "corvane-intent 1\nremove\tF999.MWD\nend\n";
        return std::vector<std::uint8_t>(text.begin(), text.end());
    }());
    // 28 zero bytes, the size of an empty price file's header record.
    WriteBytes(PathOf("F999.MWD"), std::vector<std::uint8_t>(28, 0));
    EXPECT_THAT(Findings(),
                ::testing::Contains(HasSubstr("CORVANE.INTENT: a change was interrupted")));
    const RepairReport repair = RepairStore(Dir(), std::chrono::milliseconds(0));
    ASSERT_EQ(repair.result, Result::Ok);
    EXPECT_THAT(repair.done, ::testing::Contains(HasSubstr("finished the change")));
    EXPECT_FALSE(Exists("F999.MWD"));
    EXPECT_EQ(Findings(), std::vector<std::string>{});
}

// Each FIFO is refused without blocking. A price-file FIFO fails only when that file is opened. An
// Xmaster FIFO still lets a reader open but stops a writer. An Emaster FIFO means the directory is
// not recognised at all.
TEST_F(StoreCheckTest, FifosInPlaceOfFilesAreRefusedAtOnce) {
    Use("okomarov-sample");
    ReplaceWithFifo("F3.DAT");
    EXPECT_EQ(reader_.Open(Dir()), Result::Ok);
    EXPECT_EQ(reader_.OpenPriceFileBySymbol(Entries()[2].symbol), Result::Failed);
    reader_.Close();
    ReplaceWithFifo("Xmaster");
    EXPECT_EQ(reader_.Open(Dir()), Result::Ok);  // reads what it can: the low entries
    reader_.Close();
    EXPECT_FALSE(WriterOpens());
    ReplaceWithFifo("Emaster");
    EXPECT_FALSE(StoreReader::IsDataDirectory(Dir()));
    EXPECT_EQ(reader_.Open(Dir()), Result::Failed);
}

// Where MASTER and EMASTER disagree on an entry, a repair keeps every entry
// either of them names, or leaves them both as they are for the user.
class DisagreementTest;
// One way to make MASTER and EMASTER disagree, and the line of the repair report that must result.
struct Disagreement {
    const char* name;
    std::function<void(DisagreementTest&)> apply;
    // If false, the repair must list `line` under `undecided` and leave both files byte for byte
    // as they were.
    bool mended;
    const char* line;  // of the repair's report: what it did or left
};

class DisagreementTest : public StoreCheckTest, public ::testing::WithParamInterface<Disagreement> {
public:
    // Every symbol and price file MASTER and EMASTER name, read raw.
    std::set<std::pair<std::string, unsigned>> LowNames() {
        std::set<std::pair<std::string, unsigned>> names;
        const auto master = Bytes("MASTER");
        // Skips the 53-byte header. Each record has its file number at byte 0 and a 14-byte symbol
        // at offset 36.
        for (std::size_t at = 53; at + 53 <= master.size(); at += 53) {
            std::string symbol(reinterpret_cast<const char*>(&master[at + 36]), 14);
            // The two-character string is needed because a plain " \0" literal would stop at the
            // NUL and find only spaces. The symbol ends at its first space or NUL.
            symbol = symbol.substr(0, symbol.find_first_of(std::string(" \0", 2)));
            names.emplace(symbol, master[at]);
        }
        const auto emaster = Bytes("EMASTER");
        // EMASTER records are 192 bytes after a 192-byte header. The symbol at 11 is read up to
        // its NUL, and the file number is 16 bits at 2.
        for (std::size_t at = 192; at + 192 <= emaster.size(); at += 192)
            names.emplace(std::string(reinterpret_cast<const char*>(&emaster[at + 11])),
                          DecodeU16(emaster, at + 2));
        return names;
    }
    // EMASTER record `index` (from 1) names another security.
    void RenameInEmaster(std::size_t index, const std::string& symbol, std::uint16_t number) {
        auto bytes = Bytes("EMASTER");
        // Zeroes the whole 14-byte field first, so a shorter new symbol leaves no tail of the old
        // one.
        std::fill_n(bytes.begin() + static_cast<long>(192 * index + 11), 14, 0);
        std::copy(symbol.begin(), symbol.end(),
                  bytes.begin() + static_cast<long>(192 * index + 11));
        EncodeU16(bytes, 192 * index + 2, number);
        WriteBytes(PathOf("EMASTER"), bytes);
    }
    // Removes record `index` of `size` bytes and recounts the header as in `DropMasterRecord`, so
    // only the missing record differs.
    void DropRecord(const std::string& file, std::size_t size, std::size_t index) {
        auto bytes = Bytes(file);
        bytes.erase(bytes.begin() + static_cast<long>(size * index),
                    bytes.begin() + static_cast<long>(size * (index + 1)));
        EncodeU16(bytes, 0, static_cast<std::uint16_t>(bytes.size() / size - 1));
        WriteBytes(PathOf(file), bytes);
    }
};

void PrintTo(const Disagreement& disagreement, std::ostream* out) {
    *out << disagreement.name;
}

// Five low entries ABC, DEF, MONC, GHI and JKL, with 20 bars each, are records 1 to 5 in both
// files. After the disagreement is applied, every (symbol, file number) that either file names is
// recorded. A mended repair must keep all of them and leave every bar as it was.
TEST_P(DisagreementTest, EveryEntryEitherFileNamesIsKept) {
    const Disagreement& disagreement = GetParam();
    std::vector<HandMadeEntry> low;
    for (const char* symbol : {"ABC", "DEF", "MONC", "GHI", "JKL"})
        low.push_back({symbol, symbol, kSevenFields, DistinctBars(20, 20050103)});
    // DEF gets six fields, so a dropped six-field EMASTER record can be tested separately.
    low[1].fields = kSixFields;
    WriteHandMadeDirectory(Dir(), low);
    const BarRecords bars = ReadAllBars(Dir());
    disagreement.apply(*this);
    const auto named = LowNames();
    const auto indexBefore = std::vector{Bytes("MASTER"), Bytes("EMASTER")};

    const RepairReport repair = RepairStore(Dir(), std::chrono::milliseconds(0));
    ASSERT_EQ(repair.result, Result::Ok) << repair.failure;
    if (!disagreement.mended) {
        EXPECT_THAT(repair.undecided, ::testing::Contains(HasSubstr(disagreement.line)));
        EXPECT_EQ((std::vector{Bytes("MASTER"), Bytes("EMASTER")}), indexBefore);
        return;
    }
    EXPECT_THAT(repair.done, ::testing::Contains(HasSubstr(disagreement.line)));
    EXPECT_TRUE(repair.undecided.empty());
    // Each name that either file held before the repair must still be named by one of them
    // afterwards.
    for (const auto& name : named) EXPECT_TRUE(LowNames().count(name)) << name.first;
    for (const auto& [symbol, records] : bars) {
        // Symbols that had no bars before the repair are not looked up afterwards.
        if (records.empty()) continue;
        EXPECT_EQ(ReadAllBars(Dir()).at(symbol), records) << symbol;
    }
    // Nothing is out of step any more; a missing price file stays to be said.
    for (const std::string& finding : Findings())
        EXPECT_THAT(finding, HasSubstr("the price file is missing"));
    EXPECT_TRUE(WriterOpens());
}

const Disagreement kDisagreements[] = {
    {"MASTER lacks an entry", [](auto& t) { t.DropRecord("MASTER", 53, 3); }, true,
     "MASTER: 1 records added from EMASTER: MONC (F3.DAT)"},
    {"EMASTER lacks an entry", [](auto& t) { t.DropRecord("EMASTER", 192, 3); }, true,
     "MONC (F3.DAT): added to EMASTER from MASTER"},
    {"EMASTER lacks a six-field entry", [](auto& t) { t.DropRecord("EMASTER", 192, 2); }, true,
     "DEF (F2.DAT): added to EMASTER from MASTER"},
    {"the two name other entries at one place", [](auto& t) { t.RenameInEmaster(3, "NEW", 9); },
     true, "MONC (F3.DAT): added to EMASTER from MASTER"},
    {"MASTER missing", [](auto& t) { fs::remove(t.PathOf("MASTER")); }, true,
     "MASTER: 5 records added from EMASTER"},
    {"EMASTER missing", [](auto& t) { fs::remove(t.PathOf("EMASTER")); }, true,
     "DEF (F2.DAT): added to EMASTER from MASTER"},
    // With a date off its bars too: no low entry is dated while the files disagree.
    {"the two name other symbols on one price file",
     [](auto& t) {
         // EMASTER record 3 now names OTHER on file 3, while MASTER record 3 names MONC on the
         // same file.
         t.RenameInEmaster(3, "OTHER", 3);
         // Writes the float's raw IEEE bits at offset 72 of EMASTER record 5 (JKL), the date field
         // that StoreWriterTest reads as IEEE.
         t.SetU32("EMASTER", 192 * 5 + 72, std::bit_cast<std::uint32_t>(1050201.0f));
     },
     false, "MASTER names MONC (F3.DAT), EMASTER OTHER (F3.DAT): both are left as they are"},
};

INSTANTIATE_TEST_SUITE_P(Kinds, DisagreementTest, ::testing::ValuesIn(kDisagreements),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             // Hyphens are dropped for the same gtest naming rule, so "six-field"
                             // becomes "sixfield".
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
}  // namespace corvane::test
