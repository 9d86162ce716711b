/*
 * Passes the arguments after the program name, with standard output and error, to RunCli and exits
 * with its result.
 */
#include <iostream>

#include "cli/CliApp.h"

int main(int argc, char** argv) {
    return corvane::RunCli(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
