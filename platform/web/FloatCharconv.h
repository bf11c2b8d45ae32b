#pragma once
// The browser build's standard library converts whole numbers with to_chars / from_chars
// but not floating-point ones. These overloads fill the gap with the C library's
// conversions, keeping the standard's contract: shortest text that reads back to the same
// value, no locale, no leading whitespace or '+', and the end of what was read.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#if defined(__EMSCRIPTEN__) && !defined(__cpp_lib_to_chars)
namespace std {

namespace vanta_web_detail {
template <class T>
inline to_chars_result ShortestText(char* first, char* last, T value, int maxDigits) {
    char text[64];
    int n = 0;
    for (int digits = 1; digits <= maxDigits; ++digits) {
        n = std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::isnan(value) || std::isinf(value)) break;
        if (static_cast<T>(std::strtod(text, nullptr)) == value) break;
    }
    if (n < 0 || n > last - first) return {last, errc::value_too_large};
    // The C library writes "inf" / "nan" as the standard's to_chars does.
    std::memcpy(first, text, static_cast<size_t>(n));
    return {first + n, errc{}};
}

template <class T>
inline from_chars_result ReadNumber(const char* first, const char* last, T& value) {
    char text[128];
    const size_t length = static_cast<size_t>(last - first);
    if (length == 0 || *first == '+' || *first == ' ' || *first == '\t' || *first == '\n') return {first, errc::invalid_argument};
    const size_t copied = length < sizeof text - 1 ? length : sizeof text - 1;
    std::memcpy(text, first, copied);
    text[copied] = '\0';
    const char* body = text[0] == '-' ? text + 1 : text;
    if (body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) text[(body - text) + 1] = '\0';  // no hex
    char* end = nullptr;
    const double d = std::strtod(text, &end);
    if (end == text) return {first, errc::invalid_argument};
    const T v = static_cast<T>(d);
    const bool outOfRange = std::isinf(v) && !std::isinf(d) ? true : (std::isfinite(d) && std::fabs(d) > 0 && v == 0);
    if (outOfRange) return {first + (end - text), errc::result_out_of_range};
    value = v;
    return {first + (end - text), errc{}};
}
}  // namespace vanta_web_detail

inline to_chars_result to_chars(char* first, char* last, float value) {
    return vanta_web_detail::ShortestText(first, last, value, 9);
}
inline to_chars_result to_chars(char* first, char* last, double value) {
    return vanta_web_detail::ShortestText(first, last, value, 17);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value) {
    return vanta_web_detail::ReadNumber(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
    return vanta_web_detail::ReadNumber(first, last, value);
}

}  // namespace std
#endif
