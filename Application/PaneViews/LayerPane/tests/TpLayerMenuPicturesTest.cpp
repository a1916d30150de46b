// The pictures of the layer commands in the layers editor's marking menus
// are drawings of what each command does: each has a drawing on its face,
// and no two commands draw the same shape (a menu of identical discs that
// differ only in hue cannot be read).
#include "Application/PaneViews/LayerPane/tests/LayerPaneTestSupport.h"

#include "Components/Base/OS/ktResourceManager.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUIImageDrawing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using layerpanetest::LayerPaneTest;

namespace {

/// Which pixels inside the face (within 11 px of the centre of the 32 x 32
/// picture) are drawn over it: far from the face's light grey, or from
/// white for a rolled-over face. Empty when the picture is missing.
std::vector<bool> drawingOf(const char16_t* name) {
    ilImageRef art = ktResourceManager::instance()->loadImage(name);
    if (!art || art->getWidth() != 32 || art->getHeight() != 32)
        return {};
    std::vector<uint32_t> canvas(32 * 32, 0);
    kt::RefPtr<ktUI::Image> target = ktUI::imageFromPixels(32, 32, canvas.data());
    kt::RefPtr<ktUI::Image> picture(new ktUI::Image(art.get(), 1.0f));
    (void)ktUI::drawImageAt(target.get(), picture.get(), 0, 0);
    std::vector<bool> drawn(32 * 32, false);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const double dx = x + 0.5 - 16, dy = y + 0.5 - 16;
            if (dx * dx + dy * dy > 11.0 * 11.0)
                continue;
            const uint32_t p = canvas[size_t(y) * 32 + size_t(x)];
            const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
            drawn[size_t(y) * 32 + size_t(x)] = r < 190 || g < 190 || b < 190;
        }
    return drawn;
}

int count(const std::vector<bool>& v) {
    int n = 0;
    for (bool b : v)
        n += b;
    return n;
}

} // namespace

TEST_F(LayerPaneTest, LayerCommandPicturesShowDifferentDrawings) {
    const char16_t* const names[] = {
        u"layer_new.png",         u"layer_delete.png",       u"layer_merge.png",
        u"layer_merge_all.png",   u"layer_duplicate.png",    u"layer_hide.png",
        u"layer_show.png",        u"layer_lock.png",         u"layer_unlock.png",
        u"layer_rename.png",      u"layer_text_new.png",     u"layer_text_edit.png",
        u"layer_text_rasterize.png", u"layer_transparency_lock.png",
        u"layer_transparency_unlock.png", u"blend_normal.png", u"blend_add.png",
        u"blend_multiply.png",    u"blend_screen.png",       u"clear.png",
        u"undo.png",              u"redo.png",
    };
    std::vector<std::vector<bool>> drawings;
    for (const char16_t* name : names) {
        SCOPED_TRACE(std::string(ktString::IString(name).asUTF8()));
        drawings.push_back(drawingOf(name));
        ASSERT_FALSE(drawings.back().empty()) << "the pack has the 32 x 32 picture";
        // Some drawing, and not the whole face covered.
        EXPECT_GT(count(drawings.back()), 25);
        EXPECT_LT(count(drawings.back()), 330);
    }
    for (size_t i = 0; i < drawings.size(); ++i)
        for (size_t j = i + 1; j < drawings.size(); ++j) {
            int differing = 0;
            for (size_t k = 0; k < drawings[i].size(); ++k)
                differing += drawings[i][k] != drawings[j][k];
            EXPECT_GT(differing, 12) << std::string(ktString::IString(names[i]).asUTF8()) << " and "
                                     << std::string(ktString::IString(names[j]).asUTF8());
        }
}
