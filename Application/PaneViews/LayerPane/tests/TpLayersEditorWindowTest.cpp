// The floating layers editor: its row pictures (colours, fading, drop
// lines and their rounded ends, the label pictures and their names, the
// doubled pictures), and its window over a real paint manager on the
// headless screen (rows for a long stack and its scroll range, text layers
// without rows, the drag targets by row pitch, the auto-scroll of a drag
// on the virtual clock, the opacity title), and the layer pane's rows
// (lock, text and 3D marks; the label picture).
#include "Application/PaneViews/LayerPane/tests/LayerPaneTestSupport.h"

#include "Application/PaneViews/LayerPane/Win32/TpWin32LayerDibWindow.h"
#include "Application/PaneViews/LayerPane/Win32/TpWin32LayersEditorDialog.h"
#include "Application/PaneViews/LayerPane/Win32/TpWinLayersEditorController.h"
#include "Components/Base/Utility/ktColor.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ktColorPixelValue.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/ScrollBars.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using layerpanetest::LayerPaneTest;

namespace {

// Positions in this stack count from 1 at the bottom, where the background lies, while the
// dialog's rows count from 0 at the top: with 12 layers and no scrolling, row 0 shows layer 12.
// The tests build layers with newCanvas, open the editor over them, act on the controller or its
// dialog, and read the outcome back as pixels, window state or layer state.
constexpr int32_t kLayersEditorWindowStack = PaintManager::kCurrent;

// Packs a named row colour the way picture pixels are packed, so that the result can be compared
// directly with what at() returns.
uint32_t packed(TpLayersEditorController::RowColor which) {
    return packColorForDisplay(TpLayersEditorController::rowColor(which));
}

// The pixel comes back as one packed value with its alpha in the top byte, which is why the tests
// below shift by 24 to read the opacity.
uint32_t at(ilImage* image, int x, int y) {
    return canvastest::pixelAt(image, x, y);
}

class TpLayersEditorWindowTest : public LayerPaneTest {
protected:
    void SetUp() override {
        LayerPaneTest::SetUp();
        actionHooks().isPaletteUIEnabled = [] { return true; };
    }
    // The editor was built on the scene's host window, so it goes before the base class takes its
    // things down. Left to the member's destructor, it would outlive TearDown.
    void TearDown() override {
        editor.reset();
        LayerPaneTest::TearDown();
    }
    // Call this after newCanvas, and after any change the first rows should already show. The
    // fixture keeps ownership and the returned pointer is good until TearDown; the pump lets the
    // messages raised by show() be handled before a test looks at the rows.
    TpWinLayersEditorController* makeEditor() {
        editor = std::make_unique<TpWinLayersEditorController>(scene.host());
        editor->show();
        PaneTest::PaneScene::pump();
        return editor.get();
    }
    // A layer without a name gives an empty string, since a std::string must not be built from a
    // null pointer.
    std::string name(int32_t position) {
        const char* text = paint().getLayerName(position, kLayersEditorWindowStack);
        return text ? text : "";
    }
    // Flags are kept by layer handle, not by position, so the position is translated first. The
    // 0x4 bit is added to the flags already there, which leaves the layer's other settings alone.
    void markText(int32_t position) {
        const int32_t handle = paint().getLayerHandle(position, kLayersEditorWindowStack);
        paint().setLayerFlags(paint().getLayerFlags(handle, kLayersEditorWindowStack) | 0x4u,
                              handle);
    }

    std::unique_ptr<TpWinLayersEditorController> editor;
};

} // namespace

