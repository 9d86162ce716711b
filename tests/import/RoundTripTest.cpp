/*
 * Checks that the text export and the import undo each other. A store with a daily and a weekly
 * security is built once for the suite. It is exported under every combination of date format,
 * separator, field set and header choice, imported into a new directory, and exported again for a
 * byte-by-byte comparison. Without a header, the import gets the columns from a generated
 * FIELD=COLUMN map and the layout from the export's date-format number. Each combination works in
 * its own numbered subdirectory of the fixture's working directory, removed afterwards.
 */
#include <gtest/gtest.h>

#include "export/AsciiConverter.h"
#include "import/AsciiImport.h"
#include "import/ImportFileReader.h"
#include "platform/CalendarDate.h"
#include "store/Coding.h"
#include "store/StoreWriter.h"
#include "support/DirectoryCheck.h"
#include "support/FixedClock.h"
#include "support/RecordingPrompt.h"
#include "support/TempDir.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;
using O = ConversionOptions;

// The export's fields in the order it writes them, with the import's names.
const std::pair<bool O::*, const char*> kColumns[] = {
    {&O::symbol, "symbol"}, {&O::periodicity, "period"}, {&O::date, "date"},
    {&O::open, "open"},     {&O::high, "high"},          {&O::low, "low"},
    {&O::close, "close"},   {&O::volume, "volume"},      {&O::openInterest, "oi"},
};

// A named choice of exported fields. With singleFile both securities go into one output file,
// which the test checks by expecting one file instead of two.
struct FieldSet {
    const char* name;
    std::vector<bool O::*> fields;
    bool singleFile = false;
};

const FieldSet kFieldSets[] = {
    {"every field",
     {&O::symbol, &O::periodicity, &O::date, &O::open, &O::high, &O::low, &O::close, &O::volume,
      &O::openInterest}},
    {"one file",
     {&O::symbol, &O::periodicity, &O::date, &O::open, &O::high, &O::low, &O::close, &O::volume,
      &O::openInterest},
     true},
    {"the defaults", {&O::date, &O::open, &O::high, &O::low, &O::close, &O::volume}},
    {"date and close", {&O::date, &O::close}},
};

// The column map a file without a header needs: its fields numbered in order.
std::string ColumnsOf(const ConversionOptions& options) {
    // Columns are numbered from 1 in kColumns order, skipping fields the export leaves out. Date
    // and close alone give "date=1,close=2".
    std::string map;
    int column = 0;
    for (const auto& [field, name] : kColumns)
        if (options.*field)
            map += (map.empty() ? "" : ",") + std::string(name) + "=" + std::to_string(++column);
    return map;
}

// Bars whose text tells fields apart: days past 12 and below, both
// centuries, fractions, large volumes, open interest.
std::vector<PriceBar> Bars(int count, float base) {
    std::vector<PriceBar> bars;
    // Starting in late December 1999 and stepping three days, 30 bars reach March 2000, so the
    // text must keep the two centuries apart.
    std::int32_t day = 19991220;
    for (int i = 0; i < count; ++i, day = AddDays(day, 3)) {
        // Close grows by 0.37 per bar. The other prices sit at fixed offsets: 1.01 below is the
        // lowest and 1.25 above the highest. The last two values grow by 1000 and 17 per bar.
        const float close = base + 0.37f * static_cast<float>(i);
        bars.push_back({static_cast<std::int32_t>(ToShortDate(day)), close - 0.5f, close + 1.25f,
                        close - 1.01f, close, 123456789.0f + 1000.0f * static_cast<float>(i),
                        static_cast<float>(17 * i), 0});
    }
    return bars;
}

class RoundTripTest : public ::testing::Test {
protected:
    // SetUpTestSuite runs before any fixture exists, so the shared source store is held through a
    // static pointer and freed in TearDownTestSuite. Every test only reads it.
    static void SetUpTestSuite() {
        source_ = new TempDir;
        RecordingPrompt prompt;
        FixedClock clock;
        StoreWriter writer(prompt, clock);
        ASSERT_EQ(writer.CreateDirectory(source_->Path()), Result::Ok);
        ASSERT_EQ(writer.Open(source_->Path()), Result::Ok);
        // Two securities with different periodicities, so each export covers two files unless
        // singleFile joins them.
        ASSERT_EQ(writer.AddSecurityWithBars("DAY", "Daily", 'D', Bars(30, 12.345f)), Result::Ok);
        ASSERT_EQ(writer.AddSecurityWithBars("WEEK", "Weekly", 'W', Bars(25, 7101.5f)), Result::Ok);
        writer.Close();
    }
    static void TearDownTestSuite() {
        delete source_;
        source_ = nullptr;
    }

