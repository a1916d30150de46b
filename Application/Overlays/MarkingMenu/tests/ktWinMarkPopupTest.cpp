/*
 * Runs the popup's own loop on a virtual clock and plays a scripted hand into it. popup() does not
 * return until the choice is made, so a turn hook calls runScript from inside the loop; that runs
 * the due steps, which inject input, take snapshots or interfere with the window. The result is
 * the data of the chosen item, or -1 for none. The pointer is put at the centre with button 2 down
 * before the popup opens, and script and hook must be set before popup() is called.
 */
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkMenu.h"
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkPopup.h"
#include "Application/Overlays/MarkingMenu/tests/MarkMenuTestSupport.h"

#include "Components/Platform/Input/PenTestHooks.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kCentreX = 400, kCentreY = 300;
constexpr uint32_t kEast = 0xD02020, kEastRolled = 0x20D020, kNorth = 0x2020D0;
constexpr uint32_t kBand = 0x2D4463;

// One step of a scripted hand: at a time after the popup opened, a move to
// a point given relative to the menu centre (screen y down), a release, or
// anything else.
struct Step {
    uint64_t atMs;
    std::function<void(HWND)> act;
};

// next is the first step not yet run; windowRects gets an entry each time the window turns up at a
// new place.
struct Script {
    std::vector<Step> steps;
    size_t next = 0;
    uint64_t start = 0;
    std::vector<RECT> windowRects;
};

Script* gScript = nullptr;

void runScript(HWND window) {
    Script& s = *gScript;
    // Zero stands for not started, so times count from the first turn with a non-zero clock, not
    // from the call to popup().
    if (!s.start)
        s.start = platClockNow();
    RECT r;
    GetWindowRect(window, &r);
    // Compared with the last entry alone, so a window that returns to an earlier place is recorded
    // again, as the sub-menu test needs.
    if (s.windowRects.empty() || s.windowRects.back().left != r.left ||
        s.windowRects.back().top != r.top)
        s.windowRects.push_back(r);
    // All due steps run in one turn, in list order, so atMs must not decrease. next moves on
    // before the step acts; if the step makes the hook run again, it is not played twice.
    while (s.next < s.steps.size() && platClockNow() - s.start >= s.steps[s.next].atMs)
        s.steps[s.next++].act(window);
}

std::function<void(HWND)> moveTo(int dx, int dy) {
    return [dx, dy](HWND) { platInjectMouseMove(kCentreX + dx, kCentreY + dy); };
}

std::function<void(HWND)> release() {
    return [](HWND) {
        // Read when the step runs, so the button goes up wherever the last move left the pointer.
        POINT p;
        GetCursorPos(&p);
        platInjectMouseButton(2, false, p.x, p.y);
    };
}

// The menu of these tests: east and north image items of known colours.
class PopupTest : public testing::Test {
protected:
    void SetUp() override {
        markMenuTest::prepareHeadless();
        platUseVirtualClock(true);
        platInjectMouseMove(kCentreX, kCentreY);
        platInjectMouseButton(2, true, kCentreX, kCentreY);
        // Clamping could shift the window, and the tests check its exact corner.
        menu.clampToScreen = false;
        menu.addImageItem(u"D02020/32", u"20D020/32", u"808080/32", u"East", 10, 0);
        menu.addImageItem(u"2020D0/32", u"20D0D0/32", u"808080/32", u"North", 40, 4);
    }
    void TearDown() override {
        // The hook goes first, since runScript dereferences gScript.
        ktWinMarkPopup::setTurnHook(nullptr);
        gScript = nullptr;
        platUseVirtualClock(false);
    }

    // Runs the popup under the script; answers its result and the time it
    // took on the virtual clock.
    int runPopup(Script& script, bool showOnClick, uint64_t* elapsed = nullptr) {
        gScript = &script;
        ktWinMarkPopup::setTurnHook(&runScript);
        const uint64_t before = platClockNow();
        const int result = menu.popup(kCentreX, kCentreY, showOnClick);
        if (elapsed)
            *elapsed = platClockNow() - before;
        EXPECT_EQ(script.next, script.steps.size()) << "the popup ended before its script did";
        return result;
    }

