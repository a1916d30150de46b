// Every picture the panes load by name is in the program's pack, at the
// size the code relies on, with its double-resolution picture at twice the
// size; a pane loads the picture of its resolution.
#include "Application/Panes/PaneImagesPrivate.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/UI/ktUIImage.h"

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
        for (const std::string& suffix : g.suffixes) {
            expectPicture(g.stem + suffix + ".png", g.width, g.height);
            expectPicture(g.stem + suffix + "@2x.png", 2 * g.width, 2 * g.height);
        }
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

TEST(PaneArt, APaneLoadsThePictureOfItsResolution) {
    platSetProgramFileName(KT_PROGRAM_FILE);
    ktResourceManager* resources = ktResourceManager::instance();
    // Mode 1 is what a pane sets while it updates at display scale 2. The
    // gallery's frame pieces have no doubled picture: the ordinary one comes
    // enlarged. Either way the image is as large as the ordinary picture in
    // toolkit units.
    struct Case {
        const char* name;
        int mode;
        int pixelsWide, pixelsHigh;
        float scale;
    } cases[] = {
        {"pane_close.png", 0, 13, 13, 1.0f},   {"pane_close.png", 1, 26, 26, 2.0f},
        {"scrollbar_up.png", 1, 28, 28, 2.0f}, {"normal_top.png", 0, 128, 12, 1.0f},
        {"normal_top.png", 1, 256, 24, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in mode " + std::to_string(c.mode));
        resources->setImageScaleMode(c.mode);
        kt::RefPtr<ktUI::Image> image = loadPaneImage(ktString::IString(c.name, ktString::UTF8));
        resources->setImageScaleMode(0);
        ASSERT_TRUE(image && image->ilImage());
        EXPECT_EQ(image->ilImage()->getWidth(), c.pixelsWide);
        EXPECT_EQ(image->ilImage()->getHeight(), c.pixelsHigh);
        EXPECT_EQ(image->scale(), c.scale);
        EXPECT_EQ(image->logicalWidth(), int(c.pixelsWide / c.scale));
        EXPECT_EQ(image->logicalHeight(), int(c.pixelsHigh / c.scale));
    }
    // A missing picture still gives an image, without pixels, in both modes.
    for (int mode : {0, 1}) {
        resources->setImageScaleMode(mode);
        kt::RefPtr<ktUI::Image> image = loadPaneImage(u"no_such_picture.png");
        resources->setImageScaleMode(0);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->ilImage(), nullptr);
    }
    platSetProgramFileName(nullptr);
}
