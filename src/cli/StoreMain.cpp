// corvane-cli: the store commands run here, without Qt or libcurl, so that a
// script calling the tool for each of many securities pays little for each
// start; every other command is handed to the whole tool beside it.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "cli/CommandRunner.h"
#include "platform/ProgramPaths.h"

namespace {

bool RunsHere(const std::vector<std::string>& args) {
    return args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help" ||
           corvane::StoreCommandTable().count(args[0]) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace corvane;
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (RunsHere(args)) {
        const SystemClock clock;
        return RunCommand(args, std::cout, std::cerr, clock, StoreCommandTable(), {});
    }
    // Never a program of that name from wherever the tool was started.
    const std::filesystem::path directory = ProgramDirectory();
    if (directory.empty()) {
        std::cerr << "corvane-cli: cannot find the directory of this program\n";
        return kExitFailure;
    }
    const std::string whole = (directory / "corvane-cli-full").string();
    execv(whole.c_str(), argv);
    std::cerr << "corvane-cli: cannot start " << whole << ": " << std::strerror(errno) << '\n';
    return kExitFailure;
}
