// corvane-cli: the store commands run here, without Qt or libcurl, so that a
// script calling the tool for each of many securities pays little for each
// start; every other command is handed to the whole tool beside it.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "cli/CommandRunner.h"
#include "platform/ProgramPaths.h"

int main(int argc, char** argv) {
    using namespace corvane;
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && StoreCommandTable().count(args[0]) != 0) {
        const SystemClock clock;
        return RunCommand(args, std::cout, std::cerr, clock, StoreCommandTable(), {});
    }
    const std::string whole = (ProgramDirectory() / "corvane-cli-full").string();
    execv(whole.c_str(), argv);
    std::cerr << "corvane-cli: cannot start " << whole << ": " << std::strerror(errno) << '\n';
    return kExitFailure;
}
