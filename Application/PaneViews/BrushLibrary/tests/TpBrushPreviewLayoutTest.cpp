#include "Application/PaneViews/BrushLibrary/TpBrushLibraryHooks.h"
#include "Application/PaneViews/BrushLibrary/TpBrushPreviewLayout.h"
#include "Application/PaneViews/BrushLibrary/TpBrushStrokePainter.h"

#include "Application/Document/TpLayerStackView.h"
#include "Application/Shell/TpPaintHostCallbacks.h"
#include "Components/Base/Utility/ktColor.h"
#include "Components/PaintCore/Brushes/BrushLibrary.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Manager/StrokeSettings.h"
#include "Components/PaintCore/PaintOps/PaintParams.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/UI/ktUIFakeWindow.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUIWindowLayoutItemRep.h"
#include "Components/UI/ktUIWindowUpdateContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Filled by FillPainter through gPainterLog and owned by the PainterHook, so counts and sizes add
// up over the previews made under one hook.
struct PainterLog {
    int made = 0;
    int paints = 0;
    std::vector<std::pair<int32_t, int32_t>> sizes; // as made, then each setSize
    // The stack handle given to the latest painter when it was made; -1 until then.
    int32_t stack = -1;
    /// The stack current while the painter painted.
    int32_t paintedInto = -1;
    bool undoSuspendedWhilePainting = false;
};
// Set only while a PainterHook lives. FillPainter uses it without a null test, so a painter must
// be made, resized and run within that time.
PainterLog* gPainterLog = nullptr;

/// Fills the preview's layer with one colour, so the picture shows whether
/// the composite was copied out.
class FillPainter : public TpBrushStrokePainter {
public:
    FillPainter(int32_t w, int32_t h, int32_t stack) {
        gPainterLog->sizes.emplace_back(w, h);
        gPainterLog->stack = stack;
        ++gPainterLog->made;
    }
    // Notes the manager's current stack and undo state before filling, since both are expected to
    // be back to their old values once the preview's call returns.
    void paintStroke() override {
        PaintManager& manager = thePaintManager();
        ++gPainterLog->paints;
        gPainterLog->paintedInto = manager.getCurrentStackHandle();
        gPainterLog->undoSuspendedWhilePainting = manager.undoSuspended;
        // Three different channel values: green reads 40 in either channel order, while 200 and 90
        // show that red and blue are both there.
        ktColor color;
        (void)color.setBytes(200, 40, 90, 255);
        (void)manager.fillCurrentLayer(color, 1.0f, 0, PaintManager::kCurrent);
    }
    void setSize(int32_t w, int32_t h) override { gPainterLog->sizes.emplace_back(w, h); }
};

/// The program's host entries and stack views, under which the preview's
/// private stack gets its display buffer.
void usePreviewHost() {
    // The hooks, callbacks and manager belong to the whole process, so they are set up by the
    // first test that asks and kept for the rest.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    installBrushLibrary();
    installPaintHostCallbacks();
    paintHostHooks().createLayerStackView = &TpLayerStackView::create;
    thePaintManager().hostCallbacks() = applicationPaintHostCallbacks();
    thePaintManager().bgrOrder = true;
    thePaintManager().init();
}

// Installs FillPainter for one test. Declared ahead of a preview in the same scope, it is
// destroyed after it, so the log outlives the preview's painter.
class PainterHook {
public:
    PainterHook() {
        usePreviewHost();
        gPainterLog = &log;
        // The cast gives the lambda the base class pointer as its return type.
        brushLibraryHooks().makeStrokePainter = [](int32_t w, int32_t h, int32_t stack) {
            return static_cast<TpBrushStrokePainter*>(new FillPainter(w, h, stack));
        };
    }
    // Both globals are cleared before the log member is destroyed, so no pointer to the dead log
    // stays behind for the next test.
    ~PainterHook() {
        brushLibraryHooks().makeStrokePainter = nullptr;
        gPainterLog = nullptr;
    }
    PainterLog log;
};

