// The pane looks made of named pictures of the program's pack, and the
// pane scroll bar's pictures per part.
#include "Application/Panes/TpMultiStateGenericItemRep.h"
#include "Application/Panes/TpPaneGenericItemRep.h"
#include "Application/Panes/TpPaneItemColorRep.h"
#include "Application/Panes/TpPaneItemImageRep.h"
#include "Application/Panes/TpPaneScrollBar.h"

#include "Components/Base/Utility/ktColor.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUIWindowLayoutItem.h"

#include <gtest/gtest.h>

#include <string>

using ktString::IString;

namespace {

/// The program's pack as the resources for one test.
struct ProgramPack {
    // The destructor takes the pack away again even when a failed ASSERT leaves the test early.
    // Declared first in a test, the pack is destroyed last, so it outlasts the looks that read
    // from it.
    ProgramPack() { platSetProgramFileName(KT_PROGRAM_FILE); }
    ~ProgramPack() { platSetProgramFileName(nullptr); }
};

// A null image gives -2, which cannot equal a real width, so a missing picture fails the
// comparison instead of being dereferenced.
int widthOf(ktUI::Image* image) {
    return image ? image->width() : -2;
}

} // namespace

// The close button's look shows the over picture when over or pressed and
// the plain one otherwise; setting the same names again reads nothing and
// dirties nothing, and a changed name is read only when its state shows.
TEST(TpPaneItemImageRep, StatePicturesAreReadWhenTheirStateShows) {
    ProgramPack pack;
    // The four names go with the states 0 to 3 in order: normal, over, pressed and disabled. Over
    // and pressed deliberately share a file name here.
    kt::RefPtr<TpPaneItemImageRep> rep(new TpPaneItemImageRep(
        -1, u"pane_close.png", u"pane_close_over.png", u"pane_close_over.png", u"pane_close.png"));
    // The name is built from the class name, a dot and the number passed in, sign included.
    EXPECT_EQ(std::string(rep->name().asChar()), "TpPaneItemImageRep.-1");
    ktUI::Image* shown[4] = {};
    for (int state = 0; state < 4; ++state) {
        rep->setState(state);
        // setState only chooses the state; image() is read after an update, which works here with
        // a null context.
        rep->update(nullptr);
        shown[state] = rep->image();
        ASSERT_NE(shown[state], nullptr);
        EXPECT_EQ(shown[state]->width(), 13);
    }
    // States 1 and 2 name the same file, yet their pixel images differ, so pictures are not shared
    // by name.
    EXPECT_EQ(shown[1]->ilImage() == shown[2]->ilImage(), false) << "each state reads its own copy";
    // Going back to state 0 and updating leaves the look clean, so the next dirty check shows the
    // effect of setStateImageNames alone.
    rep->setState(0);
    rep->update(nullptr);
    ASSERT_FALSE(rep->isDirty());
    rep->setStateImageNames(u"pane_close.png", u"pane_close_over.png", u"pane_close_over.png",
                            u"pane_close.png");
    EXPECT_FALSE(rep->isDirty());
    EXPECT_EQ(rep->imageForState(2), shown[2]);
    // Only the third name differs, so state 2 alone gives up its picture. State 1 must still
    // return the pointer it held before.
    rep->setStateImageNames(u"pane_close.png", u"pane_close_over.png", u"no_such_picture.png",
                            u"pane_close.png");
    EXPECT_TRUE(rep->isDirty());
    EXPECT_EQ(rep->imageForState(1), shown[1]);
    // An unreadable name still yields an Image object, but one whose ilImage() is null. A null
    // test on the look's picture therefore does not reveal a missing file.
    ktUI::Image* missing = rep->imageForState(2);
    ASSERT_NE(missing, nullptr);
    EXPECT_NE(missing, shown[2]);
    EXPECT_EQ(missing->ilImage(), nullptr) << "a missing picture shows nothing";
    // After a reset every state reads again.
    rep->reset();
    // No names were set again in between, so the changed pointer comes from reset() letting go of
    // the picture held for state 0.
    EXPECT_NE(rep->imageForState(0), shown[0]);
}