TEST_F(TpLayersEditorWindowTest, RowColoursFollowTheFirstRuleThatHolds) {
    newCanvas(32, 32, 3); // the top layer current
    TpWinLayersEditorController* e = makeEditor();
    using C = TpLayersEditorController;
    // Several cases satisfy more than one rule, to pin down the order. The "hidden" row also
    // carries the 3D bit 0x2 and still comes out grey; row 3 is hidden as well as current and
    // keeps the grey fill but takes the blue border.
    struct Case {
        const char* what;
        int32_t row;
        bool dragged, hidden, moved;
        uint32_t flags;
        C::RowColor fill, border, line;
    } cases[] = {
        {"dragged and moved", 2, true, false, true, 0, C::DraggedGrey, C::DraggedBorder,
         C::DraggedBorder},
        {"pressed", 2, true, false, false, 0, C::PressedBlue, C::PressedBorder, C::PressedBorder},
        {"hidden", 2, false, true, false, 0x2, C::RowGrey, C::RowClear, C::DraggedGrey},
        {"3D", 2, false, false, false, 0x2, C::Row3D, C::Row3D, C::RowLineGrey},
        {"plain", 2, false, false, false, 0, C::RowWhite, C::RowWhite, C::RowLineGrey},
        {"current and hidden", 3, false, true, false, 0, C::RowGrey, C::CurrentBorderBlue,
         C::RowLineGrey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t handle = paint().getLayerHandle(c.row, kLayersEditorWindowStack);
        // Five cases share layer 2, so bits 1 to 4 (mask 0x1E) are cleared before the case's own
        // are set. Without that the 0x2 of the "3D" case would still be there for "plain". Bits
        // outside the mask keep their values.
        paint().setLayerFlags(
            (paint().getLayerFlags(handle, kLayersEditorWindowStack) & ~0x1Eu) | c.flags, handle);
        ktColor fill, border, line;
        // Dragged, hidden and moved are passed in as arguments: no layer is really hidden or
        // dragged here. The three colours come back through the reference parameters.
        e->rowColors(c.row, c.dragged, c.hidden, c.moved, fill, border, line);
        EXPECT_EQ(packColorForDisplay(fill), packed(c.fill));
        EXPECT_EQ(packColorForDisplay(border), packed(c.border));
        EXPECT_EQ(packColorForDisplay(line), packed(c.line));
    }
}

TEST_F(TpLayersEditorWindowTest, AHiddenRowIsFadedOverGreyWithoutABorderUnlessCurrent) {
    newCanvas(32, 32, 3);
    TpWinLayersEditorController* e = makeEditor();
    // Layers 1 and 3 are hidden alike; what sets them apart is that layer 3 is the current one, so
    // a difference at the left edge comes from that.
    paint().setLayerVisible(false, 1, kLayersEditorWindowStack, 1);
    paint().setLayerVisible(false, 3, kLayersEditorWindowStack, 1);
    // The four switches are off in both calls, so the grey look has to come from the layer's own
    // visibility.
    ilImageRef hidden = e->renderRow(1, false, false, false, false);
    ilImageRef current = e->renderRow(3, false, false, false, false);
    ASSERT_TRUE(hidden && current);
    EXPECT_EQ(int(hidden->getWidth()), 150);
    EXPECT_EQ(int(hidden->getHeight()), 66);
    // The left edge, beside the thumbnail: the grey fill, no border.
    EXPECT_EQ(at(hidden.get(), 0, 40), packed(TpLayersEditorController::RowGrey));
    EXPECT_EQ(at(current.get(), 0, 40), packed(TpLayersEditorController::CurrentBorderBlue));
    // Position 9 lies beyond the three layers, and the answer is a null picture, so a caller has
    // to test the result before using it.
    EXPECT_EQ(e->renderRow(9, false, false, false, false).get(), nullptr) << "no such layer";
}

TEST_F(TpLayersEditorWindowTest, DropLinesTakeTheRowEdgesWithRoundedEnds) {
    newCanvas(32, 32, 2);
    TpWinLayersEditorController* e = makeEditor();
    const uint32_t black = packed(TpLayersEditorController::OpaqueBlack);
    // The last two switches ask for the drop lines, one at the upper and one at the lower edge of
    // the same row.
    ilImageRef both = e->renderRow(1, false, false, true, true);
    ASSERT_TRUE(both);
    // Each line is two pixels thick: rows 0 and 1 at the top, 64 and 65 at the foot of a picture
    // 66 high. Column 75 is the middle of the 150 pixel width, well away from the rounded ends.
    for (int y : {0, 1, 64, 65})
        EXPECT_EQ(at(both.get(), 75, y), black) << y;
    // One pixel further in is no longer black, which fixes the thickness at two from the other
    // side.
    EXPECT_NE(at(both.get(), 75, 2), black);
    // The ends: the masks' opaque triangles.
    EXPECT_EQ(at(both.get(), 0, 65), black);
    EXPECT_EQ(at(both.get(), 149, 65), black);
    for (auto corner :
         {TpLayersEditorController::UpperLeft, TpLayersEditorController::LowerLeft,
          TpLayersEditorController::UpperRight, TpLayersEditorController::LowerRight}) {
        ilImageRef mask = TpLayersEditorController::makeCornerMask(corner);
        int opaque = 0;
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 17; ++x)
                opaque += (at(mask.get(), x, y) >> 24) == 0xFF;
        // Half of a 17 by 17 square with its diagonal included is 1 + 2 + ... + 17 = 17 * 18 / 2 =
        // 153 pixels. Partly transparent pixels are not counted.
        EXPECT_EQ(opaque, 153) << corner;
    }
    ilImageRef upperLeft =
        TpLayersEditorController::makeCornerMask(TpLayersEditorController::UpperLeft);
    // The count is the same for the four corners, so it can't tell how a mask is turned. These two
    // pixels do: the upper left mask is opaque at its lower left and clear at its upper right.
    EXPECT_EQ(at(upperLeft.get(), 0, 16) >> 24, 0xFFu);
    EXPECT_EQ(at(upperLeft.get(), 16, 0) >> 24, 0u);
}

