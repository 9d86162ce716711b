/*
 * Checks the text export at two levels. FormatBarDate and FormatBarLine are compared with fixed
 * strings, and also with ReferenceLine, which restates the layout in plain code, over a large
 * sweep of bars, date formats, separators and field sets. The fixture writes a small store in
 * SetUp and runs AsciiConverter::Convert into an out folder under a temporary root, checking the
 * files made, the count returned and each message shown. Most later tests are refusals: missing
 * symbols, no fields chosen, planted links, names that would leave the output folder, and output
 * folders that cannot be used.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>

#include "export/AsciiConverter.h"
#include "store/Coding.h"
#include "store/DirectoryFiles.h"
#include "store/StoreWriter.h"
#include "support/DataDirBuilder.h"
#include "support/FixedClock.h"
#include "support/HandMadeDirectory.h"
#include "support/RecordingPrompt.h"
#include "support/TempDir.h"

namespace corvane::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Turns on each listed member through a pointer to member. The defaults 4 and 1 give the YYYYMMDD
// date and a comma.
ConversionOptions Fields(std::initializer_list<bool ConversionOptions::*> on, int dateFormat = 4,
                         int separator = 1) {
    ConversionOptions options;
    for (auto field : on) options.*field = true;
    options.dateFormat = dateFormat;
    options.separator = separator;
    return options;
}

// Codes 0 to 8 pick the layouts shown: 5 and 7 put the day before the month, 8 uses a month name,
// and an unknown code such as -1 falls back to code 4. A 1900s date and a 2000s date are both run
// so the century digit is checked.
TEST(BarLineTest, EveryDateFormatInBothCenturies) {
    const std::pair<int, std::pair<const char*, const char*>> cases[] = {
        {0, {"12/31/1999", "02/28/2005"}}, {1, {"31/12/1999", "28/02/2005"}},
        {2, {"12/31/99", "02/28/05"}},     {3, {"31/12/99", "28/02/05"}},
        {4, {"19991231", "20050228"}},     {5, {"19993112", "20052802"}},
        {6, {"1999/12/31", "2005/02/28"}}, {7, {"1999/31/12", "2005/28/02"}},
        {8, {"31-Dec-99", "28-Feb-05"}},   {-1, {"19991231", "20050228"}},
    };
    for (const auto& [format, texts] : cases) {
        EXPECT_EQ(FormatBarDate(991231, format), texts.first) << format;
        EXPECT_EQ(FormatBarDate(1050228, format), texts.second) << format;
    }
}

// Prices are printed as absolute values with two decimals, so open -84.5 reads 84.50, while open
// interest keeps its sign. Separator codes are 0 for a space, 1 for a comma, 2 for a double slash,
// 3 for a tab and -1 for nothing, and no fields give an empty line.
TEST(BarLineTest, FieldsSeparatorsAndSigns) {
    using O = ConversionOptions;
    const PriceBar bar{1050228, -84.5f, 85.25f, 84.1f, 85.0f, 4123400.0f, -3.0f};
    struct Case {
        ConversionOptions options;
        std::string line;
    };
    const Case cases[] = {
        {Fields({&O::symbol, &O::date, &O::open, &O::high, &O::low, &O::close, &O::volume}),
         "ibm,20050228,84.50,85.25,84.10,85.00,4123400.00"},
        {Fields({&O::date, &O::open, &O::high}, 0, 2), "02/28/2005//84.50//85.25"},
        {Fields({&O::periodicity, &O::date}, 8, 0), "W 28-Feb-05"},
        {Fields({&O::close, &O::volume, &O::openInterest}, 4, 3), "85.00\t4123400.00\t-3.00"},
        {Fields({&O::open, &O::close}, 4, -1), "84.5085.00"},
        {Fields({&O::openInterest}), "-3.00"},
        {Fields({}), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatBarLine(bar, "ibm", 'W', c.options), c.line);
    // Any periodicity other than D or W is written as M.
    EXPECT_EQ(FormatBarLine(bar, "X", 'Q', Fields({&O::periodicity})), "M");
}

// The layout spelt out plainly, numbers by the C library's "%.2f": the
// converter's own writer must give these bytes.
std::string ReferenceLine(const PriceBar& bar, const std::string& symbol, char periodicity,
                          const ConversionOptions& o) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Pads to the given width with zeros and drops any sign, so a negative date part prints as its
    // absolute value.
    auto digits = [](long long value, int width) {
        char text[32];
        std::snprintf(text, sizeof text, "%0*lld", width, value < 0 ? -value : value);
        return std::string(text);
    };
    // The value is widened to double before "%.2f", and that text, rounding included, is what the
    // converter must match.
    auto number = [](float value) {
        char text[80];
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
        return std::string(text);
    };
    // ToLongDate turns 991231 into 19991231 and 1050228 into 20050228. Then 20050228 splits into Y
    // 2005, M 02, D 28 and y 05.
    const long long full = ToLongDate(bar.date);
    const std::string Y = digits(full / 10000, 4), M = digits(full / 100 % 100, 2),
                      D = digits(full % 100, 2), y = digits(full / 10000 % 100, 2);
    std::string date;
    switch (o.dateFormat) {
        case 0:
            date = M + "/" + D + "/" + Y;
            break;
        case 1:
            date = D + "/" + M + "/" + Y;
            break;
        case 2:
            date = M + "/" + D + "/" + y;
            break;
        case 3:
            date = D + "/" + M + "/" + y;
            break;
        case 5:
            date = Y + D + M;
            break;
        case 6:
            date = Y + "/" + M + "/" + D;
            break;
        case 7:
            date = Y + "/" + D + "/" + M;
            break;
        // A month outside 1 to 12, such as 13 in 1051399, is written as its number.
        case 8: {
            const long long month = full / 100 % 100;
            date = D + "-" + (month >= 1 && month <= 12 ? months[month - 1] : M) + "-" + y;
            break;
        }
        // Codes 4, -1, 9 and any other value give YYYYMMDD.
        default:
            date = Y + M + D;
    }
    // Codes other than 0 to 3, such as -1 and 4, give no separator, so the fields run together.
    const std::string separator = o.separator == 0   ? " "
                                  : o.separator == 1 ? ","
                                  : o.separator == 2 ? "//"
                                  : o.separator == 3 ? "\t"
                                                     : "";
    std::string line;
    auto field = [&](bool on, const std::string& text) {
        if (on) line += text + separator;
    };
    field(o.symbol, symbol);
    field(o.periodicity, periodicity == 'D' ? "D" : periodicity == 'W' ? "W" : "M");
    field(o.date, date);
    field(o.open, number(std::fabs(bar.open)));
    field(o.high, number(std::fabs(bar.high)));
    field(o.low, number(std::fabs(bar.low)));
    field(o.close, number(std::fabs(bar.close)));
    field(o.volume, number(bar.volume));
    field(o.openInterest, number(bar.openInterest));
    // Every trailing character found in the separator is stripped, not just one separator. With
    // only the symbol field on, "X," and a comma give "X,," which becomes "X", and "A/" with the
    // double slash becomes "A". The sweep's symbols are chosen to hit this.
    while (!line.empty() && !separator.empty() && separator.find(line.back()) != std::string::npos)
        line.pop_back();
    return line;
}

// Any float a price file can hold, from a random MBF word.
float RandomStoredFloat(std::mt19937& random) {
    const std::uint32_t word = random();
    // A word whose top byte is 0 or 1 gets bit 25 set, raising that byte to 2 or 3, before
    // MbfToIeee converts it.
    return MbfToIeee(word >> 24 < 2 ? word | 0x02000000 : word);
}

TEST(BarLineTest, SameBytesAsThePlainLayoutForEveryFormatSeparatorAndFieldSet) {
    // A fixed seed makes every run check the same bars.
    std::mt19937 random(20050228);
    // Hand-picked edge values: negative zero, a subnormal, the float extremes, and 16777217, which
    // a float cannot hold exactly. They also include a 0.005 rounding case and impossible,
    // negative and largest dates.
    std::vector<PriceBar> bars = {
        {1050228, -84.5f, 85.25f, 84.1f, 85.0f, 4123400.0f, -3.0f},
        {991231, 0.125f, 0.375f, -0.0f, 1e-3f, -0.0f, -0.001f},
        {0, 3.4e38f, -3.4e38f, 1e-40f, 16777217.0f, 1e20f, 0.005f},
        {1051399, 1, 2, 3, 4, 5, 6},  // no such month or day
        {-5, 1, 2, 3, 4, 5, 6},       // dates a damaged file can hold
        {2147483647, 1, 2, 3, 4, 5, 6},
        {20991231, 1, 2, 3, 4, 5, 6},  // already in the long form
    };
    // Sixty random bars with dates below 1200000. Even ones take random stored floats; odd ones
    // take multiples of 1/64, which include exact halfway cases such as 0.125 that test the
    // two-decimal rounding.
    for (int i = 0; i < 60; ++i) {
        PriceBar bar{static_cast<std::int32_t>(random() % 1200000), 0, 0, 0, 0, 0, 0};
        for (float* value :
             {&bar.open, &bar.high, &bar.low, &bar.close, &bar.volume, &bar.openInterest})
            *value = i % 2 == 0 ? RandomStoredFloat(random)
                                : static_cast<float>(random() % 1000000) / 64.0f;
        bars.push_back(bar);
    }
    int lines = 0;
    // Each of the 512 values of `fields` is one subset of the nine fields, with bit f turning on
    // flags[f].
    for (int fields = 0; fields < 512; ++fields) {
        ConversionOptions options;
        bool ConversionOptions::*const flags[] = {
            &ConversionOptions::symbol,      &ConversionOptions::periodicity,
            &ConversionOptions::date,        &ConversionOptions::open,
            &ConversionOptions::high,        &ConversionOptions::low,
            &ConversionOptions::close,       &ConversionOptions::volume,
            &ConversionOptions::openInterest};
        for (int f = 0; f < 9; ++f) options.*flags[f] = (fields >> f & 1) != 0;
        // Every date format and separator with every field on, a few with the rest.
        const bool all = fields == 511;
        for (int dateFormat = -1; dateFormat <= 9; ++dateFormat) {
            // Other subsets try a single pair: format fields % 11 - 1 and separator fields % 6 -
            // 1, so fields 5 gets format 4 and separator 4.
            if (!all && dateFormat != fields % 11 - 1) continue;
            for (int separator = -1; separator <= 4; ++separator) {
                if (!all && separator != fields % 6 - 1) continue;
                options.dateFormat = dateFormat;
                options.separator = separator;
                // 'q' is neither D nor W, so it prints as M.
                for (const std::string symbol : {"ibm", "A/", "X,"})
                    for (const char periodicity : {'D', 'W', 'q'})
                        for (const PriceBar& bar : bars) {
                            ASSERT_EQ(FormatBarLine(bar, symbol, periodicity, options),
                                      ReferenceLine(bar, symbol, periodicity, options))
                                << "fields " << fields << " format " << dateFormat << " separator "
                                << separator << " date " << bar.date;
                            ++lines;
                        }
            }
        }
    }
    // The 511 single combinations plus the full set's 66 give 577. Each runs over 3 symbols, 3
    // periodicities and 67 bars, which makes 347,931 lines, well above this floor.
    EXPECT_GT(lines, 150'000);
}

TEST(FileNameTest, ExtensionsAndUnsafeSymbols) {
    // A missing dot is added, a leading one is kept, and an empty extension gives no dot at all.
    EXPECT_EQ(OutputFileName("/out", "IBM", "txt"), "/out/IBM.txt");
    EXPECT_EQ(OutputFileName("/out", "IBM", ".csv"), "/out/IBM.csv");
    EXPECT_EQ(OutputFileName("/out", "IBM", ""), "/out/IBM");
    // Parent references, either slash, absolute paths, "." and ".." are refused. The three-byte
    // string keeps its embedded NUL, so that case is really tested.
    for (const char* bad : {"../x", "a/b", "/etc/passwd", "..", ".", "a\\b"})
        EXPECT_FALSE(IsSafeFileName(bad)) << bad;
    EXPECT_FALSE(IsSafeFileName(std::string("a\0b", 3)));
    EXPECT_TRUE(IsSafeFileName("BRK.B"));
}

std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class AsciiConverterTest : public ::testing::Test {
protected:
    // Three daily securities each get the same two bars, 31 December 1999 and 28 February 2005.
    // The writer is closed before any conversion, and out_ is created empty.
    void SetUp() override {
        StoreWriter writer(prompt_, clock_);
        ASSERT_EQ(writer.CreateDirectory(store_.Path()), Result::Ok);
        ASSERT_EQ(writer.Open(store_.Path()), Result::Ok);
        for (const char* symbol : {"IBM", "MSFT", "AAPL"}) {
            ASSERT_EQ(writer.AddSecurity(symbol, symbol, 'D'), Result::Ok);
            ASSERT_EQ(writer.OpenPriceFileForWrite(symbol, false), Result::Ok);
            ASSERT_EQ(writer.AppendBar({991231, 1, 2, 0.5f, 1.5f, 100, 0}), Result::Ok);
            ASSERT_EQ(writer.AppendBar({1050228, 84.5f, 85.25f, 84.1f, 85, 4123400, 0}),
                      Result::Ok);
            ASSERT_EQ(writer.ClosePriceFile(), Result::Ok);
        }
        writer.Close();
        options_ = ConversionOptions::Defaults();
        std::filesystem::create_directory(out_);
    }

    std::vector<std::string> Lines(const std::string& name) {
        std::ifstream in(out_ / name);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // Returns the number of securities converted. Convert can change options_: the first test sees
    // its extension normalised in place.
    int Convert(const std::string& symbols) {
        AsciiConverter converter(prompt_);
        return converter.Convert(store_.Path(), symbols, out_, options_);
    }

    // Every file under the folder that holds the output directory.
    std::vector<std::string> FilesAroundOutput() const {
        std::vector<std::string> files;
        // Paths are made relative to root_ and sorted, so a test can assert the exact set of
        // files, including any that landed outside out_.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root_.Path()))
            files.push_back(entry.path().lexically_relative(root_.Path()).string());
        std::sort(files.begin(), files.end());
        return files;
    }

    TempDir store_, root_;
    // out_ is built from root_, which is declared earlier and so is constructed first.
    std::filesystem::path out_ = root_ / "out";
    RecordingPrompt prompt_;
    FixedClock clock_;
    ConversionOptions options_;
};

TEST_F(AsciiConverterTest, OneFilePerSecurityNamedAsTyped) {
    options_.extension = "csv";
    // Spaces around the symbols are trimmed and the extension gains its dot. The file is named
    // ibm, as typed, though the entry is found regardless of case.
    EXPECT_EQ(Convert(" ibm MSFT "), 2);
    EXPECT_EQ(options_.extension, ".csv");
    EXPECT_THAT(Lines("ibm.csv"), ElementsAre("<DTYYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>",
                                              "19991231,1.00,2.00,0.50,1.50,100.00",
                                              "20050228,84.50,85.25,84.10,85.00,4123400.00"));
    EXPECT_EQ(Lines("MSFT.csv").size(), 3u);
    EXPECT_TRUE(prompt_.shown.empty());
}

// A blank file name falls back to ascii_file.txt. The header appears once, then two lines per
// security in the order typed: 1 + 3 × 2 = 7.
TEST_F(AsciiConverterTest, SingleFileHoldsTheHeaderOnceThenEverySecurity) {
    options_.singleFile = options_.symbol = true;
    options_.fileName = "  ";
    EXPECT_EQ(Convert("AAPL IBM MSFT"), 3);
    const auto lines = Lines("ascii_file.txt");
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], options_.headerLine);
    EXPECT_THAT(lines[1], HasSubstr("AAPL,19991231"));
    EXPECT_THAT(lines[3], HasSubstr("IBM,19991231"));
    EXPECT_THAT(lines[6], HasSubstr("MSFT,20050228"));
}

// A symbol the directory lacks gets the store's message and no file: an
// earlier export of that name stays as it was.
TEST_F(AsciiConverterTest, MissingSymbolGetsTheStoresMessageAndNoFile) {
    // An earlier export under the missing name, which must survive untouched.
    WriteText(out_ / "NOPE.txt", "kept\n");
    EXPECT_EQ(Convert("NOPE IBM"), 1);  // NOPE does not count as converted
    EXPECT_THAT(Lines("NOPE.txt"), ElementsAre("kept"));
    ASSERT_EQ(prompt_.shown.size(), 1u);
    EXPECT_EQ(prompt_.shown[0].text, "Can not find security: NOPE");
    EXPECT_EQ(prompt_.shown[0].caption, "Vaultix");
    // In single-file mode, a run with only the missing symbol returns 0 and creates no
    // ascii_file.txt.
    options_.singleFile = true;
    EXPECT_EQ(Convert("NOPE"), 0);
    EXPECT_THAT(FilesAroundOutput(), ElementsAre("out", "out/IBM.txt", "out/NOPE.txt"));
}

// Options that choose no field would write files of empty lines: refused,
// with the way out named, before anything is written.
TEST_F(AsciiConverterTest, OptionsWithoutAFieldAreRefusedWithTheFix) {
    // A default-built ConversionOptions has no field turned on.
    options_ = ConversionOptions{};
    EXPECT_EQ(Convert("IBM"), 0);
    EXPECT_THAT(FilesAroundOutput(), ElementsAre("out"));
    ASSERT_EQ(prompt_.shown.size(), 1u);
    EXPECT_THAT(prompt_.shown[0].text, HasSubstr("choose no field"));
    EXPECT_THAT(prompt_.shown[0].text, HasSubstr("--defaults"));
}

// A link planted in the output folder is replaced, never written through.
TEST_F(AsciiConverterTest, OutputFilesAreNeverWrittenThroughALink) {
    // One link takes the final name and one takes the name with the part suffix. Afterwards the
    // target is unchanged, IBM.txt is a regular file with both bars, and no part-suffixed entry
    // remains.
    const auto victim = out_.parent_path() / "victim";
    WriteText(victim, "precious\n");
    std::filesystem::create_symlink(victim, out_ / "IBM.txt");
    std::filesystem::create_symlink(victim, out_ / "MSFT.txt.corvane-part");
    EXPECT_EQ(Convert("IBM MSFT"), 2);
    EXPECT_EQ(FileText(victim), "precious\n");
    EXPECT_FALSE(std::filesystem::is_symlink(out_ / "IBM.txt"));
    EXPECT_EQ(Lines("IBM.txt").size(), 3u);
    EXPECT_EQ(Lines("MSFT.txt").size(), 3u);
    EXPECT_FALSE(std::filesystem::exists(out_ / "MSFT.txt.corvane-part"));
}

TEST_F(AsciiConverterTest, SymbolsThatWouldLeaveTheOutputDirectoryAreRefused) {
    // Each of the three escaping symbols is refused with its own message, yet the run goes on and
    // MSFT is still converted.
    EXPECT_EQ(Convert("../IBM /tmp/IBM a/b MSFT"), 1);
    EXPECT_THAT(FilesAroundOutput(), ElementsAre("out", "out/MSFT.txt"));
    EXPECT_EQ(Lines("MSFT.txt").size(), 3u);
    ASSERT_EQ(prompt_.shown.size(), 3u);
    EXPECT_THAT(prompt_.shown[0].text, HasSubstr("../IBM"));
}

// A missing or unwritable output directory is named once, before any file
// is created, and no file lands anywhere else.
TEST_F(AsciiConverterTest, UnusableOutputDirectoryIsNamedOnceAndNothingIsWritten) {
    // A plain file where a folder is expected.
    std::ofstream(root_ / "plain") << "not a folder";
    const auto readOnly = root_ / "readonly";
    std::filesystem::create_directory(readOnly);
    // Read and search permission only, so an unprivileged process cannot create files in it.
    std::filesystem::permissions(
        readOnly, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    struct Case {
        std::filesystem::path directory;
        std::string message;
    };
    std::vector<Case> cases = {
        {root_ / "missing", "Output directory " + (root_ / "missing").string() +
                                " does not exist; nothing was converted."},
        {root_ / "plain", "Output directory " + (root_ / "plain").string() +
                              " is not a directory; nothing was converted."},
        {"", "Please enter the output directory; nothing was converted."},
    };
    // Permission bits do not stop a privileged process; a folder of /proc
    // takes no new files from anyone.
    if (!std::ofstream(readOnly / "probe"))
        cases.push_back({readOnly, "Output directory " + readOnly.string() +
                                       " can not be written; nothing was converted."});
    // The probe is removed in case a privileged run managed to create it.
    std::filesystem::remove(readOnly / "probe");
    if (std::filesystem::is_directory("/proc/self"))
        cases.push_back({"/proc/self",
                         "Output directory /proc/self can not be written; nothing was converted."});
    // Every case is run in both modes, and each gives 0, exactly one message and no change under
    // root_.
    for (const bool single : {false, true}) {
        for (const Case& c : cases) {
            prompt_.shown.clear();
            options_.singleFile = single;
            AsciiConverter converter(prompt_);
            EXPECT_EQ(converter.Convert(store_.Path(), "IBM MSFT", c.directory, options_), 0);
            EXPECT_EQ(prompt_.Texts(), std::vector<std::string>{c.message});
            EXPECT_THAT(FilesAroundOutput(), ElementsAre("out", "plain", "readonly"));
        }
    }
}

// The single file's name and the extension come from settings and presets:
// one that would leave the output directory converts nothing.
TEST_F(AsciiConverterTest, NamesFromTheSettingsThatLeaveTheOutputDirectoryAreRefused) {
    struct Case {
        bool single;
        std::string fileName, extension, message;
    };
    // Single-file names are trimmed before checking, so " .. " is reported as "..". Extensions are
    // checked even when not in single-file mode.
    const Case cases[] = {
        {true, "../x", ".txt",
         "Output file name \"../x\" can not name a file in the output directory; nothing was "
         "converted."},
        {true, " .. ", ".txt",
         "Output file name \"..\" can not name a file in the output directory; nothing was "
         "converted."},
        {true, "sub/x", "txt",
         "Output file name \"sub/x\" can not name a file in the output directory; nothing was "
         "converted."},
        {false, "../x", "/../../y",
         "File extension \"/../../y\" can not be part of a file name; "
         "nothing was converted."},
        {true, "x", "txt/../../y",
         "File extension \"txt/../../y\" can not be part of a file name; nothing was converted."},
        {false, "", "a\\b",
         "File extension \"a\\b\" can not be part of a file name; nothing was converted."},
    };
    for (const Case& c : cases) {
        prompt_.shown.clear();
        options_.singleFile = c.single;
        options_.fileName = c.fileName;
        options_.extension = c.extension;
        EXPECT_EQ(Convert("IBM MSFT"), 0) << c.fileName << c.extension;
        EXPECT_EQ(prompt_.Texts(), std::vector<std::string>{c.message});
        EXPECT_THAT(FilesAroundOutput(), ElementsAre("out"));
    }
    // A file name that is not used (single file off) does not stop the run.
    options_.singleFile = false;
    options_.fileName = "../x";
    options_.extension = "csv";
    EXPECT_EQ(Convert("IBM"), 1);
    EXPECT_THAT(FilesAroundOutput(), ElementsAre("out", "out/IBM.csv"));
}

// A whole real directory, low and extended entries, converted in one run:
// every file holds the plain layout of every bar, in the order typed.
TEST_F(AsciiConverterTest, WholeRealDirectoryGivesThePlainLayoutOfEveryBar) {
    const auto directory = TestDataDir() / "metastock/okomarov-sample";
    const std::vector<std::string> stored = ReadSymbols(directory);
    ASSERT_GT(stored.size(), 400u);
    // Reversed, some typed in small letters, one twice and one missing.
    std::vector<std::string> typed(stored.rbegin(), stored.rend());
    // Every third symbol is lower-cased, typed[2] appears again at index 5, and NOPE is inserted
    // at index 7. So the expected count is everything typed except NOPE, with the repeat counted
    // twice.
    for (std::size_t i = 0; i < typed.size(); i += 3)
        std::transform(typed[i].begin(), typed[i].end(), typed[i].begin(),
                       [](char c) { return static_cast<char>(std::tolower(c)); });
    typed.insert(typed.begin() + 5, typed[2]);
    typed.insert(typed.begin() + 7, "NOPE");
    std::string symbols;
    for (const std::string& symbol : typed) symbols += " " + symbol;

    for (const bool single : {false, true}) {
        SCOPED_TRACE(single);
        std::filesystem::remove_all(out_);
        std::filesystem::create_directory(out_);
        prompt_.shown.clear();
        options_ = ConversionOptions::Defaults();
        // Every field is turned on and BuildHeaderLine is called so the header matches the changed
        // fields. Each mode also gets its own date format and separator.
        options_.symbol = options_.periodicity = options_.openInterest = true;
        options_.dateFormat = single ? 8 : 0;
        options_.separator = single ? 2 : 3;
        options_.singleFile = single;
        options_.BuildHeaderLine();
        AsciiConverter converter(prompt_);
        EXPECT_EQ(converter.Convert(directory, symbols, out_, options_),
                  static_cast<int>(typed.size()) - 1);
        EXPECT_EQ(prompt_.Texts(), std::vector<std::string>{"Can not find security: NOPE"});

        // The single file holds the header once, then each typed symbol's lines in order. Each
        // per-security file holds its own header and lines.
        std::string all = options_.headerLine + "\n";
        const auto entries = ReadEntries(directory);
        for (const std::string& symbol : typed) {
            const auto entry = std::find_if(entries.begin(), entries.end(), [&](const auto& e) {
                return EqualsNoCase(e.symbol, symbol);
            });
            std::string text = single ? "" : options_.headerLine + "\n";
            // Bars are read under the symbol as typed, and each line uses that spelling and the
            // periodicity stored in the entry.
            if (entry != entries.end())
                for (const PriceBar& bar : ReadBars(directory, symbol))
                    text += ReferenceLine(bar, symbol, entry->periodicity, options_) + "\n";
            // The repeated symbol's file is checked against the same text twice, which holds
            // whichever write came last.
            if (!single && entry != entries.end()) {
                EXPECT_EQ(FileText(out_ / (symbol + ".txt")), text) << symbol;
            }
            all += text;
        }
        if (single) {
            EXPECT_EQ(FileText(out_ / "ascii_file.txt"), all);
        }
    }
}

TEST_F(AsciiConverterTest, RealDirectoryConvertsEveryBar) {
    AsciiConverter converter(prompt_);
    EXPECT_EQ(
        converter.Convert(TestDataDir() / "metastock/okomarov-sample", "ASR RCF", out_, options_),
        2);
    // One header line and 127 bars.
    EXPECT_EQ(Lines("ASR.txt").size(), 1u + 127u);
    EXPECT_EQ(Lines("RCF.txt")[1].substr(0, 9), "20100105,");
}

TEST_F(AsciiConverterTest, FiveAndSixFieldSecuritiesConvertTheirOwnFields) {
    // Open interest is turned on so the last column shows what a record without it gives.
    options_.openInterest = true;
    const std::filesystem::path directory = root_ / "layouts";
    // Both securities get two bars from DistinctBars starting 20050103, so index 2 of each file,
    // after the header, is the bar of 20050104.
    WriteHandMadeDirectory(directory, {{"FIVE", "Five", kFiveFields, DistinctBars(2, 20050103)},
                                       {"SIX", "Six", kSixFields, DistinctBars(2, 20050103)}});
    AsciiConverter converter(prompt_);
    ASSERT_EQ(converter.Convert(directory, "FIVE SIX", out_, options_), 2);
    // Fields a record does not hold are 0: FIVE has no open, neither has an
    // open interest.
    EXPECT_THAT(Lines("FIVE.txt")[2], HasSubstr("20050104,0.00,13.25,10.25,11.75,1010"));
    EXPECT_THAT(Lines("SIX.txt")[2], HasSubstr("20050104,11.25,13.25,10.25,11.75,1010"));
    EXPECT_THAT(Lines("SIX.txt")[2], ::testing::EndsWith(",0.00"));
}

}  // namespace
}  // namespace corvane::test