    // The export's files of `directory` in `out`, by name.
    std::map<std::string, std::vector<std::uint8_t>> Export(const fs::path& directory,
                                                            const fs::path& out,
                                                            ConversionOptions options) {
        fs::create_directories(out);
        AsciiConverter converter(prompt_);
        // Both securities must convert in every combination, so the count is 2 even when they
        // share one file.
        EXPECT_EQ(converter.Convert(directory, "DAY WEEK", out, options), 2);
        std::map<std::string, std::vector<std::uint8_t>> files;
        // Files are keyed by name and held as raw bytes, so the final comparison catches any
        // difference, line ends included.
        for (const auto& entry : fs::directory_iterator(out))
            files[entry.path().filename().string()] = ReadBytes(entry.path());
        return files;
    }

    static TempDir* source_;
    TempDir work_;
    RecordingPrompt prompt_;
    FixedClock clock_;
};

TempDir* RoundTripTest::source_ = nullptr;

// Exporting, importing the text into an empty directory and exporting that
// again gives the same text, for every date format, separator, field set
// and header choice of the export.
TEST_F(RoundTripTest, ExportImportExportGivesTheSameText) {
    // 9 date formats, 4 separators, 4 field sets and 2 header choices give 288 runs, which the
    // count at the end confirms.
    int run = 0;
    for (int dateFormat = 0; dateFormat <= 8; ++dateFormat)
        for (int separator = 0; separator <= 3; ++separator)
            for (const FieldSet& set : kFieldSets)
                for (const bool headers : {true, false}) {
                    ConversionOptions options;
                    for (auto field : set.fields) options.*field = true;
                    options.dateFormat = dateFormat;
                    options.separator = separator;
                    options.headers = headers;
                    options.singleFile = set.singleFile;
                    options.extension = ".txt";
                    // Called after every option above is set, so the header line matches them.
                    options.BuildHeaderLine();
                    SCOPED_TRACE(std::string(set.name) + ", date format " +
                                 std::to_string(dateFormat) + ", separator " +
                                 std::to_string(separator) + (headers ? ", header" : ""));

                    const fs::path base = work_ / std::to_string(++run);
                    const auto first = Export(source_->Path(), base / "first", options);
                    ASSERT_EQ(first.size(), set.singleFile ? 1u : 2u);
                    ImportOptions import;
                    // With headers, the import finds columns and layout on its own. Without them,
                    // it gets the generated map and the export's date-format number cast to
                    // DateLayout, which requires formats 0 to 8 to line up with the layouts.
                    if (!headers) {
                        import.columns = ColumnsOf(options);
                        import.dateLayout = static_cast<DateLayout>(dateFormat);
                    }
                    NullProgress progress;
                    AsciiImport importer(prompt_, clock_, progress);
                    const ImportSummary summary =
                        importer.Run(base / "data", FilesToImport(base / "first"), import);
                    ASSERT_TRUE(summary.Complete())
                        << ::testing::PrintToString(summary.problems) << summary.failure;
                    // An empty list of findings means the imported store is consistent.
                    EXPECT_EQ(CheckDirectory(base / "data"), std::vector<std::string>{});
                    // Equal bytes with the first export show that nothing was lost or altered,
                    // prices and dates included.
                    EXPECT_EQ(Export(base / "data", base / "again", options), first);
                    // Each run's files are removed so the 288 runs do not pile up.
                    fs::remove_all(base);
                }
    // No run may raise a prompt; the shared RecordingPrompt would have kept it.
    EXPECT_TRUE(prompt_.shown.empty());
    EXPECT_EQ(run, 9 * 4 * 4 * 2);
}

}  // namespace
}  // namespace corvane::test