TEST_F(TpLayersEditorWindowTest, LabelsNameTheLayersThePaintCoreNamed) {
    newCanvas(32, 32, 4);
    TpWinLayersEditorController* e = makeEditor();
    // Names of the form "PaintLayer-" and a number are the ones the labels replace; "Sky" stands
    // for a name that has to survive.
    paint().setLayerName("PaintLayer-1", 1, kLayersEditorWindowStack);
    paint().setLayerName("PaintLayer-7", 2, kLayersEditorWindowStack);
    paint().setLayerName("Sky", 3, kLayersEditorWindowStack);
    paint().setLayerName("PaintLayer-9", 4, kLayersEditorWindowStack);
    e->refreshLayerCount();
    // The counter's starting value is read instead of assumed, because the check below is about
    // whether labelling the background moves it.
    const int32_t first = e->nextLayerNumber();
    e->makeLayerLabel(1, false);
    EXPECT_EQ(name(1), "Background");
    EXPECT_EQ(e->nextLayerNumber(), first) << "the background takes no number";
    e->makeLayerLabel(3, false);
    EXPECT_EQ(name(3), "Sky") << "a name of the user's stays";
    // With the second argument true the number follows from the position and not from the counter:
    // row 4 gives 4 - 1 = 3, since the background isn't counted, written with two digits as "03".
    e->makeLayerLabel(4, true);
    EXPECT_EQ(name(4), "Layer 03") << "numbered by its row";
    // Labelling "Sky" takes a number although the name stays, so repeating it walks the counter up
    // to 10. The loop ends because each call raises the counter.
    while (e->nextLayerNumber() < 10)
        e->makeLayerLabel(3, false);
    // This call takes number 10, which already has two digits and gets no leading zero, and leaves
    // the counter at 11.
    e->makeLayerLabel(2, false);
    EXPECT_EQ(name(2), "Layer 10");
    EXPECT_EQ(e->nextLayerNumber(), 11);
    // The label picture hangs on the layer itself and is found by handle. It has the size of an
    // editor row, 150 by 66.
    ilImage* label = paint().getLayerAttachedImage(
        paint().getLayerHandle(2, kLayersEditorWindowStack), kLayersEditorWindowStack);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(int(label->getWidth()), 150);
    EXPECT_EQ(int(label->getHeight()), 66);
}