// Null when the preview has no look or the look has no picture yet, which the tests use to tell
// that nothing was painted.
ilImage* pictureOf(TpBrushPreviewLayout& preview) {
    ktUI::Image* image = preview.rep() ? preview.rep()->image() : nullptr;
    return image ? image->ilImage() : nullptr;
}

/// A document stack as the program would have one current, or none.
class ManagerState {
public:
    ManagerState(bool withDocument, bool undoSuspended) {
        // The current handle is read after the optional stack is made, so it names whatever the
        // manager has current when the preview starts its work.
        PaintManager& manager = thePaintManager();
        if (withDocument)
            document_ = manager.createStack(nullptr);
        // The former value comes back from the setter and is restored by the destructor.
        previousSuspended_ = manager.setUndoSuspended(undoSuspended);
        current = manager.getCurrentStackHandle();
        suspended = undoSuspended;
    }
    ~ManagerState() {
        PaintManager& manager = thePaintManager();
        if (document_ >= 0) {
            // Undo is suspended while the test's own stack is deleted; the value from before the
            // test is restored after that.
            manager.setUndoSuspended(true);
            manager.deleteStack(document_);
        }
        manager.setUndoSuspended(previousSuspended_);
    }
    void expectUnchanged(const char* step) const {
        SCOPED_TRACE(step);
        PaintManager& manager = thePaintManager();
        EXPECT_EQ(manager.getCurrentStackHandle(), current);
        EXPECT_EQ(manager.undoSuspended, suspended);
        // A negative handle means no current stack, so the pointer must be null as well.
        if (current < 0) {
            EXPECT_EQ(manager.getCurrentStack(), nullptr);
        }
    }
    int32_t current;
    bool suspended;

private:
    int32_t document_ = -1;
    bool previousSuspended_ = false;
};

} // namespace

