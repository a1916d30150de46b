/*
 * Checks how a canvas transform maps points and boxes, forwards and back, against values worked
 * out by hand. Each test builds its transforms through one helper, so the cached inverse scales,
 * sine and cosine are checked along with the inputs. The pan is subtracted after scaling on the
 * way out and added back first on the way in.
 */
#include "Components/PaintCore/Layers/CanvasTransform.h"

#include <cstring>

#include <gtest/gtest.h>

#include "Components/PaintCore/Memory/ImageBox.h"
#include "LayersTestSupport.h"

namespace {

// Pan, scale, centre, then the rotation in degrees.
CanvasTransform made(float tx, float ty, float sx, float sy, float cx, float cy, float rotation) {
    return layertest::makeTransform(tx, ty, sx, sy, cx, cy, rotation);
}

} // namespace

TEST(CanvasTransform, ResetIsTheIdentity) {
    CanvasTransform t = made(3, 4, 2, 0.5f, 10, 20, 33);
    // The helper has no argument for this field, so it is made non-zero here for the reset to have
    // something to clear.
    t.extra1 = 7;
    t.reset();
    EXPECT_EQ(t.tx, 0);
    EXPECT_EQ(t.sx, 1);
    EXPECT_EQ(t.sy, 1);
    EXPECT_EQ(t.cx, 0);
    EXPECT_EQ(t.rotation, 0);
    EXPECT_EQ(t.extra1, 0);
    EXPECT_EQ(t.invSx, 1);
    EXPECT_EQ(t.cosR, 1);
    EXPECT_EQ(t.sinR, 0);
    // These values are exact in binary, so the identity has to return them without any error.
    for (float p : {-123.25f, 0.0f, 0.5f, 4096.75f}) {
        float x = p, y = -p;
        t.apply(&x, &y);
        EXPECT_EQ(x, p);
        EXPECT_EQ(y, -p);
        t.applyInverse(&x, &y);
        EXPECT_EQ(x, p);
        EXPECT_EQ(y, -p);
    }
    ImageBox box(-3, 4, 2, 10, 20, 1);
    t.mapBox(&box, 0);
    EXPECT_EQ(box, ImageBox(-3, 4, 2, 10, 20, 1));
    // A default record is the same identity.
    const CanvasTransform fresh;
    float a[15], b[15];
    // Comparing the raw floats also covers fields not checked by name above; the record must hold
    // at least 15 of them.
    std::memcpy(a, &fresh, sizeof a);
    std::memcpy(b, &t, sizeof b);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(a[i], b[i]) << i;
}

TEST(CanvasTransform, RotatedScaledMappingAndItsInverse) {
    const CanvasTransform t = made(0, 0, 2, 2, 0, 0, 90);
    float x = 1, y = 0;
    t.apply(&x, &y);
    EXPECT_NEAR(x, 0.0f, 1e-6f);
    EXPECT_NEAR(y, 2.0f, 1e-6f);
    t.applyInverse(&x, &y);
    EXPECT_NEAR(x, 1.0f, 1e-6f);
    EXPECT_NEAR(y, 0.0f, 1e-6f);

    // With a rotation the two are inverse for any centre and pan.
    const CanvasTransform u = made(13, -7, 1.5f, 0.75f, 100, 50, 33);
    for (auto [px, py] : {std::pair{0.0f, 0.0f}, {17.5f, -3.0f}, {-250.0f, 400.0f}}) {
        float a = px, b = py;
        u.apply(&a, &b);
        u.applyInverse(&a, &b);
        EXPECT_NEAR(a, px, 1e-3f);
        EXPECT_NEAR(b, py, 1e-3f);
    }
    // noRotation leaves only scale and pan.
    float a = 2, b = 4;
    // 2 * 1.5 - 13 = -10 and 4 * 0.75 + 7 = 10: the centre (100, 50) drops out too.
    u.apply(&a, &b, 0, true);
    EXPECT_FLOAT_EQ(a, 2 * 1.5f - 13);
    EXPECT_FLOAT_EQ(b, 4 * 0.75f + 7);
}

TEST(CanvasTransform, UnrotatedFormsUseTheCentre) {
    const CanvasTransform t = made(5, 6, 2, 3, 1, 2, 0);
    float x = 10, y = 10;
    t.apply(&x, &y);
    EXPECT_FLOAT_EQ(x, 10 * 2 + 1 - 5);
    EXPECT_FLOAT_EQ(y, 10 * 3 + 2 - 6);
    // Unit scale inverse is the input plus the pan.
    const CanvasTransform u = made(5, 6, 1, 1, 9, 9, 0);
    x = 1;
    y = 2;
    u.applyInverse(&x, &y);
    EXPECT_FLOAT_EQ(x, 6);
    EXPECT_FLOAT_EQ(y, 8);
    // A zero scale has zero inverse scales.
    const CanvasTransform z = made(0, 0, 0, 2, 0, 0, 0);
    // A division would give infinity; the other axis keeps its own inverse.
    EXPECT_EQ(z.invSx, 0);
    EXPECT_FLOAT_EQ(z.invSy, 0.5f);
}

TEST(CanvasTransform, MapBoxScaleModesAndRounding) {
    struct Case {
        const char* name;
        float tx, sx;
        int mode;
        // Boxes are x, y, z, then the sizes; z and depth pass through unscaled. In the last case
        // 0.5 goes to 1 and -0.5 to -1, so halves round away from zero, and a size of 1 survives
        // halving.
        ImageBox in, out;
    } cases[] = {
        {"mode 2 with sx 2 only shifts", 3, 2, 2, {10, 10, 0, 4, 4, 1}, {7, 10, 0, 4, 4, 1}},
        {"mode 2 with sx 0.5 scales", 3, 0.5f, 2, {10, 10, 0, 4, 4, 1}, {2, 5, 0, 2, 2, 1}},
        {"mode 0 scales", 0, 2, 0, {1, 1, 5, 3, 3, 7}, {2, 2, 5, 6, 6, 7}},
        {"mode 1 never scales", 0, 2, 1, {1, 1, 0, 3, 3, 1}, {1, 1, 0, 3, 3, 1}},
        {"0.5 rounds to 1", 0, 0.5f, 0, {1, -1, 0, 1, 1, 1}, {1, -1, 0, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only x is panned, so y shows the scale alone: with 0.5 and pan 3, x is 10 * 0.5 - 3 = 2
        // and y is 5.
        CanvasTransform t = made(c.tx, 0, c.sx, c.sx, 0, 0, 0);
        ImageBox box = c.in;
        t.mapBox(&box, c.mode);
        EXPECT_EQ(box, c.out);
    }
    // unmapBox undoes a scaled map of whole values.
    CanvasTransform t = made(3, 4, 0.5f, 0.5f, 0, 0, 0);
    ImageBox box(10, 20, 0, 8, 6, 1);
    t.mapBox(&box, 0);
    EXPECT_EQ(box, ImageBox(2, 6, 0, 4, 3, 1));
    // The pan goes back before the division: (2 + 3) / 0.5 = 10 and (6 + 4) / 0.5 = 20.
    t.unmapBox(&box, 0);
    EXPECT_EQ(box, ImageBox(10, 20, 0, 8, 6, 1));
}