TEST_F(TpLayersEditorWindowTest, DoubledPicturesAreLookedForFirstAtScaleTwo) {
    newCanvas(32, 32, 1);
    TpWinLayersEditorController* e = makeEditor();
    ilImageRef plain = e->loadEditorImage(u"PrimeMMBlue.png");
    ASSERT_TRUE(plain);
    EXPECT_EQ(int(plain->getWidth()), 25);
    // The factor is read when a picture is loaded: the same name that gave 25 pixels before gives
    // 50 now, while the picture loaded earlier is unaffected.
    e->setScaleFactor(2);
    ilImageRef doubled = e->loadEditorImage(u"PrimeMMBlue.png");
    ASSERT_TRUE(doubled);
    EXPECT_EQ(int(doubled->getWidth()), 50) << "the @2x form first";
    ilImageRef fallback = e->loadEditorImage(u"system_icon_warning.png");
    ASSERT_TRUE(fallback);
    EXPECT_EQ(int(fallback->getWidth()), 32) << "no @2x form: the plain one";
    EXPECT_FALSE(e->loadEditorImage(u"NoSuchPicture.png"));
    // Back to scale 1, so that the next picture is the plain one and the enlargement measured
    // below comes from scaledCopy alone.
    e->setScaleFactor(1);

    ilImageRef faded = e->loadEditorImage(u"PosBlue.png");
    ilImageRef copy = TpLayersEditorController::scaledCopy(faded.get(), 2.0f);
    ASSERT_TRUE(copy);
    EXPECT_EQ(int(copy->getWidth()), 30);
    EXPECT_EQ(int(copy->getHeight()), 10);
    // fadeImage changes the picture in place, so the old pixel has to be read first.
    const uint32_t before = at(copy.get(), 3, 3);
    TpLayersEditorController::fadeImage(copy.get(), 0.2f);
    // A factor of 0.2 is 51 of 255, and adding 127 before the division rounds to the nearest
    // value. An alpha of 255 becomes (13005 + 127) / 255 = 51, and 128 becomes (6528 + 127) / 255
    // = 26.
    EXPECT_EQ(at(copy.get(), 3, 3) >> 24, ((before >> 24) * 51 + 127) / 255);
}

TEST_F(TpLayersEditorWindowTest, TwelveLayersScrollEightRowsAtATime) {
    newCanvas(32, 32, 12);
    TpWinLayersEditorController* e = makeEditor();
    TpWin32LayersEditorDialog* d = e->dialog();
    ASSERT_NE(d->getHwnd(), nullptr);
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(d->getHwnd(), SB_VERT, &info));
    EXPECT_EQ(info.nMin, 0);
    // The range holds row indices, so 12 layers end at 11. With a page of 8 the highest top row is
    // 11 - 8 + 1 = 4, which is where SB_BOTTOM lands below.
    EXPECT_EQ(info.nMax, 11);
    EXPECT_EQ(info.nPage, 8u);
    EXPECT_EQ(d->row(0)->layerPosition(), 12);
    EXPECT_EQ(d->row(7)->layerPosition(), 5);
    (void)d->onVScroll(SB_BOTTOM, 0, nullptr);
    EXPECT_EQ(d->topRow(), 4);
    // A row shows layer 12 - topRow - row. At top row 4 that is 12 - 4 - 0 = 8 for the first row
    // and 12 - 4 - 7 = 1 for the last.
    EXPECT_EQ(d->row(0)->layerPosition(), 8);
    EXPECT_EQ(d->row(7)->layerPosition(), 1);
    (void)d->onVScroll(SB_LINEUP, 0, nullptr);
    EXPECT_EQ(d->topRow(), 3);
    (void)d->onVScroll(SB_TOP, 0, nullptr);
    EXPECT_EQ(d->topRow(), 0);
}

TEST_F(TpLayersEditorWindowTest, TextLayersGetNoRow) {
    newCanvas(32, 32, 4);
    // The layer is marked before the editor opens, so the first filling of the rows already leaves
    // it out.
    markText(3);
    TpWinLayersEditorController* e = makeEditor();
    TpWin32LayersEditorDialog* d = e->dialog();
    EXPECT_EQ(d->row(0)->layerPosition(), 4);
    EXPECT_EQ(d->row(1)->layerPosition(), 2) << "the rows below move up";
    EXPECT_EQ(d->row(2)->layerPosition(), 1);
    // Three layers are left for the rows. The fourth row object still exists and keeps its window,
    // but the window is hidden.
    EXPECT_FALSE(IsWindowVisible(d->row(3)->getHwnd()));
}

