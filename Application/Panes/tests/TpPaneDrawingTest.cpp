// The pane's update walk painting its items into the walk's target image.
#include "Application/Panes/TpPane.h"
#include "Application/Panes/TpPaneImage.h"

#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIGenericLayoutItemRep.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUIImageDrawing.h"
#include "Components/UI/ktUIRootWindowLayout.h"
#include "Components/UI/ktUIWindowLayoutItem.h"
#include "Components/UI/ktUIWindowUpdateContext.h"

#include <gtest/gtest.h>

#include <vector>

using Rect = ktUI::Rectangle;

namespace {

constexpr uint32_t kBackdrop = 0xFF102030;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;

/// A pane with its items and a target of width x height device pixels,
/// filled with the backdrop before each walk.
struct DrawScene {
    DrawScene(int width, int height)
        : w(width), h(height), pixels(size_t(width) * size_t(height), kBackdrop) {
        pane = new TpPane;
        target = ktUI::imageFromPixels(w, h, pixels.data());
    }
    ktUI::WindowLayoutItem* colourItem(const Rect& r, int red, int green, int blue) {
        kt::RefPtr<ktUI::WindowLayoutItem> item(new ktUI::WindowLayoutItem("colour"));
        item->setGeometry(r);
        auto* rep = new ktUI::WindowLayoutItemRep("colourRep");
        rep->setColor(new ktUI::Color(red, green, blue, 255));
        item->setRep(rep);
        pane->rootLayout()->append(item.get());
        return item.get();
    }
    ktUI::WindowLayoutItem* imageItem(const Rect& r, int pw, int ph, uint32_t argb) {
        pictures.emplace_back(size_t(pw) * size_t(ph), argb);
        kt::RefPtr<ktUI::Image> picture = ktUI::imageFromPixels(pw, ph, pictures.back().data());
        kt::RefPtr<ktUI::WindowLayoutItem> item(new ktUI::WindowLayoutItem("image"));
        item->setGeometry(r);
        auto* rep = new ktUI::GenericLayoutItemRep("imageRep");
        rep->setImages(picture.get(), nullptr, nullptr, nullptr);
        item->setRep(rep);
        pane->rootLayout()->append(item.get());
        return item.get();
    }
    void walk(const std::vector<Rect>& dirty) {
        std::fill(pixels.begin(), pixels.end(), kBackdrop);
        kt::RefPtr<ktUI::WindowUpdateContext> context(
            new ktUI::WindowUpdateContext(pane.get(), target.get()));
        for (const Rect& r : dirty)
            context->dirtyRects.pushBack(r);
        pane->visit(*context);
    }
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(w) + size_t(x)]; }
    /// How many pixels of the device rectangle hold the colour.
    int count(int x0, int y0, int x1, int y1, uint32_t argb) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += at(x, y) == argb;
        return n;
    }

    int w, h;
    std::vector<uint32_t> pixels;
    std::vector<std::vector<uint32_t>> pictures;
    kt::RefPtr<TpPane> pane;
    kt::RefPtr<ktUI::Image> target;
};

} // namespace

// Without dirty rectangles every visible item is painted whole; hidden
// looks and invisible items are never painted.
TEST(TpPaneDrawing, HiddenAndInvisibleItemsAreNotPainted) {
    DrawScene scene(60, 20);
    scene.colourItem(Rect(0, 0, 20, 20), 255, 0, 0);
    ktUI::WindowLayoutItem* hidden = scene.colourItem(Rect(20, 0, 20, 20), 0, 255, 0);
    hidden->rep()->setHidden(true);
    ktUI::WindowLayoutItem* invisible = scene.colourItem(Rect(40, 0, 20, 20), 0, 255, 0);
    invisible->setVisible(false);
    for (bool wholePane : {true, false}) {
        SCOPED_TRACE(wholePane);
        scene.walk(wholePane ? std::vector<Rect>{} : std::vector<Rect>{Rect(0, 0, 60, 20)});
        EXPECT_EQ(scene.count(0, 0, 20, 20, kRed), 400);
        EXPECT_EQ(scene.count(20, 0, 60, 20, kBackdrop), 800);
    }
}

// A dirty rectangle paints the part of an item it covers, in item
// coordinates; an overlap of half a unit or less along an edge paints
// nothing of it.
TEST(TpPaneDrawing, DirtyRectanglesClipThePainting) {
    DrawScene scene(60, 40);
    scene.colourItem(Rect(10, 10, 20, 20), 255, 0, 0);
    struct Case {
        const char* what;
        Rect dirty;
        int painted;
    } cases[] = {
        {"touching the right edge", Rect(29.5, 10, 10, 20), 0},
        {"touching the top edge", Rect(10, 29.6, 20, 10), 0},
        {"a column beyond half a unit", Rect(29.3, 10, 10, 20), 20},
        {"the left half", Rect(0, 0, 20, 40), 200},
        {"inside", Rect(12, 12, 4, 5), 20},
        {"elsewhere", Rect(40, 0, 10, 10), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene.walk({c.dirty});
        EXPECT_EQ(scene.count(0, 0, 60, 40, kRed), c.painted);
    }
}

// Only the items a dirty rectangle reaches are redrawn; the rest of the
// target keeps what it held.
TEST(TpPaneDrawing, OnlyDirtyItemsAreRedrawn) {
    DrawScene scene(60, 20);
    scene.colourItem(Rect(0, 0, 20, 20), 255, 0, 0);
    scene.colourItem(Rect(40, 0, 20, 20), 0, 255, 0);
    scene.walk({Rect(40, 0, 20, 20)});
    EXPECT_EQ(scene.count(0, 0, 20, 20, kBackdrop), 400);
    EXPECT_EQ(scene.count(40, 0, 60, 20, kGreen), 400);
}

// An item partly left of the pane is painted over the part that shows.
TEST(TpPaneDrawing, ItemsAtNegativeXArePainted) {
    DrawScene scene(40, 20);
    scene.colourItem(Rect(-5, 0, 10, 20), 255, 0, 0);
    scene.colourItem(Rect(-30, 0, 10, 20), 0, 255, 0);
    scene.walk({});
    EXPECT_EQ(scene.count(0, 0, 5, 20, kRed), 100);
    EXPECT_EQ(scene.count(0, 0, 40, 20, kGreen), 0) << "the item wholly left of the pane";
}

// At the scale 1.5 untiled pictures are placed at the whole scale 2 (the
// pictures come in whole multiples) while colour fills follow 1.5.
TEST(TpPaneDrawing, PicturesUseTheWholeScaleAndFillsTheExactOne) {
    DrawScene scene(80, 40);
    scene.pane->setScaleFactor(1.5f);
    scene.imageItem(Rect(10, 5, 4, 4), 8, 8, kRed);
    scene.colourItem(Rect(20, 5, 4, 4), 0, 255, 0);
    scene.walk({});
    EXPECT_EQ(scene.count(20, 10, 28, 18, kRed), 64);
    EXPECT_EQ(scene.count(0, 0, 80, 40, kRed), 64);
    EXPECT_EQ(scene.count(30, 8, 36, 14, kGreen), 36);
    EXPECT_EQ(scene.count(0, 0, 80, 40, kGreen), 36);
}