// Width and height fall back separately: a value of 0 or less becomes 254 for the width and 93 for
// the height, so 1 x 0 gives 1 x 93 and -3 x 7 gives 254 x 7.
TEST(TpBrushPreviewLayout, SizeAndLook) {
    PainterHook painter;
    struct Case {
        int width, height;
        int expectWidth, expectHeight;
    } cases[] = {{0, -5, 254, 93}, {306, 118, 306, 118}, {1, 0, 1, 93}, {-3, 7, 254, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        kt::RefPtr<TpBrushPreviewLayout> preview(new TpBrushPreviewLayout(c.width, c.height));
        EXPECT_EQ(preview->width(), c.expectWidth);
        EXPECT_EQ(preview->height(), c.expectHeight);
        EXPECT_EQ(preview->pixelWidth(), c.expectWidth);
        EXPECT_EQ(preview->pixelHeight(), c.expectHeight);
        EXPECT_EQ(preview->scale(), 1.0f);
        EXPECT_TRUE(preview->isDirty());
        EXPECT_STREQ(preview->name().asChar(), "");
        EXPECT_EQ(preview->orientation(), 0);
        EXPECT_EQ(preview->childCount(), 0);
        ASSERT_NE(preview->rep(), nullptr);
        EXPECT_STREQ(preview->rep()->name().asChar(), "BrushPreviewRep");
        EXPECT_TRUE(thePaintManager().isValidStack(preview->stackHandle()));
        EXPECT_EQ(painter.log.stack, preview->stackHandle());
        // The log runs on over the four previews, so the last entry is the one for the preview
        // just made.
        EXPECT_EQ(painter.log.sizes.back(), std::make_pair(c.expectWidth, c.expectHeight));
    }
}

TEST(TpBrushPreviewLayout, RepaintsOnlyWhenDirty) {
    PainterHook painter;
    kt::RefPtr<TpBrushPreviewLayout> preview(new TpBrushPreviewLayout(306, 118));
    // Making the preview makes its painter but paints nothing yet.
    EXPECT_EQ(painter.log.paints, 0);
    EXPECT_EQ(pictureOf(*preview), nullptr);
    // The expected paints are running totals: refresh paints only a dirty preview, invalidate
    // paints each time, hence 1, 1, 2, 3, 3.
    const struct Step {
        const char* what;
        std::function<void()> run;
        int paints;
    } steps[] = {
        {"first refresh (dirty since made)", [&] { preview->refresh(); }, 1},
        {"refresh alone", [&] { preview->refresh(); }, 1},
        {"invalidate", [&] { preview->invalidate(); }, 2},
        {"invalidate again", [&] { preview->invalidate(); }, 3},
        {"refresh after invalidate", [&] { preview->refresh(); }, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.run();
        EXPECT_EQ(painter.log.paints, step.paints);
        EXPECT_FALSE(preview->isDirty());
    }
    EXPECT_EQ(painter.log.paintedInto, preview->stackHandle());
    EXPECT_TRUE(painter.log.undoSuspendedWhilePainting);
    // The picture is the stack's composite: the painter's colour.
    ilImage* picture = pictureOf(*preview);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getWidth(), 306);
    EXPECT_EQ(picture->getHeight(), 118);
    uint8_t pixel[4] = {};
    // Reads the one pixel at (150, 60), well inside the 306 x 118 picture, into four bytes.
    picture->readRegion(150, 60, 0, 1, 1, 1, pixel, 150, 60, 0, 1, 1, 1, nullptr);
    EXPECT_EQ(pixel[1], 40);
    EXPECT_TRUE((pixel[0] == 200 && pixel[2] == 90) || (pixel[0] == 90 && pixel[2] == 200))
        << int(pixel[0]) << " " << int(pixel[2]);
}

TEST(TpBrushPreviewLayout, DoubleScaleRemakesTheBuffers) {
    PainterHook painter;
    kt::RefPtr<TpBrushPreviewLayout> preview(new TpBrushPreviewLayout(306, 118));
    // Gives the preview a first picture at scale 1, so that the later checks can tell an old
    // picture from a new one.
    preview->invalidate();
    ilImage* before = pictureOf(*preview);
    ASSERT_NE(before, nullptr);
    kt::RefPtr<ktUI::FakeWindow> window(new ktUI::FakeWindow);
    window->setScaleFactor(2.0f);
    ktUI::WindowUpdateContext visit(window.get(), nullptr);
    EXPECT_FALSE(preview->visitUpdate(visit)) << "the ordinary update follows";
    EXPECT_EQ(preview->scale(), 2.0f);
    EXPECT_EQ(preview->pixelWidth(), 612);
    EXPECT_EQ(preview->pixelHeight(), 236);
    EXPECT_EQ(painter.log.sizes.back(), std::make_pair(612, 236));
    // The stack's display image takes the new size during the visit itself, 306 * 2 by 118 * 2,
    // before anything is painted at that scale.
    ilImage* display = thePaintManager().getStackDisplayImage(preview->stackHandle());
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->getWidth(), 612);
    EXPECT_EQ(display->getHeight(), 236);
    // The old picture stays until the next repaint.
    EXPECT_EQ(pictureOf(*preview), before);
    EXPECT_EQ(painter.log.paints, 1);
    // A second visit at the same scale changes nothing.
    const size_t sizesSeen = painter.log.sizes.size();
    EXPECT_FALSE(preview->visitUpdate(visit));
    EXPECT_EQ(painter.log.sizes.size(), sizesSeen);
    // This repaint is the one that replaces the 306 x 118 picture with a 612 x 236 one.
    preview->invalidate();
    ASSERT_NE(pictureOf(*preview), nullptr);
    EXPECT_EQ(pictureOf(*preview)->getWidth(), 612);
    EXPECT_EQ(pictureOf(*preview)->getHeight(), 236);
}

