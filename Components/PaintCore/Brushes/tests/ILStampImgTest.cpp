/*
 * Tests the image a stamp is rendered into: its size, its lookup tables, the choice among eight
 * fill routines and the resulting bytes. An ILStampImg observes its stamp; a relevant change marks
 * it, validate brings size, tables and routine up to date, and the pixels are computed only at the
 * next access. Most tests follow that order, changing the stamp, validating, then inspecting.
 * Expected values come from small loops written out here or from the reference renderer, and the
 * tables and bytes must match exactly.
 */
#include "Components/PaintCore/Brushes/ILStampImg.h"

#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include "Components/PaintCore/Brushes/ImagePaintObj.h"
#include "Components/PaintCore/Brushes/Poly1D.h"
#include "Components/PaintCore/Brushes/ProfileLut.h"
#include "Components/PaintCore/Brushes/SolidProfile.h"
#include "Components/PaintCore/Brushes/Stamp.h"
#include "Components/PaintCore/Brushes/StampTables.h"
#include "Components/PaintCore/Brushes/tests/BrushesTestSupport.h"
#include "Components/PaintCore/Brushes/tests/StampImageReference.h"

namespace {

/// The stamp image's pixels after a pixel access.
std::vector<uint8_t> pixelsOf(ILStampImg& image) {
    // Validates first, because the buffer below is sized from the width, height and channels that
    // this settles. The read then triggers any pending render. The 0xcd filling makes bytes that
    // the read leaves untouched show up as wrong values.
    image.validate();
    const int w = image.getWidth(), h = image.getHeight(), c = image.getChannels();
    std::vector<uint8_t> bytes(size_t(w) * size_t(h) * size_t(c), 0xcd);
    const PixelLayout layout(DataType::UChar, DimensionOrder::Interleaved, c);
    EXPECT_EQ(image.readRegion(0, 0, 0, w, h, 1, bytes.data(), 0, 0, 0, w, h, 1, &layout), 0);
    return bytes;
}

// Values lie between 56 and 255, so the texture has no zero that would wipe out coverage and hide
// a mismatch.
ImagePaintObj* texture(int w, int h) {
    return new ImagePaintObj(
        makeImage(w, h, 1, [](int x, int y, int) { return 255 - ((x * 37 + y * 11) % 200); }));
}

/// A premultiplied colour ramp across the image: alpha from the position,
/// colours at most alpha; some pixels transparent, some opaque.
ImagePaintObj* colourImage(int w, int h) {
    return new ImagePaintObj(makeImage(w, h, 4, [](int x, int y, int k) {
        // Pixel (0, 0) gets alpha 0, (3, 0) gets 255 and (1, 0) gets 17, where its first channel,
        // 31, is cut to 17 to stay premultiplied.
        const int alpha = (x * 53 + y * 29) % 5 == 0 ? 0 : (x + y) % 3 == 0 ? 255 : (x * 17 + y * 23) % 256;
        return k == 3 ? alpha : std::min(alpha, (x * 31 + y * 7 + k * 50) % 256);
    }));
}

/// Whether the image was marked since its last validation.
bool marked(const ILStampImg& image) {
    // Only looks at the pending bits; validating here would clear the very state being asked
    // about.
    return (image.pendingChanges & ilChange::PendingKinds) != 0;
}

} // namespace