// A state without a name shows nothing in an image look, and the normal
// picture (once read) in a generic one.
TEST(TpPaneGenericItemRep, AStateWithoutANameFallsBackToTheNormalPicture) {
    ProgramPack pack;
    // States 1 to 3 have empty names, and this kind of look has no fallback: state 1 gives a null
    // image although the normal state has a name.
    kt::RefPtr<TpPaneItemImageRep> image(
        new TpPaneItemImageRep(3, u"pane_close.png", u"", u"", u""));
    image->setState(1);
    image->update(nullptr);
    EXPECT_EQ(image->image(), nullptr);

    kt::RefPtr<TpPaneGenericItemRep> generic(new TpPaneGenericItemRep("generic"));
    generic->setStateImageNames(u"scrollbar_up.png", u"", u"scrollbar_up_pressed.png", u"");
    generic->setState(1);
    // The fallback takes what state 0 already holds and does not read the normal picture itself.
    // State 0 has not been shown yet, so there is nothing to fall back on.
    EXPECT_EQ(generic->currentImage(), nullptr) << "the normal picture was never read";
    generic->setState(0);
    generic->update(nullptr);
    ASSERT_NE(generic->image(), nullptr);
    ktUI::Image* normal = generic->image();
    generic->setState(1);
    generic->update(nullptr);
    // Equal pointers mean that state 1 borrows the normal picture itself, not a second copy of it.
    EXPECT_EQ(generic->image(), normal);
    // State 2 has a name of its own, so the fallback must not apply even though the normal picture
    // is now loaded.
    generic->setState(2);
    generic->update(nullptr);
    EXPECT_NE(generic->image(), normal);
    EXPECT_EQ(widthOf(generic->image()), 14);
}

// A colour look holds the bytes of its colour in every state.
TEST(TpPaneItemColorRep, ColourComponentsBecomeRoundedBytes) {
    // The component 0.5 is the telling one: 0.5 * 255 = 127.5, which rounds to 128, while cutting
    // off the fraction would give 127.
    kt::RefPtr<TpPaneItemColorRep> rep(new TpPaneItemColorRep(5, ktColor(1.0f, 0.5f, 0.0f, 1.0f)));
    for (int state = 0; state < 4; ++state) {
        SCOPED_TRACE(state);
        rep->setState(state);
        rep->update(nullptr);
        ASSERT_NE(rep->color(), nullptr);
        int c[4];
        rep->color()->components(c);
        EXPECT_EQ(c[0], 255);
        EXPECT_EQ(c[1], 128);
        EXPECT_EQ(c[2], 0);
        EXPECT_EQ(c[3], 255);
    }
}

// Selecting a variant shows that variant's pictures and colours for the
// current state.
TEST(TpMultiStateGenericItemRep, TheSelectedVariantShows) {
    ProgramPack pack;
    kt::RefPtr<TpMultiStateGenericItemRep> rep(new TpMultiStateGenericItemRep("title"));
    // The first index is the variant and the second the state. The two variants share no file
    // name, so a name read back identifies its variant.
    const char16_t* names[2][4] = {
        {u"scrollbar_up.png", u"scrollbar_up_over.png", u"scrollbar_up_pressed.png", u""},
        {u"scrollbar_left.png", u"scrollbar_left_over.png", u"scrollbar_left_pressed.png", u""}};
    kt::RefPtr<ktUI::Color> colours[2] = {new ktUI::Color(1, 2, 3, 255),
                                          new ktUI::Color(4, 5, 6, 255)};
    for (int v = 0; v < 2; ++v) {
        // No reference to the set is kept here; it lives on through the look it is added to.
        auto* set = new TpPaneGenericItemRep("variant");
        set->setStateImageNames(names[v][0], names[v][1], names[v][2], names[v][3]);
        // Colours are given per state as well, and only the third place is filled. The test
        // therefore has to look at state 2 to see one.
        set->setColors(nullptr, nullptr, colours[v].get(), nullptr);
        rep->addStateSet(set);
    }
    // Variants are numbered in the order they were added, so 0 is the "up" set and 1 the "left"
    // set.
    rep->selectStateSet(0);
    rep->setState(2);
    rep->update(nullptr);
    ASSERT_NE(rep->image(), nullptr);
    ktUI::Image* first = rep->image();
    EXPECT_EQ(rep->color(), colours[0].get());
    // The state is not set again: state 2 carries over to the new variant, and the update brings
    // in that variant's picture and colour.
    rep->selectStateSet(1);
    rep->update(nullptr);
    EXPECT_NE(rep->image(), first);
    EXPECT_EQ(rep->color(), colours[1].get());
    // The names asked of the outer look are those of the selected variant, here the second.
    EXPECT_EQ(rep->stateImageName(2), IString(u"scrollbar_left_pressed.png"));
    // The helper returns the same object for a look with variants and null for a plain pane look,
    // so callers can use the result as a test.
    EXPECT_EQ(asMultiStateGenericItemRep(rep.get()), rep.get());
    kt::RefPtr<TpPaneGenericItemRep> plain(new TpPaneGenericItemRep("plain"));
    EXPECT_EQ(asMultiStateGenericItemRep(plain.get()), nullptr);
}

