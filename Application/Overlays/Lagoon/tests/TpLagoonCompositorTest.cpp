/*
 * Compares the pictures made by the lagoon's overlays and compositor, pixel by pixel, with values
 * worked out here. The tests build small pictures in memory with pictureOf, hand them to an
 * overlay or compositor, and pass the result to expectPixels with a function giving the wanted
 * pixel at each place. The blend is computed a second time by over(), independently of the blender
 * under test, so the two may differ by a rounding step. No program resources are loaded.
 */
#include "Application/Overlays/Lagoon/TpColorIndicatorLagoonOverlay.h"
#include "Application/Overlays/Lagoon/TpLagoonCompositor.h"
#include "Application/Overlays/Lagoon/TpMMLagoonOverlay.h"
#include "Application/Overlays/Lagoon/TpToolIndicatorLagoonOverlay.h"
#include "Application/Overlays/Lagoon/ktWinHotSpotOverlay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

using Pixel = uint32_t; // blue low, alpha high, premultiplied

// Fills the picture row by row from `at`. Rows are taken to lie exactly w pixels apart, as pixelAt
// also assumes.
ilImageRef pictureOf(int32_t w, int32_t h, const std::function<Pixel(int32_t, int32_t)>& at) {
    ilImageRef picture = TpLagoonOverlay::newPicture(w, h);
    auto* px = reinterpret_cast<Pixel*>(TpLagoonOverlay::pixelsOf(picture.get()));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            px[y * w + x] = at(x, y);
    return picture;
}

Pixel pixelAt(ilImage* image, int32_t x, int32_t y) {
    const auto* px = reinterpret_cast<const Pixel*>(TpLagoonOverlay::pixelsOf(image));
    return px[y * image->getWidth() + x];
}

// Channel 0 is blue and 3 is alpha, following the byte order of Pixel.
uint8_t channel(Pixel p, int c) {
    return static_cast<uint8_t>(p >> (8 * c));
}

// Premultiplied "source over destination", each channel rounded.
Pixel over(Pixel s, Pixel d) {
    Pixel out = 0;
    for (int c = 0; c < 4; ++c) {
        const int v = channel(s, c) + (channel(d, c) * (255 - channel(s, 3)) + 127) / 255;
        // Capped because a sum above 255 would spill into the next channel.
        out |= static_cast<Pixel>(v > 255 ? 255 : v) << (8 * c);
    }
    return out;
}

// Every pixel of the image against the expectation, within one step a
// channel (the blender rounds its own way).
void expectPixels(ilImage* image, const std::function<Pixel(int32_t, int32_t)>& expected) {
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_NE(image, nullptr);
    int bad = 0;
    for (int32_t y = 0; y < image->getHeight(); ++y)
        for (int32_t x = 0; x < image->getWidth(); ++x) {
            const Pixel got = pixelAt(image, x, y);
            const Pixel want = expected(x, y);
            for (int c = 0; c < 4; ++c)
                if (std::abs(channel(got, c) - channel(want, c)) > 1) {
                    // Reports the first four bad pixels at most, so a wholly wrong picture does
                    // not flood the log.
                    if (++bad < 5)
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << got
                                      << ", not " << want;
                    break;
                }
        }
}

// The icon is opaque, so it hides what lies beneath. The background is half transparent, with
// colours no larger than its alpha, as premultiplied pixels need.
constexpr Pixel kIcon = 0xFF2060A0u;
constexpr Pixel kBackground = 0x80402010u;

} // namespace

TEST(TpToolIndicatorLagoonOverlay, IconCentredOnBackgroundOrOnTransparency) {
    struct Case {
        int32_t icon;
        int32_t left, bottom;
    };
    // On a 48-pixel background, 33 gives left (48 - 33 + 1) >> 1 = 8 and bottom 15 >> 1 = 7. For
    // 50 both shifts give -1, so the icon sticks out and is cut on every side.
    for (const Case c : {Case{32, 8, 8}, Case{33, 8, 7}, Case{50, -1, -1}}) {
        for (int32_t state : {0, 1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << "icon " << c.icon << " state " << state);
            TpToolIndicatorLagoonOverlay overlay(0, 0);
            ilImageRef icon = pictureOf(c.icon, c.icon, [](int32_t, int32_t) { return kIcon; });
            ilImageRef background = pictureOf(48, 48, [](int32_t, int32_t) { return kBackground; });
            overlay.setImage(icon.get());
            overlay.setOverImageCopy(background.get());
            overlay.setState(state);
            ilImageRef made = overlay.image();
            ASSERT_TRUE(made);
            EXPECT_EQ(made->getWidth(), 48);
            // The background shows from state 2 on; 0 and 1 show the icon on transparency.
            const Pixel under = state >= 2 ? kBackground : 0;
            expectPixels(made.get(), [&](int32_t x, int32_t y) {
                const bool inIcon =
                    x >= c.left && x < c.left + c.icon && y >= c.bottom && y < c.bottom + c.icon;
                return inIcon ? over(kIcon, under) : under;
            });
        }
    }
    // Both pictures are given here, so the hidden state alone must make the result null.
    TpToolIndicatorLagoonOverlay hidden(0, 0);
    ilImageRef icon = pictureOf(8, 8, [](int32_t, int32_t) { return kIcon; });
    hidden.setImage(icon.get());
    hidden.setOverImageCopy(icon.get());
    hidden.setState(TpLagoonOverlay::kHidden);
    EXPECT_FALSE(hidden.image());
}

