// Numbers read from asset files, brought into the types the engine keeps them in. A float or
// integer conversion of a value out of the target's range is undefined behaviour, and files are
// outside input: every such conversion goes through here and says when it cannot be made.
#pragma once

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace zel::detail {

// The float nearest `v`; nullopt when it is not finite or lies beyond float's range.
inline std::optional<float> toFloat(double v) {
    if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max())) return std::nullopt;
    return static_cast<float>(v);
}

// `v` as an int when it is a whole number within int's range.
inline std::optional<int> toWholeInt(double v) {
    if (!std::isfinite(v) || v != std::floor(v)) return std::nullopt;
    if (v < static_cast<double>(std::numeric_limits<int>::min()) || v > static_cast<double>(std::numeric_limits<int>::max()))
        return std::nullopt;
    return static_cast<int>(v);
}

// `v` truncated towards zero and clamped into [lo, hi]; NaN gives lo.
inline int clampToInt(double v, int lo, int hi) {
    if (std::isnan(v) || v <= lo) return lo;
    if (v >= hi) return hi;
    return static_cast<int>(v);
}

// A number as a file had it, for messages (no conversion that could overflow).
inline std::string numberText(double v) {
    std::string s = std::to_string(v);
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    return s;
}

} // namespace zel::detail
