#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/SettingsStore.h"

namespace corvane {

// The settings the app keeps, read without Qt: the INI text QSettings writes
// (quoted and escaped texts, byte arrays as @ByteArray(...)), from the first
// of `files` that holds a key, as QSettings falls back from the user's file
// to the organisation's and the system's. Read only: what is written is
// kept nowhere, and Flush says so.
class IniSettingsStore : public SettingsStore {
public:
    explicit IniSettingsStore(const std::vector<std::filesystem::path>& files);
    // The text of one file, for a store that reads nothing else.
    static IniSettingsStore FromText(const std::string& text);

    std::int32_t ReadInt(const std::string& section, const std::string& key,
                         std::int32_t fallback) const override;
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& fallback) const override;
    void WriteInt(const std::string&, const std::string&, std::int32_t) override {}
    void WriteString(const std::string&, const std::string&, const std::string&) override {}
    [[nodiscard]] bool Flush() override { return false; }

private:
    IniSettingsStore() = default;
    void Take(const std::string& text);
    // A key's value as text; nothing when it is missing or no text (a list,
    // an invalid or a serialised value).
    std::optional<std::string> Value(const std::string& section, const std::string& key) const;

    // By "group/key"; nothing for a value that is no text.
    std::map<std::string, std::optional<std::string>> values_;
};

// The files QSettings reads for the app's settings, the user's first:
// $XDG_CONFIG_HOME (by default ~/.config) and /etc/xdg, each with the
// application's file and then the organisation's.
std::vector<std::filesystem::path> AppSettingsFiles();

}  // namespace corvane