TEST(ILStampImg, SizeAndCornersOfARoundStamp) {
    Hold<Stamp> stamp(new Stamp);
    stamp->setColor(1, 0.5f, 0.25f, 1);
    ILStampImg image(stamp.p);
    EXPECT_STREQ(image.getTypeName(), "IL Stamp");
    EXPECT_EQ(image.getWidth(), 11);
    EXPECT_EQ(image.getHeight(), 11);
    EXPECT_EQ(image.getChannels(), 4);
    EXPECT_EQ(image.fillRoutine(), 0);
    EXPECT_TRUE(image.fastPath());
    EXPECT_EQ(image.byteSize(), 11 * 11 * 4);
    const std::vector<uint8_t> bytes = pixelsOf(image);
    // First and last pixel of the first and last row of the 11 x 11 image. The centre used below
    // is pixel 5 x 11 + 5 = 60.
    for (int corner : {0, 10, 110, 120})
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(bytes[size_t(corner) * 4 + k], 0) << corner;
    // The centre: full coverage of an opaque colour.
    EXPECT_EQ(bytes[60 * 4 + 3], 254);
    // Full coverage times a full channel is (255 x 255) >> 8 = 254, so an opaque colour does not
    // reach 255.
    EXPECT_EQ(bytes[60 * 4 + 0], 254);

    stamp->setRadius(5.3f); // kept to 1/16: 5.3125
    // The half-width grows from 5 to 6 to take in the extra 5/16 pixel, and 2 x 6 + 1 = 13.
    EXPECT_EQ(image.getWidth(), 13);
    EXPECT_EQ(image.getHeight(), 13);

    // Callers cannot resize it.
    EXPECT_EQ(image.setSizeX(40), 29);
    EXPECT_EQ(image.setDataType(DataType::UShort), 29);
    EXPECT_EQ(image.setChannels(1), 29);
}

TEST(ILStampImg, RadiusLutAndScaledProfileAgainstAFloatLoop) {
    for (float radius : {2.0f, 5.0f, 9.5f, 30.0f, 200.0f}) {
        SCOPED_TRACE(radius);
        Hold<Stamp> stamp(new Stamp);
        stamp->setRadius(radius);
        stamp->setOpacity(0.6f);
        ILStampImg image(stamp.p);
        image.validate();
        // Uses the radius as the stamp stored it, which may have been quantised, not the number
        // passed in.
        const int size = profileLutSize(stamp->radius());
        ASSERT_EQ(image.lutSize(), size);
        // Entries past the size stay at 4096, the last column of a 4097-wide profile row. Within
        // the size, index i maps to i x 4095 / size, truncated: with size 100, entry 50 is 2047.
        // The scale is worked out before multiplying by i, because another order could round to a
        // different integer.
        std::vector<int> lut(4096, 4096);
        lut[0] = 0;
        for (int i = 1; i <= size; ++i)
            lut[size_t(i)] = int(float(i) * ((1.0f / float(size)) * 4095.0f));
        const int row = profileTableIndex(stamp->opacity());
        ASSERT_EQ(image.tableIndex(), row);
        // Only the first 4096 entries are filled from the profile; the tail stays 0.
        std::vector<int> scaled(5816, 0);
        for (int i = 0; i < 4096; ++i) {
            ASSERT_EQ(image.radiusLut()[i], lut[size_t(i)]) << i;
            scaled[size_t(i)] = image.profileLut()->rows()[row * 4097 + lut[size_t(i)]];
        }
        // Small tables are smoothed with a mean of 16 neighbours. The results go into a copy,
        // since averaging in place would feed smoothed entries back into later sums. From size + 8
        // on, the lowest neighbour is size + 1, so the sum sees only saturated entries and
        // smoothing would change nothing.
        if (size < 160) {
            std::vector<int> soft(scaled);
            for (int i = 0; i < std::min(size + 8, 160); ++i) {
                int sum = 0;
                // Indexes below 0 are mirrored about the centre. For i = 0 this takes entries 0
                // and 8 once and entries 1 to 7 twice, 16 in all, which the shift by 4 divides
                // out.
                for (int j = -7; j <= 8; ++j)
                    sum += scaled[size_t(std::abs(i + j))];
                soft[size_t(i)] = sum >> 4;
            }
            scaled = soft;
        }
        for (int i = 0; i < 5816; ++i)
            ASSERT_EQ(image.scaledProfile()[i], scaled[size_t(i)]) << i;
    }
}

