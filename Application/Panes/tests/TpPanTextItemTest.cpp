#include "Application/Panes/TpPanTextItem.h"
#include "Application/Panes/TpPanTextItemRep.h"

#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/Utility/ktRTBFunction.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUIMouseEvent.h"
#include "Components/UI/ktUIWindowLayoutItemRep.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ktString::IString;

namespace {

/// Where the ink of a rendered text lies, in pixels from the left and the
/// bottom; empty when nothing was drawn.
struct Ink {
    int left = 1 << 30, right = -1, bottom = 1 << 30, top = -1;
    bool any() const { return right >= 0; }
    double middle() const { return (left + right) / 2.0; }
    int height() const { return top - bottom + 1; }
};

Ink inkOf(ktUI::Image* image) {
    Ink ink;
    auto* memory = static_cast<ilDKMemoryImg*>(image->ilImage());
    const auto* pixels = static_cast<const uint32_t*>(memory->getBuffer());
    for (int y = 0; y < image->height(); ++y)
        for (int x = 0; x < image->width(); ++x)
            if (pixels[size_t(y) * size_t(image->width()) + size_t(x)] >> 24 > 128) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.bottom = std::min(ink.bottom, y);
                ink.top = std::max(ink.top, y);
            }
    return ink;
}

struct PressLog {
    void onPressed(TpPanLayoutItem*, ktUI::MouseEvent& e) { kinds.push_back(e.kindWord()); }
    std::vector<std::string> kinds;
    ktRTB::Signal tracking;
};

kt::RefPtr<TpPanTextItem> textItem(int width, int height) {
    kt::RefPtr<TpPanTextItem> item(new TpPanTextItem("Test.Text"));
    item->setSize(width, height);
    return item;
}

} // namespace

// Too long a text is cut to its first f - 1 characters and "..." (f the
// share of the width it fits in), then a character at a time; widths that
// cannot hold "..." end with "..." alone instead of cutting for ever.
TEST(TpPanTextItemRep, LongTextsAreCutWithAnEllipsis) {
    const IString twenty(u"abcdefghijklmnopqrst");
    struct Case {
        float width;
        std::vector<int> measuredLengths;
        std::u16string shown;
    } cases[] = {
        {200, {20}, u"abcdefghijklmnopqrst"},
        {100, {20, 12, 11, 10}, u"abcdefg..."},
        {35, {20, 5, 4, 3}, u"..."},
        {20, {20, 4, 3}, u"..."},
        {0,
         {20, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3},
         u"..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        std::vector<int> lengths;
        // Ten pixels a character.
        const IString shown = fitTextToWidth(twenty, c.width, [&](const IString& s) {
            lengths.push_back(int(s.length()));
            return 10.0f * float(s.length());
        });
        EXPECT_EQ(shown, IString(c.shown.c_str()));
        EXPECT_EQ(lengths, c.measuredLengths);
    }
}

// The text is drawn from the left, about the middle or up to the right
// edge; an unknown alignment draws from the left.
TEST(TpPanTextItemRep, AlignmentAnchorsTheText) {
    struct Case {
        int alignment;
        const char* where;
    } cases[] = {{0, "left"}, {1, "middle"}, {2, "right"}, {5, "left"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        kt::RefPtr<TpPanTextItem> item = textItem(200, 20);
        kt::RefPtr<ktUI::Color> black(new ktUI::Color(0, 0, 0, 255));
        item->setText(u"Wide", 9.0f, u"Sans", black.get(), c.alignment);
        ktUI::Image* image = item->textRep()->imageForState(0);
        ASSERT_NE(image, nullptr);
        const Ink ink = inkOf(image);
        ASSERT_TRUE(ink.any());
        if (std::string(c.where) == "left")
            EXPECT_LE(ink.left, 3);
        else if (std::string(c.where) == "right")
            EXPECT_GE(ink.right, 196);
        else
            EXPECT_NEAR(ink.middle(), 100.0, 3.0);
    }
}

// A red text gives red ink: the colour reaches the picture unchanged.
TEST(TpPanTextItemRep, TheTextShowsInTheItemsColour) {
    kt::RefPtr<TpPanTextItem> item = textItem(100, 20);
    kt::RefPtr<ktUI::Color> red(new ktUI::Color(255, 0, 0, 255));
    item->setText(u"Red", 12.0f, u"Sans", red.get(), 0, true, false, false, false, 0.0f);
    ktUI::Image* image = item->textRep()->imageForState(0);
    ASSERT_NE(image, nullptr);
    auto* memory = static_cast<ilDKMemoryImg*>(image->ilImage());
    const auto* pixels = static_cast<const uint32_t*>(memory->getBuffer());
    int inked = 0;
    for (int i = 0; i < image->width() * image->height(); ++i) {
        const uint32_t p = pixels[i];
        if (p >> 24 == 0xFF) {
            ++inked;
            EXPECT_EQ(p, 0xFFFF0000u);
        }
    }
    EXPECT_GT(inked, 10);
}

// On a double-resolution pane the picture is twice the item's size and the
// text twice as tall.
TEST(TpPanTextItemRep, DoubleResolutionRendersAtTwiceTheSize) {
    ktResourceManager* resources = ktResourceManager::instance();
    Ink inks[2];
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        kt::RefPtr<TpPanTextItem> item = textItem(100, 20);
        kt::RefPtr<ktUI::Color> black(new ktUI::Color(0, 0, 0, 255));
        item->setText(u"Hd", 9.0f, u"Sans", black.get(), 0);
        resources->setImageScaleMode(mode);
        ktUI::Image* image = item->textRep()->imageForState(0);
        resources->setImageScaleMode(0);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width(), 100 * (mode + 1));
        EXPECT_EQ(image->height(), 20 * (mode + 1));
        inks[mode] = inkOf(image);
        ASSERT_TRUE(inks[mode].any());
    }
    EXPECT_NEAR(inks[1].height(), 2 * inks[0].height(), 2);
}

