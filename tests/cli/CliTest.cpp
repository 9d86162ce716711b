/*
 * Drives the command-line tool through the test helper Cli, which runs one command line and
 * returns its exit status with captured standard output and error. Each test checks the printed
 * text and what the command leaves on disk. Every test gets a fresh temporary folder from the
 * fixture; some copy sample data into it, write a hand-made directory or start a local gateway
 * process to download from. The checks pin the tool's exit statuses: 0 on success, 1 when some
 * work failed while the rest went ahead, and 2 for usage errors. The last test compares the usage
 * text with the installed manual page.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "cli/CliApp.h"
#include "cli/CliSettings.h"
#include "export/ConversionOptions.h"
#include "support/CliRun.h"
#include "support/GatewayProcess.h"
#include "support/HandMadeDirectory.h"
#include "support/TempDir.h"

namespace corvane {
namespace {

using test::Cli;
using test::CliRun;

// Each test gets its own temporary folder: Dir() passes its path to commands as a string, and dir_
// / name builds paths inside it.
class CliTest : public ::testing::Test {
protected:
    std::string Dir() const { return dir_.Path().string(); }
    test::TempDir dir_;
};

// Creates a store, adds two securities, renames one, lists them and deletes both, checking the
// tab-separated columns of the listing.
TEST_F(CliTest, StoreCommandsRoundTrip) {
    ASSERT_EQ(Cli({"create", Dir()}).status, 0);
    ASSERT_EQ(Cli({"add", Dir(), "IBM", "Intl Business Machines"}).status, 0);
    ASSERT_EQ(Cli({"add", Dir(), "EURUSD", "--periodicity", "w"}).status, 0);
    // The rename finds the entry through "ibm", so symbol lookup ignores case; the listing then
    // shows the new symbol and name.
    ASSERT_EQ(Cli({"rename", Dir(), "ibm", "IBM.N", "IBM Corp"}).status, 0);

    const CliRun list = Cli({"list", Dir()});
    EXPECT_EQ(list.status, 0);
    // Names are cut to the 16 bytes a low entry holds; dates are two years back.
    const std::string firstDate =
        std::to_string(std::stoi(list.out.substr(list.out.find("\tD\t") + 3, 8)));
    // The date is cut out of the output after the first "\tD\t", parsed and printed again, so the
    // expected text accepts only a plain number there. Both entries share that date, and EURUSD,
    // added without a name, lists its symbol as the name and W for periodicity w. The data files
    // are numbered in the order the securities were added.
    EXPECT_EQ(list.out, "IBM.N\tIBM Corp\tD\t" + firstDate + "\t" + firstDate + "\tF1.DAT\n" +
                            "EURUSD\tEURUSD\tW\t" + firstDate + "\t" + firstDate + "\tF2.DAT\n");
    EXPECT_EQ(firstDate.size(), 8u);

    // A security with no bars prints nothing.
    EXPECT_EQ(Cli({"bars", Dir(), "EURUSD"}).out, "");
    ASSERT_EQ(Cli({"delete", Dir(), "IBM.N", "EURUSD"}).status, 0);
    // Deleting the last securities leaves no EMASTER file behind.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "EMASTER"));
}

// Checks the first bar of .N225 in the copied sample: an eight-digit date, prices with up to nine
// significant digits, then volume and open interest.
TEST_F(CliTest, BarsPrintedInLongDatesAndNineDigits) {
    test::CopyDirectory(test::TestDataDir() / "metastock/atem-equis-b", dir_.Path());
    const CliRun bars = Cli({"bars", Dir(), ".N225"});
    EXPECT_EQ(bars.status, 0);
    EXPECT_EQ(bars.out.substr(0, bars.out.find('\n')),
              "19820104\t7718.83984\t7718.83984\t7718.83984\t7718.83984\t0\t0");
}

// Only the entry marked 'I' prints an HHMMSS time column after its date; the six-field security
// prints 0 for open interest.
TEST_F(CliTest, BarsOfEveryLayoutWithTheTimeOfIntradayOnes) {
    test::WriteHandMadeDirectory(
        dir_.Path(),
        {{"SIX", "Six", test::kSixFields, test::DistinctBars(1, 20050103)},
         {"INTRA", "Intraday", test::kEightFields, test::DistinctBars(2, 20050103, true), 'I'}});
    EXPECT_EQ(Cli({"bars", Dir(), "SIX"}).out, "20050103\t10.25\t12.25\t9.25\t10.75\t1000\t0\n");
    EXPECT_EQ(Cli({"bars", Dir(), "INTRA"}).out,
              "20050103\t093000\t10.25\t12.25\t9.25\t10.75\t1000\t500\n"
              "20050103\t120000\t11.25\t13.25\t10.25\t11.75\t1010\t501\n");

    // Many securities in one run: each line begins with its symbol; one the
    // directory lacks is named and fails the run, the others are printed.
    const std::string both =
        "SIX\t20050103\t10.25\t12.25\t9.25\t10.75\t1000\t0\n"
        "INTRA\t20050103\t093000\t10.25\t12.25\t9.25\t10.75\t1000\t500\n"
        "INTRA\t20050103\t120000\t11.25\t13.25\t10.25\t11.75\t1010\t501\n";
    // With more than one security, each line gains a leading symbol column, and --all gives the
    // same output as naming both.
    EXPECT_EQ(Cli({"bars", Dir(), "SIX", "INTRA"}).out, both);
    EXPECT_EQ(Cli({"bars", Dir(), "--all"}).out, both);
    // An unknown symbol in the middle sets status 1 but does not stop the symbols after it from
    // printing.
    const CliRun partly = Cli({"bars", Dir(), "SIX", "NOPE", "INTRA"});
    EXPECT_EQ(partly.status, 1);
    EXPECT_EQ(partly.out, both);
    // Naming symbols together with --all is a usage error.
    EXPECT_EQ(Cli({"bars", Dir(), "SIX", "--all"}).status, 2);
}

// Symbols and names holding control characters are refused with status 1, and the listing stays as
// it was.
TEST_F(CliTest, ControlCharactersStayOutOfSymbolsAndNames) {
    ASSERT_EQ(Cli({"add", Dir(), "IBM", "Intl Business Machines"}).status, 0);
    const std::string list = Cli({"list", Dir()}).out;
    // (A symbol with white space in it is a usage error before it reaches the store.)
    const std::vector<std::vector<std::string>> commands = {
        {"add", Dir(), "A\x01B"},
        {"add", Dir(), "AB", "Line\nbreak"},
        {"add", Dir(), "ESC", "\x1b[31mred"},
        {"rename", Dir(), "IBM", "IBM\x7f", "IBM"},
        {"rename", Dir(), "IBM", "IBM", "Name\r"}};
    for (const std::vector<std::string>& command : commands) {
        const CliRun run = Cli(command);
        // Status 1 rather than 2 shows these pass argument parsing and are refused by the command
        // itself; the symbol argument is streamed to identify a failing case.
        EXPECT_EQ(run.status, 1) << command[2];
        EXPECT_NE(run.err.find("cannot hold control characters"), std::string::npos) << run.err;
    }
    // The unchanged listing shows that no refused add or rename reached the directory.
    EXPECT_EQ(Cli({"list", Dir()}).out, list);
}

// Errors go to standard error, prefixed with a caption and ending in a newline.
TEST_F(CliTest, FailuresGoToStandardErrorWithTheirCaption) {
    test::CopyDirectory(test::TestDataDir() / "metastock/atem-equis-b", dir_.Path());
    const CliRun missing = Cli({"bars", Dir(), "NOPE"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "Vaultix: Can not find security: NOPE\n");
    // A delete naming one present and one missing symbol fails with status 1 and names only the
    // missing one.
    const CliRun partly = Cli({"delete", Dir(), ".DJX", "NOPE"});
    EXPECT_EQ(partly.status, 1);
    EXPECT_EQ(partly.err, "Vaultix: Can not find security: NOPE\n");
    // A path that does not exist fails with status 1; its message is checked only for the
    // program's caption.
    const CliRun notADirectory = Cli({"list", (dir_ / "none").string()});
    EXPECT_EQ(notADirectory.status, 1);
    EXPECT_NE(notADirectory.err.find("Corvane: "), std::string::npos);
}

TEST_F(CliTest, UsageErrorsExitWithTwo) {
    // Covers missing arguments, unknown commands and options, a missing or bad option value, and
    // symbols that are too long, empty, or hold a comma, newline or space; the fifteen-character
    // symbol is already too long.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"list"},
        {"bars", Dir()},
        {"add", Dir(), "X", "--periodicity"},
        {"add", Dir(), "X", "--periodicity", "Q"},
        {"rename", Dir(), "A", "B"},
        {"list", Dir(), "--bogus"},
        {"add", Dir(), "ABCDEFGHIJKLMNO"},  // 15 characters
        {"add", Dir(), ""},
        {"add", Dir(), "A,B"},
        {"add", Dir(), "A\nB"},
        {"add", Dir(), "A B"},
        {"rename", Dir(), "IBM", "I B M", "IBM Corp"},
    };
    for (const auto& args : cases) {
        const CliRun run = Cli(args);
        // The command name is streamed on failure to tell the cases apart; the empty argument list
        // has none.
        EXPECT_EQ(run.status, 2) << (args.empty() ? "" : args[0]);
        EXPECT_NE(run.err.find("usage:"), std::string::npos);
    }
    // --help alone is no error.
    EXPECT_EQ(Cli({"--help"}).status, 0);
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// Starts a local gateway on demo data, downloads into one store, then runs a batch over two
// stores, checking the report each run prints.
TEST_F(CliTest, DownloadAndBatchPrintTheReport) {
    test::GatewayProcess gateway(test::DemoDataDir());
    ASSERT_TRUE(gateway.Running());
    const std::string other = (dir_ / "other").string();
    ASSERT_EQ(Cli({"add", Dir(), "MSFT"}).status, 0);
    ASSERT_EQ(Cli({"add", other, "MCD"}).status, 0);
    // The dates are given in both YYYY-MM-DD and YYYYMMDD forms, and the services URL ends with a
    // slash here but not in the batch run, so both forms are accepted.
    const CliRun download = Cli({"download", Dir(), "--from", "2013-10-01", "--to", "20131031",
                                 "--services", gateway.BaseUrl() + "/"});
    EXPECT_EQ(download.status, 0) << download.err;
    // The report's first line is skipped; each line after it holds a symbol and a number, here
    // MSFT,22.
    EXPECT_EQ(download.out.substr(download.out.find('\n') + 1), "MSFT,22\n");
    const CliRun batch = Cli({"batch", Dir(), other, "--services", gateway.BaseUrl()});
    EXPECT_EQ(batch.status, 0) << batch.err;
    EXPECT_NE(batch.out.find("\nMSFT,"), std::string::npos);
    EXPECT_NE(batch.out.find("\nMCD,"), std::string::npos);
    // A folder that is missing, or no data directory, is named; the others still download.
    const std::string missing = (dir_ / "missing").string();
    // The missing folder comes first, so the run exits with 1, but the store after it still
    // downloads.
    const CliRun partly = Cli({"batch", missing, Dir(), "--services", gateway.BaseUrl()});
    EXPECT_EQ(partly.status, 1);
    EXPECT_NE(partly.err.find("Directory " + missing + " is not a data directory."),
              std::string::npos)
        << partly.err;
    EXPECT_NE(partly.out.find("\nMSFT,"), std::string::npos);
    // An unknown --period value is a usage error.
    EXPECT_EQ(Cli({"download", Dir(), "--period", "hourly"}).status, 2);
    // Standard output that takes nothing: the run is not reported, so it fails.
    std::ostream nowhere(nullptr);
    std::ostringstream err;
    EXPECT_EQ(RunCli({"download", Dir(), "--from", "2013-10-01", "--to", "20131031", "--services",
                      gateway.BaseUrl()},
                     nowhere, err),
              1);
    EXPECT_NE(err.str().find("could not be printed"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// Converts .N225 with --defaults and reads the first two lines of the written file: a header of
// bracketed field names, then the first bar with two decimals.
TEST_F(CliTest, ConvertWithTheDefaultButtonsOptions) {
    test::CopyDirectory(test::TestDataDir() / "metastock/atem-equis-b", dir_.Path());
    const std::string out = (dir_ / "out").string();
    std::filesystem::create_directory(out);
    const CliRun run = Cli({"convert", Dir(), ".N225", "--out", out, "--defaults"});
    EXPECT_EQ(run.status, 0) << run.err;
    // With these options the output file is named after the symbol with a .txt extension.
    std::ifstream in(dir_ / "out" / ".N225.txt");
    std::string header, first;
    std::getline(in, header);
    std::getline(in, first);
    EXPECT_EQ(header, "<DTYYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>");
    EXPECT_EQ(first, "19820104,7718.84,7718.84,7718.84,7718.84,0.00");
    // Converting with --preset None fails with status 1.
    EXPECT_EQ(Cli({"convert", Dir(), ".N225", "--out", out, "--preset", "None"}).status, 1);
    // A symbol the directory lacks fails the command, the others are written.
    std::filesystem::remove(dir_ / "out" / ".N225.txt");
    EXPECT_EQ(Cli({"convert", Dir(), "NOPE", ".N225", "--out", out, "--defaults"}).status, 1);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "out" / ".N225.txt"));
    // Without --out the command is a usage error.
    EXPECT_EQ(Cli({"convert", Dir(), ".N225"}).status, 2);
}

// Nothing is written when the output directory cannot take the files, or
// when the current options would name a file outside it.
TEST_F(CliTest, ConvertWritesNothingOutsideAUsableOutputDirectory) {
    // The sample data goes into a data subfolder, so that a listing of the temporary folder can
    // reveal anything written beside it.
    test::CopyDirectory(test::TestDataDir() / "metastock/atem-equis-b", dir_ / "data");
    const std::string data = (dir_ / "data").string();
    const auto out = dir_ / "out";
    std::filesystem::create_directory(out);
    // Lists the temporary folder and the out folder, sorted, so any stray file written next to or
    // inside the output folder shows as a difference from before.
    auto filesAround = [&] {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
            files.push_back(entry.path().filename().string());
        for (const auto& entry : std::filesystem::directory_iterator(out))
            files.push_back("out/" + entry.path().filename().string());
        std::sort(files.begin(), files.end());
        return files;
    };
    const std::vector<std::string> before = {"data", "out"};

    const auto missing = (dir_ / "missing").string();
    // An output folder that does not exist fails with 1 before any file is converted.
    const CliRun noDirectory = Cli({"convert", data, ".N225", "--out", missing, "--defaults"});
    EXPECT_EQ(noDirectory.status, 1);
    EXPECT_EQ(noDirectory.err,
              "Corvane: Output directory " + missing + " does not exist; nothing was converted.\n");
    EXPECT_EQ(filesAround(), before);

    // The current options come from the settings, where anything may stand.
    ConversionOptions options = ConversionOptions::Defaults();
    // A single-file name of "../x" would place the output in the parent of out.
    options.singleFile = true;
    options.fileName = "../x";
    SaveConversionOptions(*UserSettings(), kCurrentOptionSection, options);
    // Reading the options back detects a build whose settings keep no values; the test is skipped
    // there rather than failed.
    if (LoadConversionOptions(*UserSettings(), kCurrentOptionSection).fileName != "../x")
        GTEST_SKIP() << "this build keeps no settings";
    const CliRun outside = Cli({"convert", data, ".N225", "--out", out.string()});
    EXPECT_EQ(outside.status, 1);
    EXPECT_EQ(outside.err,
              "Corvane: Output file name \"../x\" can not name a file in the output directory; "
              "nothing was converted.\n");
    // In per-security mode a path-like extension would also lead out of the folder; it too fails
    // with 1, and the unchanged listing shows nothing was written.
    options.singleFile = false;
    options.extension = "/../../y";
    SaveConversionOptions(*UserSettings(), kCurrentOptionSection, options);
    EXPECT_EQ(Cli({"convert", data, ".N225", "--out", out.string()}).status, 1);
    EXPECT_EQ(filesAround(), before);
    // Saves default-constructed options back, so later runs do not read the odd values saved
    // above.
    SaveConversionOptions(*UserSettings(), kCurrentOptionSection, ConversionOptions{});
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// Downloads three securities from the demo gateway, then builds breadth series and an index of
// type equal, checking that the new series appear in the listing.
TEST_F(CliTest, BreadthAndIndexOverDownloadedHistory) {
    test::GatewayProcess gateway(test::DemoDataDir());
    for (const char* symbol : {"MSFT", "MCD", "AAPL"})
        ASSERT_EQ(Cli({"add", Dir(), symbol}).status, 0);
    ASSERT_EQ(Cli({"download", Dir(), "--from", "20130101", "--to", "20131031", "--services",
                   gateway.BaseUrl()})
                  .status,
              0);
    const CliRun breadth = Cli({"breadth", Dir(), "--from", "20130201", "--to", "20131031"});
    EXPECT_EQ(breadth.status, 0) << breadth.err;
    // The breadth output carries a total missing count, which must be 0 for this range.
    EXPECT_NE(breadth.out.find("total missing\t0"), std::string::npos) << breadth.out;
    // The lower-case msft shows that symbols are matched regardless of case.
    const CliRun index = Cli({"index", Dir(), "msft", "MCD", "--type", "equal"});
    EXPECT_EQ(index.status, 0) << index.err;
    const std::string list = Cli({"list", Dir()}).out;
    for (const char* series :
         {"#ADV\t", "#DECL\t", "#UNCH\t", "#HIGHS\t", "#LOWS\t", "#EQ_INDEX\t"})
        EXPECT_NE(list.find(series), std::string::npos) << series;
    // Over all securities, again and again: the index never reads its own output.
    ASSERT_EQ(Cli({"index", Dir(), "--type", "equal"}).status, 0);
    // The index bars from one whole-directory run are compared with those of a second run; a
    // difference would mean the second run took #EQ_INDEX as an input.
    const std::string bars = Cli({"bars", Dir(), "#EQ_INDEX"}).out;
    ASSERT_EQ(Cli({"index", Dir(), "--type", "equal"}).status, 0);
    EXPECT_EQ(Cli({"bars", Dir(), "#EQ_INDEX"}).out, bars);
    // A range whose start comes after its end fails with 1, not as a usage error.
    EXPECT_EQ(Cli({"breadth", Dir(), "--from", "20131031", "--to", "20130201"}).status, 1);
    // An unknown index type is a usage error.
    EXPECT_EQ(Cli({"index", Dir(), "--type", "median"}).status, 2);
}

}  // namespace
}  // namespace corvane

namespace corvane::test {
namespace {

// The manual page describes every command the tool's usage lists, with the
// exit status and an example.
TEST(CliManualTest, DescribesEveryCommandOfTheUsage) {
    // The page path comes from CORVANE_SHARE_DIR, which the build supplies; a missing or
    // unreadable file reads as empty and fails the test at once.
    std::ifstream file(std::string(CORVANE_SHARE_DIR) + "/man/corvane-cli.1");
    std::stringstream manual;
    manual << file.rdbuf();
    const std::string page = manual.str();
    ASSERT_FALSE(page.empty());
    for (const char* section : {".SH SYNOPSIS", ".SH COMMANDS", ".SH EXIT STATUS", ".SH EXAMPLES"})
        EXPECT_NE(page.find(section), std::string::npos) << section;

    // Parses the usage text: a command line is indented by two spaces and has a lower-case letter
    // next, and the command is the word up to the next space.
    std::istringstream usage(Cli({"--help"}).out);
    std::string line;
    int commands = 0;
    while (std::getline(usage, line)) {
        if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || !std::islower(line[2])) continue;
        const std::string command = line.substr(2, line.find(' ', 2) - 2);
        ++commands;
        // Each command heads a tagged paragraph of its own.
        const bool described = page.find(".TP\n.BI " + command + " ") != std::string::npos ||
                               page.find(".TP\n.BR \"" + command + " ") != std::string::npos ||
                               page.find(".TP\n.B " + command) != std::string::npos;
        // A command counts as described under any of three troff forms: .BI or .BR with arguments
        // after the name, or .B with the bare name.
        EXPECT_TRUE(described) << command;
    }
    // At least fourteen commands must be found, so a usage layout the parser no longer recognizes
    // cannot pass with zero checks.
    EXPECT_GE(commands, 14);
}

}  // namespace
}  // namespace corvane::test
