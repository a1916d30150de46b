/*
 * Checks how a layout item's representation chooses its look and when that look takes effect.
 * Images and colours are set per state, and a state without its own uses that of state 0. Setters
 * change only what the representation would show next and mark it dirty; an update walk over the
 * visible item then copies the choice into the current image and colour and clears the mark. The
 * last test covers image sizes in pixels and logical units and the reference an image keeps on its
 * pixels.
 */
#include "Components/UI/ktUIGenericLayoutItemRep.h"

#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUIPanelWindow.h"
#include "Components/UI/ktUIRootWindowLayout.h"
#include "Components/UI/ktUIWindowNativeLayoutItemRep.h"
#include "Components/UI/ktUIWindowUpdateContext.h"

#include <gtest/gtest.h>

using ktUI::GenericLayoutItemRep;

namespace {

// Makes an image with four 8-bit channels at scale 1. The pixels do not matter to these tests,
// which compare only identity and size.
kt::RefPtr<ktUI::Image> blankImage(int w, int h) {
    return kt::RefPtr<ktUI::Image>(new ktUI::Image(
        new ilDKMemoryImg(ilSize(w, h, 1, 4), DataType::UChar, DimensionOrder::Interleaved), 1.0f));
}

/// Runs an update walk over one item, as a window's painting does.
void updateWalk(ktUI::WindowLayoutItem* item) {
    // The walk needs neither of the two objects the context can be given, so the tests can run it
    // without a real window.
    kt::RefPtr<ktUI::WindowUpdateContext> context(new ktUI::WindowUpdateContext(nullptr, nullptr));
    item->visit(*context);
}

} // namespace

