/*
 * Turns a ConversionOptions record into its header line, and moves records between the settings
 * store and memory, either as the current record or as numbered presets. Current records and
 * presets use the same key names, so LoadConversionOptions reads both kinds of section. SavePreset
 * writes its own copy of the keys after raising the preset count. PresetNames and LoadPreset find
 * presets by walking sections 1 up to that stored count.
 */
#include "export/ConversionOptions.h"

#include <algorithm>

namespace corvane {
namespace {

// Indexed by dateFormat. Token i belongs to date layout i, the same ids 0..8 that the options
// dialog gives its date buttons.
constexpr const char* kDateTokens[] = {"<MM/DD/YYYY>", "<DD/MM/YYYY>", "<MM/DD/YY>",
                                       "<DD/MM/YY>",   "<YYYYMMDD>",   "<YYYYDDMM>",
                                       "<YYYY/MM/DD>", "<YYYY/DD/MM>", "<DD-MMM-YY>"};

// The section of preset n; for example, 3 gives "Option3".
std::string PresetSection(int number) {
    return "Option" + std::to_string(number);
}

// Flags are stored as 1 or 0. LoadConversionOptions reads any nonzero integer back as true.
void WriteFlag(SettingsStore& settings, const std::string& section, const char* key, bool value) {
    settings.WriteInt(section, key, value ? 1 : 0);
}

}  // namespace

ConversionOptions ConversionOptions::Defaults() {
    ConversionOptions options;
    options.date = options.open = options.high = options.low = options.close = true;
    options.volume = options.headers = true;
    // Format 4 is the YYYYMMDD layout and separator 1 is a comma. The header line below is set as
    // literal text, not built by BuildHeaderLine.
    options.dateFormat = 4;
    options.separator = 1;
    options.headerLine = "<DTYYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>";
    options.extension = ".txt";
    options.fileName = kDefaultSingleFileName;
    return options;
}

// Fields are added in a fixed order, each followed by a comma, and trailing commas are cut at the
// end. For example, only symbol and close gives "<TICKER>,<CLOSE>," and then "<TICKER>,<CLOSE>";
// no fields at all gives an empty line.
void ConversionOptions::BuildHeaderLine() {
    std::string line;
    if (symbol) line += "<TICKER>,";
    if (periodicity) line += "<PER>,";
    if (date) {
        // A format outside 0..8, such as -1 when no date button was selected, gives the generic
        // "<DATE>" token.
        line += dateFormat >= 0 && dateFormat <= 8 ? kDateTokens[dateFormat] : "<DATE>";
        line += ",";
    }
    if (open) line += "<OPEN>,";
    if (high) line += "<HIGH>,";
    if (low) line += "<LOW>,";
    if (close) line += "<CLOSE>,";
    if (volume) line += "<VOL>,";
    // There is no comma after the last field. When it is off, the loop below trims the comma left
    // by the field before it.
    if (openInterest) line += "<OPENINT>";
    while (!line.empty() && line.back() == ',') line.pop_back();
    headerLine = line;
}

// Headers and separator are not fields, so a record with only headers on still chooses none.
bool ConversionOptions::ChoosesAField() const {
    return symbol || periodicity || date || open || high || low || close || volume || openInterest;
}

ConversionOptions LoadCurrentConversionOptions(const SettingsStore& settings) {
    // A saved record always stores Date as 0 or 1, so the -1 default comes back only when this
    // section has never been written.
    if (settings.ReadInt(kCurrentOptionSection, "Date", -1) < 0)
        return ConversionOptions::Defaults();
    return LoadConversionOptions(settings, kCurrentOptionSection);
}

ConversionOptions LoadConversionOptions(const SettingsStore& settings, const std::string& section) {
    auto flag = [&](const char* key) { return settings.ReadInt(section, key, 0) != 0; };
    ConversionOptions options;
    options.symbol = flag("Symbol");
    options.periodicity = flag("Periodicity");
    options.date = flag("Date");
    options.open = flag("Open");
    options.high = flag("High");
    options.low = flag("Low");
    options.close = flag("Close");
    options.volume = flag("Volume");
    options.openInterest = flag("Interest");
    options.headers = flag("Headers");
    // When missing, the separator and date format fall back to 0, that is, space and MM/DD/YYYY.
    options.separator = settings.ReadInt(section, "Separator", 0);
    options.dateFormat = settings.ReadInt(section, "DateFormat", 0);
    options.headerLine = settings.ReadString(section, "HeadersLine", "");
    options.extension = settings.ReadString(section, "Extension", "");
    options.singleFile = flag("Single");
    options.fileName = settings.ReadString(section, "FileName", "");
    return options;
}

void SaveConversionOptions(SettingsStore& settings, const std::string& section,
                           const ConversionOptions& options) {
    WriteFlag(settings, section, "Symbol", options.symbol);
    WriteFlag(settings, section, "Periodicity", options.periodicity);
    WriteFlag(settings, section, "Date", options.date);
    WriteFlag(settings, section, "Open", options.open);
    WriteFlag(settings, section, "High", options.high);
    WriteFlag(settings, section, "Low", options.low);
    WriteFlag(settings, section, "Close", options.close);
    WriteFlag(settings, section, "Volume", options.volume);
    WriteFlag(settings, section, "Interest", options.openInterest);
    WriteFlag(settings, section, "Headers", options.headers);
    settings.WriteInt(section, "Separator", options.separator);
    settings.WriteInt(section, "DateFormat", options.dateFormat);
    settings.WriteString(section, "HeadersLine", options.headerLine);
    settings.WriteString(section, "Extension", options.extension);
    WriteFlag(settings, section, "Single", options.singleFile);
    settings.WriteString(section, "FileName", options.fileName);
}

Result SavePreset(SettingsStore& settings, const std::string& name,
                  const ConversionOptions& options) {
    if (name.empty()) return Result::Failed;
    // The new preset follows the last one: with 2 stored, it becomes "Option3". Names are not
    // checked against existing ones, and for repeated names LoadPreset finds the lowest-numbered
    // section.
    const int number = settings.ReadInt("Settings", "PresetOptions", 0) + 1;
    settings.WriteInt("Settings", "PresetOptions", number);
    const std::string section = PresetSection(number);
    settings.WriteString(section, "Name", name);
    WriteFlag(settings, section, "Open", options.open);
    WriteFlag(settings, section, "High", options.high);
    WriteFlag(settings, section, "Low", options.low);
    WriteFlag(settings, section, "Close", options.close);
    WriteFlag(settings, section, "Symbol", options.symbol);
    WriteFlag(settings, section, "Periodicity", options.periodicity);
    WriteFlag(settings, section, "Date", options.date);
    WriteFlag(settings, section, "Interest", options.openInterest);
    WriteFlag(settings, section, "Volume", options.volume);
    WriteFlag(settings, section, "Headers", options.headers);
    settings.WriteInt(section, "DateFormat", options.dateFormat);
    settings.WriteInt(section, "Separator", options.separator);
    settings.WriteString(section, "Extension", options.extension);
    settings.WriteString(section, "HeadersLine", options.headerLine);
    WriteFlag(settings, section, "Single", options.singleFile);
    settings.WriteString(section, "FileName", options.fileName);
    return Result::Ok;
}

std::vector<std::string> PresetNames(const SettingsStore& settings) {
    std::vector<std::string> names;
    const int count = settings.ReadInt("Settings", "PresetOptions", 0);
    for (int i = 1; i <= count; ++i)
        names.push_back(settings.ReadString(PresetSection(i), "Name", ""));
    // Sorted by std::string byte order, so the list does not follow section numbers.
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<ConversionOptions> LoadPreset(const SettingsStore& settings,
                                            const std::string& name) {
    const int count = settings.ReadInt("Settings", "PresetOptions", 0);
    // The comparison is exact and case-sensitive; the first section that matches wins.
    for (int i = 1; i <= count; ++i)
        if (settings.ReadString(PresetSection(i), "Name", "") == name)
            return LoadConversionOptions(settings, PresetSection(i));
    return std::nullopt;
}

ConversionOptions ApplyPreset(const ConversionOptions& current, const ConversionOptions& preset) {
    ConversionOptions applied = preset;
    // Only the file name is taken from the current record, and an empty one becomes
    // kDefaultSingleFileName. So after a preset the single file always has a base name: current ""
    // gives "ascii_file".
    applied.fileName = current.fileName.empty() ? kDefaultSingleFileName : current.fileName;
    return applied;
}

}  // namespace corvane
