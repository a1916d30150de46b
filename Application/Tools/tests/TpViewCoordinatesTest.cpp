#include "Application/Tools/TpViewCoordinates.h"

#include "Components/PaintCore/Layers/CanvasTransform.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ImageBox.h"

#include <gtest/gtest.h>

namespace {

/// A view-less stack of the process's paint manager made current, with a
/// view transform of the test's.
class ViewCoordinates : public testing::Test {
protected:
    void SetUp() override {
        PaintManager& manager = thePaintManager();
        handle = manager.createStack(nullptr);
        ASSERT_GE(handle, 0);
    }
    void TearDown() override {
        PaintManager& manager = thePaintManager();
        const bool undo = manager.setUndoSuspended(true);
        manager.deleteStack(handle);
        manager.setUndoSuspended(undo);
    }
    void setTransform(float zoom, float tx, float ty, float rotation) {
        CanvasTransform t;
        t.reset();
        t.sx = t.sy = zoom;
        t.tx = tx;
        t.ty = ty;
        t.rotation = rotation;
        t.update();
        thePaintManager().setStackTransform(t, PaintManager::kCurrent);
    }

    int32_t handle = -1;
};

} // namespace

TEST_F(ViewCoordinates, PointsGoToTheViewAndBack) {
    setTransform(2.0f, -10.0f, 4.0f, 0.0f);
    float x = 3.0f, y = 5.0f;
    currentStackToView(x, y);
    EXPECT_FLOAT_EQ(x, 16.0f);
    EXPECT_FLOAT_EQ(y, 6.0f);
    viewToCurrentStack(x, y);
    EXPECT_FLOAT_EQ(x, 3.0f);
    EXPECT_FLOAT_EQ(y, 5.0f);
}

TEST_F(ViewCoordinates, WholePixelsAreTruncatedTowardZero) {
    setTransform(0.1f, 0.0f, 0.0f, 0.0f);
    int x = -7, y = 29; // -0.7 and 2.9 in the view
    currentStackToViewInt(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 2);
}

TEST_F(ViewCoordinates, BoxesCoverTheirMappedCorners) {
    setTransform(2.0f, 0.0f, 0.0f, 0.0f);
    ImageBox box(1, 2, 0, 3, 4, 1);
    currentStackBoxToView(box);
    EXPECT_EQ(box.x, 2);
    EXPECT_EQ(box.y, 4);
    EXPECT_EQ(box.nx, 5); // corners 2 and 6, inclusive
    EXPECT_EQ(box.ny, 7);

    // A quarter turn: the box around the four turned corners.
    setTransform(1.0f, 0.0f, 0.0f, 90.0f);
    ImageBox turned(0, 0, 0, 4, 2, 1);
    currentStackBoxToView(turned);
    EXPECT_EQ(turned.nx, 2);
    EXPECT_EQ(turned.ny, 4);
}

TEST(TpViewCoordinates, RotationAboutAPointIsClockwiseForPositiveAngles) {
    float point[2] = {11.0f, 20.0f};
    rotatePointAbout(point, 90.0f, 10.0f, 20.0f);
    EXPECT_NEAR(point[0], 10.0f, 1e-5);
    EXPECT_NEAR(point[1], 19.0f, 1e-5);

    float unchanged[2] = {3.0f, 4.0f};
    rotatePointAbout(unchanged, 0.0f, 100.0f, 100.0f);
    EXPECT_EQ(unchanged[0], 3.0f);
    EXPECT_EQ(unchanged[1], 4.0f);
}

TEST_F(ViewCoordinates, UnturnedBoxesKeepTheOrientationOfTheirCorners) {
    // A mirrored view maps the first corner right of and above the second:
    // without a turn the box is taken as the corners come, so its sides
    // come out negative.
    setTransform(-2.0f, 0.0f, 0.0f, 0.0f);
    ImageBox box(1, 2, 0, 3, 4, 1);
    currentStackBoxToView(box);
    EXPECT_EQ(box.x, -2);
    EXPECT_EQ(box.y, -4);
    EXPECT_EQ(box.nx, -3);
    EXPECT_EQ(box.ny, -5);
    EXPECT_EQ(box.z, 0);
    EXPECT_EQ(box.nz, 1);
}