    ktWinMarkMenu menu;
};

// The window is 200 px square with the menu centre at (100, 100), so a menu offset of (70, 2) is
// pixel (170, 102). at() does no bounds check, so tests assert the width first.
struct Shot {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    uint32_t at(int x, int y) const {
        return markMenuTest::rgbOf(pixels[static_cast<size_t>(y) * width + x]);
    }
};

std::function<void(HWND)> snapshotInto(Shot* shot) {
    return [shot](HWND window) {
        // Paints at once, so the snapshot shows the present state and not the last paint.
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        platSnapshotWindow(window, &shot->pixels, &shot->width, &shot->height);
    };
}

} // namespace

TEST_F(PopupTest, AQuickStrokeFlashesTheItemAndAnswersItLater) {
    Shot flash;
    Script script;
    script.steps = {
        {0, moveTo(30, 0)}, {0, moveTo(70, 2)}, {0, release()}, {40, snapshotInto(&flash)}};
    uint64_t elapsed = 0;
    EXPECT_EQ(runPopup(script, true, &elapsed), 10);
    // The release comes at 0 ms and the flash lasts 100, so the snapshot at 40 falls inside it.
    EXPECT_EQ(elapsed, 100u);
    ASSERT_EQ(flash.width, 200);
    // The rolled-over east image at the pen (70, 2 from the centre), the
    // items themselves never shown.
    EXPECT_EQ(flash.at(170, 102), kEastRolled);
    EXPECT_NE(flash.at(100, 45), kNorth);
    ASSERT_EQ(script.windowRects.size(), 1u);
    const RECT r = script.windowRects[0];
    EXPECT_EQ(r.left, kCentreX - 100);
    EXPECT_EQ(r.top, kCentreY - 100);
    EXPECT_EQ(r.right - r.left, 200);
    EXPECT_EQ(r.bottom - r.top, 200);
}

TEST_F(PopupTest, AfterAPauseTheItemsShowAndAReleaseOffEveryItemChoosesNothing) {
    Shot shown;
    Script script;
    // South-south-west is more than 90 degrees from east and from north.
    script.steps = {{140, snapshotInto(&shown)}, {160, moveTo(-20, 60)}, {200, release()}};
    // With y turned up the point lies at about -108 degrees: 108 from east and 162 from north. Its
    // distance of about 63 px would allow a choice, so the angle alone rules it out.
    EXPECT_EQ(runPopup(script, true), -1);
    ASSERT_EQ(shown.width, 200);
    // East sits 36 + 37 / 2 = 54.5 px out, north likewise above.
    EXPECT_EQ(shown.at(154, 100), kEast);
    EXPECT_EQ(shown.at(100, 46), kNorth);
}

TEST_F(PopupTest, ATapShowsTheMenuBrieflyOnlyWhenAsked) {
    struct Case {
        bool showOnClick;
        uint64_t elapsed;
        bool itemsShown;
    };
    for (const Case& c : {Case{true, 100, true}, Case{false, 0, false}}) {
        SCOPED_TRACE(c.showOnClick);
        Shot during;
        Script script;
        script.steps = {{0, release()}};
        // Without showOnClick the popup ends at 0 ms, and a later step would stay unrun and fail
        // the check in runPopup.
        if (c.showOnClick)
            script.steps.push_back({40, snapshotInto(&during)});
        uint64_t elapsed = 0;
        EXPECT_EQ(runPopup(script, c.showOnClick, &elapsed), -1);
        EXPECT_EQ(elapsed, c.elapsed);
        if (c.showOnClick) {
            ASSERT_EQ(during.width, 200);
            EXPECT_EQ(during.at(154, 100), kEast);
        }
    }
}

