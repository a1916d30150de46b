#include "Components/PaintCore/PaintOps/PaintOps.h"

#include "Components/PaintCore/PaintOps/SoftPaintOps.h"
#include "Components/PaintCore/PaintOps/tests/PaintOpsTestSupport.h"
#include "Components/PaintCore/Pixel/PaintBatchDepth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace PaintOpsTest;

namespace {

// A PaintOps front over an owned memory image.
struct FrontFixture {
    // Declared before the front, so the image is still there when the front is destroyed.
    std::unique_ptr<ilDKMemoryImg> image{newMemoryImage(100, 50, 4)};
    PaintOps front{image.get(), 1};
};

// An implementation that records which operations reached it.
class RecordingImpl : public SoftPaintOps {
public:
    explicit RecordingImpl(ilImage* image, int* deletions)
        : SoftPaintOps(image), deletions_(deletions) {}
    // Counts through a pointer to the test's variable, since the object cannot be asked once it is
    // deleted.
    ~RecordingImpl() override { ++*deletions_; }
    int rect_copy(int, int, int, int, ilImage*, int, int, PixelLayout*, float, float) override {
        ++rectCopies;
        // Neither 0 nor -1, so a 7 coming out of the front proves that the call arrived here.
        return 7;
    }
    int rectCopies = 0;

private:
    int* deletions_;
};

} // namespace

TEST(PaintOps, WithoutImplementationForwardingOperationsFail) {
    std::unique_ptr<ilDKMemoryImg> image(newMemoryImage(4, 4, 4));
    PaintOps bare;
    EXPECT_EQ(bare.setBlendFunc(1, 7), -1);
    EXPECT_EQ(bare.setChannelMask(1, 1, 1, 1), -1);
    EXPECT_EQ(bare.rect_copy(0, 0, 1, 1, image.get(), 0, 0, nullptr, 1, 1), -1);
    EXPECT_EQ(bare.writePixels(0, 0, 1, 1, "\0\0\0\0", nullptr), -1);
    EXPECT_EQ(bare.copyImageAt(image.get(), 0, 0, 0, 0), -1);
    EXPECT_EQ(bare.setStamp(nullptr, nullptr), -1);
    EXPECT_EQ(bare.stampPolyline(nullptr, 0, 0), -1);
    int src = 5, dst = 5;
    EXPECT_EQ(bare.getBlendFunc(&src, &dst), -1);
    // A failing getBlendFunc leaves the caller's variables as they were.
    EXPECT_EQ(src, 5);
    EXPECT_FALSE(bare.lockUnscaled(1));
    EXPECT_FALSE(bare.isUnscaled());
    // The front's fallback, not the 0.8 that a new implementation holds.
    EXPECT_EQ(bare.getModeParam2(), 0.5f);
    EXPECT_EQ(bare.getPaintMode(), 0);
    EXPECT_EQ(bare.getTarget(), nullptr);
    EXPECT_EQ(bare.getStrokeImage(), nullptr);
    EXPECT_FALSE(bare.getStampImage());
    EXPECT_EQ(bare.getChannelMaskArray(), nullptr);
}

TEST(PaintOps, FrontForwardsToItsImplementation) {
    FrontFixture f;
    ASSERT_NE(f.front.implementation, nullptr);
    // The front's own pointer stays null; the array below belongs to the implementation.
    EXPECT_EQ(f.front.channelMask, nullptr);
    EXPECT_EQ(f.front.getTarget(), f.image.get());
    const int* enables = f.front.getChannelMaskArray();
    ASSERT_NE(enables, nullptr);
    EXPECT_EQ(enables[0] + enables[1] + enables[2] + enables[3], 4);
    EXPECT_EQ(f.front.setBlendFunc(6, 7), 0);
    int src = 0, dst = 0;
    EXPECT_EQ(f.front.implementation->getBlendFunc(&src, &dst), 0);
    EXPECT_EQ(src, 6);
    EXPECT_EQ(dst, 7);
    f.front.setScale(2, 3);
    // Settings made on the front live in the implementation, so code that reads the front's field
    // directly gets a stale 1.
    EXPECT_EQ(f.front.implementation->scaleX, 2);
    EXPECT_EQ(f.front.scaleX, 1); // the front's own field is not used
}

