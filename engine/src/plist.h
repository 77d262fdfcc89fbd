// A reader for XML property lists: the top-level dictionary of scalar values, which is all the
// particle files hold. The engine core stays free of third-party libraries, so this is its own
// small XML reader: elements, attributes (skipped), text with the five named entities and numeric
// character references, CDATA, comments, the prolog and a DOCTYPE.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zel::plist {

struct Scalar {
    enum class Kind { String, Real, Integer, Bool, Data, Container };
    Kind kind = Kind::String;
    std::string text;  // trimmed for numbers; "true"/"false" for booleans; empty for containers
    int line = 0;      // where the value starts, for messages
};

// Keys of the top-level <dict> (inside <plist>, or the root itself). Nested dictionaries and arrays
// are accepted and reported as containers. On failure: nullopt and "line N: what" in `error`.
std::optional<std::unordered_map<std::string, Scalar>> readDictionary(std::string_view xml, std::string* error);

} // namespace zel::plist
