#include "platform/UserPaths.h"

#include <cstdlib>

namespace corvane {

namespace {

// The folder an XDG variable names, else `underHome` in the home folder.
std::filesystem::path XdgHome(const char* variable, const std::filesystem::path& underHome) {
    if (const char* xdg = std::getenv(variable); xdg != nullptr && xdg[0] != '\0') return xdg;
    if (const char* home = std::getenv("HOME"); home != nullptr)
        return std::filesystem::path(home) / underHome;
    return std::filesystem::temp_directory_path();
}

}  // namespace

std::filesystem::path UserDataDir() {
    return XdgHome("XDG_DATA_HOME", std::filesystem::path(".local") / "share") / "Halbrook Labs" /
           "Corvane";
}

std::filesystem::path UserConfigHome() {
    return XdgHome("XDG_CONFIG_HOME", ".config");
}

}  // namespace corvane
