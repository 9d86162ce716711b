/*
 * Tests the import command, which reads text price files into a data directory and prints one line
 * per security: its symbol, the number of new bars and the number of replaced bars. Each test
 * writes its input files into an in folder of the fixture's temporary folder and imports into a
 * data folder beside it, which the import creates. The tests cover two header styles, replacing
 * bars on a second import, refused rows, unreadable files, bad options, and files without a header
 * described by options.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "support/CliRun.h"
#include "support/DirectoryCheck.h"
#include "support/TempDir.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using test::Cli;
using test::CliRun;

class ImportCommandTest : public ::testing::Test {
protected:
    // Dir() names a folder that does not exist yet; a successful import creates it, and the usage
    // test checks that refused runs do not.
    std::string Dir() const { return (work_ / "data").string(); }
    // Writes the text in binary mode, so the CRLF and LF line ends in the tests reach the importer
    // as written, then returns the file's path.
    std::string Text(const std::string& name, const std::string& text) {
        fs::create_directories(work_ / "in");
        const fs::path path = work_ / "in" / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    test::TempDir work_;
};

TEST_F(ImportCommandTest, ALineASecurityThenReplacedBarsOnASecondImport) {
    const std::string yahoo = Text("aapl.csv",
                                   "Date,Open,High,Low,Close,Volume,Adj Close\r\n"
                                   "2013-11-07,519.58,523.19,512.38,512.49,9363800,512.49\r\n"
                                   "2013-11-06,524.15,524.86,518.20,520.92,7977700,520.92\r\n");
    // The symbol comes from the file name, upper-cased, and rows listed newest first are stored
    // oldest first.
    const CliRun first = Cli({"import", Dir(), yahoo});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "AAPL\t2\t0\n");
    // Prices print with the rounding of their stored form, so 524.15 comes back as 524.150024.
    EXPECT_EQ(Cli({"bars", Dir(), "AAPL"}).out,
              "20131106\t524.150024\t524.859985\t518.200012\t520.919983\t7977700\t0\n"
              "20131107\t519.580017\t523.190002\t512.380005\t512.48999\t9363800\t0\n");

    const std::string more = Text("more.txt",
                                  "<TICKER>,<PER>,<DTYYYYMMDD>,<TIME>,<OPEN>,<HIGH>,<LOW>,"
                                  "<CLOSE>,<VOL>,<OPENINT>\n"
                                  "AAPL,D,20131107,000000,1,2,0.5,1.5,10,0\n"
                                  "AAPL,D,20131108,000000,1,2,0.5,1.5,10,0\n"
                                  "MSFT,D,20131108,000000,1,2,0.5,1.5,10,0\n");
    // This file has its own ticker column, so each row goes to the security it names.
    const CliRun second = Cli({"import", Dir(), more});
    EXPECT_EQ(second.status, 0) << second.err;
    // AAPL gets one new bar for 20131108 and one replaced bar for 20131107, which it already held;
    // MSFT is new, with one bar.
    EXPECT_EQ(second.out, "AAPL\t1\t1\nMSFT\t1\t0\n");
    // Both the tool's own check and the test's directory checker find no problems after the two
    // imports.
    EXPECT_EQ(Cli({"check", Dir()}).status, 0);
    EXPECT_EQ(test::CheckDirectory(Dir()), std::vector<std::string>{});
}

TEST_F(ImportCommandTest, RefusedRowsAreNamedAndTheExitStatusIsOne) {
    // Row 2 of 1.csv has a date that is not YYYY-MM-DD and row 2 of 2.csv has an unreadable close,
    // while B's row, with a semicolon separator and a decimal comma, reads.
    Text("1.csv", "Symbol;Date;Close\nA;03.01.2005;1\nB;2005-01-03;1,5\n");
    Text("2.csv", "Symbol;Date;Close\nA;2005-01-04;x\n");
    // A dry run reads and reports the same, writing nothing.
    for (const bool dryRun : {true, false}) {
        std::vector<std::string> args = {"import", Dir(), (work_ / "in").string()};
        if (dryRun) args.push_back("--dry-run");
        const CliRun run = Cli(args);
        // One bad row refuses its whole security: A is not imported at all while B goes in, and
        // the run exits with 1.
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "B\t1\t0\n");
        const std::string in = (work_ / "in").string() + "/";
        // The row errors come first, in file order, each as path:line: symbol: reason, followed by
        // one summary line per refused security that points at its first bad row.
        EXPECT_EQ(run.err, in +
                               "1.csv:2: A: the date \"03.01.2005\" does not read as YYYY-MM-DD\n" +
                               in + "2.csv:2: A: the close \"x\" is not a number\n" +
                               "A: not imported: a row could not be read (" + in + "1.csv:2)\n");
        // Only the real run leaves B in the directory.
        EXPECT_EQ(Cli({"list", Dir()}).out, dryRun ? "" : "B\tB\tD\t20050103\t20050103\tF1.DAT\n");
    }
}

TEST_F(ImportCommandTest, AFileThatCannotBeReadFailsTheImportAndTheOthersGoIn) {
    const std::string missing = (work_ / "in" / "missing.csv").string();
    const std::string good = Text("good.csv", "Date,Close\n2005-01-03,1\n");
    // The missing file comes first and fails the run, while the good file after it is imported
    // under the symbol taken from its name.
    const CliRun run = Cli({"import", Dir(), missing, good});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, missing + ": can not be read\n");
    EXPECT_EQ(run.out, "GOOD\t1\t0\n");
}

TEST_F(ImportCommandTest, UsageErrors) {
    const std::string file = Text("x.csv", "Date,Close\n2005-01-03,1\n");
    // Covers no input file, an unknown date format, an unknown separator name, a negative skip
    // count, a bad periodicity, a symbol with a space, and a bare --adjust.
    const std::vector<std::vector<std::string>> cases = {
        {"import", Dir()},
        {"import", Dir(), file, "--date-format", "DD.MM.YYYY"},
        {"import", Dir(), file, "--separator", "pipe"},
        {"import", Dir(), file, "--skip-lines", "-1"},
        {"import", Dir(), file, "--periodicity", "Q"},
        {"import", Dir(), file, "--symbol", "TWO WORDS"},
        {"import", Dir(), file, "--adjust"},
    };
    for (const auto& args : cases) {
        const CliRun run = Cli(args);
        EXPECT_EQ(run.status, 2) << args.back();
        EXPECT_NE(run.err.find("corvane-cli: "), std::string::npos) << args.back();
    }
    // No usage error creates the data folder.
    EXPECT_FALSE(fs::exists(Dir()));
}

TEST_F(ImportCommandTest, OptionsForAFileWithoutAHeader) {
    const std::string file = Text("prices.txt",
                                  "exported 2005-02-01\n"
                                  "01/02/2005\t1.5\t100\n"
                                  "02/02/2005\t1.75\t\n");
    // Skips the first line, picks columns by number, reads dates day first, and upper-cases
    // --symbol to EUR.
    const CliRun run = Cli({"import", Dir(), file, "--columns", "date=1,close=2,volume=3",
                            "--date-format", "DD/MM/YYYY", "--separator", "tab", "--skip-lines",
                            "1", "--symbol", "eur", "--periodicity", "w"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "EUR\t2\t0\n");
    EXPECT_EQ(Cli({"list", Dir()}).out, "EUR\tEUR\tW\t20050201\t20050202\tF1.DAT\n");
    // The empty volume of the second row is stored as 0, and the open, high and low, which have no
    // column, print as 0.
    EXPECT_EQ(Cli({"bars", Dir(), "EUR"}).out,
              "20050201\t0\t0\t0\t1.5\t100\t0\n20050202\t0\t0\t0\t1.75\t0\t0\n");
}

}  // namespace
}  // namespace corvane
