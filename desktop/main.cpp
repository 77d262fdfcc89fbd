#include "cli.h"

#include <iostream>

int main(int argc, char** argv) {
    // Long runs write many log lines; stdio sync would cost a call per line.
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    int status = cli::runProgram(args, std::cin, std::cout, std::cerr);
    std::cout.flush();
    return status;
}
