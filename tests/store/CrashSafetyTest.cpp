/*
 * Tests that store changes survive being stopped or failed at any file operation, and that writers
 * resist hostile directory contents. Each Operation names a fixture directory and a change that
 * runs through a fresh StoreWriter. The parameterised test first runs the change without faults to
 * get the expected state. It then arms a stop or a failure at each file operation in turn and
 * checks what a foreign reader sees. After that it reopens with a StoreReader and a StoreWriter,
 * checks that no bar was lost, and checks that running the change again gives the expected state.
 * StoreSafetyTest covers full disks, planted symbolic and hard links, hostile or oversized intent
 * records, unreadable index files and the exclusion of a second writer across processes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <tuple>

#include "platform/FileFaults.h"
#include "store/StoreCheck.h"
#include "store/StoreReader.h"
#include "store/StoreWriter.h"
#include "support/DataDirBuilder.h"
#include "support/DirectoryCheck.h"
#include "support/FixedClock.h"
#include "support/RecordingPrompt.h"
#include "support/TempDir.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;

// A change run through a fresh writer, as one user action.
struct Operation {
    // Used in failure messages and, with spaces turned into underscores, as the parameter's test
    // name.
    const char* name;
    // Which directory under fixtures_ the run copies: "small", "full" or "almost full", as
    // SetUpTestSuite builds them.
    const char* fixture;
    std::string target;                  // the security whose bars change, if any
    bool rebuild = false;                // target's bars replaced whole
    std::vector<std::string> goneAfter;  // securities the change removes
    // Runs the change on a writer that is already open on the copy.
    std::function<Result(StoreWriter&)> run;
    bool known = false;  // opened with the store positions a reader read before
    std::vector<std::string> alsoRebuilt = {};  // by a group, beside the target
    // A group in which one add failed and the others went on: run again, the
    // adds take other file numbers.
    bool grouped = false;
};

// gtest prints the parameter through this in failure output, so a failing case shows its name and
// not raw bytes.
void PrintTo(const Operation& operation, std::ostream* out) {
    *out << operation.name;
}

// Builds count bars on consecutive integer dates starting at first, with the next four fields all
// set to close and the last two set to 1 and 0. For example, NewBars(1050301, 12, 99) gives dates
// 1050301 to 1050312.
std::vector<PriceBar> NewBars(std::int32_t first, int count, float close) {
    std::vector<PriceBar> bars;
    for (int i = 0; i < count; ++i) bars.push_back({first + i, close, close, close, close, 1, 0});
    return bars;
}

// The downloader's update: the file's last bar is refreshed, later ones appended.
Result Update(StoreWriter& writer, const std::string& symbol) {
    if (writer.OpenPriceFileBySymbol(symbol) != Result::Ok) return Result::Failed;
    // A file with no bars gives 0, so every new bar counts as later and is appended.
    const std::int32_t last = writer.GetLastBarDate().value_or(0);
    std::vector<PriceBar> later;
    Result result = Result::Ok;
    // A bar dated on the file's last date overwrites that bar, later ones are appended and earlier
    // ones dropped. With a last bar dated 1050305, that is one overwrite and 1050306 to 1050312
    // appended.
    for (const PriceBar& bar : NewBars(1050301, 12, 99)) {
        if (bar.date == last && writer.OverwriteLastBar(bar) != Result::Ok) result = Result::Failed;
        if (bar.date > last) later.push_back(bar);
    }
    // The append is skipped once an overwrite has failed.
    if (result == Result::Ok) result = writer.AppendBars(later);
    // The file is closed even after a failure, and a failed close turns an Ok result into Failed.
    return writer.ClosePriceFile() == Result::Ok ? result : Result::Failed;
}

Result Rebuild(StoreWriter& writer, const std::string& symbol) {
    if (writer.OpenPriceFileForWrite(symbol, true) != Result::Ok) return Result::Failed;
    const Result written = writer.AppendBars(NewBars(1040105, 60, 42));
    // The file is closed whether or not the append worked, and the entry is updated only once both
    // succeeded.
    const Result closed = writer.ClosePriceFile();
    if (written != Result::Ok || closed != Result::Ok) return Result::Failed;
    // The entry's dates span the 60 bars written, 1040105 to 1040164, with periodicity 'W'.
    return writer.UpdateSecurityInfo(symbol, 1040105, 1040105 + 59, 'W');
}

Result AddWithBars(StoreWriter& writer, const std::string& symbol) {
    // Adds the security together with 30 bars from 1040301; its name is the symbol followed by "
    // added".
    return writer.AddSecurityWithBars(symbol, symbol + " added", 'D', NewBars(1040301, 30, 7));
}

// Several securities changed in one group, as an import changes them.
Result Grouped(StoreWriter& writer, const std::vector<std::function<Result(StoreWriter&)>>& steps) {
    // Every step runs even after one fails, so one failed add does not stop the others. The group
    // is committed whatever the steps returned, and a failed commit makes the whole result Failed.
    if (writer.BeginGroup() != Result::Ok) return Result::Failed;
    Result result = Result::Ok;
    for (const auto& step : steps)
        if (step(writer) != Result::Ok) result = Result::Failed;
    return writer.CommitGroup() == Result::Ok ? result : Result::Failed;
}

const std::vector<Operation>& Operations() {
    // Built once and returned by reference for ValuesIn. The fields follow Operation's declaration
    // order, so the trailing false, list and true of each group entry fill known, alsoRebuilt and
    // grouped.
    static const std::vector<Operation> operations = {
        {"update", "small", "S1", false, {}, [](StoreWriter& w) { return Update(w, "S1"); }},
        {"rebuild", "small", "S1", true, {}, [](StoreWriter& w) { return Rebuild(w, "S1"); }},
        {"add low",
         "small",
         "",
         false,
         {},
         [](StoreWriter& w) { return w.AddSecurity("NEW", "New one", 'D'); }},
        {"add extended",
         "full",
         "",
         false,
         {},
         [](StoreWriter& w) { return w.AddSecurity("NEWX", "New extended one", 'D'); }},
        {"delete low",
         "small",
         "",
         false,
         {"S2"},
         [](StoreWriter& w) { return w.DeleteSecurity("S2"); }},
        {"delete low with extended entries",
         "full",
         "",
         false,
         {"S10"},
         [](StoreWriter& w) { return w.DeleteSecurity("S10"); }},
        {"delete extended",
         "full",
         "",
         false,
         {"X1"},
         [](StoreWriter& w) { return w.DeleteSecurity("X1"); }},
        {"rename low",
         "small",
         "",
         false,
         {"S3"},
         [](StoreWriter& w) { return w.RenameSecurity("S3", "Third", "THREE"); }},
        {"rename extended",
         "full",
         "",
         false,
         {"X2"},
         [](StoreWriter& w) { return w.RenameSecurity("X2", "Second extended", "XTWO"); }},
        {"update extended",
         "full",
         "X1",
         false,
         {},
         [](StoreWriter& w) { return Update(w, "X1"); }},
        {"update extended at a known position",
         "full",
         "X1",
         false,
         {},
         [](StoreWriter& w) { return Update(w, "X1"); },
         true},
        {"rebuild extended at a known position",
         "full",
         "X2",
         true,
         {},
         [](StoreWriter& w) { return Rebuild(w, "X2"); },
         true},
        {"group of rebuilds and adds",
         "small",
         "S1",
         true,
         {},
         [](StoreWriter& w) {
             // Rebuilds S1 and S2 and adds two securities with bars. S2 is in alsoRebuilt, so its
             // bars may be either the old ones or the rebuilt ones.
             return Grouped(w, {[](StoreWriter& g) { return Rebuild(g, "S1"); },
                                [](StoreWriter& g) { return AddWithBars(g, "NEW"); },
                                [](StoreWriter& g) { return Rebuild(g, "S2"); },
                                [](StoreWriter& g) { return AddWithBars(g, "NEW2"); }});
         },
         false,
         {"S2"},
         true},
        {"group adding the first extended entry",
         "almost full",
         "S1",
         true,
         {},
         [](StoreWriter& w) {
             // The almost full fixture holds S1 to S254, so LAST becomes the 255th entry and XNEW
             // the 256th, one past the S1 to S255 that fill the full fixture.
             return Grouped(w, {[](StoreWriter& g) { return AddWithBars(g, "LAST"); },
                                [](StoreWriter& g) { return AddWithBars(g, "XNEW"); },
                                [](StoreWriter& g) { return Rebuild(g, "S1"); }});
         },
         false,
         {},
         true},
        {"group committed early by an update in place",
         "small",
         "S2",
         false,
         {},
         [](StoreWriter& w) {
             // S2 is the target and is updated in place, so its leading bars must stay. S1 is
             // rebuilt twice and is listed in alsoRebuilt.
             return Grouped(w, {[](StoreWriter& g) { return Rebuild(g, "S1"); },
                                [](StoreWriter& g) { return Update(g, "S2"); },
                                [](StoreWriter& g) { return AddWithBars(g, "NEW"); },
                                [](StoreWriter& g) { return Rebuild(g, "S1"); }});
         },
         false,
         {"S1"},
         true},
    };
    return operations;
}

class CrashSafetyTest : public ::testing::TestWithParam<Operation> {
protected:
    // Fixtures are built once for the whole suite and copied for each run by Fresh. fixtures_ is a
    // heap pointer so the directory outlives single tests; TearDownTestSuite deletes it.
    static void SetUpTestSuite() {
        fixtures_ = new TempDir;
        MakeDataDir(*fixtures_ / "small",
                    {{"S1", "One", 40}, {"S2", "Two", 5}, {"S3", "Three", 0}});
        std::vector<StoredSecurity> full;
        // S1 to S255, with S10 alone given a nonzero third value, followed by X1 and X2: 257
        // entries in all.
        for (int i = 1; i <= 255; ++i)
            full.push_back({"S" + std::to_string(i), "", i == 10 ? 5 : 0});
        full.push_back({"X1", "First extended", 7});
        full.push_back({"X2", "Second extended", 3});
        MakeDataDir(*fixtures_ / "full", full);
        // Keeps S1 to S254 for the almost full fixture, dropping S255, X1 and X2.
        full.resize(254);
        MakeDataDir(*fixtures_ / "almost full", full);
    }
    static void TearDownTestSuite() {
        delete fixtures_;
        fixtures_ = nullptr;
    }
    // Disarms after every test, so an armed fault never carries into the next test even when a
    // test returns early.
    void TearDown() override { DisarmFileFaults(); }

    fs::path Fresh(const Operation& op, const std::string& name) {
        const fs::path dir = work_ / name;
        // Removing first makes each attempt start from the fixture, not from what the previous
        // attempt left.
        fs::remove_all(dir);
        CopyDirectory(*fixtures_ / op.fixture, dir);
        return dir;
    }

    // Where a reader finds the entries, for a writer that opens with them.
    EntryTable Positions(const fs::path& dir) {
        StoreReader reader(prompt_);
        // A directory that will not open gives an empty table rather than failing the test here.
        if (reader.Open(dir) != Result::Ok) return {};
        return EntryTable(reader.ReadAllEntries());
    }

    Result RunOnce(const fs::path& dir, const Operation& op) {
        // This overload reads the positions itself; the main loop reads them before arming a
        // fault, so no fault hits that reader.
        const EntryTable positions = Positions(dir);
        return RunOnce(dir, op, positions);
    }
    Result RunOnce(const fs::path& dir, const Operation& op, const EntryTable& positions) {
        // A new writer for each run, as one user action. It is closed whatever the change
        // returned, and a failed open skips the change.
        StoreWriter writer(prompt_, clock_);
        const Result opened = op.known ? writer.OpenKnown(dir, positions) : writer.Open(dir);
        if (opened != Result::Ok) return Result::Failed;
        const Result result = op.run(writer);
        writer.Close();
        return result;
    }

    // What a user sees of a directory: its entries and every bar. Of a
    // group, in symbol order, without file names and dates in one form.
    static auto State(const fs::path& dir, bool grouped = false) {
        std::vector<std::tuple<std::string, std::string, char, int, int, std::string>> entries;
        // In grouped mode, dates go through ToLongDate so short and long forms compare equal. File
        // names are blanked because a rerun may give the adds other file numbers.
        for (const SecurityRecord& e : ReadEntries(dir))
            entries.emplace_back(
                e.symbol, e.name, e.periodicity, grouped ? ToLongDate(e.firstDate) : e.firstDate,
                grouped ? ToLongDate(e.lastDate) : e.lastDate, grouped ? "" : e.PriceFileName());
        if (grouped) std::sort(entries.begin(), entries.end());
        // Pairs the entries with every bar that ReadAllBars returns.
        return std::pair(entries, ReadAllBars(dir));
    }

    // The bars a reader finds for `symbol` belong to it: as they were, or as
    // the change leaves them.
    static void ExpectOwnBars(const Operation& op, const std::string& symbol,
                              const std::vector<std::vector<std::uint8_t>>& bars,
                              const std::vector<std::vector<std::uint8_t>>& now,
                              const BarRecords& finished, const std::string& where) {
        // A symbol counts as rebuilt when it is the target of a rebuild or is listed in
        // alsoRebuilt.
        const bool rebuilt = (symbol == op.target && op.rebuild) ||
                             std::count(op.alsoRebuilt.begin(), op.alsoRebuilt.end(), symbol);
        // A security the change does not touch must keep exactly the bars it had.
        if (!rebuilt && symbol != op.target) {
            EXPECT_EQ(now, bars) << where << ": bars of " << symbol << " changed";
        } else if (rebuilt) {
            // A rebuild is all or nothing: the old bars, or exactly the bars of the uninterrupted
            // reference run.
            EXPECT_TRUE(now == bars || now == finished.at(symbol))
                << where << ": a partial rebuild";
        } else {
            // An update keeps every bar but the last, which it may refresh.
            ASSERT_GE(now.size(), bars.size()) << where;
            // Every old bar but the last must open the new list; bars appended after them are
            // allowed.
            EXPECT_TRUE(std::equal(bars.begin(), bars.end() - 1, now.begin())) << where;
        }
    }

    void ExpectNothingLost(const Operation& op, const BarRecords& before, const BarRecords& after,
                           const BarRecords& finished, const std::string& where) {
        for (const auto& [symbol, bars] : before) {
            // Securities the change removes, or renames to a new symbol, are skipped; every other
            // one must still be there.
            if (std::count(op.goneAfter.begin(), op.goneAfter.end(), symbol)) continue;
            ASSERT_TRUE(after.count(symbol)) << where << ": " << symbol << " is gone";
            ExpectOwnBars(op, symbol, bars, after.at(symbol), finished, where);
        }
    }

    // Before Corvane opens the directory again, a program that knows nothing
    // of the intent record reads it whole, finds every security it held (the
    // one a change removes or renames may be gone) and each with its own bars.
    void ExpectReadableByOthers(const Operation& op, const BarRecords& before,
                                const BarRecords& finished, const fs::path& dir,
                                const std::string& where) {
        std::vector<std::string> problems;
        // The foreign reader reads without using the intent record, and its problems list must
        // stay empty.
        const auto seen = ReadAsOthersDo(dir, problems);
        EXPECT_EQ(problems, std::vector<std::string>{}) << where << " (as others read it)";
        std::set<std::string> found;
        for (const auto& [symbol, bars] : seen) {
            found.insert(symbol);
            // Only symbols that existed before are checked for their bars; a security the change
            // adds may or may not be seen.
            if (before.count(symbol))
                ExpectOwnBars(op, symbol, before.at(symbol), bars, finished,
                              where + " (as others read it)");
        }
        // Every security not in goneAfter must then have been found.
        for (const auto& [symbol, bars] : before)
            if (!std::count(op.goneAfter.begin(), op.goneAfter.end(), symbol)) {
                EXPECT_TRUE(found.count(symbol)) << where << ": others lose " << symbol;
            }
    }

    // Shared by every parameter of the suite; work_, prompt_ and clock_ are new for each test.
    static TempDir* fixtures_;
    TempDir work_;
    RecordingPrompt prompt_;
    FixedClock clock_;
};

TempDir* CrashSafetyTest::fixtures_ = nullptr;

// For every file operation of the change in turn: the process dies there, or
// that one operation fails. The next opener must find a sound directory with
// every bar it held, and running the change again must give the result of
// an uninterrupted run.
TEST_P(CrashSafetyTest, EveryFileOperationCanFailOrStopTheProcess) {
    const Operation& op = GetParam();
    // A run on its own copy with no fault armed gives the state every interrupted run must end in.
    const fs::path reference = Fresh(op, "reference");
    ASSERT_EQ(RunOnce(reference, op), Result::Ok);
    ASSERT_TRUE(CheckDirectory(reference).empty());
    const auto expected = State(reference, op.grouped);

    // For each kind, the file operation count rises from 1. At each count the run is stopped or
    // failed there, until a count beyond the change's last operation is never reached.
    for (const auto kind : {FilePlan::Kind::Crash, FilePlan::Kind::Fail}) {
        for (int at = 1;; ++at) {
            const std::string where =
                std::string(op.name) +
                (kind == FilePlan::Kind::Crash ? ", stopped at " : ", failed at ") +
                "file operation " + std::to_string(at);
            const fs::path dir = Fresh(op, "run");
            const BarRecords before = ReadAllBars(dir);
            // Positions are read before any fault is armed, so operations that open at known
            // positions get what an untouched reader saw.
            const EntryTable positions = Positions(dir);
            ArmFileFaults({kind, at, 0, ""});
            const Result result = RunOnce(dir, op, positions);
            // Whether the armed operation was reached is read before the fault is disarmed.
            const bool hit = FileFaultHit();
            DisarmFileFaults();
            // Only a stopped run is read the way other programs read, because the directory is
            // then still as the stop left it.
            if (kind == FilePlan::Kind::Crash)
                ExpectReadableByOthers(op, before, expected.second, dir, where);

            // A reader opens the directory at once, finishing an interrupted
            // change; the next writer clears what a crash left unreferenced.
            StoreReader reader(prompt_);
            ASSERT_EQ(reader.Open(dir), Result::Ok) << where;
            reader.Close();
            StoreWriter next(prompt_, clock_);
            ASSERT_EQ(next.Open(dir), Result::Ok) << where;
            next.Close();
            // After both opens, the directory must check clean and still hold every bar it held
            // before.
            EXPECT_EQ(CheckDirectory(dir), std::vector<std::string>{}) << where;
            ExpectNothingLost(op, before, ReadAllBars(dir), expected.second, where);
            // No hit means the change needed fewer than `at` operations, so this run was
            // uninterrupted. It must succeed and match the reference, and it ends the loop for
            // this kind.
            if (!hit) {
                EXPECT_EQ(result, Result::Ok) << where;
                EXPECT_EQ(State(dir, op.grouped), expected) << where;
                break;
            }
            // A writer that reports Ok although the armed operation was reached must already have
            // left the final state.
            if (result == Result::Ok) {
                EXPECT_EQ(State(dir, op.grouped), expected) << where << " (reported done)";
            }
            (void)RunOnce(dir, op);
            // Running the change again must reach the reference state, whatever that rerun
            // returned.
            EXPECT_EQ(State(dir, op.grouped), expected) << where << ", run again";
            // The first failing count ends the test, so the same failure is not repeated at every
            // later count.
            if (::testing::Test::HasFailure()) return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, CrashSafetyTest, ::testing::ValuesIn(Operations()),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             // gtest parameter names allow only letters, digits and underscores,
                             // so spaces become underscores.
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// Fixture for single-scenario tests: a new directory, prompt and clock for each test.
class StoreSafetyTest : public ::testing::Test {
protected:
    TempDir dir_;
    RecordingPrompt prompt_;
    FixedClock clock_;
};

TEST_F(StoreSafetyTest, AFullDiskDuringARebuildOrAnAddKeepsEverything) {
    MakeDataDir(dir_.Path(), {{"S1", "One", 300}});
    const auto before = ReadAllBars(dir_.Path());
    StoreWriter writer(prompt_, clock_);
    ASSERT_EQ(writer.Open(dir_.Path()), Result::Ok);
    // With the disk-full fault armed at 28 * 100, the rebuild's 200 bars do not fit. The append
    // and the close both fail, and the failure message names S1's price file F1.DAT.
    ArmFileFaults({FilePlan::Kind::DiskFull, 0, 28 * 100, ""});
    ASSERT_EQ(writer.OpenPriceFileForWrite("S1", true), Result::Ok);
    EXPECT_EQ(writer.AppendBars(NewBars(1040105, 200, 42)), Result::Failed);
    EXPECT_EQ(writer.ClosePriceFile(), Result::Failed);
    EXPECT_NE(writer.LastFailure().find("F1.DAT"), std::string::npos) << writer.LastFailure();
    // The smaller limit of 100 makes even a plain add fail, and the message carries the system's
    // out-of-space text.
    ArmFileFaults({FilePlan::Kind::DiskFull, 0, 100, ""});
    EXPECT_EQ(writer.AddSecurity("S2", "Two", 'D'), Result::Failed);
    EXPECT_NE(writer.LastFailure().find("No space left on device"), std::string::npos);
    DisarmFileFaults();
    writer.Close();
    // Afterwards every bar and the directory check are as before, so neither failed change left a
    // trace.
    EXPECT_EQ(ReadAllBars(dir_.Path()), before);
    EXPECT_EQ(CheckDirectory(dir_.Path()), std::vector<std::string>{});
}

TEST_F(StoreSafetyTest, APlantedLinkIsNeverFollowed) {
    MakeDataDir(dir_.Path(), {{"S1", "One", 3}});
    TempDir elsewhere;
    WriteBytes(elsewhere / "precious", {1, 2, 3});
    // Links take the name of the next price file and of its staging name, both pointing at an
    // outside file that must never be written.
    fs::create_symlink(elsewhere / "precious", dir_ / "F2.DAT");
    fs::create_symlink(elsewhere / "precious", dir_ / "F3.DAT.corvane-new");
    StoreWriter writer(prompt_, clock_);
    ASSERT_EQ(writer.Open(dir_.Path()), Result::Ok);
    // The add still succeeds: F2.DAT stays a link, the new entry gets F3.DAT, and the outside file
    // keeps its three bytes.
    ASSERT_EQ(writer.AddSecurity("S2", "Two", 'D'), Result::Ok);
    writer.Close();
    EXPECT_EQ(ReadBytes(elsewhere / "precious"), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_TRUE(fs::is_symlink(dir_ / "F2.DAT"));
    EXPECT_EQ(ReadEntries(dir_.Path()).back().PriceFileName(), "F3.DAT");
}

// A record no program of ours wrote, planted to reach other files: writers
// refuse it and touch nothing, check names it, a repair sets it aside, and
// the directory can be written again.
struct HostileRecord {
    // Names the case in output and, with underscores, in the test name.
    const char* name;
    const char* message;  // why it is refused
    // Plants the record in `data`; `outside` holds a file "victim".
    std::function<void(const fs::path& data, const fs::path& outside)> plant;
};

// Writes the bytes of text to path.
void PlantText(const fs::path& path, const std::string& text) {
    WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Each planted record starts with the header line and lists tab-separated steps, closed by "end".
const HostileRecord kHostileRecords[] = {
    {"a name outside", "names a file outside the directory: ../victim",
     [](const fs::path& data, const fs::path&) {
         // The data directory lies inside outside, so ../victim reaches the victim file, and the
         // absolute /tmp/x is a second way out.
         PlantText(data / "CORVANE.INTENT",
                   "corvane-intent 1\nremove\t../victim\nmove\tF1.DAT\t/tmp/x\nend\n");
     }},
    {"an unknown verb", "an unknown step in CORVANE.INTENT for F1.DAT",
     [](const fs::path& data, const fs::path&) {
         PlantText(data / "CORVANE.INTENT", "corvane-intent 1\nshred\tF1.DAT\nend\n");
     }},
    {"a record that is a link", "CORVANE.INTENT is a symbolic link",
     [](const fs::path& data, const fs::path& outside) {
         PlantText(outside / "record", "corvane-intent 1\nremove\tF1.DAT\nend\n");
         // fs::remove returns false rather than throwing when no record exists, so the link takes
         // the name either way.
         fs::remove(data / "CORVANE.INTENT");
         fs::create_symlink(outside / "record", data / "CORVANE.INTENT");
     }},
    {"a record that is a folder", "CORVANE.INTENT is not a regular file",
     [](const fs::path& data, const fs::path&) {
         fs::remove(data / "CORVANE.INTENT");
         fs::create_directory(data / "CORVANE.INTENT");
     }},
    {"a record that is a FIFO", "CORVANE.INTENT is not a regular file",
     [](const fs::path& data, const fs::path&) {
         fs::remove(data / "CORVANE.INTENT");
         // A FIFO is not a regular file, and opening one to read can block until a writer appears.
         ASSERT_EQ(::mkfifo((data / "CORVANE.INTENT").c_str(), 0600), 0);
     }},
    {"a planted link moved over a price file",
     "a change would write LINKED, which is a symbolic link",
     [](const fs::path& data, const fs::path& outside) {
         // LINKED points at the victim, so moving it over F1.DAT would put a link where a price
         // file belongs.
         fs::create_symlink(outside / "victim", data / "LINKED");
         PlantText(data / "CORVANE.INTENT", "corvane-intent 1\nmove\tLINKED\tF1.DAT\nend\n");
     }},
    {"a move onto a folder", "a change would write SUB, which is not a regular file",
     [](const fs::path& data, const fs::path&) {
         fs::create_directory(data / "SUB");
         PlantText(data / "CORVANE.INTENT", "corvane-intent 1\nmove\tF1.DAT\tSUB\nend\n");
     }},
    {"a patch through a hard link",
     "a change would write EMASTER, which is a file with other names (hard links)",
     [](const fs::path& data, const fs::path& outside) {
         // The hard link gives EMASTER a second name outside the directory, so a patch would
         // change the outside file too.
         fs::create_hard_link(data / "EMASTER", outside / "shared");
         PlantText(data / "CORVANE.INTENT", "corvane-intent 1\npatch\tEMASTER\t0 ff\nend\n");
     }},
};

// Combines StoreSafetyTest's members with a HostileRecord parameter.
class HostileRecordTest : public StoreSafetyTest,
                          public ::testing::WithParamInterface<HostileRecord> {};

void PrintTo(const HostileRecord& record, std::ostream* out) {
    *out << record.name;
}

TEST_P(HostileRecordTest, IsRefusedNamedAndSetAside) {
    const HostileRecord& record = GetParam();
    TempDir outside;
    // The data directory is built inside outside, so the planted ../victim paths reach this file.
    WriteBytes(outside / "victim", {1, 2, 3});
    const fs::path data = outside / "data";
    MakeDataDir(data, {{"S1", "One", 3}});
    const auto prices = ReadBytes(data / "F1.DAT");
    record.plant(data, outside.Path());

    StoreWriter writer(prompt_, clock_);
    // The writer refuses to open, and its message carries the record's reason.
    EXPECT_EQ(writer.Open(data), Result::Failed);
    EXPECT_NE(writer.OpenFailureMessage().find(record.message), std::string::npos)
        << writer.OpenFailureMessage();
    EXPECT_EQ(ReadEntries(data).size(), 1u);  // readers still read
    // CheckStore reports the record as its first finding and points to the repair.
    const CheckReport check = CheckStore(data);
    ASSERT_FALSE(check.findings.empty());
    EXPECT_NE(check.findings.front().find(record.message), std::string::npos);
    EXPECT_NE(check.findings.front().find("check --repair sets the record aside"),
              std::string::npos);

    // The repair gets a zero wait. Its first step renames the record to CORVANE.INTENT.refused and
    // leaves the victim and F1.DAT as they were.
    const RepairReport repair = RepairStore(data, std::chrono::milliseconds(0));
    ASSERT_EQ(repair.result, Result::Ok) << repair.failure;
    ASSERT_FALSE(repair.done.empty());
    EXPECT_EQ(repair.done.front().find("set aside CORVANE.INTENT as CORVANE.INTENT.refused"), 0u)
        << repair.done.front();
    EXPECT_TRUE(PathExists(data / "CORVANE.INTENT.refused"));
    EXPECT_EQ(ReadBytes(outside / "victim"), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(ReadBytes(data / "F1.DAT"), prices);
    // The same writer object then opens the repaired directory.
    ASSERT_EQ(writer.Open(data), Result::Ok) << writer.OpenFailureMessage();
    writer.Close();
}

INSTANTIATE_TEST_SUITE_P(Kinds, HostileRecordTest, ::testing::ValuesIn(kHostileRecords),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// A record far larger than any change writes is refused unread: reading it
// whole would exhaust the memory of every program that opens the directory.
// A group cut short leaves the new price files it created, which no entry
// names yet; the next opener removes those and nothing else its record names.
TEST_F(StoreSafetyTest, ACutShortGroupTakesOnlyItsOwnNewFilesWithIt) {
    TempDir outside;
    WriteBytes(outside / "victim", {1, 2, 3});
    const fs::path data = outside / "data";
    MakeDataDir(data, {{"S1", "One", 3}});
    const auto prices = ReadBytes(data / "F1.DAT");
    const auto master = ReadBytes(data / "MASTER");
    // F7.DAT exists but no entry names it, like a price file a group created and never recorded.
    WriteBytes(data / "F7.DAT", {4, 5, 6});
    // The record has no end line, as a group cut short leaves it. Its created steps name files in
    // use, a path outside the directory, F7.DAT, and F8.DAT, which does not exist.
    PlantText(data / "CORVANE.INTENT",
              "corvane-intent 1\ncreated\tF1.DAT\ncreated\tMASTER\ncreated\t../victim\n"
              "created\tF7.DAT\ncreated\tF8.DAT\n");

    StoreWriter writer(prompt_, clock_);
    // Opening removes only F7.DAT. F1.DAT and MASTER stay because the store uses them, the victim
    // stays because it lies outside, and F8.DAT was never there.
    ASSERT_EQ(writer.Open(data), Result::Ok) << writer.OpenFailureMessage();
    writer.Close();
    EXPECT_FALSE(PathExists(data / "F7.DAT"));
    EXPECT_EQ(ReadBytes(data / "F1.DAT"), prices);
    EXPECT_EQ(ReadBytes(data / "MASTER"), master);
    EXPECT_EQ(ReadBytes(outside / "victim"), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(CheckDirectory(data), std::vector<std::string>{});
}

TEST_F(StoreSafetyTest, AnOversizedIntentRecordIsRefusedUnread) {
    MakeDataDir(dir_.Path(), {{"S1", "One", 3}});
    const std::string header = "corvane-intent 1\n";
    WriteBytes(dir_ / "CORVANE.INTENT", std::vector<std::uint8_t>(header.begin(), header.end()));
    // 4 << 30 = 4294967296, the size quoted in the message; resize_file extends the file without
    // writing any data.
    fs::resize_file(dir_ / "CORVANE.INTENT", std::uintmax_t{4} << 30);  // sparse: no disk used
    StoreWriter writer(prompt_, clock_);
    EXPECT_EQ(writer.Open(dir_.Path()), Result::Failed);
    EXPECT_NE(writer.OpenFailureMessage().find(
                  "CORVANE.INTENT holds 4294967296 bytes, more than any change writes"),
              std::string::npos)
        << writer.OpenFailureMessage();
    EXPECT_EQ(ReadEntries(dir_.Path()).size(), 1u);  // readers still read
    // The refusal leaves the record untouched, at its full size.
    EXPECT_EQ(fs::file_size(dir_ / "CORVANE.INTENT"), std::uintmax_t{4} << 30);
}

TEST_F(StoreSafetyTest, AMovedEntryWithoutAPriceFileNeverInheritsTheDeletedOnes) {
    std::vector<StoredSecurity> full;
    for (int i = 1; i <= 255; ++i) full.push_back({"S" + std::to_string(i), "", i == 10 ? 5 : 0});
    full.push_back({"X1", "Extended", 3});
    MakeDataDir(dir_.Path(), full);
    // Deleting S10 must leave the last entry naming F10.DAT while no F10.DAT exists, because S10's
    // file is deleted, not passed on. F256.MWD is removed before the writer opens.
    fs::remove(dir_ / "F256.MWD");
    StoreWriter writer(prompt_, clock_);
    ASSERT_EQ(writer.Open(dir_.Path()), Result::Ok);
    ASSERT_EQ(writer.DeleteSecurity("S10"), Result::Ok);
    writer.Close();
    EXPECT_EQ(ReadEntries(dir_.Path()).back().PriceFileName(), "F10.DAT");
    EXPECT_FALSE(fs::exists(dir_ / "F10.DAT"));  // S10's bars went with S10
}

TEST_F(StoreSafetyTest, LinkedOrOversizedIndexFilesAreRefusedBeforeAnyChange) {
    MakeDataDir(dir_ / "linked", {{"S1", "One", 3}});
    TempDir elsewhere;
    // EMASTER is moved outside and replaced by a link to it. The writer must refuse to open and
    // not write through the link.
    fs::rename(dir_ / "linked" / "EMASTER", elsewhere / "EMASTER");
    fs::create_symlink(elsewhere / "EMASTER", dir_ / "linked" / "EMASTER");
    const auto emaster = ReadBytes(elsewhere / "EMASTER");
    StoreWriter writer(prompt_, clock_);
    EXPECT_EQ(writer.Open(dir_ / "linked"), Result::Failed);
    EXPECT_EQ(writer.GetOpenFailure(), StoreWriter::OpenFailure::CannotWrite);
    EXPECT_EQ(ReadBytes(elsewhere / "EMASTER"), emaster);
    // No add took place, so no F2.DAT was created.
    EXPECT_FALSE(fs::exists(dir_ / "linked" / "F2.DAT"));

    // A record asking for a size no index file has is refused, not obeyed.
    MakeDataDir(dir_ / "huge", {{"S1", "One", 3}});
    // A size step for EMASTER far beyond any index file is refused as a damaged step. EMASTER
    // stays under 1000 bytes, so it was not grown.
    const std::string text = "corvane-intent 1\nsize\tEMASTER\t99999999999\nend\n";
    WriteBytes(dir_ / "huge" / "CORVANE.INTENT",
               std::vector<std::uint8_t>(text.begin(), text.end()));
    // The writer whose open failed above is reused on the next directory.
    EXPECT_EQ(writer.Open(dir_ / "huge"), Result::Failed);
    EXPECT_NE(writer.OpenFailureMessage().find("a damaged step"), std::string::npos);
    EXPECT_LT(fs::file_size(dir_ / "huge" / "EMASTER"), 1000u);
}

TEST_F(StoreSafetyTest, IndexFilesThatCannotBeReadAreNeverRecreated) {
    MakeDataDir(dir_.Path(), {{"S1", "One", 3}, {"S2", "Two", 2}});
    const auto emaster = ReadBytes(dir_ / "EMASTER");
    // With MASTER gone the directory is damaged. Open fails with Damaged and CreateDirectory
    // refuses too, so no empty MASTER replaces the missing one.
    fs::remove(dir_ / "MASTER");
    StoreWriter writer(prompt_, clock_);
    EXPECT_EQ(writer.Open(dir_.Path()), Result::Failed);
    EXPECT_EQ(writer.GetOpenFailure(), StoreWriter::OpenFailure::Damaged);
    EXPECT_EQ(writer.CreateDirectory(dir_.Path()), Result::Failed);
    EXPECT_EQ(writer.OpenFailureMessage(),
              "Directory " + dir_.Path().string() +
                  " is damaged: MASTER is missing; run corvane-cli check --repair");
    EXPECT_FALSE(fs::exists(dir_ / "MASTER"));
    EXPECT_EQ(ReadBytes(dir_ / "EMASTER"), emaster);

    // An XMASTER that is there but will not open (too many open files, say)
    // must not pass for none: the next add would create it anew, empty.
    std::vector<StoredSecurity> full;
    // 256 entries, so this directory has an XMASTER, which the next lines read.
    for (int i = 1; i <= 256; ++i) full.push_back({"S" + std::to_string(i), "", 0});
    MakeDataDir(dir_ / "full", full);
    const auto xmaster = ReadBytes(dir_ / "full" / "XMASTER");
    // The fault fails only the first file operation on XMASTER, so the open fails on a file that
    // is there.
    ArmFileFaults({FilePlan::Kind::Fail, 1, 0, "XMASTER"});
    EXPECT_EQ(writer.Open(dir_ / "full"), Result::Failed);
    DisarmFileFaults();
    // After that failed open, an add must also fail and not create XMASTER anew.
    EXPECT_EQ(writer.AddSecurity("S257", "", 'D'), Result::Failed);
    EXPECT_EQ(ReadBytes(dir_ / "full" / "XMASTER"), xmaster);

    MakeDataDir(dir_ / "short", {{"S1", "One", 3}, {"S2", "Two", 2}});
    // MASTER is replaced by 53 zero bytes, which the writer must also judge damaged.
    WriteBytes(dir_ / "short" / "MASTER", std::vector<std::uint8_t>(53, 0));  // zeroed
    EXPECT_EQ(writer.Open(dir_ / "short"), Result::Failed);
    EXPECT_EQ(writer.GetOpenFailure(), StoreWriter::OpenFailure::Damaged);
}

TEST_F(StoreSafetyTest, ASecondWriterIsRefusedAcrossProcessesAndReadersShare) {
    MakeDataDir(dir_.Path(), {{"S1", "One", 3}});
    int ready[2];
    // The pipe lets the child tell the parent its open is done, so the parent tries only while the
    // child holds the directory.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        RecordingPrompt prompt;
        FixedClock clock;
        StoreWriter holder(prompt, clock);
        // The child sends 'y' if its writer opened and holds it for two seconds. It then leaves
        // through _exit, which skips static destructors and atexit handlers in the forked copy.
        const char ok = holder.Open(dir_.Path()) == Result::Ok ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        ::sleep(2);
        ::_exit(0);
    }
    char ok = 0;
    // The read blocks until the child has written its byte.
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    StoreWriter writer(prompt_, clock_);
    // Without a wait, the open fails at once with the in-use message.
    EXPECT_EQ(writer.Open(dir_.Path()), Result::Failed);
    EXPECT_EQ(writer.OpenFailureMessage(),
              "Directory " + dir_.Path().string() + " is in use by other application.");
    // Waiting outlasts the holder.
    EXPECT_EQ(writer.Open(dir_.Path(), std::chrono::seconds(10)), Result::Ok);
    StoreReader reader(prompt_);  // this process's own reader shares with its writer
    EXPECT_EQ(reader.Open(dir_.Path()), Result::Ok);
    reader.Close();
    writer.Close();
    // waitpid reaps the child so it does not linger as a zombie, and both pipe ends are closed.
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

}  // namespace
}  // namespace corvane::test
