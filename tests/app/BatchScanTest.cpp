/*
 * Tests the batch scan, which walks folders for data directories and fills a fixed table, and the
 * texts the batch dialog builds from that table. Each fixture test makes data directories under a
 * temporary folder and runs ScanFolders with a recording display and prompt. It then reads the
 * table's filled slots back as paths relative to that folder. The display can stop a scan after a
 * set number of Cancelled checks. Ticks are saved in a settings store and matched again by path on
 * a later scan, and the scan's start folder falls back to a default once the saved folder is gone.
 */
#include <gmock/gmock.h>

#include <filesystem>

#include "app/BatchScan.h"
#include "platform/InMemorySettingsStore.h"
#include "support/DataDirBuilder.h"
#include "support/RecordingPrompt.h"
#include "support/TempDir.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// Notes what the scan shows; stops it after a number of folders when asked.
class RecordingDisplay : public ScanDisplay {
public:
    void StartRoot(const std::string& title) override { titles.push_back(title); }
    void ShowFolder(const std::string& folder, int found) override {
        folders.push_back(folder);
        founds.push_back(found);
    }
    // Counts calls only when a limit is set. With cancelAfterFolders 1 the first call already
    // returns true; with 0 it never does and seen stays 0.
    bool Cancelled() override { return cancelAfterFolders > 0 && ++seen >= cancelAfterFolders; }

    std::vector<std::string> titles, folders;
    std::vector<int> founds;
    int seen = 0;
    int cancelAfterFolders = 0;
};

class BatchScanTest : public ::testing::Test {
protected:
    // Each data directory gets two symbols, the given one and the same with X appended, so with
    // the default a recorded folder has count 2 and symbols " IBM IBMX".
    void Data(const fs::path& relative, const std::string& symbol = "IBM") {
        MakeDataDir(dir_ / relative, {{symbol, symbol, 2}, {symbol + "X", symbol + "X", 1}});
    }
    std::vector<std::string> Recorded() const {
        std::vector<std::string> paths;
        for (int i = 0; i < table_.filled; ++i)
            paths.push_back(fs::relative(table_.slots[i].path, dir_.Path()).string());
        return paths;
    }
    ScanEnd Scan(std::vector<fs::path> roots = {}) {
        // With no roots given, the temporary folder itself is scanned.
        if (roots.empty()) roots = {dir_.Path()};
        return ScanFolders(roots, table_, display_, prompt_);
    }

    TempDir dir_;
    BatchTable table_;
    RecordingDisplay display_;
    RecordingPrompt prompt_;
};

TEST_F(BatchScanTest, NestedDirectoriesParentFirstWindowsAndTempSkippedLinksNotFollowed) {
    Data("quotes/us");
    Data("quotes/us/weekly", "MSFT");
    Data("Windows/hidden");
    Data("Temp/hidden");
    Data("WINDOWS/found");
    // Following this link would lead back to the root and start the walk over.
    fs::create_directory_symlink(dir_.Path(), dir_ / "quotes" / "loop");  // would never end
    fs::create_directory_symlink(dir_ / "quotes" / "us", dir_ / "alias");
    EXPECT_EQ(Scan(), ScanEnd::Completed);
    std::vector<std::string> recorded = Recorded();
    // Exactly three of the five data directories are recorded: both under quotes/us and
    // WINDOWS/found. The exact-cased Windows and Temp folders are passed by, and neither link adds
    // a folder.
    ASSERT_EQ(recorded.size(), 3u);
    // Within one branch the parent comes first.
    const auto at = [&](const std::string& path) {
        return std::find(recorded.begin(), recorded.end(), path) - recorded.begin();
    };
    EXPECT_LT(at("quotes/us"), at("quotes/us/weekly"));
    // at returns recorded.size(), 3, for a path that is missing, so less than 3 proves
    // WINDOWS/found was recorded.
    EXPECT_LT(at("WINDOWS/found"), 3);
    const BatchEntry& us = table_.slots[static_cast<std::size_t>(at("quotes/us"))];
    EXPECT_TRUE(us.selected);
    EXPECT_EQ(us.name, "us");
    EXPECT_EQ(us.count, 2);
    // Each symbol is preceded by a space, including the first.
    EXPECT_EQ(us.symbols, " IBM IBMX");
    // One root gives exactly one title.
    EXPECT_THAT(display_.titles, ElementsAre("Scanning " + dir_.Path().string() + " ..."));
    EXPECT_TRUE(prompt_.shown.empty());
}

TEST_F(BatchScanTest, TwentyAreRecordedAndAFolderThatCannotBeReadEndsNothing) {
    for (int i = 0; i < 22; ++i) Data("many/d" + std::to_string(100 + i));
    // An entry left by an earlier scan; the scan restarts filling from slot 0, so nothing of it
    // may survive.
    table_.slots[5].name = "from an earlier scan";
    table_.filled = 6;
    // The first root cannot be listed; the scan goes on with the next.
    EXPECT_EQ(Scan({dir_ / "unmounted", dir_.Path()}), ScanEnd::Completed);
    // Of the 22 directories only 20 are kept.
    EXPECT_EQ(table_.filled, 20);
    // A find result of 0 means every recorded path starts with the temporary folder, so no slot
    // keeps the earlier entry.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(table_.slots[i].path.find(dir_.Path().string()), 0u);
    // The root that cannot be listed still gets its title, so there are two titles.
    EXPECT_EQ(display_.titles.size(), 2u);
}

