/*
 * Parses the command line, then returns the parser's own exit status or starts the program.
 */
#include "CommandLine.h"
#include "Startup.h"

#include <iostream>

int main(int argc, char** argv) {
    const auto parsed = parse_command_line(argc, argv, std::cout, std::cerr);
    if (const int* status = std::get_if<int>(&parsed))
        return *status;
    return startup::run(std::get<CommandLineOptions>(parsed), argc, argv);
}