TEST(PaintOps, AFreshImplementationHasTheDefaultBlendState) {
    FrontFixture f;
    auto* impl = static_cast<SoftPaintOps*>(f.front.implementation);
    int src = -1, dst = -1;
    impl->getBlendFunc(&src, &dst);
    EXPECT_EQ(src, 1);
    EXPECT_EQ(dst, 0);
    EXPECT_EQ(impl->getChannelWriteMask(), 0xffffffffu);
    EXPECT_EQ(impl->getModeParam1(), 0.5f);
    EXPECT_EQ(impl->getModeParam2(), 0.8f);
    EXPECT_EQ(impl->getModeParam3(), 0.95f);
    EXPECT_EQ(impl->getPaintMode(), 0);
    EXPECT_EQ(impl->stampAt(nullptr, 0), -1);
    // A null array is an error when the count is above 0.
    EXPECT_EQ(impl->stampPolyline(nullptr, 3, 0), -1);
}

TEST(PaintOps, EraseModeSetsItsPairThroughTheChain) {
    FrontFixture f;
    f.front.setEraseMode(1, 0);
    int src = -1, dst = -1;
    f.front.getBlendFunc(&src, &dst);
    EXPECT_EQ(src, 0);
    EXPECT_EQ(dst, 7);
    EXPECT_EQ(f.front.eraseMode, 1);
    // Leaving erase mode sets (1, 7); it does not bring back the (1, 0) that was in force before
    // erasing.
    f.front.setEraseMode(0, 9);
    f.front.getBlendFunc(&src, &dst);
    EXPECT_EQ(src, 1);
    EXPECT_EQ(dst, 7);
}

TEST(PaintOps, SetColorsClampsPacksAndTurnsNaNIntoZero) {
    PaintOps own(nullptr, 0);
    own.setColors(2, -1, 0.5f, 1, 0, 0, 0, 0);
    EXPECT_EQ(own.color[0], 1.0f);
    EXPECT_EQ(own.color[1], 0.0f);
    EXPECT_EQ(own.color[2], 0.5f);
    EXPECT_EQ(own.color[3], 1.0f);
    // The first component is the lowest byte and the fourth the highest. Fractions are cut, not
    // rounded: 0.5 * 255 = 127.5 becomes 0x7f.
    EXPECT_EQ(own.packedColor, 0xff7f00ffu);
    EXPECT_EQ(own.packedColor2, 0u);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN fails ordinary comparisons and could slip through a simple clamp, so it is tried in both
    // colours. The last value gives 0.25 * 255 = 63.75, cut to 0x3f.
    own.setColors(nan, 1, 1, 1, 0, nan, 0, 0.25f);
    EXPECT_EQ(own.color[0], 0.0f);
    EXPECT_EQ(own.color2[1], 0.0f);
    EXPECT_EQ(own.packedColor, 0xffffff00u);
    EXPECT_EQ(own.packedColor2, 0x3f000000u);
}

// Two boxes are kept side by side: one collects changes since the last read and is emptied by
// reading it, the other collects since the last reset. The second argument chooses between them.
TEST(PaintOps, ChangedBoxesUniteAndReadClears) {
    std::unique_ptr<ilDKMemoryImg> image(newMemoryImage(100, 50, 4));
    PaintOps own(image.get(), 0);
    const ImageBox a(5, 5, 0, 3, 3, 1), b(20, 1, 0, 2, 2, 1);
    own.addChangedBox(&a);
    own.addChangedBox(&b);
    ImageBox out;
    EXPECT_TRUE(own.getChangedBounds(&out, false, false, false));
    // Columns 5 to 7 and 20 to 21 unite to 5 with width 17, rows 5 to 7 and 1 to 2 to 1 with
    // height 7.
    EXPECT_EQ(out, ImageBox(5, 1, 0, 17, 7, 1));
    // Read again: no area, and the copy without unite carries zero extents.
    EXPECT_FALSE(own.getChangedBounds(&out, false, false, false));
    EXPECT_EQ(out.nx, 0);
    EXPECT_EQ(out.ny, 0);
    // The box since the reset is still there until reset.
    EXPECT_TRUE(own.getChangedBounds(&out, true, false, false));
    own.resetChangedBounds();
    EXPECT_FALSE(own.getChangedBounds(&out, true, false, false));
}