TEST(ktUIGenericLayoutItemRep, StatesFallBackToTheNormalLook) {
    kt::RefPtr<GenericLayoutItemRep> rep(new GenericLayoutItemRep("button"));
    kt::RefPtr<ktUI::WindowLayoutItem> item(new ktUI::WindowLayoutItem("button"));
    item->setRep(rep.get());
    kt::RefPtr<ktUI::Image> normal = blankImage(2, 2), pressed = blankImage(3, 3);
    kt::RefPtr<ktUI::Color> grey, red;
    ktUI::makeColor(grey, 128, 128, 128, 255);
    ktUI::makeColor(red, 255, 0, 0, 255);
    // The four places are states 0 to 3. Images are given for 0 and 2 and colours for 0 and 3, so
    // the table shows that image and colour fall back independently: state 2 has its own image but
    // the normal colour.
    rep->setImages(normal.get(), nullptr, pressed.get(), nullptr);
    rep->setColors(grey.get(), nullptr, nullptr, red.get());

    struct Case {
        int state;
        ktUI::Image* image;
        ktUI::Color* color;
    };
    const Case cases[] = {{0, normal.get(), grey.get()},
                          {1, normal.get(), grey.get()},
                          {2, pressed.get(), grey.get()},
                          {3, normal.get(), red.get()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        rep->setState(c.state);
        // The current choice follows the state at once, while image() and color() follow only
        // after the walk below.
        EXPECT_EQ(rep->currentImage(), c.image);
        EXPECT_EQ(rep->currentColor(), c.color);
        updateWalk(item.get());
        EXPECT_EQ(rep->image(), c.image);
        EXPECT_EQ(rep->color(), c.color);
        EXPECT_FALSE(rep->isDirty());
    }
    // The loop ends in state 3, which is the disabled state.
    EXPECT_TRUE(rep->isDisabled());
}

TEST(ktUIGenericLayoutItemRep, DirtyMarksAndTheUpdateWalk) {
    kt::RefPtr<GenericLayoutItemRep> rep(new GenericLayoutItemRep("icon"));
    kt::RefPtr<ktUI::WindowLayoutItem> item(new ktUI::WindowLayoutItem("icon"));
    item->setRep(rep.get());
    // A new representation starts dirty, so the first walk picks up its look even if nothing was
    // set.
    EXPECT_TRUE(rep->isDirty());
    EXPECT_TRUE(rep->isGeneric());
    EXPECT_EQ(ktUI::asGenericRep(rep.get()), rep.get());
    updateWalk(item.get());
    EXPECT_FALSE(rep->isDirty());

    // The same state again is no change; disabling moves to state 3.
    rep->setState(0);
    EXPECT_FALSE(rep->isDirty());
    rep->setDisabled(true);
    EXPECT_EQ(rep->state(), 3);
    EXPECT_TRUE(rep->isDirty());
    updateWalk(item.get());
    // It was not hidden, so this is no change and leaves no mark.
    rep->setHidden(false);
    EXPECT_FALSE(rep->isDirty());
    rep->setHidden(true);
    EXPECT_TRUE(rep->isDirty());
    rep->setDisabled(false);
    EXPECT_EQ(rep->state(), 0);

    // New images show only after the next update walk, and only for a
    // visible item.
    kt::RefPtr<ktUI::Image> first = blankImage(1, 1), second = blankImage(1, 1);
    rep->setImages(first.get(), nullptr, nullptr, nullptr);
    // The representation is still marked hidden from above, yet the walk updates it. It is the
    // item's visibility, switched further down, that holds an update back.
    updateWalk(item.get());
    EXPECT_EQ(rep->image(), first.get());
    rep->setImages(second.get(), nullptr, nullptr, nullptr);
    EXPECT_EQ(rep->image(), first.get());
    item->setVisible(false);
    updateWalk(item.get());
    EXPECT_EQ(rep->image(), first.get());
    item->setVisible(true);
    // The image set while the old one was showing was kept, so the first walk after the item is
    // visible again picks it up.
    updateWalk(item.get());
    EXPECT_EQ(rep->image(), second.get());

    // Reset drops the current look and the state images, not the colours.
    kt::RefPtr<ktUI::Color> blue;
    ktUI::makeColor(blue, 0, 0, 255, 255);
    rep->setColors(blue.get(), nullptr, nullptr, nullptr);
    rep->reset();
    EXPECT_EQ(rep->image(), nullptr);
    EXPECT_EQ(rep->color(), nullptr);
    EXPECT_EQ(rep->currentImage(), nullptr);
    EXPECT_EQ(rep->currentColor(), blue.get());
    // Only the test's own reference is left: reset released both the image being shown and the one
    // stored for state 0.
    EXPECT_EQ(second->refCount(), 1);
}

TEST(ktUIGenericLayoutItemRep, WrapsImageLibraryImagesAtScaleOne) {
    kt::RefPtr<GenericLayoutItemRep> rep(new GenericLayoutItemRep("wrapped"));
    ilImageRef plain(
        new ilDKMemoryImg(ilSize(4, 6, 1, 4), DataType::UChar, DimensionOrder::Interleaved));
    rep->setIlImages(plain.get(), nullptr, nullptr, nullptr);
    ASSERT_NE(rep->stateImage(0), nullptr);
    // A null library image gets no wrapper, so the state stays empty instead of holding an image
    // without pixels.
    EXPECT_EQ(rep->stateImage(1), nullptr);
    EXPECT_EQ(rep->stateImage(0)->ilImage(), plain.get());
    EXPECT_EQ(rep->stateImage(0)->scale(), 1.0f);
    EXPECT_EQ(rep->stateImage(0)->width(), 4);
    rep->setImageMode(GenericLayoutItemRep::Tile);
    EXPECT_TRUE(rep->tilesImage());
    EXPECT_FALSE(rep->drawsImageOnce());

    kt::RefPtr<ktUI::WindowNativeLayoutItemRep> native(
        new ktUI::WindowNativeLayoutItemRep("native"));
    EXPECT_EQ(ktUI::asGenericRep(native.get()), nullptr);
    // An item has no native nature of its own; the answer comes from the representation it is
    // given.
    kt::RefPtr<ktUI::WindowLayoutItem> item(new ktUI::WindowLayoutItem("edit"));
    EXPECT_FALSE(item->isNative());
    item->setRep(native.get());
    EXPECT_TRUE(item->isNative());
}

TEST(ktUIImage, SizesInPixelsAndLogicalUnits) {
    struct Case {
        int w, h;
        float scale;
        int lw, lh;
    };
    // Logical sizes are pixels divided by scale, with halves going up: 41 / 2 = 20.5 gives 21, and
    // 1 / 2 gives 1, so a one-pixel image does not shrink to nothing.
    const Case cases[] = {{40, 20, 1.0f, 40, 20}, {41, 21, 2.0f, 21, 11}, {3, 1, 2.0f, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " at " << c.scale);
        kt::RefPtr<ktUI::Image> image(new ktUI::Image(
            new ilDKMemoryImg(ilSize(c.w, c.h, 1, 4), DataType::UChar, DimensionOrder::Interleaved),
            c.scale));
        EXPECT_EQ(image->width(), c.w);
        EXPECT_EQ(image->height(), c.h);
        EXPECT_EQ(image->logicalWidth(), c.lw);
        EXPECT_EQ(image->logicalHeight(), c.lh);
    }
    kt::RefPtr<ktUI::Image> none(new ktUI::Image(nullptr, 1.0f));
    // Without pixels the size is -1, which callers can tell from an image that is really 0 wide.
    EXPECT_EQ(none->width(), -1);
    EXPECT_EQ(none->height(), -1);
    ilImageRef held(
        new ilDKMemoryImg(ilSize(2, 2, 1, 4), DataType::UChar, DimensionOrder::Interleaved));
    none->setIlImage(held.get());
    // Setting the same image again must not add a second reference: the count is 2, one for held
    // and one for the toolkit image.
    none->setIlImage(held.get());
    EXPECT_EQ(held->refCount, 2);
    none.reset();
    EXPECT_EQ(held->refCount, 1);
}
