// The desktop program's command line, apart from main() so the tests can run it whole.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace cli {

// `args` excludes the program name. Returns the exit status: 0, 1 when an expectation failed,
// 2 for a bad command line or a script that cannot be read or parsed.
int runProgram(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

extern const char* const kUsage;

// The seed of a window run given no --seed: the wall clock's nanoseconds folded into 32 bits, so
// two windows opened one after the other differ.
std::uint32_t clockSeed();

// What a headless run plays when it was given nothing to do and no window can be opened: the
// title screen, the introduction, the ad loading screen and the level map, with screenshots.
// desktop/demo.script, embedded by the build.
extern const char* const kDemoScript;

// How `shot FILE` lines make pictures. Installed by the program for as long as it can draw (empty
// otherwise); false, with the reason in `why`, when the picture could not be written.
using ShotTaker = std::function<bool(const std::string& file, std::string& why)>;
void setShotTaker(ShotTaker taker);
const ShotTaker& shotTaker();

} // namespace cli
