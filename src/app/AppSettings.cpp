/*
 * Maps AppSettings to and from a SettingsStore. Most values live in the "Settings" section, the
 * conversion options and last directory in the current option section, and each scheduler task in
 * its own numbered section. Loading reads every key with its default. Saving is split so that each
 * page of the settings sheet writes only its own keys, and SaveSheetSettings writes all four. The
 * file also resolves the start-up folder and keeps the autostart desktop entry in step, writing it
 * through a sibling file that is then renamed into place.
 */
#include "app/AppSettings.h"

#include <optional>
#include <span>

#include "platform/NativeFile.h"

namespace corvane {
namespace {

constexpr const char* kSettings = "Settings";

// Indices start at 0, so tasks[3] lives in the section "Scheduler3".
std::string SchedulerSection(std::size_t index) {
    return "Scheduler" + std::to_string(index);
}

// The executable as the Exec key of a desktop entry reads it: quoted when it
// holds a character the key reserves, with the key's escapes; nothing for a
// path no entry can name (a line break).
std::optional<std::string> DesktopExec(const std::string& path) {
    // A line break cannot be expressed in the entry, so there is no value and
    // ApplyStartWithWindows returns false.
    if (path.find_first_of("\r\n") != std::string::npos) return std::nullopt;
    const bool quoted = path.find_first_of(" \t\"'\\><~|&;$*?#()`") != std::string::npos;
    std::string argument;
    for (char c : path) {
        // Inside quotes a double quote, backquote, dollar sign or backslash gets a backslash
        // before it, and a percent sign is always doubled. For example, /a b/x$y becomes "/a
        // b/x\$y" with its quotes.
        if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\')) argument += '\\';
        argument += c;
        if (c == '%') argument += '%';
    }
    if (quoted) argument = '"' + argument + '"';
    // The key is a string value first: its own backslashes are doubled.
    std::string value;
    // Each backslash is then doubled at the string level, so the example above is stored as "/a
    // b/x\\$y".
    for (char c : argument) value += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return value;
}

// Written beside and renamed into place: a crash leaves no half entry.
bool ReplaceFile(const std::filesystem::path& path, const std::string& text) {
    // The sibling sits in the same folder, so the rename replaces the entry in one step.
    const std::filesystem::path beside = path.string() + ".corvane-new";
    NativeFile file;
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    // Truncate(0) drops any bytes a leftover sibling would keep, and Sync puts the text on disk
    // before the rename makes the entry visible.
    if (!file.Open(beside, NativeFile::Mode::OwnFile) || !file.Truncate(0) ||
        !file.WriteAt(0, bytes) || !file.Sync()) {
        file.Close();
        (void)RemoveFile(beside);
        return false;
    }
    file.Close();
    return RenameFile(beside, path);
}

}  // namespace

// Every key has a default, 0 or an empty string, except OnShutdown, OnDelete and OnOverwrite,
// which default to 1; all ten task sections are read every time.
AppSettings LoadSettings(const SettingsStore& store) {
    AppSettings s;
    s.conversionOptions = LoadCurrentConversionOptions(store);
    s.lastDirectory = store.ReadString(kCurrentOptionSection, "LastDirectory", "");
    s.showChart = store.ReadInt(kSettings, "ShowChart", 0);
    s.chartHeight = store.ReadInt(kSettings, "ChartHeight", 0);
    for (std::size_t i = 0; i < s.tasks.size(); ++i) {
        const std::string section = SchedulerSection(i);
        ScheduleTask& task = s.tasks[i];
        task.enabled = store.ReadInt(section, "Enabled", 0);
        task.days = store.ReadInt(section, "Days", 0);
        task.hour = store.ReadInt(section, "Hour", 0);
        task.minute = store.ReadInt(section, "Min", 0);
        task.path = store.ReadString(section, "Path", "");
        task.title = store.ReadString(section, "Title", "");
    }
    s.shutMinimize = store.ReadInt(kSettings, "ShutMinimize", 0);
    s.afterDownload = store.ReadInt(kSettings, "AfterDownload", 0);
    s.checkVersion = store.ReadInt(kSettings, "CheckVersion", 0);
    s.startMinimized = store.ReadInt(kSettings, "StartMinimized", 0);
    s.startWithWindows = store.ReadInt(kSettings, "StartWithWindows", 0);
    s.checkPeriodicity = store.ReadInt(kSettings, "CheckPeriodicity", 0);
    s.startupDirectory = store.ReadInt(kSettings, "StartupDirectory", 0);
    s.directoryPath = store.ReadString(kSettings, "DirectoryPath", "");
    s.lastUpdate = store.ReadString(kSettings, "LastUpdate", "");
    s.onShutdown = store.ReadInt(kSettings, "OnShutdown", 1);
    s.onDelete = store.ReadInt(kSettings, "OnDelete", 1);
    s.onOverwrite = store.ReadInt(kSettings, "OnOverwrite", 1);
    s.downloadSound = store.ReadInt(kSettings, "DownloadSound", 0);
    s.soundPath = store.ReadString(kSettings, "SoundPath", "");
    return s;
}

// Writes only these five items; the sheet's values go through the Save functions below.
void SaveSettings(SettingsStore& store, const AppSettings& settings) {
    SaveConversionOptions(store, kCurrentOptionSection, settings.conversionOptions);
    store.WriteString(kCurrentOptionSection, "LastDirectory", settings.lastDirectory);
    store.WriteString(kSettings, "LastUpdate", settings.lastUpdate);
    store.WriteInt(kSettings, "ShowChart", settings.showChart);
    store.WriteInt(kSettings, "ChartHeight", settings.chartHeight);
}

void SaveTaskSettings(SettingsStore& store, const AppSettings& settings) {
    for (std::size_t i = 0; i < settings.tasks.size(); ++i) {
        const std::string section = SchedulerSection(i);
        const ScheduleTask& task = settings.tasks[i];
        store.WriteInt(section, "Enabled", task.enabled);
        store.WriteInt(section, "Days", task.days);
        store.WriteInt(section, "Hour", task.hour);
        store.WriteInt(section, "Min", task.minute);
        store.WriteString(section, "Path", task.path);
        store.WriteString(section, "Title", task.title);
    }
}

void SaveStartupSettings(SettingsStore& store, const AppSettings& settings) {
    store.WriteInt(kSettings, "CheckVersion", settings.checkVersion);
    store.WriteInt(kSettings, "StartMinimized", settings.startMinimized);
    store.WriteInt(kSettings, "StartWithWindows", settings.startWithWindows);
    store.WriteInt(kSettings, "CheckPeriodicity", settings.checkPeriodicity);
    store.WriteInt(kSettings, "StartupDirectory", settings.startupDirectory);
    store.WriteString(kSettings, "DirectoryPath", settings.directoryPath);
}

void SaveShutdownSettings(SettingsStore& store, const AppSettings& settings) {
    store.WriteInt(kSettings, "ShutMinimize", settings.shutMinimize);
    store.WriteInt(kSettings, "AfterDownload", settings.afterDownload);
}

void SaveAlertSettings(SettingsStore& store, const AppSettings& settings) {
    store.WriteInt(kSettings, "OnShutdown", settings.onShutdown);
    store.WriteInt(kSettings, "OnDelete", settings.onDelete);
    store.WriteInt(kSettings, "OnOverwrite", settings.onOverwrite);
    store.WriteInt(kSettings, "DownloadSound", settings.downloadSound);
    store.WriteString(kSettings, "SoundPath", settings.soundPath);
}

void SaveSheetSettings(SettingsStore& store, const AppSettings& settings) {
    SaveTaskSettings(store, settings);
    SaveShutdownSettings(store, settings);
    SaveStartupSettings(store, settings);
    SaveAlertSettings(store, settings);
}

// The last directory is used unless the chosen directory is selected or no last directory is
// stored, in which case directoryPath plus "/" is used; the system root overrides both. For
// example, 1218 gives systemRoot even when a last directory is stored.
std::string ResolveStartupDirectory(const AppSettings& settings, const std::string& systemRoot) {
    std::string directory = settings.lastDirectory;
    if (settings.startupDirectory == kStartupChosenDirectory || directory.empty())
        directory = settings.directoryPath + "/";
    if (settings.startupDirectory == kStartupSystemRoot) directory = systemRoot;
    return directory;
}

// Only a missing entry is written, so an existing entry keeps its old Exec even if the executable
// has moved. Off with no entry, or on with an entry already present, returns true without touching
// anything.
bool ApplyStartWithWindows(const AppSettings& settings, const std::filesystem::path& autostartDir,
                           const std::filesystem::path& executable) {
    const std::filesystem::path entry = autostartDir / "Corvane.desktop";
    const bool exists = PathExists(entry);
    if (settings.startWithWindows != 0 && !exists) {
        const std::optional<std::string> exec = DesktopExec(executable.string());
        if (!exec || !MakeDirectories(autostartDir)) return false;
        return ReplaceFile(entry,
                           "[Desktop Entry]\nType=Application\nName=Corvane\nExec=" + *exec + "\n");
    }
    if (settings.startWithWindows == 0 && exists) return RemoveFile(entry);
    return true;
}

}  // namespace corvane