// Every part of the pane scroll bar gets the pictures of its orientation;
// the background, track and thumb middle are tiled.
TEST(TpPaneScrollBar, EachPartGetsThePicturesOfItsOrientation) {
    struct Part {
        const char* what;
        // A lambda converts to this pointer only if its return type matches exactly. That is why
        // the entries for the bar and the track spell out the base item type.
        ktUI::WindowLayoutItem* (*of)(TpPaneScrollBar&);
        // Both arrays are indexed by state, 0 to 3. Only the two arrows have a disabled picture of
        // their own; the other parts repeat their normal one.
        const char16_t* vertical[4];
        const char16_t* horizontal[4];
        bool tiled;
    } parts[] = {
        {"bar",
         [](TpPaneScrollBar& b) -> ktUI::WindowLayoutItem* { return &b; },
         {u"scrollbar_v_bkg.png", u"scrollbar_v_bkg.png", u"scrollbar_v_bkg_pressed.png",
          u"scrollbar_v_bkg.png"},
         {u"scrollbar_h_bkg.png", u"scrollbar_h_bkg.png", u"scrollbar_h_bkg_pressed.png",
          u"scrollbar_h_bkg.png"},
         true},
        {"home",
         [](TpPaneScrollBar& b) { return b.homeArrow(); },
         {u"scrollbar_up.png", u"scrollbar_up_over.png", u"scrollbar_up_pressed.png",
          u"scrollbar_up_disabled.png"},
         {u"scrollbar_left.png", u"scrollbar_left_over.png", u"scrollbar_left_pressed.png",
          u"scrollbar_left_disabled.png"},
         false},
        {"end",
         [](TpPaneScrollBar& b) { return b.endArrow(); },
         {u"scrollbar_down.png", u"scrollbar_down_over.png", u"scrollbar_down_pressed.png",
          u"scrollbar_down_disabled.png"},
         {u"scrollbar_right.png", u"scrollbar_right_over.png", u"scrollbar_right_pressed.png",
          u"scrollbar_right_disabled.png"},
         false},
        {"track",
         [](TpPaneScrollBar& b) -> ktUI::WindowLayoutItem* { return b.track(); },
         {u"scrollbar_v_bkg.png", u"scrollbar_v_bkg.png", u"scrollbar_v_bkg_pressed.png",
          u"scrollbar_v_bkg.png"},
         {u"scrollbar_h_bkg.png", u"scrollbar_h_bkg.png", u"scrollbar_h_bkg_pressed.png",
          u"scrollbar_h_bkg.png"},
         true},
        {"thumb begin",
         [](TpPaneScrollBar& b) { return b.thumbBegin(); },
         {u"scrollbar_vdrg_top.png", u"scrollbar_vdrg_top_over.png",
          u"scrollbar_vdrg_top_pressed.png", u"scrollbar_vdrg_top.png"},
         {u"scrollbar_hdrg_left.png", u"scrollbar_hdrg_left_over.png",
          u"scrollbar_hdrg_left_pressed.png", u"scrollbar_hdrg_left.png"},
         false},
        {"thumb middle",
         [](TpPaneScrollBar& b) { return b.thumbMiddle(); },
         {u"scrollbar_vdrg_mid.png", u"scrollbar_vdrg_mid_over.png",
          u"scrollbar_vdrg_mid_pressed.png", u"scrollbar_vdrg_mid.png"},
         {u"scrollbar_hdrg_mid.png", u"scrollbar_hdrg_mid_over.png",
          u"scrollbar_hdrg_mid_pressed.png", u"scrollbar_hdrg_mid.png"},
         true},
        {"thumb end",
         [](TpPaneScrollBar& b) { return b.thumbEnd(); },
         {u"scrollbar_vdrg_btm.png", u"scrollbar_vdrg_btm_over.png",
          u"scrollbar_vdrg_btm_pressed.png", u"scrollbar_vdrg_btm.png"},
         {u"scrollbar_hdrg_right.png", u"scrollbar_hdrg_right_over.png",
          u"scrollbar_hdrg_right_pressed.png", u"scrollbar_hdrg_right.png"},
         false},
    };
    // 1 stands for vertical and 0 for horizontal, which is also how the names are picked below.
    for (int orientation : {1, 0}) {
        kt::RefPtr<TpPaneScrollBar> bar(new TpPaneScrollBar(nullptr, "bar", orientation));
        // The arrows and the length are set before refresh(), so the parts are examined with both
        // settings in force.
        bar->setArrowsShown(true);
        bar->setLength(100);
        bar->refresh();
        for (const Part& part : parts) {
            SCOPED_TRACE(std::string(part.what) + (orientation ? " vertical" : " horizontal"));
            ktUI::WindowLayoutItem* item = part.of(*bar);
            ASSERT_NE(item, nullptr);
            // The cast gives null for a part without a look as well as for a look of another
            // class, and the assert stops both before the look is used.
            auto* rep = dynamic_cast<TpPaneGenericItemRep*>(item->rep());
            ASSERT_NE(rep, nullptr);
            EXPECT_EQ(rep->tilesImage(), part.tiled);
            // Only names are compared and no picture is read, so this test runs without a
            // ProgramPack.
            for (int state = 0; state < 4; ++state)
                EXPECT_EQ(rep->stateImageName(state),
                          IString(orientation ? part.vertical[state] : part.horizontal[state]));
        }
    }
}

