// The desktop program's command line, apart from main() so the tests can run it whole.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace cli {

// `args` excludes the program name. Returns the exit status: 0, 1 when an expectation failed,
// 2 for a bad command line or a script that cannot be read or parsed.
int runProgram(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

extern const char* const kUsage;

} // namespace cli
