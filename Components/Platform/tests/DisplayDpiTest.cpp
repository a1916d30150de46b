/*
 * Checks three ways to a display's dots per inch: from resource text, from a monitor's pixels and
 * millimetres, and in a headless run. In the first two, 0 means that the input gives no usable
 * value.
 */
#include "Components/Platform/Window/Monitors.h"

#include <gtest/gtest.h>

namespace {

TEST(DisplayDpi, ReadFromTheResourceText) {
    // A value counts as a whole or not at all: 192px gives 0, not 192.
    const struct {
        const char* text;
        int dpi;
    } cases[] = {
        {"Xft.dpi:\t192\n", 192},
        {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144},
        {"Xft.dpi: 96", 96},           // no line end after the last line
        {"Xft.dpi:\t120.6\n", 121},    // rounded
        {"Xft.dpi:\t96\nXft.dpi:\t192\n", 192}, // the last one holds
        {"Xft.dpi:\t192\r\n", 192},
        {"", 0},
        {"Xft.antialias:\t1\n", 0},
        {"xft.dpi:\t192\n", 0},        // names are case-sensitive
        {"Xft.dpiX:\t192\n", 0},
        {"Xft.dpi:\tlarge\n", 0},
        {"Xft.dpi:\t192px\n", 0},
        {"Xft.dpi:\t0\n", 0},
        {"Xft.dpi:\t-96\n", 0},
        {"Xft.dpi:\t99999\n", 0},
        {"Xft.dpi:\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platDpiFromResources(c.text), c.dpi);
    }
    // A null text gives the same answer as an empty one.
    EXPECT_EQ(platDpiFromResources(nullptr), 0);
}

TEST(DisplayDpi, ReadFromTheMonitorsSize) {
    // An inch is 25.4 mm, so 1280 pixels over 338 mm give 1280 * 25.4 / 338 = 96.2, expected as
    // 96.
    const struct {
        int pixels, millimetres, dpi;
    } cases[] = {
        {1280, 338, 96},  // 1280 pixels over 13.3 inches
        {2560, 338, 192},
        {1920, 508, 96},
        {3840, 0, 0},     // a monitor that reports no size
        {0, 338, 0},
        {-1280, 338, 0},
        {1280, -338, 0},
        {1280, 1, 0},     // 32512 dots per inch: nonsense
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pixels << " px over " << c.millimetres << " mm");
        EXPECT_EQ(platDpiFromSize(c.pixels, c.millimetres), c.dpi);
    }
}

TEST(DisplayDpi, HeadlessIsTheOrdinaryResolution) {
    EXPECT_EQ(platDisplayDpi(), 96);
}

} // namespace