// Walks a preview through its whole life and compares the manager's current stack and undo state
// after each step with those from before it was made.
TEST(TpBrushPreviewLayout, LeavesThePaintManagerAsItFoundIt) {
    PainterHook painter;
    struct Case {
        const char* what;
        bool document, suspended;
    } cases[] = {{"no document, undo on", false, false},
                 {"a document, undo on", true, false},
                 {"a document, undo suspended", true, true}};
    kt::RefPtr<ktUI::FakeWindow> window(new ktUI::FakeWindow);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ManagerState state(c.document, c.suspended);
        // Counted after the case's own document is made, so the one extra stack seen below can
        // only be the preview's.
        const int32_t stacks = thePaintManager().getStackCount();
        {
            // The inner scope drops the preview's reference before the last two checks, which look
            // at the manager once the preview is gone.
            kt::RefPtr<TpBrushPreviewLayout> preview(new TpBrushPreviewLayout(306, 118));
            state.expectUnchanged("made");
            preview->refresh();
            state.expectUnchanged("refresh");
            preview->invalidate();
            state.expectUnchanged("invalidate");
            preview->render();
            state.expectUnchanged("render");
            preview->rescale();
            state.expectUnchanged("rescale");
            window->setScaleFactor(window->scaleFactor() == 2.0f ? 1.0f : 2.0f);
            ktUI::WindowUpdateContext visit(window.get(), nullptr);
            (void)preview->visitUpdate(visit);
            state.expectUnchanged("visit at a new scale");
            EXPECT_EQ(thePaintManager().getStackCount(), stacks + 1);
        }
        state.expectUnchanged("gone");
        EXPECT_EQ(thePaintManager().getStackCount(), stacks) << "the slot is given back";
    }
}

// With no painter hooked in, the preview paints by itself with the manager's current brush: a 60 x
// 40 picture has its middle at (30, 20), inside a dab of radius 6, while (1, 1) lies about 35 away
// and stays white.
TEST(TpBrushPreviewLayout, WithoutTheEditorsPainterShowsADab) {
    usePreviewHost();
    brushLibraryHooks().makeStrokePainter = nullptr;
    // A red brush of radius 6 is the current one.
    PaintManager& manager = thePaintManager();
    // Copies, not pointers, since the manager's own settings are overwritten below and these
    // values go back at the end.
    const PaintParams savedParams = *manager.getPaintParams();
    const StrokeSettings savedStroke = *manager.getStrokeSettings();
    manager.setStrokeSettings(StrokeSettings());
    PaintParams params;
    params.color = ktColor(1, 0, 0, 1);
    // Equal minimum and maximum leave radius and opacity no range to vary in.
    params.radiusMin = params.radiusMax = 6;
    params.opacityMin = params.opacityMax = 1;
    manager.setPaintParams(params, true);
    kt::RefPtr<TpBrushPreviewLayout> preview(new TpBrushPreviewLayout(60, 40));
    preview->invalidate();
    ilImage* picture = pictureOf(*preview);
    ASSERT_NE(picture, nullptr);
    uint8_t corner[4] = {}, middle[4] = {};
    picture->readRegion(1, 1, 0, 1, 1, 1, corner, 1, 1, 0, 1, 1, 1, nullptr);
    picture->readRegion(30, 20, 0, 1, 1, 1, middle, 30, 20, 0, 1, 1, 1, nullptr);
    EXPECT_EQ(corner[0], 255);
    EXPECT_EQ(corner[1], 255);
    EXPECT_EQ(corner[2], 255);
    // Red in the middle, whichever order the picture keeps its channels in.
    // (the dab's soft edge lets a little white through).
    EXPECT_LT(middle[1], 40);
    // The larger of the two outer channels is red and the smaller blue, in either channel order.
    EXPECT_GT(std::max(middle[0], middle[2]), 220);
    EXPECT_LT(std::min(middle[0], middle[2]), 40);
    manager.setStrokeSettings(savedStroke);
    manager.setPaintParams(savedParams, true);
}