// Found in name order whatever order the disk keeps; caches are passed by;
// the window is told each folder and how many were found so far.
TEST_F(BatchScanTest, FoldersInNameOrderCachesSkippedAndTheCountShown) {
    for (const char* name : {"zeta", "alpha", "Mid", ".cache/quotes", "beta"}) Data(name);
    EXPECT_EQ(Scan(), ScanEnd::Completed);
    // Mid sorts before alpha, so the order compares bytes with upper case first, and nothing under
    // .cache is recorded.
    EXPECT_THAT(Recorded(), ElementsAre("Mid", "alpha", "beta", "zeta"));
    EXPECT_EQ(display_.founds.back(), 4);
    // The count is shown before a folder's own find is added: 0 at the first folder and 4 at the
    // last.
    EXPECT_EQ(display_.founds.front(), 0);

    // The root itself may be the data directory.
    Scan({dir_ / "beta"});
    // The second scan replaces the first scan's table instead of adding to it.
    EXPECT_THAT(Recorded(), ElementsAre("beta"));
}

// A first batch ticks everything found; after that, what the user ticked.
TEST_F(BatchScanTest, TheLastChoiceIsKeptByPath) {
    for (const char* name : {"a", "b", "c"}) Data(name);
    InMemorySettingsStore settings;
    EXPECT_EQ(LoadBatchChoice(settings), std::nullopt);
    Scan();
    // With no saved choice (nullopt), every folder found gets ticked.
    ApplyLastChoice(table_, LoadBatchChoice(settings));
    EXPECT_TRUE(table_.slots[0].selected && table_.slots[1].selected && table_.slots[2].selected);
    table_.slots[1].selected = false;
    SaveBatchChoice(settings, table_);
    Data("0new");
    Scan();
    // a and c are ticked again by their paths. b stays unticked, and 0new is left unticked because
    // it is not in the saved choice, even though it now sorts first.
    ApplyLastChoice(table_, LoadBatchChoice(settings));
    std::vector<std::string> ticked;
    for (int i = 0; i < table_.filled; ++i)
        if (table_.slots[i].selected) ticked.push_back(table_.slots[i].name);
    EXPECT_THAT(ticked, ElementsAre("a", "c"));

    EXPECT_EQ(BatchScanStart(settings, "/home/someone"), "/home/someone");
    SaveBatchScanFolder(settings, dir_ / "b");
    EXPECT_EQ(BatchScanStart(settings, "/home/someone"), dir_ / "b");
    fs::remove_all(dir_ / "b");
    // A saved folder counts only while it exists; once it is removed, the given default comes
    // back.
    EXPECT_EQ(BatchScanStart(settings, "/home/someone"), "/home/someone");
}

TEST_F(BatchScanTest, CancelStopsTheScanAndKeepsWhatWasFound) {
    Data("a");
    display_.cancelAfterFolders = 1;
    EXPECT_EQ(Scan(), ScanEnd::Cancelled);
    EXPECT_THAT(prompt_.Texts(), ElementsAre("Scan is cancelled by user."));
    // At most one folder, since the first Cancelled check already stops the scan.
    EXPECT_LE(table_.filled, 1);
}

TEST(BatchTextsTest, FoldersPathsAndSymbolsAsTheDialogShowsThem) {
    // Keeps the first and last parts with ... between them and drops the trailing slash; short
    // paths and the root are left as they are.
    EXPECT_EQ(AbbreviatedFolder("/home/user/data/stocks/"), "/home/.../stocks");
    EXPECT_EQ(AbbreviatedFolder("/home/user"), "/home/user");
    EXPECT_EQ(AbbreviatedFolder("/"), "/");
    EXPECT_EQ(FullPathInfo("/a"), "Full path: /a");
    EXPECT_EQ(FullPathInfo("/home/trader/metastock/united states/nasdaq100/daily"),
              "Full path: /home/trader/metastock/\nunited states/nasdaq100/daily");
    const std::string longName(200, 'x');
    const std::string broken = FullPathInfo("/" + longName);
    // "Full path: /" plus 200 x's is 212 characters, more than five lines of 40 can hold, so the
    // text is both broken and shortened.
    EXPECT_EQ(std::count(broken.begin(), broken.end(), '\n'), 4);  // five lines at most
    for (std::size_t start = 0, end; start < broken.size(); start = end + 1) {
        end = std::min(broken.find('\n', start), broken.size());
        EXPECT_LE(end - start, 40u);
    }
    EXPECT_EQ(SymbolsInfo(" IBM MSFT"), "Symbols: IBM MSFT");
    std::string many;
    for (int i = 0; i < 30; ++i) many += " SYM" + std::to_string(i);
    const std::string cut = SymbolsInfo(many);
    EXPECT_EQ(cut,
              "Symbols: SYM0 SYM1 SYM2 SYM3 SYM4 SYM5 SYM6 SYM7 SYM8 SYM9 SYM10 SYM11 SYM12...");
    // The expected text is 79 characters. One more " SYM13" plus the dots would reach 85, past the
    // 83 the test allows, so the cut falls on a whole symbol.
    EXPECT_LE(cut.size(), 83u);
}

}  // namespace
}  // namespace corvane::test
