// Driver scripts, hand-edited or recorded: parsed line by line as the driver parses them.
#include "desktop/script.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const script::Script parsed = script::parseScript(in);
    (void)parsed.commands.size();
    return 0;
}