TEST_F(TpLayersEditorWindowTest, ADragMovesItsTargetByRowPitches) {
    newCanvas(32, 32, 5);
    TpWinLayersEditorController* e = makeEditor();
    TpWin32LayersEditorDialog* d = e->dialog();
    // Layer 3 (row 2) dragged: its middle starts at its row's place.
    const int32_t pitch = d->rowPitch();
    // Layer 3 of 5 sits in row 5 - 3 = 2. Its middle is two pitches down, plus the 2 pixel offset
    // of the first row, plus half a row's height.
    const int32_t middle = 2 * pitch + 2 + d->rowWindowHeight() / 2;
    struct Case {
        const char* what;
        // Counted in row pitches, positive upwards, which is also the way layer positions grow.
        double rowsUp;
        int32_t target;
    } cases[] = {
        {"0.4 up stays", 0.4, 3},          {"0.6 up is one up", 0.6, 4},
        {"0.3 down is one down", -0.3, 2}, {"1.7 up is one up", 1.7, 4},
        {"2.2 up is two up", 2.2, 5},      {"far up stops at the top", 9.0, 5},
        {"far down stops at 1", -9.0, 1},
    };
    // The steps are not symmetric and are not plain rounding: 0.4 up stays at 3 while 0.3 down
    // already gives 2, and 1.7 up gives 4 where rounding to the nearest row would give 5. The far
    // cases show the target held between 1 and the layer count.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d->startDrag(3, 10.0f);
        ASSERT_TRUE(d->isDragging());
        // Client y grows downwards, so moving up is subtracted. dragTo takes screen coordinates,
        // hence the conversion before each call.
        POINT p{40, middle - int32_t(c.rowsUp * double(pitch))};
        ClientToScreen(d->getHwnd(), &p);
        d->dragTo(p);
        EXPECT_EQ(d->dragTarget(), c.target);
        // Dropping back on its own place leaves the stack as it was.
        p = POINT{40, middle};
        ClientToScreen(d->getHwnd(), &p);
        d->dragTo(p);
        // The target has to be back at 3 before the drop. Otherwise endDrag would move the layer
        // and the next case would start from another order.
        EXPECT_EQ(d->dragTarget(), 3);
        d->endDrag();
        EXPECT_FALSE(d->isDragging());
    }
    EXPECT_EQ(paint().getLayerCount(kLayersEditorWindowStack), 5);

    // Dropped one row lower, the layer moves down one place.
    paint().setLayerName("Moved", 3, kLayersEditorWindowStack);
    d->startDrag(3, 10.0f);
    // Half a pitch down is enough to reach the row below, in line with the 0.3 case above.
    POINT p{40, middle + pitch / 2};
    ClientToScreen(d->getHwnd(), &p);
    d->dragTo(p);
    EXPECT_EQ(d->dragTarget(), 2);
    d->endDrag();
    // The name travels with the layer, so finding it at position 2 shows that this layer moved and
    // not merely that the order changed. The current index follows it.
    EXPECT_EQ(name(2), "Moved");
    EXPECT_EQ(paint().getCurrentLayerIndex(kLayersEditorWindowStack), 2);
}

TEST_F(TpLayersEditorWindowTest, TheTitleShowsTheOpacityWhileItIsDragged) {
    newCanvas(32, 32, 2);
    TpWinLayersEditorController* e = makeEditor();
    TpWin32LayersEditorDialog* d = e->dialog();
    // Layer 2 is the top of two and therefore the current one, whose opacity the title shows: 0.5
    // reads as 50%.
    paint().setLayerOpacity(0.5f, 2, kLayersEditorWindowStack);
    d->setTitle(true);
    char16_t text[64] = {};
    GetWindowTextW(d->getHwnd(), text, 64);
    EXPECT_EQ(std::u16string(text), u"Layers Opacity - 50%");
    d->setTitle(false);
    GetWindowTextW(d->getHwnd(), text, 64);
    EXPECT_EQ(std::u16string(text), u"Layers");
    // The row's height maps to opacity: 4 pixels from the foot is 0.
    ASSERT_TRUE(e->beginOpacityDrag());
    // Positions are measured from the foot of the row, with a margin of 4 pixels at either end.
    // Full opacity is thus reached at the row height less 4, as the second call shows.
    d->dragOpacity(4, false);
    EXPECT_FLOAT_EQ(paint().getLayerOpacity(2, kLayersEditorWindowStack), 0.0f);
    d->dragOpacity(d->rowWindowHeight() - 4, true);
    EXPECT_FLOAT_EQ(paint().getLayerOpacity(2, kLayersEditorWindowStack), 1.0f);
    // Ending the press is what closes the opacity edit that beginOpacityDrag opened; dragging to
    // the end of the range does not.
    d->endPress();
    EXPECT_FALSE(e->isOpacityEditing());
}

