// The browser build writes floating-point numbers with its own shortest-text conversion (its
// standard library has none); here it is held against the desktop's standard library, which
// the page's texts (the speedometer's "30MPH", saved colours) must read the same as.
#include <gtest/gtest.h>

#include <charconv>
#include <string>

#include "platform/web/FloatCharconv.h"

namespace {

template <class T>
std::string Standard(T v) {
    char text[400];
    const auto r = std::to_chars(text, text + sizeof text, v);
    return std::string(text, r.ptr);
}

template <class T>
std::string Ours(T v, int maxDigits) {
    char text[400];
    const auto r = vanta_web_detail::ShortestText(text, text + sizeof text, v, maxDigits);
    return std::string(text, r.ptr);
}

TEST(FloatTextTest, ShortestTextIsTheStandardLibrarys) {
    // Whole numbers with zeros (30 came out as "3e+01"), fractions, tiny and huge values, and
    // the numbers whose fixed and scientific forms are as long.
    for (float v : {0.f, -0.f, 1.f, 30.f, -30.f, 100.f, 300.f, 1000.f, 123456.f, 1e7f, 123456792.f, 1e20f, 3.4e38f,
                    0.1f, 0.95f, 0.001f, 1e-5f, 1.5e-7f, 1.17549435e-38f, 1e-45f, 3.14159274f, 2.5f, 0.3333333f, 65504.f})
        EXPECT_EQ(Ours(v, 9), Standard(v)) << v;
    for (double v : {0.0, 30.0, 1e22, 1e23, 123456789012.0, 0.1, 1e-7, 5e-324, 1.7976931348623157e308, 2.0 / 3.0})
        EXPECT_EQ(Ours(v, 17), Standard(v)) << v;
}

}  // namespace
