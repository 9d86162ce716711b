/*
 * Covers the settings stores and the stream prompt. The in-memory store keeps typed values per
 * section and key. The INI store parses QSettings-style text and layers several files, earlier
 * ones first. StreamPrompt writes each message as caption and text and answers with a fixed choice
 * instead of waiting for input.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/InMemorySettingsStore.h"
#include "platform/IniSettingsStore.h"
#include "platform/StreamPrompt.h"

namespace corvane {
namespace {

TEST(InMemorySettingsStoreTest, ReadsBackWhatWasWrittenElseTheDefault) {
    InMemorySettingsStore settings;
    EXPECT_EQ(settings.ReadInt("Services", "Port", 8470), 8470);
    settings.WriteInt("Services", "Port", -5);
    settings.WriteString("Services", "HistoryUrl", "http://127.0.0.1:1");
    EXPECT_EQ(settings.ReadInt("Services", "Port", 0), -5);
    EXPECT_EQ(settings.ReadString("Services", "HistoryUrl", ""), "http://127.0.0.1:1");
    // Same key in another section, or read as the other type: the default.
    EXPECT_EQ(settings.ReadInt("Other", "Port", 7), 7);
    EXPECT_EQ(settings.ReadString("Services", "Port", "none"), "none");
}

// Forms a settings file may hold that QSettings does not write for our keys,
// read as QSettings reads them.
TEST(IniSettingsStoreTest, ReadsTheFormsOfTheSettingsFile) {
    // Values are trimmed unless quoted, and quoted values keep inner spaces and have escapes
    // decoded. A comma makes a list and the @ forms are typed values; neither reads as a string. A
    // backslash in a key reads as a slash, and percent escapes in keys are decoded.
    const IniSettingsStore read = IniSettingsStore::FromText(
        "; a comment\r\n"
        "[Option1]\r\n"
        "Plain =  spaced out  \r\n"
        "Quoted=\" kept \"  \n"
        "Escapes=\"a\\x41\\102\\tz\\q\"\n"
        "List=one, two\n"
        "Invalid=@Invalid()\n"
        "Serialised=@Variant(\\0\\0\\0\\x7f)\n"
        "Number= +12 \n"
        "Big=4294967296\n"
        "Sub\\Key=nested\n"
        "%55nusual=escaped key\n"
        "[%General]\n"
        "Probe=1\n");
    const struct {
        const char* key;
        const char* text;  // "?" where there is none
    } texts[] = {{"Plain", "spaced out"}, {"Quoted", " kept "},      {"Escapes", "aAB\tz"},
                 {"List", "?"},           {"Invalid", "?"},          {"Serialised", "?"},
                 {"Sub/Key", "nested"},   {"Unusual", "escaped key"}};
    for (const auto& c : texts) EXPECT_EQ(read.ReadString("Option1", c.key, "?"), c.text) << c.key;
    // Number reads after trimming and a plus sign. 4294967296 does not fit a 32-bit int, so the
    // default comes back.
    EXPECT_EQ(read.ReadInt("Option1", "Number", 0), 12);
    EXPECT_EQ(read.ReadInt("Option1", "Big", -1), -1);
    // The section written as [%General] is read under the name General.
    EXPECT_EQ(read.ReadInt("General", "Probe", 0), 1);
}

// The user's file first; the others only for what it lacks.
TEST(IniSettingsStoreTest, LaterFilesOnlyAddWhatEarlierOnesLack) {
    const auto dir = std::filesystem::temp_directory_path() / "corvane-ini-fallback";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "user.conf") << "[Settings]\nPresetOptions=2\n";
    std::ofstream(dir / "system.conf") << "[Settings]\nPresetOptions=5\n[Option1]\nName=Sys\n";
    // missing.conf does not exist and is skipped. user.conf's 2 beats system.conf's 5, while Name
    // exists only in system.conf and is taken from it.
    const IniSettingsStore read({dir / "user.conf", dir / "missing.conf", dir / "system.conf"});
    EXPECT_EQ(read.ReadInt("Settings", "PresetOptions", 0), 2);
    EXPECT_EQ(read.ReadString("Option1", "Name", ""), "Sys");
    std::filesystem::remove_all(dir);
}

TEST(StreamPromptTest, WritesCaptionAndTextAndGivesTheChosenAnswer) {
    std::ostringstream out;
    StreamPrompt prompt(out);
    // Each message is written as "caption: text" on its own line. An Ok prompt answers Ok and a
    // Yes/No prompt answers No by default. With Yes given to the constructor, an Ok/Cancel prompt
    // answers Ok.
    EXPECT_EQ(
        prompt.Show("Can not open security file.", "Vaultix", PromptIcon::None, PromptButtons::Ok),
        PromptAnswer::Ok);
    EXPECT_EQ(prompt.Show("Overwrite?", "Corvane", PromptIcon::Question, PromptButtons::YesNo),
              PromptAnswer::No);
    EXPECT_EQ(out.str(), "Vaultix: Can not open security file.\nCorvane: Overwrite?\n");
    StreamPrompt yes(out, PromptAnswer::Yes);
    EXPECT_EQ(yes.Show("Go on?", "Corvane", PromptIcon::Question, PromptButtons::OkCancel),
              PromptAnswer::Ok);
}

}  // namespace
}  // namespace corvane
