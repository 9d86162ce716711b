#pragma once

#include <string>

namespace corvane {

inline constexpr const char* kStoreCaption = "Vaultix";
inline constexpr const char* kCanNotFindSecurity = "Can not find security: ";
inline constexpr const char* kCanNotOpenSecurityFile = "Can not open security file.";
inline constexpr const char* kSecurityExists = "Security already exists: ";
inline constexpr const char* kControlCharacters =
    "a symbol or name cannot hold control characters (tab, line break, escape)";

// What is said of a directory that cannot be used, by the writer, the run,
// the main window and corvane-cli alike.
inline std::string DirectoryInUseText(const std::string& directory) {
    return "Directory " + directory + " is in use by other application.";
}
inline std::string NotDataDirectoryText(const std::string& directory) {
    return "Directory " + directory + " is not a data directory.";
}
inline std::string DirectoryDamagedText(const std::string& directory, const std::string& problem) {
    return "Directory " + directory + " is damaged: " + problem +
           "; run corvane-cli check --repair";
}
inline std::string DirectoryUnchangeableText(const std::string& directory,
                                             const std::string& problem) {
    return "Directory " + directory + " cannot be changed: " + problem + ".";
}
inline std::string NotRepairedText(const std::string& directory, const std::string& failure) {
    return "Directory " + directory + " was not repaired: " + failure + ".";
}

// What a caller tells the user when a security's bars or entry could not be
// written; `failure` is the writer's LastFailure().
inline std::string NotStoredText(const std::string& symbol, const std::string& failure) {
    return "Security " + symbol + " was not stored: " + failure + ".";
}

}  // namespace corvane