// A part that already has a pane look keeps it, and its tiling; only the
// names change.
TEST(TpPaneScrollBar, AnExistingPaneLookKeepsItsTiling) {
    kt::RefPtr<ktUI::WindowLayoutItem> item(new ktUI::WindowLayoutItem("part"));
    kt::RefPtr<TpPaneGenericItemRep> rep(new TpPaneGenericItemRep("mine"));
    item->setRep(rep.get());
    const IString names[4] = {u"a.png", u"b.png", u"c.png", u"d.png"};
    // Tiling is asked for with true, but the item already has a pane look, so the argument has no
    // effect: the look stays the same object and untiled, and just its names change.
    setItemImageNames(item.get(), names, true);
    EXPECT_EQ(item->rep(), rep.get());
    EXPECT_FALSE(rep->tilesImage());
    EXPECT_EQ(rep->stateImageName(3), IString(u"d.png"));
    kt::RefPtr<ktUI::WindowLayoutItem> bare(new ktUI::WindowLayoutItem("bare"));
    // An item without a look gets a new one, named after the item with "Rep" added. Here the
    // tiling argument does count, because there is no earlier setting to keep.
    setItemImageNames(bare.get(), names, true);
    auto* made = dynamic_cast<TpPaneGenericItemRep*>(bare->rep());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(std::string(made->name().asChar()), "bareRep");
    EXPECT_TRUE(made->tilesImage());
}
