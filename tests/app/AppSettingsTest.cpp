/*
 * Checks how application settings load from and save to a settings store, how the startup
 * directory is chosen, and how the autostart desktop entry is written and removed. Saving at exit
 * writes one group of settings and the settings sheet writes the rest. Each test round-trips the
 * settings through LoadSettings to show which group a value belongs to.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/AppSettings.h"
#include "platform/InMemorySettingsStore.h"
#include "support/TempDir.h"

namespace corvane {
namespace {

TEST(AppSettingsTest, AFirstRunSeesTheDefaults) {
    InMemorySettingsStore empty;
    const AppSettings settings = LoadSettings(empty);
    // An empty store gives exactly a default-constructed AppSettings.
    EXPECT_EQ(settings, AppSettings{});
    EXPECT_EQ(settings.onShutdown, 1);
    EXPECT_EQ(settings.onDelete, 1);
    EXPECT_EQ(settings.onOverwrite, 1);
    EXPECT_EQ(settings.startupDirectory, 0);
    EXPECT_EQ(settings.conversionOptions, ConversionOptions::Defaults());
    EXPECT_TRUE(settings.lastDirectory.empty());
    // The second argument is the root returned when no other directory applies.
    EXPECT_EQ(ResolveStartupDirectory(settings, "/"), "/");
}

TEST(AppSettingsTest, ExitWritesOnlyItsListTheSheetWritesTheRest) {
    AppSettings changed;
    changed.lastDirectory = "/data/ms/";
    changed.lastUpdate = "20110105";
    changed.conversionOptions = ConversionOptions::Defaults();
    changed.onDelete = 0;
    changed.tasks[3] = {1, 2, 17, 30, "/data/ms/", "Evening"};
    InMemorySettingsStore store;
    SaveSettings(store, changed);
    AppSettings loaded = LoadSettings(store);
    EXPECT_EQ(loaded.lastDirectory, "/data/ms/");
    EXPECT_EQ(loaded.lastUpdate, "20110105");
    EXPECT_EQ(loaded.conversionOptions, ConversionOptions::Defaults());
    // onDelete and the tasks belong to the sheet, so after SaveSettings they load back as
    // defaults.
    EXPECT_EQ(loaded.onDelete, 1);  // a sheet setting: not written at exit
    EXPECT_EQ(loaded.tasks[3], ScheduleTask{});
    SaveSheetSettings(store, changed);
    loaded = LoadSettings(store);
    EXPECT_EQ(loaded.onDelete, 0);
    EXPECT_EQ(loaded.tasks[3].title, "Evening");
    // Task slot 3 is stored in the "Scheduler3" section; its fourth field, 30, is read back from
    // the "Min" key.
    EXPECT_EQ(store.ReadInt("Scheduler3", "Min", 0), 30);
}

TEST(AppSettingsTest, StartupDirectoryChoices) {
    struct Case {
        int choice;
        const char* last;
        const char* chosen;
        const char* expected;
    };
    // Choice 0 behaves like the last-directory choice. An empty last directory falls back to the
    // chosen one, and the chosen directory gains a trailing slash.
    const Case cases[] = {
        {0, "/data/last/", "/data/chosen", "/data/last/"},
        {kStartupLastDirectory, "/data/last/", "/data/chosen", "/data/last/"},
        {kStartupLastDirectory, "", "/data/chosen", "/data/chosen/"},
        {kStartupChosenDirectory, "/data/last/", "/data/chosen", "/data/chosen/"},
        {kStartupSystemRoot, "/data/last/", "/data/chosen", "/"},
    };
    for (const auto& c : cases) {
        AppSettings settings;
        settings.startupDirectory = c.choice;
        settings.lastDirectory = c.last;
        settings.directoryPath = c.chosen;
        EXPECT_EQ(ResolveStartupDirectory(settings, "/"), c.expected) << c.choice;
    }
}

TEST(AppSettingsTest, AutostartEntryFollowsTheSettingAndKeepsAnExistingOne) {
    test::TempDir dir;
    const auto autostart = dir / "autostart";
    AppSettings settings;
    settings.startWithWindows = 1;
    ASSERT_TRUE(ApplyStartWithWindows(settings, autostart, "/opt/corvane/corvane"));
    std::ifstream in(autostart / "Corvane.desktop");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Exec=/opt/corvane/corvane\n"), std::string::npos);
    // A second call with a different executable leaves the existing entry the same size, so it is
    // kept rather than rewritten.
    ASSERT_TRUE(ApplyStartWithWindows(settings, autostart, "/elsewhere/corvane"));
    EXPECT_EQ(test::ReadBytes(autostart / "Corvane.desktop").size(), text.size());
    settings.startWithWindows = 0;
    // Turning the setting off removes the entry.
    ASSERT_TRUE(ApplyStartWithWindows(settings, autostart, "/opt/corvane/corvane"));
    EXPECT_FALSE(std::filesystem::exists(autostart / "Corvane.desktop"));
}

// A path with a space is quoted. In the third case, $ gains two backslashes, a backslash becomes
// four and % is doubled, as the Exec quoting and then the general string escaping both apply.
TEST(AppSettingsTest, AutostartEntryNamesTheExecutableWhateverItsPath) {
    // The Exec key splits its value at spaces and gives meaning to quotes,
    // dollars, backslashes and percents.
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/corvane/corvane", "Exec=/opt/corvane/corvane\n"},
        {"/home/ann/My Apps/corvane", "Exec=\"/home/ann/My Apps/corvane\"\n"},
        {"/opt/a$b\\c%d/corvane", "Exec=\"/opt/a\\\\$b\\\\\\\\c%%d/corvane\"\n"},
    };
    for (const auto& [executable, line] : cases) {
        test::TempDir dir;
        AppSettings settings;
        settings.startWithWindows = 1;
        ASSERT_TRUE(ApplyStartWithWindows(settings, dir / "autostart", executable));
        const auto bytes = test::ReadBytes(dir / "autostart" / "Corvane.desktop");
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_NE(text.find(line), std::string::npos) << text;
        // No temporary entry is left beside the final file.
        EXPECT_FALSE(std::filesystem::exists(dir / "autostart" / "Corvane.desktop.corvane-new"));
    }
    test::TempDir dir;
    AppSettings settings;
    settings.startWithWindows = 1;
    // A newline cannot be written in an Exec line, so the call fails and writes no entry.
    EXPECT_FALSE(ApplyStartWithWindows(settings, dir / "autostart", "/opt/two\nlines"));
    EXPECT_FALSE(std::filesystem::exists(dir / "autostart" / "Corvane.desktop"));
}

}  // namespace
}  // namespace corvane