TEST_F(TpLayersEditorWindowTest, WithoutThePaneTheFloatingEditorPerformsTheLayerCommands) {
    newCanvas(32, 32, 3);
    TpWinLayersEditorController* e = makeEditor();
    // The variable belongs to the whole process and would reach later tests, so it is unset at the
    // end. The checks in between are EXPECTs because a failing ASSERT would return before that
    // clean-up.
    setenv("KLV_HIDE_PANE_UI", "1", 1);
    paint().setLayerName("Top", 3, kLayersEditorWindowStack);
    EXPECT_FALSE(TpLayersEditorOperationAction(590, -1, ktString::IString()).perform())
        << "without the pane or an editor nothing adds a layer";
    EXPECT_EQ(paint().getLayerCount(kLayersEditorWindowStack), 3);
    // From here the layer commands find this editor. The registration is a plain pointer and is
    // taken back below, before TearDown destroys the editor.
    setLayersEditorController(e);
    e->requestReorder(3, 1);
    EXPECT_EQ(name(1), "Top") << "the editor moved the layer";
    // The same action that failed above succeeds now; the registered editor is what changed in
    // between.
    EXPECT_TRUE(TpLayersEditorOperationAction(590, -1, ktString::IString()).perform());
    EXPECT_EQ(paint().getLayerCount(kLayersEditorWindowStack), 4) << "the editor added a layer";
    setLayersEditorController(nullptr);
    unsetenv("KLV_HIDE_PANE_UI");
}

namespace {

/// Notes the pictures the editor asks for.
class PictureLog : public TpWinLayersEditorController {
public:
    explicit PictureLog(HWND main) : TpWinLayersEditorController(main) {}
    ilImageRef loadEditorImage(const ktString::IString& name) override {
        names.push_back(name.asUTF8());
        return TpWinLayersEditorController::loadEditorImage(name);
    }
    // Names stay in the order of the requests, repeats included; the test relies on that order for
    // the plate and for the digits.
    std::vector<std::string> names;
};

} // namespace

TEST_F(TpLayersEditorWindowTest, ALabelDrawsTheLastTwoDigitsOfItsNumber) {
    newCanvas(32, 32, 2);
    // This editor is a local that is never shown. Labels are drawn into pictures and need no open
    // dialog.
    PictureLog log(scene.host());
    paint().setLayerName("Sky", 2, kLayersEditorWindowStack);
    // The numbers must rise from case to case, because the counter only goes up. For 123 the
    // pictures are 2 and 3; for 7 there is a single picture without a leading zero, unlike the two
    // digits in a layer's name.
    struct Case {
        int32_t number;
        std::vector<std::string> digits;
    } cases[] = {
        {7, {"Number7Image.png"}},
        {10, {"Number1Image.png", "Number0Image.png"}},
        {123, {"Number2Image.png", "Number3Image.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        while (log.nextLayerNumber() < c.number)
            log.makeLayerLabel(2, false);
        // Walking the counter up has logged pictures too. They are dropped so that the log holds
        // just the label that takes the case's number.
        log.names.clear();
        log.makeLayerLabel(2, false);
        std::vector<std::string> digits;
        for (const std::string& n : log.names)
            if (n.rfind("Number", 0) == 0)
                digits.push_back(n);
        EXPECT_EQ(digits, c.digits);
        ASSERT_FALSE(log.names.empty());
        EXPECT_EQ(log.names.front(), "TextLayerImage.png") << "a paint layer's plate";
    }
    // The digits are drawn: the label is dark where the last one stands.
    ilImage* label = paint().getLayerAttachedImage(
        paint().getLayerHandle(2, kLayersEditorWindowStack), kLayersEditorWindowStack);
    ASSERT_NE(label, nullptr);
    int inked = 0;
    // The label left by the last case is the one for 123. Of the 32 by 64 pixels where its second
    // digit stands, more than 100 must be over half opaque.
    for (int y = 0; y < 64; ++y)
        for (int x = 94; x < 126; ++x)
            inked += (at(label, x, y) >> 24) > 0x80;
    EXPECT_GT(inked, 100);
}

namespace {

// The right and lower edges are exclusive. A fresh Box is empty, with its start far beyond its
// end, so the first pixel sets all four edges and comparing with Box{} asks for no difference at
// all.
struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool operator==(const Box&) const = default;
};

// The bounding box of the pixels that differ between two pictures.
Box differences(ilImage* a, ilImage* b) {
    Box box;
    for (int y = 0; y < int(a->getHeight()); ++y)
        for (int x = 0; x < int(a->getWidth()); ++x)
            if (at(a, x, y) != at(b, x, y)) {
                box.x0 = std::min(box.x0, x);
                box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x + 1);
                box.y1 = std::max(box.y1, y + 1);
            }
    return box;
}

} // namespace

