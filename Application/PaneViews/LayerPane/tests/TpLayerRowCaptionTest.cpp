// The name and blend-mode captions of the layer pane's row pictures: where
// they ink the row, when they show, and how a long name is cut to fit.
#include "Application/PaneViews/LayerPane/tests/LayerPaneTestSupport.h"

#include "Application/PaneViews/LayerPane/TpLayersEditorControllerProxy.h"
#include "Application/Shell/Win32/TpWin32DrawImage.h"

#include <string>

using layerpanetest::LayerPaneTest;

namespace {

constexpr int32_t kCaptionStack = PaintManager::kCurrent;

class TpLayerRowCaptionTest : public LayerPaneTest {
protected:
    TpLayersEditorController* editor() { return getLayerPaneController()->editor(); }
    // Bit 0x80 of the layer's flags decides whether the name is drawn. It is cleared first and set
    // again only on request, so the other flags keep their values. Flags are addressed by layer
    // handle, marking by position.
    void showName(int32_t position, bool shown) {
        const int32_t handle = paint().getLayerHandle(position, kCaptionStack);
        uint32_t flags = paint().getLayerFlags(handle, kCaptionStack) & ~0x80u;
        paint().setLayerFlags(flags | (shown ? 0x80u : 0u), handle);
        paint().setLayerMarked(true, position, kCaptionStack);
    }
    // Pixels that differ between two row pictures within rows y0..y1 (y up)
    // right of the eye column.
    static int differing(ilImage* a, ilImage* b, int y0, int y1) {
        int count = 0;
        // Both upper bounds are excluded: a call with 2 and 22 compares rows 2 to 21 over 125
        // columns, 2500 pixels in all.
        for (int y = y0; y < y1; ++y)
            for (int x = 25; x < 150; ++x)
                count += canvastest::pixelAt(a, x, y) != canvastest::pixelAt(b, x, y);
        return count;
    }
};

} // namespace

TEST_F(TpLayerRowCaptionTest, TheNameInksTheBottomAndABlendModeTheTopOfTheRow) {
    // The last case shows that the blend mode's caption depends on the name being shown: mode 2
    // without a name leaves the top clean too.
    struct Case {
        const char* what;
        bool nameShown;
        int32_t blendMode;
        bool bottomInked, topInked;
    } cases[] = {
        {"name, normal", true, 0, true, false},
        {"name, multiply", true, 1, true, true},
        {"name, screen", true, 3, true, true},
        {"no name, add", false, 2, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        newCanvas(32, 32, 3); // the top layer current: neither row has a border
        paint().setLayerName("Sky", 1, kCaptionStack);
        paint().setLayerName("", 2, kCaptionStack);
        // Row 2 is the plain reference: no name drawn, normal mode.
        showName(2, false);
        showName(1, k.nameShown);
        paint().setLayerBlendMode(k.blendMode, paint().getLayerHandle(1, kCaptionStack));
        // Both rows are rendered with the same arguments, so that the captions are what sets the
        // pictures apart.
        ilImageRef plain = editor()->renderPaneRow(2, false, false, false);
        ilImageRef captioned = editor()->renderPaneRow(1, false, false, false);
        ASSERT_TRUE(plain && captioned);
        // Up to 20 differing pixels still count as not inked. The bands are the lower and upper 20
        // pixel rows, each a little inside the 66 high picture.
        EXPECT_EQ(differing(plain.get(), captioned.get(), 2, 22) > 20, k.bottomInked);
        EXPECT_EQ(differing(plain.get(), captioned.get(), 46, 66) > 20, k.topInked);
    }
}

TEST_F(TpLayerRowCaptionTest, ALongNameIsCutToFitItsBoxAndEndsInDots) {
    TpWin32DrawImage* probe = TpWin32DrawImage::create(8, 8);
    ASSERT_NE(probe, nullptr);
    // The reference keeps the probe image alive while its raw pointer is used for measuring below.
    ilImageRef hold(probe);
    const ktString::IString font(u"Microsoft Sans Serif");
    // One long name is tried in two box widths, and the run of W has no space, so a cut cannot
    // rely on word ends.
    struct Case {
        const char16_t* name;
        float box;
        bool cut;
    } cases[] = {{u"Sky", 121, false},
                 {u"A rather long layer name that runs on and on", 121, true},
                 {u"A rather long layer name that runs on and on", 97, true},
                 {u"WWWWWWWWWWWWWWWWWWWWWWWWWWWW", 97, true}};
    for (const Case& k : cases) {
        const ktString::IString name(k.name);
        SCOPED_TRACE(std::string(name.asUTF8()) + " in " + std::to_string(int(k.box)));
        const ktString::IString fitted = TpLayersEditorController::fitCaption(name, k.box, 9.0f);
        // The measured text includes the dots, so they must fit in the box as well. The size 9 has
        // to match the one passed to fitCaption.
        EXPECT_LE(probe->measureTextSimple(fitted, 9.0f, font).width, k.box);
        const std::u16string text(fitted.asWChar());
        if (!k.cut) {
            EXPECT_EQ(text, std::u16string(k.name));
            continue;
        }
        // The sizes are unsigned: with fewer than three characters, size() - 3 would wrap and
        // substr would throw.
        ASSERT_GE(text.size(), 3u);
        EXPECT_EQ(text.substr(text.size() - 3), u"...");
        // Searching backward from index 0 can match only at the start, so a result of 0 means the
        // text before the dots is a prefix of the name. An empty prefix passes too.
        EXPECT_EQ(std::u16string(k.name).rfind(text.substr(0, text.size() - 3), 0), 0u)
            << "the start of the name is kept";
    }
}
