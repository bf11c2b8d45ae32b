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

// The helpers are plain functions of their own namespace, so that the desktop's tests can hold
// them against its standard library; the overloads in std below exist in the browser build only.
namespace vanta_web_detail {
// The standard's shortest text: the fewest significant digits that read back to the value,
// written as fixed or scientific notation, whichever is shorter (fixed on a tie): 30, not 3e+01.
template <class T>
inline std::to_chars_result ShortestText(char* first, char* last, T value, int maxDigits) {
    char text[400];
    int n = 0;
    if (std::isnan(value) || std::isinf(value)) {
        n = std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    } else {
        int digits = 1;
        for (; digits < maxDigits; ++digits) {
            std::snprintf(text, sizeof text, "%.*e", digits - 1, static_cast<double>(value));
            if (static_cast<T>(std::strtod(text, nullptr)) == value) break;
        }
        n = std::snprintf(text, sizeof text, "%.*e", digits - 1, static_cast<double>(value));
        // The same digits in fixed notation, with zeros between the point and them.
        const char* e = std::strchr(text, 'e');
        const int exponent = e ? std::atoi(e + 1) : 0;
        const bool negative = text[0] == '-';
        char digitText[64];
        int count = 0;
        for (const char* c = text + (negative ? 1 : 0); c != e && count < 60; ++c)
            if (*c >= '0' && *c <= '9') digitText[count++] = *c;
        char fixed[400];
        int f = 0;
        if (negative) fixed[f++] = '-';
        if (exponent < 0) {
            fixed[f++] = '0';
            fixed[f++] = '.';
            for (int z = 0; z < -exponent - 1 && f < 380; ++z) fixed[f++] = '0';
            for (int i = 0; i < count && f < 390; ++i) fixed[f++] = digitText[i];
        } else if (exponent >= count - 1) {
            // A whole number: of the fixed texts as long, the one nearest the value is exact.
            f = std::snprintf(fixed, sizeof fixed, "%.0f", static_cast<double>(value));
        } else {
            for (int i = 0; i < count || i <= exponent; ++i) {
                if (f >= 390) break;
                if (i == exponent + 1 && i < count) fixed[f++] = '.';
                fixed[f++] = i < count ? digitText[i] : '0';
            }
        }
        if (f <= n) {
            std::memcpy(text, fixed, static_cast<size_t>(f));
            n = f;
        }
    }
    if (n < 0 || n > last - first) return {last, std::errc::value_too_large};
    std::memcpy(first, text, static_cast<size_t>(n));
    return {first + n, std::errc{}};
}

template <class T>
inline std::from_chars_result ReadNumber(const char* first, const char* last, T& value) {
    char text[128];
    const size_t length = static_cast<size_t>(last - first);
    if (length == 0 || *first == '+' || *first == ' ' || *first == '\t' || *first == '\n') return {first, std::errc::invalid_argument};
    const size_t copied = length < sizeof text - 1 ? length : sizeof text - 1;
    std::memcpy(text, first, copied);
    text[copied] = '\0';
    const char* body = text[0] == '-' ? text + 1 : text;
    if (body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) text[(body - text) + 1] = '\0';  // no hex
    char* end = nullptr;
    const double d = std::strtod(text, &end);
    if (end == text) return {first, std::errc::invalid_argument};
    const T v = static_cast<T>(d);
    const bool outOfRange = std::isinf(v) && !std::isinf(d) ? true : (std::isfinite(d) && std::fabs(d) > 0 && v == 0);
    if (outOfRange) return {first + (end - text), std::errc::result_out_of_range};
    value = v;
    return {first + (end - text), std::errc{}};
}
}  // namespace vanta_web_detail

#if defined(__EMSCRIPTEN__) && !defined(__cpp_lib_to_chars)
namespace std {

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
