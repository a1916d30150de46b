// The pictures the brush pane's trees name are in the program's pack, at
// the sizes the trees lay them out at.

#include "Application/Panes/TpPaneGenericItemRep.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/UI/ktUIImage.h"

#include <gtest/gtest.h>

#include <string>

// Builds a list of picture names with their expected sizes and loads each through the item rep the
// panes use, so a missing or resized picture fails under its own name.
TEST(BrushPaneArt, EveryPictureOfTheTreesIsPacked) {
    platSetProgramFileName(KT_PROGRAM_FILE);
    struct Case {
        std::string name;
        int width, height;
    };
    std::vector<Case> cases = {
        {"palette_2c_to_1c_toggle", 13, 13},    {"palette_2c_to_1c_toggle_over", 13, 13},
        {"palette_1c_to_2c_toggle", 13, 13},    {"palette_1c_to_2c_toggle_over", 13, 13},
        {"palette_icon_bar", 81, 40},           {"palette_body", 41, 40},
        {"library_preview_bg", 778, 125},       {"library_bottom_bar", 778, 8},
        {"library_separator", 720, 2},          {"PrimeMMBlue", 25, 25},
        {"library_group_sel_single", 760, 113}, {"library_group_sel_double", 760, 153},
    };
    // Two toggles with three states each add six cases, all 30 by 21.
    for (const char* toggle : {"palette_property_toggle", "palette_library_toggle"})
        for (const char* state : {"", "_over", "_press"})
            cases.push_back({std::string(toggle) + state, 30, 21});
    // Two bars, two column counts, three dock looks and two states add 24 cases, 42 in all with
    // those above. One of the names put together is palette_title_bar_1c_left_docked_over,
    // expected at 42 by 18.
    for (const auto& [stem, height] :
         {std::pair{"palette_title_bar", 18}, std::pair{"palette_bottom_resize_bar", 13}})
        for (const auto& [columns, width] : {std::pair{"", 83}, std::pair{"_1c", 42}})
            for (const char* dock : {"", "_left_docked", "_right_docked"})
                for (const char* state : {"", "_over"})
                    cases.push_back({std::string(stem) + columns + dock + state, width, height});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kt::RefPtr<TpPaneGenericItemRep> rep(new TpPaneGenericItemRep("Probe"));
        const ktString::IString name(ktString::CString((c.name + ".png").c_str()), ktString::UTF8);
        // The one name serves all four states, so currentImage gives this picture whatever state
        // the new rep starts in.
        rep->setStateImageNames(name, name, name, name);
        ktUI::Image* image = rep->currentImage();
        // The two pointers are asserted because the size checks read through them.
        ASSERT_NE(image, nullptr);
        ASSERT_NE(image->ilImage(), nullptr);
        EXPECT_EQ(image->ilImage()->getWidth(), c.width);
        EXPECT_EQ(image->ilImage()->getHeight(), c.height);
    }
    platSetProgramFileName(nullptr);
}
