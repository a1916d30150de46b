// Every picture the panes load by name is in the program's pack, at the
// size the code relies on.
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/Platform/Resources/Resources.h"

#include <gtest/gtest.h>

#include <string>

TEST(PaneArt, EveryPanePictureIsInThePackAtItsSize) {
    platSetProgramFileName(KT_PROGRAM_FILE);
    struct Group {
        std::string stem;
        std::vector<std::string> suffixes;
        int width, height;
    } groups[] = {
        {"pane_close", {"", "_over"}, 13, 13},
        {"scrollbar_up", {"", "_over", "_pressed", "_disabled"}, 14, 14},
        {"scrollbar_down", {"", "_over", "_pressed", "_disabled"}, 14, 14},
        {"scrollbar_left", {"", "_over", "_pressed", "_disabled"}, 14, 14},
        {"scrollbar_right", {"", "_over", "_pressed", "_disabled"}, 14, 14},
        {"scrollbar_v_bkg", {"", "_pressed"}, 16, 1},
        {"scrollbar_h_bkg", {"", "_pressed"}, 1, 16},
        {"scrollbar_vdrg_top", {"", "_over", "_pressed"}, 14, 5},
        {"scrollbar_vdrg_btm", {"", "_over", "_pressed"}, 14, 5},
        {"scrollbar_vdrg_mid", {"", "_over", "_pressed"}, 14, 1},
        {"scrollbar_hdrg_left", {"", "_over", "_pressed"}, 5, 14},
        {"scrollbar_hdrg_right", {"", "_over", "_pressed"}, 5, 14},
        {"scrollbar_hdrg_mid", {"", "_over", "_pressed"}, 1, 14},
    };
    ktResourceManager* resources = ktResourceManager::instance();
    auto expectPicture = [resources](const std::string& name, int width, int height) {
        SCOPED_TRACE(name);
        ilImageRef picture = resources->loadImage(ktString::IString(name.c_str(), ktString::UTF8));
        ASSERT_TRUE(picture.get() != nullptr);
        EXPECT_EQ(picture->getWidth(), width);
        EXPECT_EQ(picture->getHeight(), height);
    };
    for (const Group& g : groups)
        for (const std::string& suffix : g.suffixes)
            expectPicture(g.stem + suffix + ".png", g.width, g.height);
    for (const char* look : {"normal", "highlight", "selected"}) {
        const std::string stem = look;
        expectPicture(stem + "_top.png", 128, 12);
        expectPicture(stem + "_bottom.png", 128, 12);
        expectPicture(stem + "_left.png", 12, 128);
        expectPicture(stem + "_right.png", 12, 128);
        for (const char* corner : {"_top_left", "_top_right", "_bottom_left", "_bottom_right"})
            expectPicture(stem + corner + ".png", 12, 12);
    }
    platSetProgramFileName(nullptr);
}