TEST(PaintOps, ChangedBoundsInCallerUnitsDivideByTheScale) {
    std::unique_ptr<ilDKMemoryImg> image(newMemoryImage(100, 50, 4));
    PaintOps own(image.get(), 0);
    own.setScale(2, 2);
    const ImageBox a(4, 6, 0, 7, 8, 1);
    own.addChangedBox(&a);
    ImageBox out;
    own.getChangedBounds(&out, true, false, true);
    // The width 7 / 2 = 3.5 is rounded up to 4, so a partly covered column still counts as
    // changed.
    EXPECT_EQ(out, ImageBox(2, 3, 0, 4, 4, 1));
}

TEST(PaintOps, ClipToTargetCutsToTheImage) {
    std::unique_ptr<ilDKMemoryImg> image(newMemoryImage(100, 50, 4));
    PaintOps own(image.get(), 0);
    ImageBox box(-10, 40, 0, 30, 30, 1);
    own.clipToTarget(&box, false);
    // Columns -10 to 19 lose their ten negative ones, and rows 40 to 69 stop at the image's 50.
    EXPECT_EQ(box, ImageBox(0, 40, 0, 20, 10, 1));
    ImageBox outside(200, 0, 0, 5, 5, 1);
    own.clipToTarget(&outside, false);
    // A box with nothing left may come out with a negative width, so callers should test for <= 0
    // rather than for 0.
    EXPECT_LE(outside.nx, 0);

    PagedTestImage smart(4, 16, 16, 10, 10, true);
    PaintOps onSmart(&smart, 0);
    ImageBox untouched(-10, -10, 0, 5, 5, 1);
    onSmart.clipToTarget(&untouched, false);
    // A smart target sets no limit here: even a box at negative coordinates passes unchanged.
    EXPECT_EQ(untouched, ImageBox(-10, -10, 0, 5, 5, 1));
}

