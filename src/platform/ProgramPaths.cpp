/*
 * Finds the program's folder from the /proc/self/exe link and derives the shipped-data folder from
 * it: /opt/x/bin/corvane gives /opt/x/share/corvane.
 */
#include "platform/ProgramPaths.h"

#include <system_error>

namespace corvane {

std::filesystem::path ProgramDirectory() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return executable.parent_path();
}

std::filesystem::path ShippedDirectory() {
    return (ProgramDirectory() / ".." / "share" / "corvane").lexically_normal();
}

}  // namespace corvane
