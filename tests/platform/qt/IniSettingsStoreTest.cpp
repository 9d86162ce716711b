/*
 * Checks that IniSettingsStore reads back the strings and integers QSettingsStore writes to a
 * file, given only that file's path. The test writes awkward texts under Option1, integers under
 * CurrentOption and one value in a group named General, then flushes. It then opens the plain
 * reader on the file and compares each text both with what QSettingsStore itself returns and with
 * the original bytes.
 */
#include <gtest/gtest.h>

#include <climits>

#include "platform/IniSettingsStore.h"
#include "platform/qt/QSettingsStore.h"
#include "support/TempDir.h"

namespace corvane {
namespace {

// Whatever the app's settings store writes, the plain reader reads as it does.
TEST(IniSettingsStoreTest, ReadsWhatQSettingsWrites) {
    // The texts cover quoting, a leading @ and the @ByteArray( form, separators, bytes that are
    // not UTF-8, an empty string and escape-like text. The three-byte string is built with an
    // explicit length because it holds a NUL, where a plain literal would stop. Index 13 holds
    // "1234" for the ReadInt check below.
    const std::string texts[] = {"<DTYYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>",
                                 "  spaces around  ",
                                 "quotes \" and \\ backslash",
                                 "tab\there, line\nbreak; semi=equals",
                                 "@at the start",
                                 "@@two",
                                 "@ByteArray(looks like one)",
                                 "na\xC3\xAFve \xE2\x82\xAC and \xF0\x9F\x98\x80",
                                 "B\xFC"
                                 "ro (Latin-1)",
                                 std::string("\xFF\x00\xC3", 3),
                                 "",
                                 "control \x01 and \x7F",
                                 "\\x41 is no escape here",
                                 "1234",
                                 "/home/j\xC3\xBCrgen/out/"};
    // INT32_MAX and INT32_MIN test both ends of the range.
    const std::int32_t numbers[] = {0, 1, -5, INT32_MAX, INT32_MIN};
    test::TempDir dir;
    const std::filesystem::path path = dir / "Corvane.conf";
    QSettingsStore written(QString::fromStdString(path.string()));
    for (std::size_t i = 0; i < std::size(texts); ++i)
        written.WriteString("Option1", "Text" + std::to_string(i), texts[i]);
    for (std::size_t i = 0; i < std::size(numbers); ++i)
        written.WriteInt("CurrentOption", "Number" + std::to_string(i), numbers[i]);
    // A group named General must still be found under that name by the plain reader, whatever form
    // QSettings gives it in the file.
    written.WriteInt("General", "InAGroupCalledGeneral", 7);
    // The writes must reach the file before the second reader opens it, or it could find older
    // contents.
    ASSERT_TRUE(written.Flush());

    // The reader takes a list of paths; here it holds just the one file.
    const IniSettingsStore read({path});
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        const std::string key = "Text" + std::to_string(i);
        // The two defaults differ, so a key missing from either store shows as a mismatch instead
        // of two equal defaults.
        EXPECT_EQ(read.ReadString("Option1", key, "?"), written.ReadString("Option1", key, "!"))
            << key;
        EXPECT_EQ(read.ReadString("Option1", key, "?"), texts[i]) << key;
    }
    for (std::size_t i = 0; i < std::size(numbers); ++i)
        EXPECT_EQ(read.ReadInt("CurrentOption", "Number" + std::to_string(i), 42), numbers[i]);
    EXPECT_EQ(read.ReadInt("General", "InAGroupCalledGeneral", 0), 7);
    EXPECT_EQ(read.ReadInt("Option1", "Text0", 9), 9);  // not a number
    // ReadInt parses the text "1234" at index 13 as 1234, so a number written as a string still
    // reads back as an integer.
    EXPECT_EQ(read.ReadInt("Option1", "Text13", 9), 1234);
    EXPECT_EQ(read.ReadString("Option1", "Missing", "fallback"), "fallback");
}

}  // namespace
}  // namespace corvane
