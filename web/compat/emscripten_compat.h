// What Emscripten 3.1.6's libraries lack of what the sources use; put before every source of the
// web build.
//
// arc4random: its C library does not declare it; web/src/compat.cpp defines it on getentropy.
//
// std::from_chars: its C++ library declares it for integers only; the engine reads decimal
// numbers with the floating-point overloads of C++17. These are supplied on top of strtod with the same rules: no leading space
// or '+', no hexadecimal unless asked, "fixed" stops before an exponent, out of range is an error.
#pragma once

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <cstdint>

extern "C" std::uint32_t arc4random(void);

namespace zel_web_compat {

template <class T>
inline std::from_chars_result fromCharsFloat(const char* first, const char* last, T& value, std::chars_format fmt) {
    std::string text(first, last);
    std::size_t at = 0;
    if (at < text.size() && text[at] == '-') ++at;
    if (at >= text.size() || !(std::isdigit(static_cast<unsigned char>(text[at])) || text[at] == '.' ||
                               text[at] == 'i' || text[at] == 'I' || text[at] == 'n' || text[at] == 'N'))
        return {first, std::errc::invalid_argument};
    if (fmt != std::chars_format::hex && at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X'))
        text.resize(at + 1);
    if (fmt == std::chars_format::fixed) {
        std::size_t e = text.find_first_of("eE", at);
        if (e != std::string::npos) text.resize(e);
    }
    errno = 0;
    char* end = nullptr;
    const double d = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return {first, std::errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    if (errno == ERANGE) return {stop, std::errc::result_out_of_range};
    value = static_cast<T>(d);
    return {stop, std::errc()};
}

// The shortest text that reads back as the value, fixed or scientific (%e's spelling), whichever
// is shorter, fixed on a tie: what std::to_chars(first, last, value) writes.
template <class T>
inline std::to_chars_result toCharsShortest(char* first, char* last, T value) {
    char sci[64], fixed[512];
    int digits = 1;
    const int most = sizeof(T) == 4 ? 9 : 17;
    for (; digits < most; ++digits) {
        std::snprintf(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(value));
        if (static_cast<T>(std::strtod(sci, nullptr)) == value) break;
    }
    std::snprintf(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(value));
    const char* e = std::strchr(sci, 'e');
    const int exponent = e ? std::atoi(e + 1) : 0;
    const int decimals = digits - 1 - exponent > 0 ? digits - 1 - exponent : 0;
    std::snprintf(fixed, sizeof fixed, "%.*f", decimals, static_cast<double>(value));
    const char* best = std::strlen(fixed) <= std::strlen(sci) ? fixed : sci;
    const std::size_t n = std::strlen(best);
    if (static_cast<std::size_t>(last - first) < n) return {last, std::errc::value_too_large};
    std::memcpy(first, best, n);
    return {first + n, std::errc()};
}

} // namespace zel_web_compat

namespace std {
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format fmt = chars_format::general) {
    return zel_web_compat::fromCharsFloat(first, last, value, fmt);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format fmt = chars_format::general) {
    return zel_web_compat::fromCharsFloat(first, last, value, fmt);
}
inline to_chars_result to_chars(char* first, char* last, double value) {
    return zel_web_compat::toCharsShortest(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, float value) {
    return zel_web_compat::toCharsShortest(first, last, value);
}
} // namespace std
