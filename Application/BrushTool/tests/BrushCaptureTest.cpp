/*
 * Checks that a brush can take its texture from the canvas, and that a refused capture leaves the
 * old texture in place. The tests paint one dot, arm the capture through the input-suspended value
 * (1 for the shape, 2 for shape and colours), call `captureFromCanvas` and read the result from
 * the paint manager's parameters. Refusals and successes come back through the global capture
 * listener. That listener, the suspended value and the captured flag outlive a test, so the tests
 * put them back.
 */
#include "Application/BrushTool/TpBrush.h"
#include "Application/BrushTool/TpBrushSelection.h"

#include "Components/PaintCore/Brushes/ImagePaintObj.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/PaintOps/PaintParams.h"

#include "BrushTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using brushtest::BrushCanvas;

namespace {

// Filled by the listener's lambdas and emptied when a scope opens, so the counts belong to one
// case.
std::vector<std::string> gCaptureMessages;
int gCapturesTaken = 0;

struct CaptureListenerScope {
    CaptureListenerScope() {
        gCaptureMessages.clear();
        gCapturesTaken = 0;
        brushCaptureListener().refused = [](const ktString::IString& message) {
            gCaptureMessages.emplace_back(message.asUTF8());
        };
        brushCaptureListener().taken = [] { ++gCapturesTaken; };
    }
    // Runs also when an ASSERT leaves the test early, so no later test starts with this listener
    // or with input still suspended.
    ~CaptureListenerScope() {
        brushCaptureListener() = BrushCaptureListener();
        setBrushInputSuspended(0);
    }
};

const char* const kLockedOrHidden =
    "Can't capture the brush because the current layer is locked or hidden.";
const char* const kEmptyArea =
    "Can't complete the capture command because the selected area is empty.";

} // namespace

TEST(TpBrushCapture, TakesTheCanvasOrKeepsTheOldTexture) {
    struct Case {
        const char* name;
        int mode;
        float x;             // the red dot is at (20, 20)
        int layerState;      // 0 plain, 1 hidden, 2 locked
        const char* message; // null: taken
    };
    const Case cases[] = {
        {"shape", 1, 20.0f, 0, nullptr},
        {"shape and colours", 2, 20.0f, 0, nullptr},
        {"shape of an empty area", 1, 50.0f, 0, kEmptyArea},
        {"colours of an empty area", 2, 50.0f, 0, kEmptyArea},
        {"hidden layer", 1, 20.0f, 1, kLockedOrHidden},
        {"locked layer", 2, 20.0f, 2, kLockedOrHidden},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureListenerScope listener;
        BrushCanvas canvas(64, 40);
        brushtest::useRedBrush(4.0f, 4.0f);
        TpBrush& brush = canvas.brush();
        brush.beginStroke(20.0f, 20.0f, 0);
        brush.endStroke();
        // Proves there is paint to take; on a blank canvas the "taken" cases would be refused as
        // empty for the wrong reason.
        ASSERT_NE(canvas.alphaAt(20, 20), 0);

        PaintManager& m = thePaintManager();
        // Copied by value: a reference would follow the capture and compare the new sources with
        // themselves.
        const PaintParams before = *m.getPaintParams();
        canvas.layer->visible = c.layerState != 1;
        canvas.layer->locked = c.layerState == 2;
        setBrushInputSuspended(c.mode);
        brush.captureFromCanvas(c.x, 20.0f);
        canvas.layer->visible = true;
        canvas.layer->locked = false;

        const PaintParams& after = *m.getPaintParams();
        if (c.message) {
            ASSERT_EQ(gCaptureMessages.size(), 1u);
            EXPECT_EQ(gCaptureMessages[0], c.message);
            EXPECT_EQ(gCapturesTaken, 0);
            EXPECT_EQ(after.source1, before.source1);
            EXPECT_EQ(after.source2, before.source2);
        } else {
            EXPECT_TRUE(gCaptureMessages.empty());
            EXPECT_EQ(gCapturesTaken, 1);
            // Mode 1 lands in `source1`, mode 2 in `source2`; a pointer that differs from the
            // earlier one shows that a new object was put in force.
            ImagePaintObj* taken = c.mode == 1 ? after.source1 : after.source2;
            ASSERT_NE(taken, nullptr);
            ASSERT_NE(taken->image(), nullptr);
            EXPECT_NE(taken, c.mode == 1 ? before.source1 : before.source2);
            EXPECT_TRUE(isBrushImageCaptured());
        }
        setBrushImageCaptured(false);
    }
}

// No listener scope is opened here, so nothing is told of the capture; the suspended value must
// then fall from 1 to 0 by itself.
TEST(TpBrushCapture, WithoutAnEditorACaptureEndsCaptureMode) {
    BrushCanvas canvas(64, 40);
    brushtest::useRedBrush(4.0f, 4.0f);
    TpBrush& brush = canvas.brush();
    brush.beginStroke(20.0f, 20.0f, 0);
    brush.endStroke();
    setBrushInputSuspended(1);
    brush.captureFromCanvas(20.0f, 20.0f);
    EXPECT_EQ(isBrushInputSuspended(), 0);
    setBrushImageCaptured(false);
}

TEST(TpBrushCapture, AnEmptyCaptureKeepsTheCapturedTextureInForce) {
    CaptureListenerScope listener;
    BrushCanvas canvas(64, 40);
    brushtest::useRedBrush(4.0f, 4.0f);
    TpBrush& brush = canvas.brush();
    brush.beginStroke(20.0f, 20.0f, 0);
    brush.endStroke();
    setBrushInputSuspended(1);
    brush.captureFromCanvas(20.0f, 20.0f);
    ImagePaintObj* shape = thePaintManager().getPaintParams()->source1;
    ASSERT_NE(shape, nullptr);
    ilImage* picture = shape->image();

    // The mode is not set again before this second capture, which must still report the empty
    // area.
    brush.captureFromCanvas(50.0f, 20.0f);
    EXPECT_EQ(gCaptureMessages, std::vector<std::string>{kEmptyArea});
    ASSERT_EQ(thePaintManager().getPaintParams()->source1, shape);
    // Checked besides the object, because a new picture inside the same object would pass the
    // pointer test above.
    EXPECT_EQ(shape->image(), picture);
    setBrushImageCaptured(false);
}