TEST(PaintOps, UniteAndGrowBoxes) {
    struct Case {
        ImageBox dst, src, united, grown;
    };
    // The two differ on empty boxes. uniteBox ignores an empty one and takes the other's area,
    // while growBox still counts its corner: an empty box at (0, 0) joined with 5 to 7 gives width
    // 3 in the first and 8 in the second. In both, the destination keeps its own z and depth, 7
    // and 9 in the first case.
    const Case cases[] = {
        {ImageBox(0, 0, 7, 0, 0, 9), ImageBox(5, 5, 0, 3, 3, 1), ImageBox(5, 5, 7, 3, 3, 9),
         ImageBox(0, 0, 7, 8, 8, 9)},
        {ImageBox(1, 1, 0, 4, 4, 1), ImageBox(9, 9, 0, 0, 0, 1), ImageBox(1, 1, 0, 4, 4, 1),
         ImageBox(1, 1, 0, 8, 8, 1)},
        {ImageBox(10, 10, 0, 5, 5, 1), ImageBox(8, 8, 0, 10, 10, 1), ImageBox(8, 8, 0, 10, 10, 1),
         ImageBox(8, 8, 0, 10, 10, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dst.x << "," << c.dst.nx);
        ImageBox u = c.dst, g = c.dst;
        PaintOps::uniteBox(&u, &c.src);
        PaintOps::growBox(&g, &c.src);
        EXPECT_EQ(u, c.united);
        EXPECT_EQ(g, c.grown);
    }
}

TEST(PaintOps, BatchAndStrokeDepths) {
    FrontFixture f;
    const int before = Pixel::getPaintBatchDepth();
    f.front.beginBatch();
    EXPECT_EQ(Pixel::getPaintBatchDepth(), before + 2); // the front and its implementation
    f.front.endBatch();
    EXPECT_EQ(Pixel::getPaintBatchDepth(), before);
    f.front.endBatch();
    // More ends than begins: the depth stops at 0 instead of going negative, which would upset the
    // next batch.
    f.front.endBatch();
    EXPECT_EQ(Pixel::getPaintBatchDepth(), 0);

    const int strokes = getStrokeDepth();
    f.front.beginStroke();
    // Unlike a batch, a stroke adds one level in total, not one for the front and one for its
    // implementation.
    EXPECT_EQ(getStrokeDepth(), strokes + 1);
    f.front.endStroke();
    f.front.endStroke();
    f.front.endStroke();
    EXPECT_EQ(getStrokeDepth(), 0);
}

TEST(PaintOps, AttachingTheSameImplementationAgainChangesNothing) {
    std::unique_ptr<ilDKMemoryImg> image(newMemoryImage(4, 4, 4));
    int deletions = 0;
    PaintOps front;
    auto* impl = new RecordingImpl(image.get(), &deletions);
    front.attach(impl, 1);
    // A plain replace would delete the old implementation first and leave the front with a
    // dangling pointer to the same object.
    front.attach(impl, 1);
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(front.rect_copy(0, 0, 1, 1, image.get(), 0, 0, nullptr, 1, 1), 7);
    EXPECT_EQ(impl->rectCopies, 1);
    // Detaching hands the object back undeleted, so the test owns it until it is attached again
    // with 1.
    PaintOps* out = front.detach();
    EXPECT_EQ(out, impl);
    EXPECT_EQ(front.rect_copy(0, 0, 1, 1, image.get(), 0, 0, nullptr, 1, 1), -1);
    front.attach(impl, 1);
    // The 1 given when attaching made the front the owner, so replacing it with null deletes it,
    // exactly once.
    front.attach(nullptr, 0);
    EXPECT_EQ(deletions, 1);
}

TEST(PaintOps, RetargetOnlyKeepsTheImplementationAndItsSettings) {
    FakeBrushLibrary brushes;
    FrontFixture f;
    std::unique_ptr<ilDKMemoryImg> other(newMemoryImage(30, 30, 4));
    PaintOps* impl = f.front.implementation;
    f.front.setBlendFunc(6, 7);
    f.front.setColors(0.5f, 1, 1, 1, 0, 0, 0, 0);
    // The last argument keeps the implementation and points it at the new image; the next test
    // passes false and gets a new one.
    f.front.setTarget(other.get(), true, true);
    EXPECT_EQ(f.front.implementation, impl);
    EXPECT_EQ(f.front.getTarget(), other.get());
    // 0.5 packs to 127 in the low byte, so the colour survived the switch.
    EXPECT_EQ(impl->packedColor & 0xff, 127u);
}

TEST(PaintOps, SetTargetReplacesTheImplementationCarryingWhatItShould) {
    FakeBrushLibrary brushes;
    FakeStamp stamp;
    FrontFixture f;
    std::unique_ptr<ilDKMemoryImg> other(newMemoryImage(30, 30, 4));
    ilImageRef stroke(newMemoryImage(100, 50, 4));

    f.front.setBlendFunc(6, 7);
    f.front.setStamp(FakeBrushLibrary::stamp(stamp), nullptr);
    f.front.setScale(2, 0.5f);
    // The values chosen here differ from the defaults of a new implementation, so a setting that
    // was not carried over cannot pass unnoticed.
    f.front.setPaintMode(3);
    f.front.setModeParam1(0.25f);
    f.front.setModeParam2(0.1f);
    f.front.setChannelMask(1, 0, 1, 0);
    f.front.setRestoreMode(true);
    f.front.setBlendMode(4);
    f.front.setColors(0, 0, 0, 0, 1, 1, 1, 1);
    f.front.setStrokeImage(stroke.get());
    f.front.implementation->stampClip = ImageBox(1, 2, 0, 3, 4, 1);
    ASSERT_EQ(f.front.getStrokeImage(), stroke.get());
    // Noted before the switch, since the old implementation's release is checked as a difference
    // of one.
    const int strokeRefs = stroke->refCount;

    PaintOps* old = f.front.implementation;
    f.front.setTarget(other.get(), false, false);
    PaintOps* fresh = f.front.implementation;
    // The old pointer serves for this comparison alone; its object must not be used after
    // setTarget.
    ASSERT_NE(fresh, old);
    EXPECT_EQ(fresh->getTarget(), other.get());
    int src = 0, dst = 0;
    fresh->getBlendFunc(&src, &dst);
    EXPECT_EQ(src, 6);
    EXPECT_EQ(dst, 7);
    EXPECT_EQ(fresh->getStamp(), FakeBrushLibrary::stamp(stamp));
    EXPECT_EQ(stamp.refs, 1); // the old implementation's reference went with it
    float sx = 0, sy = 0;
    fresh->getScale(&sx, &sy);
    EXPECT_EQ(sx, 2);
    EXPECT_EQ(sy, 0.5f);
    EXPECT_EQ(fresh->getPaintMode(), 3);
    EXPECT_EQ(fresh->getModeParam1(), 0.25f);
    // 0.8 is the new object's default; the 0.1 set above is gone.
    EXPECT_EQ(fresh->getModeParam2(), 0.8f); // not carried
    // Enables (1, 0, 1, 0) fill the bytes from the top: ff, 00, ff, 00.
    EXPECT_EQ(static_cast<SoftPaintOps*>(fresh)->getChannelWriteMask(), 0xff00ff00u);
    EXPECT_TRUE(fresh->getRestoreMode());
    EXPECT_EQ(fresh->getBlendMode(), 0);        // not carried
    EXPECT_EQ(fresh->packedColor, 0xffffffffu); // nor the colours
    EXPECT_EQ(fresh->stampClip, ImageBox(1, 2, 0, 3, 4, 1));
    // Without keepStrokeImage the stroke image is dropped.
    EXPECT_EQ(fresh->getStrokeImage(), nullptr);
    EXPECT_EQ(stroke->refCount, strokeRefs - 1);
}

TEST(PaintOps, SetTargetKeepsAStrokeImageOfTheSameChannelCount) {
    FrontFixture f;
    std::unique_ptr<ilDKMemoryImg> other(newMemoryImage(30, 30, 4));
    std::unique_ptr<ilDKMemoryImg> grey(newMemoryImage(30, 30, 1));
    ilImageRef stroke(newMemoryImage(100, 50, 4));
    f.front.setStrokeImage(stroke.get());
    // The sizes differ, 100 by 50 against 30 by 30, and the stroke image is still kept: the
    // channel count decides.
    f.front.setTarget(other.get(), true, false);
    EXPECT_EQ(f.front.getStrokeImage(), stroke.get());
    // One reference for the test and one for the implementation; a leak in the handover would
    // leave 3.
    EXPECT_EQ(stroke->refCount, 2);
    f.front.setTarget(grey.get(), true, false);
    // One channel against four, so the stroke image is dropped although the caller asked to keep
    // it.
    EXPECT_EQ(f.front.getStrokeImage(), nullptr);
    EXPECT_EQ(stroke->refCount, 1);
}

TEST(PaintOps, ResetStampResetsTheTransformAndFlushesTheCache) {
    FakeBrushLibrary brushes;
    FakeStamp stamp;
    FrontFixture f;
    f.front.resetStamp();
    // The cache is flushed even with no stamp set.
    EXPECT_EQ(FakeBrushLibrary::cacheClears(), 1);
    f.front.setStamp(FakeBrushLibrary::stamp(stamp), nullptr);
    f.front.resetStamp();
    EXPECT_EQ(stamp.transformResets, 1);
    EXPECT_EQ(FakeBrushLibrary::cacheClears(), 2);
    f.front.setStamp(nullptr, nullptr);
    // Setting a null stamp releases the one held.
    EXPECT_EQ(stamp.refs, 0);
}

TEST(SoftPaintOps, ChannelMasksFollowTheTargetsChannelCount) {
    std::unique_ptr<ilDKMemoryImg> colour(newMemoryImage(4, 4, 4));
    std::unique_ptr<ilDKMemoryImg> grey(newMemoryImage(4, 4, 1));
    SoftPaintOps onColour(colour.get());
    SoftPaintOps onGrey(grey.get());
    onColour.setChannelMask(1, 0, 1, 1);
    // The first enable controls the top byte, so turning off the second clears bits 16 to 23.
    EXPECT_EQ(onColour.getChannelWriteMask(), 0xff00ffffu);
    onGrey.setChannelMask(1, 0, 1, 1);
    // On a one-channel target just the first enable counts, and it stands for the top byte: a 0 in
    // second place changes nothing.
    EXPECT_EQ(onGrey.getChannelWriteMask(), 0xffffffffu);
    onGrey.setChannelMask(0, 1, 1, 1);
    EXPECT_EQ(onGrey.getChannelWriteMask(), 0x00ffffffu);
    const int enables[4] = {1, 1, 1, 0};
    onColour.setChannelMaskArray(enables);
    EXPECT_EQ(onColour.getChannelWriteMask(), 0xffffff00u);
}

TEST(SoftPaintOps, BlendFunctionAndPaintModesStoreWhatTheyAreGiven) {
    std::unique_ptr<ilDKMemoryImg> image(newMemoryImage(4, 4, 4));
    SoftPaintOps ops(image.get());
    EXPECT_EQ(ops.setBlendFunc(3, 5), 0);
    int src = 0, dst = 0;
    ops.getBlendFunc(&src, &dst);
    EXPECT_EQ(src, 3);
    EXPECT_EQ(dst, 5);
    ops.setPaintMode(3);
    ops.setPaintMode1(false);
    // Switching mode 1 off clears the mode even though 3 was active, not 1.
    EXPECT_EQ(ops.getPaintMode(), 0);
    // A number outside the four named modes is stored as it is and copied as it is; no query
    // claims it.
    ops.setPaintMode(7);
    EXPECT_FALSE(ops.isPaintMode1() || ops.isPaintMode2() || ops.isPaintMode3() ||
                 ops.isPaintMode4());
    SoftPaintOps other(image.get());
    ops.setModeParam1(0.3f);
    ops.copyPaintModeTo(&other);
    EXPECT_EQ(other.getPaintMode(), 7);
    EXPECT_EQ(other.getModeParam1(), 0.3f);
}

TEST(SoftPaintOps, UnscaledLock) {
    std::unique_ptr<ilDKMemoryImg> image(newMemoryImage(4, 4, 4));
    SoftPaintOps ops(image.get());
    EXPECT_TRUE(ops.lockUnscaled(0)); // count 0 stays 0
    // A nonzero argument takes a lock and 0 gives one back; both succeed while the scale is 1.
    EXPECT_TRUE(ops.lockUnscaled(1));
    EXPECT_TRUE(ops.lockUnscaled(0));
    // One axis away from 1 is enough to refuse the lock.
    ops.setScale(2, 1);
    EXPECT_FALSE(ops.lockUnscaled(1));
    EXPECT_FALSE(ops.isUnscaled());
}

TEST(SoftPaintOps, RestoreImageMustBeSmartAndStrokeImageMustMatch) {
    std::unique_ptr<ilDKMemoryImg> image(newMemoryImage(4, 4, 4));
    SoftPaintOps ops(image.get());
    std::unique_ptr<ilDKMemoryImg> memory(newMemoryImage(4, 4, 4));
    // A plain memory image is refused without an error, so the getter is the way to find out.
    ops.setRestoreImage(memory.get());
    EXPECT_EQ(ops.getRestoreImage(), nullptr);
    PagedTestImage smart(4, 16, 16, 4, 4, true);
    ops.setRestoreImage(&smart);
    EXPECT_EQ(ops.getRestoreImage(), &smart);

    ilImageRef grey(newMemoryImage(4, 4, 1));
    ilImageRef colour(newMemoryImage(4, 4, 4));
    ops.setStrokeImage(colour.get());
    EXPECT_EQ(ops.getStrokeImage(), colour.get());
    // A stroke image with the wrong channel count is not taken and also removes the one already
    // set. Both counts are back at 1, the test's own references.
    ops.setStrokeImage(grey.get());
    EXPECT_EQ(ops.getStrokeImage(), nullptr);
    EXPECT_EQ(colour->refCount, 1);
    EXPECT_EQ(grey->refCount, 1);
}

TEST(SoftPaintOps, StrokeBuffersDropAStrokeImageTheStampNoLongerNeeds) {
    FakeBrushLibrary brushes;
    FakeStamp stamp;
    std::unique_ptr<ilDKMemoryImg> image(newMemoryImage(4, 4, 4));
    SoftPaintOps ops(image.get());
    ilImageRef stroke(newMemoryImage(4, 4, 4));
    ops.setStrokeImage(stroke.get());
    ops.setStamp(FakeBrushLibrary::stamp(stamp), nullptr);
    stamp.opacityValid = true;
    ops.prepareStrokeBuffers();
    EXPECT_EQ(ops.getStrokeImage(), stroke.get());
    stamp.opacityValid = false;
    // beginBatch makes the same check as prepareStrokeBuffers, so the stroke image is gone before
    // any stamp of the batch is painted.
    ops.beginBatch();
    EXPECT_EQ(ops.getStrokeImage(), nullptr);
    ops.endBatch();
}