// Disabling takes the item out of hit tests and greys its look; presses
// and drag steps are reported, the final release is not.
TEST(TpPanLayoutItem, DisablingAndPressReports) {
    kt::RefPtr<TpPanImageItem> item(new TpPanImageItem("Test.Image"));
    EXPECT_FALSE(item->isDisabled());
    item->setStateImageNames(u"a.png", u"b.png", u"c.png", u"d.png");
    ASSERT_NE(item->rep(), nullptr);
    EXPECT_EQ(std::string(item->rep()->name().asChar()), "Test.ImageRep");
    item->setDisabled(true);
    EXPECT_FALSE(item->isInteractive());
    EXPECT_TRUE(item->isDisabled());
    EXPECT_EQ(item->rep()->state(), ktUI::WindowLayoutItemRep::Disabled);
    item->setDisabled(false);
    EXPECT_TRUE(item->isInteractive());
    EXPECT_FALSE(item->isDisabled());

    PressLog log;
    ktRTB::connect(item->pressed,
                   ktRTB::makeFunction<TpPanLayoutItem*, ktUI::MouseEvent&, PressLog>(
                       &log, &PressLog::onPressed),
                   log.tracking);
    ktUI::MouseEvent press({1, 1}, {1, 1}, {1, 1}, 1, 1, 1, 0);
    ktUI::MouseEvent drag({2, 1}, {2, 1}, {2, 1}, 0, 1, 0, 0);
    ktUI::MouseEvent release({2, 1}, {2, 1}, {2, 1}, 1, 0, 0, 0);
    ktUI::MouseEvent motion({3, 1}, {3, 1}, {3, 1}, 0, 0, 0, 0);
    for (ktUI::MouseEvent* e : {&press, &drag, &release, &motion})
        EXPECT_TRUE(item->handleMouse(*e));
    EXPECT_EQ(log.kinds, (std::vector<std::string>{"initialPress", "drag"}));
}
