#include "Application/Editors/Win32/ktColorWheel.h"

#include "Components/Base/Utility/ktColorConversion.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kFace = 0xF0F0F0;
constexpr int kShownHeight = 248;

struct Rgb {
    int r, g, b;
};

Rgb rgbOf(uint32_t word) {
    return Rgb{int((word >> 16) & 0xFF), int((word >> 8) & 0xFF), int(word & 0xFF)};
}

// The disc pixel at a distance and angle (degrees, counter-clockwise from
// the right) from the centre of a 132-pixel picture.
Rgb discPixel(const std::vector<uint32_t>& disc, float radius, float degrees) {
    const float a = degrees * 3.14159265f / 180.0f;
    const int column = int(std::floor(66.0f + radius * std::cos(a)));
    const int row = int(std::floor(66.0f - radius * std::sin(a)));
    return rgbOf(disc[size_t(row) * 132 + size_t(column)]);
}

void expectNear(Rgb got, Rgb want, int tolerance) {
    EXPECT_NEAR(got.r, want.r, tolerance);
    EXPECT_NEAR(got.g, want.g, tolerance);
    EXPECT_NEAR(got.b, want.b, tolerance);
}

} // namespace

// The hue ring runs counter-clockwise from red at the right; the inner
// disc holds six flat sectors with red centred on the right; the corners,
// the band between ring and sectors and the sector seams show the face.
TEST(ktColorWheel, DiscPictureHasRingSectorsAndSeams) {
    std::vector<uint32_t> disc(132 * 132);
    ktColorWheel::renderWheelPixels(disc.data(), 132, kFace);
    struct Case {
        const char* name;
        float radius, degrees;
        Rgb want;
        int tolerance;
    };
    const Case cases[] = {
        {"ring at 0 degrees", 50, 1, {255, 4, 0}, 6},
        {"ring at 90 degrees (above the centre)", 50, 90, {128, 255, 0}, 6},
        {"ring at 240 degrees", 50, 240, {0, 0, 255}, 6},
        {"red sector", 20, 10, {255, 0, 0}, 0},
        {"yellow sector", 20, 60, {255, 255, 0}, 0},
        {"cyan sector", 20, 180, {0, 255, 255}, 0},
        {"magenta sector", 12, 300, {255, 0, 255}, 0},
        {"corner outside the disc", 90, 45, {240, 240, 240}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectNear(discPixel(disc, c.radius, c.degrees), c.want, c.tolerance);
    }
    // The seam between red and yellow is partly face: lighter than either
    // sector in green and blue.
    const Rgb seam = discPixel(disc, 25, 30);
    EXPECT_GT(seam.b, 60);
    // Every word is opaque.
    for (uint32_t word : disc)
        ASSERT_EQ(word >> 24, 0xFFu);
}

// A smaller picture keeps its ring outside half the radius; the band just
// inside the ring is a fixed width of samples, so on a disc this small it
// covers the whole inside.
TEST(ktColorWheel, SmallDiscScalesItsRing) {
    std::vector<uint32_t> disc(24 * 24);
    ktColorWheel::renderWheelPixels(disc.data(), 24, kFace);
    EXPECT_EQ(disc[0] & 0xFFFFFF, kFace) << "the corner lies outside";
    const Rgb ring = rgbOf(disc[11 * 24 + 22]);
    EXPECT_GT(ring.r, 200);
    EXPECT_LT(ring.b, 60);
    const Rgb cyanSide = rgbOf(disc[11 * 24 + 1]);
    EXPECT_LT(cyanSide.r, 40);
    EXPECT_GT(cyanSide.b, 200);
    EXPECT_EQ(disc[11 * 24 + 12] & 0xFFFFFF, kFace) << "the inside";
}

// Points with y upward from the bottom of the control.
TEST(ktColorWheel, HitZonesOfDiscBarAndTriangle) {
    struct Case {
        const char* name;
        int x, y, height;
        bool shown;
        int zone;
    };
    const Case cases[] = {
        {"disc centre", 66, kShownHeight - 66, kShownHeight, true, 1},
        {"sector edge (33 from the centre)", 66 + 33, kShownHeight - 66, kShownHeight, true, 1},
        {"ring", 66 + 50, kShownHeight - 66, kShownHeight, true, 2},
        {"ring's outer edge", 66, kShownHeight - 66 - 66, kShownHeight, true, 2},
        {"outside the disc", 130, kShownHeight - 2, kShownHeight, true, 0},
        {"grey bar top", 5, 109, kShownHeight, true, 3},
        {"grey bar bottom", 17, 1, kShownHeight, true, 3},
        {"left of the triangle", 19, 50, kShownHeight, true, 0},
        {"triangle's white corner", 21, 109, kShownHeight, true, 4},
        {"triangle's black corner", 21, 1, kShownHeight, true, 4},
        {"on the diagonal", 76, 55, kShownHeight, true, 4},
        {"right of the diagonal", 120, 10, kShownHeight, true, 0},
        {"disc hidden: bar at the top", 5, 105, 110, false, 3},
        {"disc hidden: triangle at the top", 30, 100, 110, false, 4},
        {"disc hidden: no disc zone", 66, 150, 110, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ktColorWheel::hitTest(c.x, c.y, c.height, c.shown), c.zone);
    }
}

TEST(ktColorWheel, PointerChoosesTheColourOfItsZone) {
    const float toRad = 3.14159265f / 180.0f;
    auto atPolar = [&](float r, float deg, int& x, int& y) {
        x = int(std::lround(66.0f + r * std::cos(deg * toRad)));
        y = int(std::lround(float(kShownHeight - 66) + r * std::sin(deg * toRad)));
    };
    struct Case {
        const char* name;
        int zone;
        float radius, degrees; // for the disc zones
        int x, y;              // for the others
        ktLinear::Point3f before, want;
        int zoneAfter;
    };
    const ktLinear::Point3f grey{200.0f, 0.0f, 0.4f};
    const ktLinear::Point3f muted{200.0f, 0.5f, 0.5f};
    const Case cases[] = {
        {"sector at 10 degrees", 1, 32, 10, 0, 0, grey, {0, 1, 1}, 1},
        {"sector at 31 degrees", 1, 32, 31, 0, 0, grey, {60, 1, 1}, 1},
        {"sector at 350 degrees", 1, 20, 350, 0, 0, grey, {0, 1, 1}, 1},
        {"sector out into the ring", 1, 45, 90, 0, 0, muted, {90, 0.5f, 0.5f}, 2},
        {"ring on a grey", 2, 50, 180, 0, 0, grey, {180, 1, 1}, 2},
        {"ring keeps saturation and value", 2, 50, 270, 0, 0, muted, {270, 0.5f, 0.5f}, 2},
        {"grey bar bottom cell", 3, 0, 0, 5, 2, muted, {200, 0, 0}, 3},
        {"grey bar top cell", 3, 0, 0, 5, 108, muted, {200, 0, 1}, 3},
        {"grey bar middle", 3, 0, 0, 5, 55, muted, {200, 0, 0.5f}, 3},
        {"triangle white corner", 4, 0, 0, 21, 110, muted, {200, 0, 1}, 4},
        {"triangle middle of the left edge", 4, 0, 0, 21, 55, muted, {200, 0, 0.5f}, 4},
        {"right of the diagonal", 4, 0, 0, 21 + 88, 22, muted, {200, 1, 0.5f}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int x = c.x, y = c.y;
        if (c.zone <= 2)
            atPolar(c.radius, c.degrees, x, y);
        int zone = c.zone;
        ktLinear::Point3f hsv = c.before;
        ktColorWheel::applyPointer(zone, x, y, kShownHeight, true, hsv);
        EXPECT_EQ(zone, c.zoneAfter);
        EXPECT_NEAR(hsv.x, c.want.x, 1.0f);
        EXPECT_NEAR(hsv.y, c.want.y, 0.01f);
        EXPECT_NEAR(hsv.z, c.want.z, 0.01f);
    }
}

// A number typed into a field: 300 reads back as 255 and the colour is
// chosen; below 0 gives 0.
TEST(ktColorWheel, TypedNumbersAreClampedWrittenBackAndChosen) {
    if (std::string(platWindowBackendName()) != "headless")
        GTEST_SKIP() << "driven headless";
    TpWin32Window::registerWindowClass(u"ktColorWheelTestParent", nullptr, nullptr, nullptr, 0);
    struct Parent : TpWin32Window {
        int chosen = 0;
        LRESULT onAppMessage(UINT message, WPARAM, LPARAM lParam) override {
            if (message == WM_APP + 10 && lParam == ktColorWheel::kChosen)
                ++chosen;
            return 0;
        }
    } parent;
    ASSERT_TRUE(parent.create(u"ktColorWheelTestParent", nullptr, nullptr, RECT{0, 0, 300, 300},
                              WS_POPUP, 0, u""));
    ktColorWheel wheel;
    ASSERT_TRUE(wheel.create(u"ktColorWheelTestParent", parent.getHwnd(), nullptr,
                             RECT{0, 0, 132, 248}, WS_CHILD | WS_VISIBLE, 0, u""));
    wheel.setColor(ktColor(0.0f, 0.0f, 1.0f, 1.0f));
    ASSERT_NE(wheel.numberField(0), nullptr);
    SetWindowTextW(wheel.numberField(0), u"300");
    SetWindowTextW(wheel.numberField(1), u"0");
    SetWindowTextW(wheel.numberField(2), u"0");
    wheel.applyNumberFields();
    char16_t text[16] = {};
    GetWindowTextW(wheel.numberField(0), text, 16);
    EXPECT_EQ(std::u16string(text), u"255");
    EXPECT_EQ(parent.chosen, 1);
    EXPECT_EQ(wheel.color().toRGBA32(), 0xFF0000FFu) << "pure red";
    // The same numbers again choose nothing.
    wheel.applyNumberFields();
    EXPECT_EQ(parent.chosen, 1);
    EXPECT_EQ(ktColorWheel::clampChannel(-4), 0);
    EXPECT_EQ(ktColorWheel::clampChannel(128), 128);
    DestroyWindow(parent.getHwnd());
}

// The kept picture is the disc as drawn, one per size and face colour, and
// the same one is handed out again.
TEST(ktColorWheel, KeptDiscPictureIsMadeOncePerSizeAndFace) {
    std::vector<uint32_t> drawn(132 * 132);
    ktColorWheel::renderWheelPixels(drawn.data(), 132, kFace);
    const std::vector<uint32_t>& kept = ktColorWheel::wheelPicture(132, kFace);
    EXPECT_EQ(kept, drawn);
    EXPECT_EQ(&ktColorWheel::wheelPicture(132, kFace), &kept);
    const std::vector<uint32_t>& otherFace = ktColorWheel::wheelPicture(132, 0x202020);
    EXPECT_NE(&otherFace, &kept);
    EXPECT_NE(otherFace, kept);
    const std::vector<uint32_t>& smaller = ktColorWheel::wheelPicture(24, kFace);
    EXPECT_EQ(smaller.size(), 24u * 24u);
    EXPECT_TRUE(ktColorWheel::wheelPicture(0, kFace).empty());
}
