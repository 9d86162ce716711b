#pragma once

#include <filesystem>

namespace corvane {

// The per-user folder for files the program writes (report.txt, lists):
// $XDG_DATA_HOME/Halbrook Labs/Corvane, by default ~/.local/share/...
std::filesystem::path UserDataDir();
// Where the user's settings live: $XDG_CONFIG_HOME, by default ~/.config.
std::filesystem::path UserConfigHome();

}  // namespace corvane
