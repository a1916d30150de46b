/*
 * Exercises stamps, paint sources and the paint operations through the table that
 * installBrushLibrary puts in place. Each test opens with an InstalledLibrary, then drives
 * PaintOps, PaintParams or the free stamp functions and compares reference counts, change codes,
 * pointers or pixels. The table is shared by the whole process, so its guard is declared first and
 * goes last, after the held stamps have been released.
 */
#include "Components/PaintCore/Brushes/BrushLibrary.h"

#include <gtest/gtest.h>

#include "Components/PaintCore/Brushes/ImagePaintObj.h"
#include "Components/PaintCore/Brushes/Stamp.h"
#include "Components/PaintCore/Brushes/StampImageCache.h"
#include "Components/PaintCore/Brushes/tests/BrushesTestSupport.h"
#include "Components/PaintCore/PaintOps/BrushResourceHooks.h"
#include "Components/PaintCore/PaintOps/PaintOps.h"
#include "Components/PaintCore/PaintOps/PaintParams.h"

namespace {

/// The brush library's table for the scope of a test.
struct InstalledLibrary {
    InstalledLibrary() { installBrushLibrary(); }
    // Puts a default-constructed table back, so that the next test does not start with this one's
    // hooks.
    ~InstalledLibrary() { installBrushResourceHooks(BrushResourceHooks()); }
    InstalledLibrary(const InstalledLibrary&) = delete;
    InstalledLibrary& operator=(const InstalledLibrary&) = delete;
};

} // namespace

TEST(BrushLibrary, PaintOperationsHoldAndResetRealStamps) {
    InstalledLibrary library;
    ilDKMemoryImg* target = makeImage(8, 8, 4, [](int, int, int) { return 0; });
    target->ref();
    auto* ops = new PaintOps(target, 1);
    ops->ref();
    Hold<Stamp> stamp(new Stamp);
    stamp->setTransform(StampMatrix(2, 0, 0, 2));
    // The count before setStamp is the baseline: the paint operations add one reference while they
    // hold the stamp and give it back when the stamp is set to null.
    const int refs = stamp->getRefCount();
    (void)ops->setStamp(stamp.p, nullptr);
    EXPECT_EQ(stamp->getRefCount(), refs + 1);
    EXPECT_EQ(ops->getStamp(), stamp.p);

    // Attached only after setTransform and setStamp, so the log holds nothing but what resetStamp
    // announces: code 11, once.
    CodeLog log(*stamp);
    ops->resetStamp();
    EXPECT_TRUE(stamp->transform().isIdentity());
    EXPECT_EQ(log.codes, std::vector<int>{11});

    (void)ops->setStamp(nullptr, nullptr);
    EXPECT_EQ(stamp->getRefCount(), refs);
    ops->unref();
    target->unref();
}

TEST(BrushLibrary, StrokeOpacityIsTheWaitingOpacity) {
    InstalledLibrary library;
    Hold<Stamp> stamp(new Stamp);
    EXPECT_FALSE(stampHasPendingOpacity(stamp.p));
    stamp->setOpacities(1, 0.25f, true);
    EXPECT_TRUE(stampHasPendingOpacity(stamp.p));
    EXPECT_EQ(stampPendingOpacity(stamp.p), 0.25f);
}

// The count goes 1 (the Hold), 2 (a), 3 (the copy b), and returns to 1 when the inner scope
// destroys both.
TEST(BrushLibrary, PaintParametersCountTheirSources) {
    InstalledLibrary library;
    Hold<ImagePaintObj> source(
        new ImagePaintObj(makeImage(2, 2, 4, [](int, int, int) { return 1; })));
    {
        PaintParams a;
        a.setSource1(source.p);
        EXPECT_EQ(source->getRefCount(), 2);
        PaintParams b(a);
        EXPECT_EQ(source->getRefCount(), 3);
    }
    EXPECT_EQ(source->getRefCount(), 1);
}

TEST(BrushLibrary, WhatStampingReadsOfAStamp) {
    InstalledLibrary library;
    Hold<Stamp> stamp(new Stamp);
    stamp->setRadius(12.5f);
    stamp->setSourceMode(2);
    EXPECT_EQ(stampRadius(stamp.p), 12.5f);
    EXPECT_EQ(stampSourceMode(stamp.p), 2);
    EXPECT_EQ(stampPaintSourceImage(stamp.p), stamp->paintSource()->image());
    EXPECT_EQ(stampTextureSourceImage(stamp.p), nullptr);
    ilDKMemoryImg* texture = makeImage(3, 3, 1, [](int, int, int) { return 5; });
    stamp->setTextureSource(new ImagePaintObj(texture));
    EXPECT_EQ(stampTextureSourceImage(stamp.p), texture);
    stamp->setPaintSource(nullptr);
    EXPECT_EQ(stampPaintSourceImage(stamp.p), nullptr);
}

TEST(BrushLibrary, RenderersCacheAndTheSeparateStampImageThroughThePaintOperations) {
    InstalledLibrary library;
    // The cache outlives a test, so it is emptied first; otherwise the counts of 1 and 0 below
    // would depend on what ran before.
    stampImageCache().clear();
    ilDKMemoryImg* target = makeImage(64, 64, 4, [](int, int, int) { return 0; });
    target->ref();
    auto* ops = new PaintOps(target, 1);
    ops->ref();
    Hold<Stamp> stamp(new Stamp);
    EXPECT_EQ(ops->setStamp(stamp.p, nullptr), 1); // a ready renderer
    const float at[1][2] = {{30.5f, 30.5f}};
    ASSERT_EQ(ops->stampPolyline(at, 1, 0), 0);
    // Alpha of pixel (30, 30), whose centre is the stamped point (30.5, 30.5): (30 x 64 + 30) x 4
    // + 3 = byte 7803.
    EXPECT_GT(static_cast<uint8_t*>(target->getBuffer())[(30 * 64 + 30) * 4 + 3], 200);
    EXPECT_EQ(stampImageCache().count(), 1);
    // Plain stamping carries no colour: the separate renderer has no stamp
    // image. In synthetic paint it is the colour the stamps carry, loaded
    // with the brush colour by the first stamp; notifying the renderer
    // empties it.
    EXPECT_FALSE(ops->getStampImage());
    ops->setPaintMode(3);
    ASSERT_EQ(ops->stampPolyline(at, 1, 0), 0);
    ilImageRef own = ops->getStampImage();
    ASSERT_TRUE(own);
    EXPECT_GE(own->getWidth(), 12);
    const int32_t mid = own->getWidth() / 2;
    uint8_t v[4] = {};
    const PixelLayout four(DataType::UChar, DimensionOrder::Interleaved, 4);
    ASSERT_EQ(own->readRegion(mid, mid, 0, 1, 1, 1, v, mid, mid, 0, 1, 1, 1, &four), 0);
    EXPECT_GT(v[3], 200);
    ops->notifyStampRenderer();
    // Reads through the same reference as before, which shows that the notification clears the
    // existing image and not merely a later one.
    ASSERT_EQ(own->readRegion(mid, mid, 0, 1, 1, 1, v, mid, mid, 0, 1, 1, 1, &four), 0);
    EXPECT_EQ(v[3], 0);
    ops->setPaintMode(0);
    ops->resetStamp();
    EXPECT_EQ(stampImageCache().count(), 0);
    (void)ops->setStamp(nullptr, nullptr);
    ops->unref();
    target->unref();
}