TEST(ktWinHotSpotOverlay, OnePixelRedCircleTouchingBothEnds) {
    // Radius 20 makes a side of 42, with the circle running from 0 to 40 and the last row and
    // column left clear.
    ktWinHotSpotOverlay circle(0, 0, 20);
    ilImageRef made = circle.image();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getWidth(), 42);
    EXPECT_EQ(made->getHeight(), 42);
    for (auto [x, y] : {std::pair{0, 20}, {40, 20}, {20, 0}, {20, 40}}) {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        EXPECT_EQ(pixelAt(made.get(), x, y), 0xFFFF0000u);
    }
    // The centre, the spare column and row, the pixel just inside the left edge, which proves the
    // line is one pixel wide, and a point outside the circle.
    for (auto [x, y] : {std::pair{20, 20}, {41, 20}, {1, 20}, {20, 41}, {3, 3}}) {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        EXPECT_EQ(pixelAt(made.get(), x, y), 0u);
    }
}

TEST(TpColorIndicatorLagoonOverlay, SwatchCutByMaskWithFrameBeneath) {
    // Nothing of the program's resources: the pictures are given.
    TpColorIndicatorLagoonOverlay overlay(0, 0, u"", u"", u"", u"", u"");
    // Only alpha matters in the mask: two columns cut the swatch away, two keep about half and two
    // keep it all.
    ilImageRef mask = pictureOf(6, 6, [](int32_t x, int32_t) {
        return static_cast<Pixel>(x < 2 ? 0 : x < 4 ? 0x80 : 0xFF) << 24;
    });
    const Pixel frame = 0xFF404040u;
    const Pixel frameOver = 0xFFC0C0C0u;
    const Pixel clearFrame = 0x80000080u;
    ilImageRef framePicture = pictureOf(6, 6, [&](int32_t, int32_t) { return frame; });
    ilImageRef overPicture = pictureOf(6, 6, [&](int32_t, int32_t) { return frameOver; });
    ilImageRef clearPicture = pictureOf(6, 6, [&](int32_t, int32_t) { return clearFrame; });
    overlay.setMaskFrom(mask.get());
    overlay.setImageCopy(framePicture.get());
    overlay.setOverImageCopy(overPicture.get());
    overlay.setTransparentImageCopy(clearPicture.get());
    overlay.setTransparentOverImageCopy(clearPicture.get());

    struct Case {
        uint32_t color;
        int32_t state;
    };
    // 0x00000001 has no alpha but is not 0, so it still gets the ordinary frame; only the value 0
    // switches to the transparent pictures.
    for (const Case c : {Case{0xFF3070B0u, 0}, Case{0xFF3070B0u, 2}, Case{0x00000001u, 0},
                         Case{0u, 0}, Case{0u, 3}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.color << " state " << c.state);
        overlay.setColor(c.color);
        overlay.setState(c.state);
        ilImageRef made = overlay.image();
        expectPixels(made.get(), [&](int32_t x, int32_t) -> Pixel {
            // Both transparent pictures are the same, so one answer serves states 0 and 3.
            if (c.color == 0)
                return clearFrame;
            // In columns 2 and 3 of the first case blue 176 is cut to 88 and alpha to 128; the
            // frame's blue 64 then adds 32, making 120.
            const uint32_t keep = x < 2 ? 0 : x < 4 ? 0x80 : 0xFF;
            Pixel swatch = 0;
            for (int ch = 0; ch < 4; ++ch)
                swatch |= ((channel(c.color, ch) * keep + 127) / 255) << (8 * ch);
            // The frame goes beneath: it shows where the swatch is not opaque.
            return over(swatch, c.state >= 2 ? frameOver : frame);
        });
    }
    // A mask of another size makes the swatch in that size.
    ilImageRef larger = pictureOf(9, 7, [](int32_t, int32_t) { return 0xFF000000u; });
    // The frames are still 6 x 6, so the 9 x 7 result can only come from the mask.
    overlay.setMaskFrom(larger.get());
    ilImageRef made = overlay.image();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getWidth(), 9);
    EXPECT_EQ(made->getHeight(), 7);
    overlay.setState(TpLagoonOverlay::kHidden);
    EXPECT_FALSE(overlay.image());
}

