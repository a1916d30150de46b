#include "Application/Overlays/Pads/TpBrushResizePad.h"

#include "Application/Document/TpSketchViewController.h"
#include "Application/Shell/EventCompressHelper.h"

#include "Components/Platform/Resources/Resources.h"

#include <gtest/gtest.h>

namespace {

TpPenEvent brushPadPen(float x, float y) {
    return TpPenEvent(x, y, 0.5f, 0, TpPenEvent::Pen);
}

} // namespace

// A press on the centre fades the pad out tick by tick; every step of the
// resize halves what is left; the end of the change brings it back whole,
// and the release fades it in from wherever it stands.
TEST(TpBrushResizePad, FadesOutWhileTheCentreIsPressedAndBackAfter) {
    platSetProgramFileName(KT_PADS_TEST_PROGRAM);
    TpSketchViewController view;
    view.setViewSize(1000, 700);
    TpBrushResizePad& pad = TpBrushResizePad::instance();
    pad.eventCompressor().setCompressing(false);
    if (!pad.isShown())
        pad.toggleShown();
    ASSERT_TRUE(pad.isShown());
    EXPECT_EQ(pad.position(), (TpViewPosition{92, 42}));
    const TpViewPosition p = pad.position();

    EXPECT_TRUE(pad.onPenDown(brushPadPen(p.x + 46.0f, p.y + 49.0f)));
    EXPECT_TRUE(pad.isFading());
    for (const float want : {0.55f, 0.1f, 0.0f}) {
        pad.fadeTick();
        EXPECT_NEAR(pad.opacity(), want, 1e-5f);
    }
    EXPECT_FALSE(pad.isFading()) << "the fade ends at clear";

    pad.setOpacity(0.8f);
    pad.dimForStep();
    EXPECT_NEAR(pad.opacity(), 0.3f, 1e-5f);
    pad.dimForStep();
    EXPECT_EQ(pad.opacity(), 0.0f);
    (void)pad.setEnabled(false);
    pad.restoreAfterAdjust();
    EXPECT_TRUE(pad.isEnabled());
    EXPECT_EQ(pad.opacity(), 1.0f);

    pad.setOpacity(0.2f);
    EXPECT_TRUE(pad.onPenUp(brushPadPen(p.x + 46.0f, p.y + 49.0f)));
    EXPECT_EQ(pad.state(), 1);
    EXPECT_TRUE(pad.isFading());
    pad.fadeTick();
    EXPECT_NEAR(pad.opacity(), 0.7f, 1e-5f);
    pad.fadeTick();
    EXPECT_EQ(pad.opacity(), 1.0f);
    EXPECT_FALSE(pad.isFading());

    // A step too small to see starts nothing.
    pad.startFade(0.0005f);
    EXPECT_FALSE(pad.isFading());
    TpBrushResizePad::destroyInstance();
}
