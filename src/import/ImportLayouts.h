#pragma once

#include <optional>
#include <string>
#include <vector>

#include "import/ImportOptions.h"
#include "platform/SettingsStore.h"
#include "store/Result.h"

namespace corvane {

// Import layouts saved by name in the settings: "Count" in section
// "ImportLayouts" counts them, each lives in "ImportLayout<n>". Only how files
// are read is kept (columns, date format, separator, lines to skip,
// periodicity, adjusting), not the files nor a dry run.

// Saves the layout under `name`, over one of that name; fails, writing
// nothing, for an empty name.
Result SaveImportLayout(SettingsStore& settings, const std::string& name,
                        const ImportOptions& options);
// Every saved name, sorted.
std::vector<std::string> ImportLayoutNames(const SettingsStore& settings);
std::optional<ImportOptions> LoadImportLayout(const SettingsStore& settings,
                                              const std::string& name);

}  // namespace corvane