TEST_F(TpLayersEditorWindowTest, PaneRowsMarkLockedTextAnd3DLayers) {
    newCanvas(32, 32, 2);
    TpWinLayersEditorController* e = makeEditor();
    // A row whose thumbnail shows (the preference's default), marked so.
    const int32_t handle = paint().getLayerHandle(1, kLayersEditorWindowStack);
    // The unmarked row is drawn before anything is changed and serves as the reference for each
    // case and for the final check.
    ilImageRef plain = e->renderPaneRow(1, false, false, false);
    ASSERT_TRUE(plain);
    const int W = int(plain->getWidth()), H = int(plain->getHeight());
    ilImageRef lock = e->lockOverlayImage(true, false);
    ilImageRef transparency = e->lockOverlayImage(false, true);
    ilImageRef text = e->loadEditorImage(u"TextOverlayImage.png");
    ilImageRef threeD = e->loadEditorImage(u"3DOverlayImage.png");
    ASSERT_TRUE(lock && transparency && text && threeD);
    // An empty box fails at the first condition, so a mark that isn't drawn doesn't pass. The rest
    // requires that nothing outside the mark's own rectangle has changed.
    auto within = [](const Box& d, int x, int y, ilImage* mark) {
        return d.x1 > d.x0 && d.x0 >= x && d.y0 >= y && d.x1 <= x + int(mark->getWidth()) &&
               d.y1 <= y + int(mark->getHeight());
    };
    const uint32_t flags = paint().getLayerFlags(handle, kLayersEditorWindowStack);
    // Locks sit 4 pixels from the right edge, the text mark is centred in the height, and the 3D
    // mark is at 5,5. In the last case a lock drawn as well would stretch the box to the right and
    // fail the check.
    struct Case {
        const char* what;
        bool locked, transparencyLocked;
        uint32_t extraFlags;
        ilImage* mark;
        int x, y;
    } cases[] = {
        {"locked", true, false, 0, lock.get(), W - int(lock->getWidth()) - 4, 5},
        {"transparency locked", false, true, 0, transparency.get(),
         W - int(transparency->getWidth()) - 4, 5},
        {"text", false, false, 0x4, text.get(), 5, (H - int(text->getHeight())) / 2},
        {"3D and locked: the 3D mark only", true, false, 0x2, threeD.get(), 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The locks are set before the flags, because a layer that is already 3D would keep the
        // lock it has and the last case would not get its locked state.
        paint().setLayerLocked(c.locked, 1, kLayersEditorWindowStack);
        paint().setLayerPreserveTransparency(c.transparencyLocked ? 1 : 0, 1,
                                             kLayersEditorWindowStack);
        paint().setLayerFlags(flags | c.extraFlags, handle);
        ilImageRef marked = e->renderPaneRow(1, false, false, false);
        const Box d = differences(plain.get(), marked.get());
        EXPECT_TRUE(within(d, c.x, c.y, c.mark))
            << d.x0 << "," << d.y0 << " - " << d.x1 << "," << d.y1;
    }
    // A 3D layer keeps its lock: the flags go back first.
    paint().setLayerFlags(flags, handle);
    paint().setLayerLocked(false, 1, kLayersEditorWindowStack);
    paint().setLayerPreserveTransparency(0, 1, kLayersEditorWindowStack);
    EXPECT_FALSE(paint().isLayerLocked(1, kLayersEditorWindowStack));
    EXPECT_EQ(paint().getLayerPreserveTransparency(1, kLayersEditorWindowStack), 0);
    EXPECT_EQ(paint().getLayerFlags(handle, kLayersEditorWindowStack), flags);
    // With flags and locks back, the row must match the reference pixel for pixel, so no mark is
    // left behind.
    EXPECT_EQ(differences(plain.get(), e->renderPaneRow(1, false, false, false).get()), Box{});
}

TEST_F(TpLayersEditorWindowTest, APaneRowWithoutItsThumbnailShowsTheLabelPicture) {
    newCanvas(32, 32, 2);
    TpWinLayersEditorController* e = makeEditor();
    const int32_t handle = paint().getLayerHandle(1, kLayersEditorWindowStack);
    ilImageRef thumbnailRow = e->renderPaneRow(1, false, false, false);
    // Clearing bit 0x20 turns the thumbnail off for this layer alone; the other flags stay.
    paint().setLayerFlags(paint().getLayerFlags(handle, kLayersEditorWindowStack) & ~0x20u, handle);
    ilImageRef labelRow = e->renderPaneRow(1, false, false, false);
    // Asked for after the row is drawn, since drawing is what makes the label. The layer keeps the
    // picture, so the pointer isn't released here.
    ilImage* label = paint().getLayerAttachedImage(handle, kLayersEditorWindowStack);
    ASSERT_NE(label, nullptr) << "made on the first draw";
    // The label stands at the row's corner: its opaque pixels are the row's.
    int opaque = 0, same = 0;
    for (int y = 0; y < int(label->getHeight()); ++y)
        for (int x = 0; x < std::min(int(label->getWidth()), 150); ++x)
            if ((at(label, x, y) >> 24) == 0xFF) {
                ++opaque;
                same += at(labelRow.get(), x, y) == at(label, x, y);
            }
    // A minimum number of opaque pixels keeps the next check from passing on a nearly empty label.
    // Nine tenths must then match, which leaves room for row parts drawn over the label.
    EXPECT_GT(opaque, 500);
    EXPECT_GT(same, opaque * 9 / 10);
    EXPECT_NE(differences(thumbnailRow.get(), labelRow.get()), Box{});
}

namespace {

// Delivers what is due now, timers included, without waiting.
void deliverDue() {
    MSG msg;
    for (int i = 0; i < 200 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// The clock starts at 1000 ms, which the messages below subtract again. As a scoped object it
// gives the real clock back even when a failing ASSERT leaves the test early.
struct VirtualClock {
    VirtualClock() { platUseVirtualClock(true, 1000); }
    ~VirtualClock() { platUseVirtualClock(false); }
};

} // namespace

TEST_F(TpLayersEditorWindowTest, ARowDraggedAboveTheListScrollsItOneRowEvery300Milliseconds) {
    // Set up before the editor is made, so that its timers run on the virtual clock from the
    // start.
    VirtualClock clock;
    newCanvas(32, 32, 12);
    TpWinLayersEditorController* e = makeEditor();
    TpWin32LayersEditorDialog* d = e->dialog();
    ASSERT_FALSE(d->isPixelScrolling());
    (void)d->onVScroll(SB_BOTTOM, 0, nullptr);
    ASSERT_EQ(d->topRow(), 4);
    deliverDue();

    // Layer 8 heads for the window's top edge and past it.
    d->startDrag(8, 10.0f);
    POINT above{40, -20};
    ClientToScreen(d->getHwnd(), &above);
    d->dragTo(above);
    // The times add up to 0, 299, 300, 600, 750, 900, 1200 and 1500 ms. The list moves at 300,
    // 600, 900 and 1200; 299 and 750 show that nothing happens between ticks, and 1500 that it
    // stops at row 0.
    struct Step {
        uint64_t ms;
        int32_t topRow;
    } steps[] = {{0, 4}, {299, 4}, {1, 3}, {300, 2}, {150, 2}, {150, 1}, {300, 0}, {300, 0}};
    for (const Step& s : steps) {
        platAdvanceVirtualClock(s.ms);
        deliverDue();
        EXPECT_EQ(d->topRow(), s.topRow) << "after " << platClockNow() - 1000 << " ms";
    }
    EXPECT_EQ(d->row(0)->layerPosition(), 12) << "the rows follow the scroll";

    // Back inside the list: no more scrolling; the drop ends the timer.
    (void)d->onVScroll(SB_LINEDOWN, 0, nullptr);
    ASSERT_EQ(d->topRow(), 1);
    // One pitch and 10 pixels down is within the second row. The 600 ms that follow would be two
    // more ticks if the scrolling went on.
    POINT inside{40, d->rowPitch() + 10};
    ClientToScreen(d->getHwnd(), &inside);
    d->dragTo(inside);
    platAdvanceVirtualClock(600);
    deliverDue();
    EXPECT_EQ(d->topRow(), 1);
    d->endDrag();
    // The point was turned into screen coordinates earlier, so it must not be converted a second
    // time.
    POINT again = above;
    d->dragTo(again);
    platAdvanceVirtualClock(900);
    deliverDue();
    EXPECT_EQ(d->topRow(), 1) << "no drag, no scrolling";
}
