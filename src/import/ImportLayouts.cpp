/*
 * Keeps named import layouts in a settings store. Saving reuses the section of an existing name or
 * appends a new numbered section and raises the count; listing reads every section's name; loading
 * reads one section back into ImportOptions. Values are written in plain forms: 0 or 1 for flags,
 * and -1 or an empty string for an unset option. They are checked on load, so a stale or
 * hand-edited entry gives unset options rather than out-of-range ones.
 */
#include "import/ImportLayouts.h"

#include <algorithm>

#include "import/TextFields.h"

namespace corvane {
namespace {

constexpr const char* kLayoutsSection = "ImportLayouts";

std::string Section(int number) {
    return "ImportLayout" + std::to_string(number);
}

int Count(const SettingsStore& settings) {
    return settings.ReadInt(kLayoutsSection, "Count", 0);
}

// The number of the layout of that name; 0 when there is none.
int Find(const SettingsStore& settings, const std::string& name) {
    // Sections are numbered from 1 up to the stored count, and the first section holding the name
    // wins; with a count of 0 or less nothing is found.
    for (int i = 1; i <= Count(settings); ++i)
        if (settings.ReadString(Section(i), "Name", "") == name) return i;
    return 0;
}

}  // namespace

Result SaveImportLayout(SettingsStore& settings, const std::string& name,
                        const ImportOptions& options) {
    if (name.empty()) return Result::Failed;
    int number = Find(settings, name);
    // A new name takes the next number, e.g. count 3 gives section "ImportLayout4" and count 4; an
    // existing name keeps its number, so its values are overwritten in place.
    if (number == 0) {
        number = Count(settings) + 1;
        settings.WriteInt(kLayoutsSection, "Count", number);
    }
    const std::string section = Section(number);
    settings.WriteString(section, "Name", name);
    settings.WriteString(section, "Columns", options.columns);
    settings.WriteInt(section, "OnlyMappedColumns", options.onlyMappedColumns ? 1 : 0);
    settings.WriteInt(section, "DateFormat",
                      options.dateLayout ? static_cast<int>(*options.dateLayout) : -1);
    settings.WriteString(section, "Separator", options.separator.value_or(""));
    settings.WriteInt(section, "SkipLines", options.skipLines);
    settings.WriteString(section, "Periodicity",
                         options.periodicity ? std::string(1, *options.periodicity) : "");
    settings.WriteInt(section, "Adjusted", options.adjusted ? 1 : 0);
    return Result::Ok;
}

std::vector<std::string> ImportLayoutNames(const SettingsStore& settings) {
    std::vector<std::string> names;
    for (int i = 1; i <= Count(settings); ++i)
        names.push_back(settings.ReadString(Section(i), "Name", ""));
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<ImportOptions> LoadImportLayout(const SettingsStore& settings,
                                              const std::string& name) {
    const int number = Find(settings, name);
    if (number == 0) return std::nullopt;
    const std::string section = Section(number);
    ImportOptions options;
    options.columns = settings.ReadString(section, "Columns", "");
    options.onlyMappedColumns = settings.ReadInt(section, "OnlyMappedColumns", 0) != 0;
    const int dateFormat = settings.ReadInt(section, "DateFormat", -1);
    // A stored number outside the enum's range, including the -1 written for an unset format,
    // leaves the date layout unset so it is detected from the files.
    if (dateFormat >= 0 && dateFormat <= static_cast<int>(DateLayout::DayMonYear))
        options.dateLayout = static_cast<DateLayout>(dateFormat);
    const std::string separator = settings.ReadString(section, "Separator", "");
    // The separator was saved in the form ParseSeparator gives, e.g. "\t", and is parsed again; an
    // empty value leaves it unset.
    if (!separator.empty()) options.separator = ParseSeparator(separator);
    options.skipLines = std::max(0, settings.ReadInt(section, "SkipLines", 0));
    const std::string periodicity = settings.ReadString(section, "Periodicity", "");
    if (periodicity == "D" || periodicity == "W" || periodicity == "M")
        options.periodicity = periodicity[0];
    options.adjusted = settings.ReadInt(section, "Adjusted", 0) != 0;
    return options;
}

}  // namespace corvane