TEST(ILStampImg, EachRoutineAsChosenAndAgainstTheReference) {
    struct Case {
        const char* what;
        std::function<void(Stamp&)> set;
        int routine;
    };
    // The routine numbers combine as bits: 1 for a texture, 2 for a colour image, 4 when the stamp
    // is turned, squashed or sheared or an image's size differs from the stamp's. Both images at
    // other sizes thus give 4 + 2 + 1 = 7. A paint source of one pixel counts as a plain colour
    // and stays at 0.
    const Case cases[] = {
        {"colour", [](Stamp& s) { s.setColor(0.9f, 0.4f, 0.2f, 0.9f); }, 0},
        {"grey one channel",
         [](Stamp& s) {
             const uint8_t g = 200;
             s.setPaintSource(new ImagePaintObj(makeImage(1, 1, 1, [&](int, int, int) { return g; })));
         },
         0},
        {"texture of the stamp's size", [](Stamp& s) { s.setTextureSource(texture(11, 11)); }, 1},
        {"colour image of the stamp's size", [](Stamp& s) { s.setPaintSource(colourImage(11, 11)); }, 2},
        {"both of the stamp's size",
         [](Stamp& s) {
             s.setTextureSource(texture(11, 11));
             s.setPaintSource(colourImage(11, 11));
         },
         3},
        {"aspect 0.5", [](Stamp& s) { s.setAspect(0.5f); }, 4},
        {"rotation 1 (rounds to 0)", [](Stamp& s) { s.setRotation(1); }, 4},
        {"a transform", [](Stamp& s) { s.setTransform(StampMatrix(1, 0.3f, 0, 1)); }, 4},
        {"texture of another size", [](Stamp& s) { s.setTextureSource(texture(16, 9)); }, 5},
        {"texture and rotation",
         [](Stamp& s) {
             s.setTextureSource(texture(20, 20));
             s.setRotation(33);
         },
         5},
        {"colour image of another size", [](Stamp& s) { s.setPaintSource(colourImage(20, 14)); }, 6},
        {"colour image turned",
         [](Stamp& s) {
             s.setPaintSource(colourImage(11, 11));
             s.setRotation(-60);
         },
         6},
        {"both, other sizes",
         [](Stamp& s) {
             s.setPaintSource(colourImage(20, 14));
             s.setTextureSource(texture(9, 30));
             s.setRotation(15);
         },
         7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Hold<Stamp> stamp(new Stamp);
        c.set(*stamp);
        ILStampImg image(stamp.p);
        image.validate();
        ASSERT_EQ(image.status, 0);
        EXPECT_EQ(image.fillRoutine(), c.routine);
        const std::vector<uint8_t> got = pixelsOf(image);
        const std::vector<uint8_t> expected = reference::expectedPixels(image, c.routine);
        ASSERT_EQ(got.size(), expected.size());
        // Differences are counted, so a wrong routine reports one number per case and not a
        // message per byte.
        int different = 0;
        for (size_t i = 0; i < got.size(); ++i)
            different += got[i] != expected[i];
        EXPECT_EQ(different, 0);
        // Two blank images would also agree; this makes sure something was drawn.
        int nonZero = 0;
        for (uint8_t b : got)
            nonZero += b != 0;
        EXPECT_GT(nonZero, 0);
    }
}

TEST(ILStampImg, SlowChannelPathGivesTheSameBytes) {
    for (int routine : {0, 4}) {
        SCOPED_TRACE(routine);
        Hold<Stamp> stamp(new Stamp);
        stamp->setColor(0.7f, 0.3f, 0.1f, 0.8f);
        if (routine == 4) {
            stamp->setRotation(20);
            stamp->setAspect(0.7f);
        }
        ILStampImg image(stamp.p);
        image.validate();
        ASSERT_EQ(image.fillRoutine(), routine);
        ASSERT_TRUE(image.fastPath());
        const std::vector<uint8_t> fast = pixelsOf(image);
        // The same inputs written channel by channel.
        StampFillInputs in = image.fillInputs();
        // The copied inputs differ from the image's own in two things only, the path flag and the
        // target buffer, so any difference in bytes comes from the path. Redirecting the pixels
        // also keeps the first result intact.
        in.fastPath = false;
        std::vector<uint8_t> slow(fast.size(), 0xcd);
        in.pixels = slow.data();
        ASSERT_EQ(runStampFill(routine, in), 0);
        EXPECT_EQ(slow, fast);
    }
}

TEST(ILStampImg, ImageColourKeepsAnExactAlpha) {
    // Opaque, transparent with colour bytes left in it, and half alpha.
    Hold<Stamp> stamp(new Stamp);
    // Columns 0 to 3 are opaque, 4 to 6 have alpha 0 but non-zero colour bytes, and 7 to 10 have
    // alpha 128.
    stamp->setPaintSource(new ImagePaintObj(makeImage(11, 11, 4, [](int x, int, int k) {
        const uint8_t opaque[4] = {200, 100, 50, 255};
        const uint8_t clear[4] = {90, 80, 70, 0};
        const uint8_t half[4] = {100, 60, 20, 128};
        return x < 4 ? opaque[k] : x < 7 ? clear[k] : half[k];
    })));
    ILStampImg image(stamp.p);
    image.validate();
    ASSERT_EQ(image.fillRoutine(), 2);
    ASSERT_EQ(image.colorModel, ColorModel::ABGR);
    const std::vector<uint8_t> bytes = pixelsOf(image);
    const StampFillInputs in = image.fillInputs();
    for (int y = 0; y < 11; ++y) {
        for (int x = 0; x < 11; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            const int d = reference::untransformedCoverage(in, x, y);
            const uint8_t* p = &bytes[size_t(y * 11 + x) * 4];
            if (x < 4) {
                // An opaque source passes the coverage through as alpha unscaled, while colours
                // are multiplied and shifted. At coverage 255 the alpha is 255 and the first
                // channel (255 x 200) >> 8 = 199; the half-transparent columns get alpha (255 x
                // 128) >> 8 = 127.
                EXPECT_EQ(p[3], d == 0 ? 0 : d);
                EXPECT_EQ(p[0], d == 0 ? 0 : (d * 200) >> 8);
            } else if (x < 7) {
                // The colour bytes left under a zero alpha must not reach the stamp; the OR is 0
                // only if all four bytes are.
                EXPECT_EQ(p[0] | p[1] | p[2] | p[3], 0);
            } else {
                EXPECT_EQ(p[3], (d * 128) >> 8);
            }
        }
    }
}

// Goes through the stamp's setters to see which ones mark the image. A validate before a check
// clears earlier marks, so a mark found afterwards belongs to the latest change.
TEST(ILStampImg, DirtyRules) {
    Hold<Stamp> stamp(new Stamp);
    ILStampImg image(stamp.p);
    image.validate();
    EXPECT_FALSE(marked(image));
    // The same opacity row: nothing to redo.
    stamp->setOpacity(0.5f);
    image.validate();
    const int row = image.tableIndex();
    stamp->setOpacity(0.5f + 1.0f / 256.0f);
    // Confirms the premise: both opacities fall in the same profile row, so there is no reason to
    // recompute.
    ASSERT_EQ(profileTableIndex(stamp->opacity()), row);
    EXPECT_FALSE(marked(image));
    stamp->setOpacity(0.9f);
    EXPECT_TRUE(marked(image));
    image.validate();

    // Radius: every 1/16 step of a small stamp changes the LUT size.
    stamp->setRadius(8);
    EXPECT_TRUE(marked(image));
    image.validate();
    // Large stamps: 60.25 and 60.4 share a LUT size and a whole-pixel matrix.
    stamp->setRadius(60.25f);
    image.validate();
    EXPECT_EQ(image.getWidth(), 121);
    stamp->setRadius(60.4375f);
    EXPECT_FALSE(marked(image));
    // 60.5 keeps the LUT size, but rounds to a wider stamp: the image
    // follows.
    stamp->setRadius(60.5f);
    // With the table size unchanged, the mark can come only from the wider matrix. The width is
    // read before any validate and must already be 2 x 61 + 1 = 123.
    ASSERT_EQ(profileLutSize(60.5f), image.lutSize());
    EXPECT_TRUE(marked(image));
    EXPECT_EQ(image.getWidth(), 123);

    // A profile, colour, texture or shape change marks it.
    image.validate();
    stamp->setProfile(new SolidProfile(0.5f));
    EXPECT_TRUE(marked(image));
    image.validate();
    stamp->setColor(0, 1, 0, 1);
    EXPECT_TRUE(marked(image));
    image.validate();
    stamp->setAspect(0.5f);
    EXPECT_TRUE(marked(image));
    // A shape change discards the matrix, and the next validate rebuilds it. The halved aspect
    // then gives a half-height of 30 and a height of 61.
    EXPECT_FALSE(image.matrixValid());
    image.validate();
    EXPECT_EQ(image.getHeight(), 61);

    // A source offset, a secondary source: nothing.
    stamp->setSourceOffset(5, 5);
    stamp->setSecondarySource(texture(2, 2));
    EXPECT_FALSE(marked(image));
    // A source mode change is reported and ignored.
    DiagnosticsCapture capture;
    stamp->setSourceMode(2);
    EXPECT_EQ(capture.text, "OXR: Unexpected change in stamp\n");
    EXPECT_FALSE(marked(image));
}

TEST(ILStampImg, PixelsAreComputedOncePerChange) {
    Hold<Stamp> stamp(new Stamp);
    ILStampImg image(stamp.p);
    image.validate();
    // Validating prepares the tables but leaves the pixels unrendered; the first read does that
    // work and clears the flag.
    EXPECT_TRUE(image.needsRender());
    pixelsOf(image);
    EXPECT_FALSE(image.needsRender());
    // Another access renders nothing; a pixel fetch sees the same bytes.
    std::memset(image.getBuffer(), 7, 4);
    ilPageRequest request;
    ASSERT_EQ(image.requestPages(&request, 0, 1), 0);
    EXPECT_EQ(static_cast<uint8_t*>(request.page->pageData())[0], 7);
    image.releasePages(&request, 1);
    // The rotation marks the image again, so the next read renders anew and the planted 7 in the
    // transparent corner gives way to 0.
    stamp->setRotation(90);
    EXPECT_EQ(pixelsOf(image)[0], 0);
}

TEST(ILStampImg, ColourRampFollowsTheSource) {
    Hold<Stamp> stamp(new Stamp);
    stamp->setColor(1, 0.5f, 0, 1);
    ILStampImg image(stamp.p);
    image.validate();
    ASSERT_NE(image.colourRamp(), nullptr);
    EXPECT_EQ(image.rampChannels(), 4);
    // The ramp holds the colour multiplied by each possible coverage. The 0.5 channel is stored as
    // 127, so at coverage 128 it is (127 x 128) >> 8 = 63.
    for (int i : {0, 1, 128, 255}) {
        EXPECT_EQ(image.colourRamp()[i * 4 + 0], (255 * i) >> 8);
        EXPECT_EQ(image.colourRamp()[i * 4 + 1], (127 * i) >> 8);
        EXPECT_EQ(image.colourRamp()[i * 4 + 3], (255 * i) >> 8);
    }
    EXPECT_EQ(image.colourRamp()[255 * 4], 254);
    // A larger source drops the ramp and changes the routine.
    stamp->setPaintSource(colourImage(11, 11));
    image.validate();
    EXPECT_EQ(image.colourRamp(), nullptr);
    EXPECT_EQ(image.fillRoutine(), 2);
    EXPECT_FALSE(image.fastPath());
}

TEST(ILStampImg, NoColourImageIsStatus18ForGood) {
    Hold<Stamp> stamp(new Stamp);
    // A paint source that exists but has no image behind it makes validate fail with status 18.
    stamp->setPaintSource(new ImagePaintObj(nullptr));
    ILStampImg image(stamp.p);
    EXPECT_EQ(image.validate(), 18);
    uint8_t buffer[4];
    EXPECT_EQ(image.readRegion(0, 0, 0, 1, 1, 1, buffer, 0, 0, 0, 1, 1, 1, nullptr), 18);
    // The stamp now has a usable colour, yet the image keeps its failure, and reads and page
    // requests go on returning it.
    stamp->setColor(1, 1, 1, 1);
    EXPECT_EQ(image.validate(), 18);
    ilPageRequest request;
    EXPECT_EQ(image.requestPages(&request, 0, 1), 18);
}

TEST(ILStampImg, SetStampWithTheCurrentStampKeepsItsMatrix) {
    Hold<Stamp> stamp(new Stamp);
    // Deliberately differs from the stamp's own radius of 5, so a matrix rebuilt from the stamp
    // would show: the width would be 11, not 2 x 7 + 1 = 15.
    const StampMatrix given(7, 0, 0, 7);
    ILStampImg image(stamp.p, given);
    image.setStamp(stamp.p, nullptr);
    EXPECT_EQ(image.matrix(), given);
    image.validate();
    EXPECT_EQ(image.getWidth(), 15);

    Hold<Stamp> other(new Stamp);
    other->setRadius(3);
    // Taken while the image still holds the old stamp; switching must give back exactly that one
    // reference.
    const int before = stamp->getRefCount();
    image.setStamp(other.p);
    EXPECT_EQ(stamp->getRefCount(), before - 1);
    EXPECT_EQ(image.matrix(), StampMatrix(3, 0, 0, 3));
    image.validate();
    EXPECT_EQ(image.getWidth(), 7);
    // The old stamp's changes no longer reach it.
    stamp->setRotation(45);
    // The image must also have stopped observing the old stamp, or this rotation would mark it.
    EXPECT_FALSE(marked(image));
}

TEST(ILStampImg, OversizedStampWithoutQuantisation) {
    Hold<Stamp> stamp(new Stamp);
    // Without quantisation the stamp keeps the full 300, which the test needs in order to reach
    // the limits inside the image.
    stamp->setQuantized(false);
    stamp->setRadius(300);
    // Starts before the image is built, so warnings from construction as well as from validate are
    // caught.
    DiagnosticsCapture capture;
    ILStampImg image(stamp.p);
    image.validate();
    EXPECT_EQ(capture.text, "OXR: Warning -- clamping stamp radius. (300.000000)\n"
                            "OXR: Warning -- Clamping profile LUT size (4817)\n");
    EXPECT_EQ(stamp->radius(), 300.0f);
    // The table is cut from 4817 to 4095 entries, while the stamp's radius and the image width of
    // 2 x 300 + 1 = 601 keep the full size.
    EXPECT_EQ(image.lutSize(), 4095);
    EXPECT_EQ(image.getWidth(), 601);
    // A half-width beyond the distance table takes a transformed routine.
    EXPECT_EQ(image.fillRoutine(), 4);
    const std::vector<uint8_t> bytes = pixelsOf(image);
    // The centre pixel still has strong alpha and the corner none, so the stamp keeps its shape
    // despite the shortened table.
    EXPECT_GT(bytes[(300 * 601 + 300) * 4 + 3], 200);
    EXPECT_EQ(bytes[3], 0);
}

TEST(ILStampImg, ZeroOpacityRowDepositsNothing) {
    Hold<Stamp> stamp(new Stamp);
    // An opaque white colour, so that zeros in the result can come only from the opacity row.
    stamp->setColor(1, 1, 1, 1);
    stamp->setOpacity(0);
    ILStampImg image(stamp.p);
    for (uint8_t b : pixelsOf(image))
        ASSERT_EQ(b, 0);
}

TEST(ILStampImg, DefaultImageAndStampWithoutProfile) {
    // An image without a stamp is a valid state: validate reports 0, not an error.
    ILStampImg empty;
    EXPECT_EQ(empty.stamp(), nullptr);
    EXPECT_EQ(empty.validate(), 0);

    Hold<Stamp> stamp(new Stamp);
    // Having no profile is not a failure either; the image still has pixels to read, and they are
    // all 0.
    stamp->setProfile(nullptr);
    ILStampImg image(stamp.p);
    for (uint8_t b : pixelsOf(image))
        ASSERT_EQ(b, 0);
}