// Runs one compositor through a chain of steps, each relying on the overlays and the dirty mark
// the step before left behind.
TEST(TpLagoonCompositor, OverlaysCentredInListOrderClippedAtTheEdges) {
    const Pixel back = 0x40101010u;
    ilImageRef full = pictureOf(60, 40, [&](int32_t, int32_t) { return back; });
    ilImageRef leftFull = pictureOf(60, 40, [](int32_t, int32_t) { return 0u; });
    ilImageRef nub = pictureOf(20, 30, [](int32_t, int32_t) { return 0xFF0000FFu; });
    // The right- and left-handed backgrounds differ, so the last checks can tell them apart; one
    // nub picture serves both hands.
    TpLagoonCompositor compositor(full.get(), leftFull.get(), nub.get(), nub.get(), 0, nullptr);
    const Pixel a = 0xFF00FF00u;
    const Pixel b = 0xFFFF0000u;
    ilImageRef tenA = pictureOf(10, 10, [&](int32_t, int32_t) { return a; });
    ilImageRef tenB = pictureOf(10, 10, [&](int32_t, int32_t) { return b; });
    // Centred on (20, 20) and (24, 20), B on top; C near the lower-left
    // corner (centre (2, 3)) is cut there; D hidden.
    TpMMLagoonOverlay first(20, 20, tenA.get(), nullptr, nullptr, nullptr);
    TpMMLagoonOverlay second(24, 20, tenB.get(), nullptr, nullptr, nullptr);
    TpMMLagoonOverlay corner(2, 3, tenA.get(), nullptr, nullptr, nullptr);
    TpMMLagoonOverlay hidden(40, 20, tenB.get(), tenB.get(), tenB.get(), tenB.get());
    hidden.setState(TpLagoonOverlay::kHidden);
    // addOverlay answers the number of overlays held, and the hidden one counts too.
    EXPECT_EQ(compositor.addOverlay(&first), 1);
    compositor.addOverlay(&second);
    compositor.addOverlay(&corner);
    EXPECT_EQ(compositor.addOverlay(&hidden), 4);
    // A 10-pixel picture centred on cx covers cx - 5 to cx + 4. Around x = 2 that starts at -3,
    // and only the part from 0 on is seen.
    auto inBox = [](int32_t x, int32_t y, int32_t cx, int32_t cy) {
        return x >= cx - 5 && x < cx + 5 && y >= cy - 5 && y < cy + 5;
    };
    expectPixels(compositor.image(), [&](int32_t x, int32_t y) {
        // Tested first because the later overlay wins where the two overlap, from x = 19 to 24.
        if (inBox(x, y, 24, 20))
            return b;
        if (inBox(x, y, 20, 20) || inBox(x, y, 2, 3))
            return a;
        return back;
    });
    // Composing the picture clears the dirty mark.
    EXPECT_FALSE(compositor.isDirty());

    // A state change marks the compositor; an absent overlay changes nothing.
    second.setState(TpLagoonOverlay::kDisabled);
    EXPECT_TRUE(compositor.isDirty());
    (void)compositor.image();
    // Never added, so removing it must fail. The image() call just before cleared the mark, which
    // lets the next check show that it stayed clear.
    TpMMLagoonOverlay stranger(0, 0, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(compositor.removeOverlay(&stranger));
    EXPECT_FALSE(compositor.isDirty());
    EXPECT_TRUE(compositor.removeOverlay(&first));
    EXPECT_TRUE(compositor.isDirty());

    // The nub's size and picture in nub mode; the left-handed background.
    compositor.enterNubMode();
    ilImage* folded = compositor.image();
    EXPECT_EQ(folded->getWidth(), 20);
    EXPECT_EQ(folded->getHeight(), 30);
    // Lies inside the 20 x 30 nub, away from where the overlays were.
    EXPECT_EQ(pixelAt(folded, 15, 25), 0xFF0000FFu);
    compositor.leaveNubMode();
    compositor.setLeftHanded(true);
    ilImage* left = compositor.image();
    EXPECT_EQ(left->getWidth(), 60);
    // No overlay reaches this pixel, so 0 can only be the left-handed background; the right-handed
    // one would give 0x40101010.
    EXPECT_EQ(pixelAt(left, 50, 35), 0u);
}