TEST_F(PopupTest, MovesOfOneOrTwoPixelsAreNotMoves) {
    Script script;
    bool shownAt120 = false;
    // The move at 60 ms is 2 px from the last: had it counted, it would have
    // restarted the pause and the items would still be hidden at 120 ms.
    script.steps = {{0, moveTo(60, 0)},
                    {60, moveTo(61, 1)},
                    {120, [&](HWND) { shownAt120 = menu.areItemsShown(); }},
                    {140, release()}};
    EXPECT_EQ(runPopup(script, true), 10);
    EXPECT_TRUE(shownAt120);
}

TEST_F(PopupTest, TheRubberBandEndsWithinTheWindow) {
    Shot band;
    Script script;
    // 150 px out is beyond the window's half of 100, yet east is still chosen; the drawn band is
    // what is cut short, ending between 82 and 86 px from the centre.
    script.steps = {{0, moveTo(150, 0)}, {40, snapshotInto(&band)}, {60, release()}};
    EXPECT_EQ(runPopup(script, true), 10);
    ASSERT_EQ(band.width, 200);
    EXPECT_EQ(band.at(150, 100), kBand);
    EXPECT_EQ(band.at(182, 100), kBand);
    for (int x = 186; x < 200; ++x)
        EXPECT_NE(band.at(x, 100), kBand) << x;
}

TEST_F(PopupTest, LosingActivationAnswersTheHighlightedItem) {
    HWND other = CreateWindowExW(0, u"STATIC", u"other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    Script script;
    // No release is sent; activating the other window is what ends the loop, and the highlighted
    // north item becomes the answer.
    script.steps = {{0, moveTo(0, -60)}, {140, [other](HWND) { SetActiveWindow(other); }}};
    EXPECT_EQ(runPopup(script, true), 40);
    DestroyWindow(other);
}

TEST_F(PopupTest, AWindowDestroyedFromOutsideEndsTheLoopWithNothing) {
    Script script;
    // East is highlighted by then, yet unlike a loss of activation this does not choose it.
    script.steps = {{0, moveTo(60, 0)}, {140, [](HWND window) { DestroyWindow(window); }}};
    EXPECT_EQ(runPopup(script, true), -1);
}

TEST_F(PopupTest, ASubMenuOpensAtThePenAndLeadsBackToItsParent) {
    auto* sub = new ktWinMarkMenu;
    sub->addImageItem(u"C0C000/32", u"00C0C0/32", u"808080/32", u"Sub", 77, 12);
    menu.addImageSubMenu(u"A000A0/32", u"00A0A0/32", u"808080/32", u"More", sub, 8);
    Script script;
    // West opens the sub-menu at once; back at the parent's centre for
    // 600 ms the parent opens again there; then a stroke north picks.
    script.steps = {
        {0, moveTo(-60, 0)}, {40, moveTo(0, 0)}, {800, moveTo(0, -60)}, {800, release()}};
    EXPECT_EQ(runPopup(script, true), 40);
    // Parent, sub-menu centred on the pen at -60, then the parent back at its first place.
    ASSERT_GE(script.windowRects.size(), 3u);
    EXPECT_EQ(script.windowRects[1].left, kCentreX - 60 - 100);
    EXPECT_EQ(script.windowRects[2].left, kCentreX - 100);
    EXPECT_EQ(sub->parent, &menu);
    EXPECT_EQ(sub->parentOffsetX, 60.0f);
}

TEST_F(PopupTest, ThePenIsFollowedThroughItsPointerMessages) {
    const int pen = platDeclarePenDevice(PlatPenDeviceSpec{});
    Script script;
    const auto penAt = [pen](int dx, int pressure, unsigned buttons) {
        return [=](HWND) { platInjectPen(pen, kCentreX + dx, kCentreY, pressure, 0, 0, buttons); };
    };
    // The last step lifts the tip, with zero pressure and no buttons; that ends the popup as a
    // button release does.
    script.steps = {{0, penAt(0, 600, kPlatPenTip)},
                    {0, penAt(30, 600, kPlatPenTip)},
                    {20, penAt(70, 600, kPlatPenTip)},
                    {20, penAt(70, 0, 0)}};
    EXPECT_EQ(runPopup(script, true), 10);
    platRemovePenDevice(pen);
}
