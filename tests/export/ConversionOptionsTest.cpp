/*
 * Checks the conversion-options record and its presets against an in-memory settings store. With
 * nothing saved, loading falls back to the Default layout, but a saved record loads exactly as
 * stored, even one with no fields. BuildHeaderLine derives the header from the chosen fields and
 * the date format. Each preset is written to a new numbered section, and a counter is kept in
 * Settings/PresetOptions. A preset is found by its exact name, and the first match wins.
 */
#include <gmock/gmock.h>

#include "export/ConversionOptions.h"
#include "platform/InMemorySettingsStore.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;

// Remembers the order in which keys of one section are written.
class OrderRecordingSettings : public InMemorySettingsStore {
public:
    // Records "section/key" before delegating to the store, so the test can check the order of
    // writes, including the counter's.
    void WriteInt(const std::string& section, const std::string& key, std::int32_t value) override {
        written.push_back(section + "/" + key);
        InMemorySettingsStore::WriteInt(section, key, value);
    }
    void WriteString(const std::string& section, const std::string& key,
                     const std::string& value) override {
        written.push_back(section + "/" + key);
        InMemorySettingsStore::WriteString(section, key, value);
    }
    // Every key written so far, in call order, in the form "section/key".
    std::vector<std::string> written;
};

// A first start converts with the Default layout; a record once saved, even
// one without fields, is taken as it is.
TEST(ConversionOptionsTest, FirstStartTakesTheDefaultsTheButtonGives) {
    InMemorySettingsStore settings;
    EXPECT_EQ(LoadCurrentConversionOptions(settings), ConversionOptions::Defaults());
    SaveConversionOptions(settings, kCurrentOptionSection, ConversionOptions{});
    // The saved empty record is not replaced by the defaults, even though it chooses no field.
    EXPECT_EQ(LoadCurrentConversionOptions(settings), ConversionOptions{});
    EXPECT_FALSE(ConversionOptions{}.ChoosesAField());
    const ConversionOptions defaults = ConversionOptions::Defaults();
    EXPECT_TRUE(defaults.date && defaults.open && defaults.volume && defaults.headers);
    EXPECT_FALSE(defaults.symbol || defaults.periodicity || defaults.openInterest);
    EXPECT_EQ(defaults.dateFormat, 4);
    EXPECT_EQ(defaults.separator, 1);
    // The default header line is set as a literal: rebuilding it from the same fields gives
    // <YYYYMMDD> instead.
    EXPECT_EQ(defaults.headerLine, "<DTYYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>");
    EXPECT_EQ(defaults.extension, ".txt");
    EXPECT_EQ(defaults.fileName, "ascii_file");
}

TEST(ConversionOptionsTest, HeaderLineFromTheFields) {
    ConversionOptions options = ConversionOptions::Defaults();
    options.BuildHeaderLine();
    EXPECT_EQ(options.headerLine, "<YYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>");
    options.symbol = options.periodicity = options.openInterest = true;
    options.dateFormat = 8;
    options.BuildHeaderLine();
    // Fields go in a fixed order: ticker, periodicity, date, the four prices, volume, open
    // interest. Date format 8 gives <DD-MMM-YY>.
    EXPECT_EQ(options.headerLine,
              "<TICKER>,<PER>,<DD-MMM-YY>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>,<OPENINT>");
    ConversionOptions none;
    none.BuildHeaderLine();
    EXPECT_FALSE(none.ChoosesAField());
    EXPECT_EQ(none.headerLine, "");
    none.openInterest = true;
    none.BuildHeaderLine();
    EXPECT_EQ(none.headerLine, "<OPENINT>");
    EXPECT_TRUE(none.ChoosesAField());
    none.date = true;
    // A date format outside the known ids still gives a date column, labelled <DATE>.
    none.dateFormat = -1;
    none.BuildHeaderLine();
    EXPECT_EQ(none.headerLine, "<DATE>,<OPENINT>");
}

TEST(ConversionOptionsTest, CurrentOptionRoundTrip) {
    InMemorySettingsStore settings;
    ConversionOptions options = ConversionOptions::Defaults();
    options.singleFile = options.symbol = true;
    options.separator = 3;
    SaveConversionOptions(settings, kCurrentOptionSection, options);
    EXPECT_EQ(LoadConversionOptions(settings, kCurrentOptionSection), options);
}

TEST(ConversionOptionsTest, PresetsAreAppendedInTheirKeyOrderAndFoundByFirstName) {
    OrderRecordingSettings settings;
    ConversionOptions first = ConversionOptions::Defaults();
    first.fileName = "first";
    ConversionOptions second = first;
    second.separator = 0;
    // An empty name is refused before anything is written, even the counter.
    EXPECT_EQ(SavePreset(settings, "", first), Result::Failed);
    EXPECT_TRUE(settings.written.empty());
    ASSERT_EQ(SavePreset(settings, "Mine", first), Result::Ok);
    // The counter is written first, then the name, then every field in this fixed key order.
    EXPECT_THAT(
        settings.written,
        ElementsAre("Settings/PresetOptions", "Option1/Name", "Option1/Open", "Option1/High",
                    "Option1/Low", "Option1/Close", "Option1/Symbol", "Option1/Periodicity",
                    "Option1/Date", "Option1/Interest", "Option1/Volume", "Option1/Headers",
                    "Option1/DateFormat", "Option1/Separator", "Option1/Extension",
                    "Option1/HeadersLine", "Option1/Single", "Option1/FileName"));
    ASSERT_EQ(SavePreset(settings, "Mine", second), Result::Ok);
    ASSERT_EQ(SavePreset(settings, "Another", second), Result::Ok);
    // Saving a name that already exists adds another section, so three saves give a count of 3.
    EXPECT_EQ(settings.ReadInt("Settings", "PresetOptions", 0), 3);
    // Names come back sorted and duplicates are kept.
    EXPECT_THAT(PresetNames(settings), ElementsAre("Another", "Mine", "Mine"));
    // Option1 holds "first", with separator 1, so the first "Mine" wins over the later one. The
    // lookup is case-sensitive, so "mine" finds nothing.
    EXPECT_EQ(LoadPreset(settings, "Mine"), first);
    EXPECT_FALSE(LoadPreset(settings, "mine").has_value());

    ConversionOptions dialog;
    dialog.fileName = "kept";
    // The file name never comes from the preset: a non-empty one stays, and an empty one becomes
    // "ascii_file" rather than the preset's "first".
    EXPECT_EQ(ApplyPreset(dialog, first).fileName, "kept");
    EXPECT_EQ(ApplyPreset(ConversionOptions{}, first).fileName, "ascii_file");
}

}  // namespace
}  // namespace corvane
