/*
 * Drives the colour library window without a display: pen and wheel events go straight to its
 * handlers, and results are read back from the library, the panel image, the controller, the
 * preferences and the dialog's frame. Two plain tests check the static drag and wheel arithmetic;
 * the others share a fixture that builds library, owner window and controller anew for each test.
 * The brush hooks are replaced, so a picked colour lands in two globals. Hooks, preferences, wheel
 * lines and the remembered position are not owned by the fixture's objects, so SetUp, TearDown or
 * the test itself must put them into a known state.
 */
#include "Application/ColorLibrary/Win32/TpWin32NuvexLibraryDibWindow.h"
#include "Application/ColorLibrary/Win32/TpWin32NuvexLibraryDialog.h"
#include "Application/ColorLibrary/Win32/TpWinNuvexLibraryController.h"

#include "Application/ColorLibrary/TpNuvexColorBar.h"
#include "Application/ColorLibrary/TpNuvexColorGroup.h"
#include "Application/ColorLibrary/TpNuvexLibraryImage.h"
#include "Application/ColorLibrary/tests/ColorLibraryTestSupport.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/ktAction.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Overlays/Lagoon/TpStateIcons.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Application/Tools/TpPenEvent.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Application/Shell/Win32/TpWinBrushPresetIconManager.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Cursors.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using ktString::IString;
using namespace colorlibtest;

namespace {

// One packed colour per call of the setBrushColor hook, so the size tells how often a colour was
// picked and not just which one came last.
std::vector<uint32_t> gWindowColours;
// Written by the setBrushColor hook and handed back by the brushColor hook, so the library sees
// its own pick as the current brush.
ktColor gWindowBrush;

TpPenEvent windowPen(int32_t x, int32_t y) {
    return TpPenEvent(x, y, 1.0f, 0, TpPenEvent::Mouse);
}

/// The library dialog over an owner window, driven by pen events given to
/// the library window as the shared window procedure delivers them.
class NuvexWindowTest : public ColorLibraryTest {
protected:
    void SetUp() override {
        // A skip here returns before the base class is set up, and TearDown still runs afterwards;
        // that is why it checks IsSkipped() first.
        if (std::string(platWindowBackendName()) != "headless")
            GTEST_SKIP() << "driven headless; the program test shows it on a display";
        ColorLibraryTest::SetUp();
        platSetProgramFileName(KT_PROGRAM_FILE);
        // State icons load their pictures through the published icon manager.
        (void)TpWinBrushPresetIconManager::instance();
        // Copied before the first hook is replaced, because TearDown restores the whole set from
        // this copy.
        savedHooks_ = actionHooks();
        gWindowColours.clear();
        gWindowBrush = ktColor(0, 0, 0, 1);
        actionHooks().setBrushColor = [](const ktColor& c) {
            gWindowColours.push_back(c.toRGBA32());
            gWindowBrush = c;
        };
        nuvexLibraryHooks().brushColor = [](ktColor& c) {
            c = gWindowBrush;
            return true;
        };
        // The preference calls return references, so assigning through them overwrites whatever an
        // earlier test left; the second argument is only the default.
        userPreferenceInt(u"InitialNuvexID", -1) = -1;
        userPreferenceInt(u"InitialNuvexGroupID", -1) = -1;
        userPreferenceBool(u"NuvexStandardGroupCollapsed", false) = false;
        userPreferenceBool(u"NuvexCustomGroupCollapsed", false) = false;
        // Must precede the controller's construction: the dialog takes its first position from
        // here, and a later test expects its frame at (40, 60).
        TpModelessDialogManager::instance().setNuvexLibraryPosition(40, 60);
        library_ = std::make_unique<NuvexColorLibrary>(kCatalogue, kGroups);
        library_->selectGroup(0);
        // A popup without border or caption has a client area equal to its window rectangle, here
        // (100, 100) to (900, 740), which the placement test relies on.
        owner_ = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 100, 100, 800, 640,
                                 nullptr, nullptr, nullptr, nullptr);
        // A failed assertion leaves SetUp early and the test body is not run, but TearDown is, so
        // it has to cope with members that are still null.
        ASSERT_NE(owner_, nullptr);
        controller_ = std::make_unique<TpWinNuvexLibraryController>(*library_, owner_);
        ASSERT_NE(controller_->dialog()->getHwnd(), nullptr);
        window_ = controller_->dialog()->libraryWindow();
        ASSERT_NE(window_, nullptr);
        image_ = window_->image();
    }
    void TearDown() override {
        if (IsSkipped())
            return;
        // The controller was built on the library and the owner window, so it goes first, then the
        // library, then the window.
        controller_.reset();
        library_.reset();
        if (owner_)
            DestroyWindow(owner_);
        actionHooks() = savedHooks_;
        // The wheel test raises the line count to 200; 3 is put back for the tests that follow.
        platSetWheelScrollLines(3);
        ColorLibraryTest::TearDown();
    }

    /// The middle of the swatch of that colour, in panel points.
    void swatchCentre(int32_t index, int32_t& x, int32_t& y) {
        // ASSERT macros need a function returning void, hence the out-parameters. When the icon is
        // missing, x and y keep the caller's values and the caller carries on.
        TpStateIcons* icon = image_->iconById(index);
        ASSERT_NE(icon, nullptr) << index;
        x = icon->x() + 16;
        y = icon->y() + 16;
    }
    // Press and release at one point: the travel is 0, so this can never count as a drag.
    void click(int32_t x, int32_t y) {
        window_->onPenDown(windowPen(x, y));
        window_->onPenUp(windowPen(x, y));
    }
    // Moves in two steps, through the midpoint and then to the end, and releases exactly where the
    // last move ended.
    void drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        window_->onPenDown(windowPen(x0, y0));
        window_->onPenDrag(windowPen((x0 + x1) / 2, (y0 + y1) / 2));
        window_->onPenDrag(windowPen(x1, y1));
        window_->onPenUp(windowPen(x1, y1));
    }
    int32_t selectedGroup() { return library_->currentCategory()->selectedChildIndex(); }
    int32_t clientHeight() {
        RECT client{};
        GetClientRect(controller_->dialog()->getHwnd(), &client);
        return client.bottom - client.top;
    }

    // The hooks as they were before SetUp replaced them.
    TpActionHooks savedHooks_;
    std::unique_ptr<NuvexColorLibrary> library_;
    HWND owner_ = nullptr;
    // Declared after library_, so that even implicit destruction, which runs in reverse order,
    // ends the controller before the library.
    std::unique_ptr<TpWinNuvexLibraryController> controller_;
    // Borrowed from the controller's dialog, as is image_; the fixture deletes neither.
    TpWin32NuvexLibraryDibWindow* window_ = nullptr;
    TpNuvexLibraryImage* image_ = nullptr;
};

} // namespace

TEST(NuvexLibraryWindow, OnlyTravelBeyondTwentyPointsIsADrag) {
    // The distance is the sum of the absolute offsets, not the straight line: (10, 10) gives 20
    // and is no drag, (11, 10) gives 21 and is one, although its straight length is under 15.
    struct Case {
        int32_t dx, dy;
        bool drag;
    } cases[] = {{0, 0, false}, {20, 0, false}, {10, 10, false}, {-10, -10, false},
                 {21, 0, true}, {11, 10, true}, {0, -21, true},  {-15, 6, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        EXPECT_EQ(TpWin32NuvexLibraryDibWindow::isDrag(c.dx, c.dy), c.drag);
    }
}

TEST(NuvexLibraryWindow, EveryWheelNotchStepsOneGroup) {
    // At 3 lines a notch, one line is worth 120 / 3 = 40 units: a delta of 40 steps, 30 does not,
    // and 240 still steps only once. Zero lines turn stepping off. From 121 lines up the integer
    // quotient 120 / lines is 0, and a notch must step all the same.
    struct Case {
        int32_t delta;
        uint32_t lines;
        int32_t step;
    } cases[] = {
        {120, 3, 1}, {-120, 3, -1}, {240, 3, 1},   {40, 3, 1},      {30, 3, 0},
        {120, 0, 0}, {120, 120, 1}, {120, 121, 1}, {-120, 500, -1}, {120, 0xFFFFFFFFu, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.delta << " with " << c.lines << " lines");
        EXPECT_EQ(TpWin32NuvexLibraryDibWindow::wheelStep(c.delta, c.lines), c.step);
    }
}

TEST_F(NuvexWindowTest, APressPicksTheColourAndMarksItsSwatch) {
    int32_t x = 0;
    int32_t y = 0;
    swatchCentre(20001, x, y); // B2, in the first group
    click(x, y);
    // Fatal on purpose, since the next line indexes the first element.
    ASSERT_EQ(gWindowColours.size(), 1u);
    EXPECT_EQ(gWindowColours[0], ktColor(0, 0, 200 / 255.0f, 1).toRGBA32());
    EXPECT_EQ(controller_->currentItem(), 20001);
    EXPECT_EQ(controller_->currentTablet(), 1);
    // State 2 is the marked swatch and 0 an unmarked one; the second click below checks that the
    // mark moves and is not merely added.
    EXPECT_EQ(image_->iconById(20001)->state(), 2);
    // Another swatch takes the mark.
    swatchCentre(20002, x, y);
    click(x, y);
    EXPECT_EQ(gWindowColours.size(), 2u);
    EXPECT_EQ(image_->iconById(20001)->state(), 0);
    EXPECT_EQ(image_->iconById(20002)->state(), 2);
    // A press on the panel's foot, under every view, changes nothing.
    click(20, 2);
    EXPECT_EQ(controller_->currentItem(), 20002);
}

TEST_F(NuvexWindowTest, DragsCopyReorderAndDeleteCustomColours) {
    int32_t x = 0;
    int32_t y = 0;
    swatchCentre(20001, x, y);
    // Panel y grows upwards, with the foot near 0, so subtracting 60 from this value goes down
    // into the group.
    const int32_t customTop = image_->customGroup()->originY();
    // Onto the custom group's empty space: a copy at its end.
    drag(x, y, 120, customTop - 60);
    // Looked up only after the first drop: until a colour has been copied, findGroup returns null
    // for this name, as the cursor test below shows.
    NuvexColorGroupNode* custom = library_->findGroup(u"Custom");
    ASSERT_NE(custom, nullptr);
    ASSERT_EQ(custom->entryCount(), 1);
    swatchCentre(20002, x, y);
    drag(x, y, 120, customTop - 60);
    ASSERT_EQ(custom->entryCount(), 2);
    // The copies' own indices are read back, because swatches are found by index and 20001 still
    // names the catalogue colour.
    const int32_t first = custom->entryAt(0)->index();
    const int32_t second = custom->entryAt(1)->index();
    EXPECT_EQ(custom->entryAt(0)->color().toRGBA32(), ktColor(0, 0, 200 / 255.0f, 1).toRGBA32());
    // One custom colour onto the other: they change places.
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    swatchCentre(first, x0, y0);
    swatchCentre(second, x1, y1);
    drag(x0, y0, x1, y1);
    EXPECT_EQ(custom->entryAt(1)->color().toRGBA32(), ktColor(0, 0, 200 / 255.0f, 1).toRGBA32());
    // Dragged out of the window: gone. Over the panel's foot: kept.
    swatchCentre(custom->entryAt(0)->index(), x0, y0);
    // The start point stays valid for the next drag because a drop on the foot moves nothing; only
    // the drop at x = -60, left of the window, removes the entry.
    drag(x0, y0, x0, 2);
    EXPECT_EQ(custom->entryCount(), 2);
    drag(x0, y0, -60, y0);
    EXPECT_EQ(custom->entryCount(), 1);
    // A catalogue colour dragged out changes nothing.
    swatchCentre(20001, x, y);
    drag(x, y, -60, y);
    EXPECT_EQ(custom->entryCount(), 1);
    EXPECT_NE(library_->findEntryByIndex(20001, true), nullptr);
}

TEST_F(NuvexWindowTest, ScrubbingTheGroupBarSelectsGroupsAlongIt) {
    TpNuvexColorBar* bar = image_->standardGroup()->groupBar();
    ASSERT_NE(bar, nullptr);
    const int32_t y = bar->item()->y() + 5;
    window_->onPenDown(windowPen(10, y));
    EXPECT_EQ(selectedGroup(), 0);
    // Two groups: segments of 69 points from x = 4.
    window_->onPenDrag(windowPen(100, y));
    // (100 - 4) / 69 = 1 in whole numbers, the second group; the way back to x = 60 gives 56 / 69
    // = 0, the first.
    EXPECT_EQ(selectedGroup(), 1);
    window_->onPenDrag(windowPen(60, y));
    EXPECT_EQ(selectedGroup(), 0);
    // The last point of the second segment, which runs from 73 to 141: (141 - 4) / 69 is still 1,
    // while 142 would give 2.
    window_->onPenDrag(windowPen(141, y));
    EXPECT_EQ(selectedGroup(), 1);
    window_->onPenUp(windowPen(141, y));
    EXPECT_FALSE(controller_->groupBarPressed);
    // The new group's colours are the swatches now.
    EXPECT_NE(image_->iconById(20003), nullptr);
    EXPECT_EQ(image_->iconById(20001), nullptr);
}

TEST_F(NuvexWindowTest, OneWheelNotchMovesOneGroupWithinTheSet) {
    // The wheel delta travels in the high word of the parameter.
    window_->onMouseWheel(0, MAKEWPARAM(0, 120));
    EXPECT_EQ(selectedGroup(), 1);
    // Three notches in one message would still be a single step, and there is no group after index
    // 1 to go to.
    window_->onMouseWheel(0, MAKEWPARAM(0, 360));
    EXPECT_EQ(selectedGroup(), 1) << "the last group";
    // As a WORD, -120 becomes 65416; the handler has to read it back as a signed value to step
    // backwards.
    window_->onMouseWheel(0, MAKEWPARAM(0, static_cast<WORD>(-120)));
    EXPECT_EQ(selectedGroup(), 0);
    // More lines a notch than a notch has units still step.
    platSetWheelScrollLines(200);
    window_->onMouseWheel(0, MAKEWPARAM(0, 120));
    EXPECT_EQ(selectedGroup(), 1);
}

TEST_F(NuvexWindowTest, FoldingAGroupShrinksTheDialogAndRecordsNoColourChange) {
    int32_t x = 0;
    int32_t y = 0;
    swatchCentre(20001, x, y);
    click(x, y);
    ASSERT_EQ(gWindowColours.size(), 1u);
    const int32_t tall = clientHeight();
    EXPECT_EQ(tall, image_->pixelHeight());

    ktActionManager& actions = ktActionManager::instance();
    // Recording starts after the click, so the colour picked above is not among the counted
    // actions.
    actions.startRecording();
    TpStateIcons* header = image_->standardGroup()->headerIcon();
    ASSERT_NE(header, nullptr);
    click(header->x() + 7, header->y() + 7);
    EXPECT_TRUE(userPreferenceBool(u"NuvexStandardGroupCollapsed", false));
    // The folded group takes 17 points instead of 382, so the client area loses 365.
    EXPECT_EQ(clientHeight(), tall - 382 + 17) << "the dialog hugs the panel";
    // Changing the group while it is folded must not pick a colour either, so the wheel turns
    // before the actions are counted.
    window_->onMouseWheel(0, MAKEWPARAM(0, 120));
    int changes = 0;
    for (int32_t i = 0; i < actions.recordedActions().size(); ++i)
        if (std::strcmp(actions.recordedActions()[i]->getName(), "ChangeColor") == 0)
            ++changes;
    actions.stopRecording();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(gWindowColours.size(), 1u);

    // Unfolded again by the same button.
    header = image_->standardGroup()->headerIcon();
    click(header->x() + 7, header->y() + 7);
    EXPECT_FALSE(userPreferenceBool(u"NuvexStandardGroupCollapsed", false));
    EXPECT_EQ(clientHeight(), tall);
}

TEST_F(NuvexWindowTest, ThePanelStandsWhereItWasOrBesideTheMainWindow) {
    HWND dialog = controller_->dialog()->getHwnd();
    RECT frame{};
    GetWindowRect(dialog, &frame);
    EXPECT_EQ(frame.left, 40);
    EXPECT_EQ(frame.top, 60);
    // The right-handed case depends on the real frame width, so it is measured before the table is
    // built.
    const int32_t width = frame.right - frame.left;

    struct Case {
        const char* what;
        bool leftHanded;
        int32_t x, y;
    } cases[] = {
        // The owner's client area: (100, 100) to (900, 740).
        {"right-handed: top right", false, 900 - width - 1, 100 + 640 / 8},
        {"left-handed: top left", true, 100 + 800 / 8, 100 + 640 / 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        userPreferenceBool(u"Left Handed", false) = c.leftHanded;
        // Far off the screen, so restorePosition() cannot use the remembered place and falls back
        // to the owner's area: y = 100 + 640 / 8 = 180, and x = 200 for left-handed use.
        TpModelessDialogManager::instance().setNuvexLibraryPosition(-5000, -5000);
        controller_->dialog()->restorePosition();
        GetWindowRect(dialog, &frame);
        EXPECT_EQ(frame.left, c.x);
        EXPECT_EQ(frame.top, c.y);
    }
    // SetUp does not reset this preference, so the test must.
    userPreferenceBool(u"Left Handed", false) = false;
    // A move is remembered.
    SetWindowPos(dialog, nullptr, 70, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    int32_t px = 0;
    int32_t py = 0;
    TpModelessDialogManager::instance().getNuvexLibraryPosition(px, py);
    EXPECT_EQ(px, 70);
    EXPECT_EQ(py, 80);
}

TEST_F(NuvexWindowTest, ClosingHidesThroughTheActionAndShowingComesBack) {
    // Static so that the lambdas below can reach it without capturing anything.
    static bool shown = false;
    TpActionHooks& hooks = actionHooks();
    hooks.hasEditor = [](TpEditorWindow e) { return e == TpEditorWindow::MarkerLibrary; };
    hooks.isEditorShown = [](TpEditorWindow) { return shown; };
    hooks.showEditor = [](TpEditorWindow, bool show) { shown = show; };
    controller_->show();
    shown = controller_->isVisible();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(TpModelessDialogManager::instance().isNuvexLibraryVisible());
    // Closing has to arrive at the showEditor hook, which here only clears the flag; the panel
    // itself is hidden by the explicit hide() that follows.
    SendMessageW(controller_->dialog()->getHwnd(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(shown) << "closed through \"DisplayEditors\"";
    controller_->hide();
    EXPECT_FALSE(controller_->isVisible());
    EXPECT_FALSE(TpModelessDialogManager::instance().isNuvexLibraryVisible());
}

TEST_F(NuvexWindowTest, APressedColourShowsItsCursorOnlyPastTheThreshold) {
    int32_t x = 0;
    int32_t y = 0;
    swatchCentre(20002, x, y);
    // Sets a known cursor first, so that an unchanged cursor can be told from one the drag has
    // set.
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    HCURSOR arrow = GetCursor();
    window_->onPenDown(windowPen(x, y));
    ASSERT_NE(window_->colorCursor(), nullptr);
    ASSERT_NE(window_->copyCursor(), nullptr);
    window_->onPenDrag(windowPen(x + 10, y - 10));
    EXPECT_EQ(GetCursor(), arrow) << "twenty points is no drag yet";
    // 11 + 10 = 21 points of travel, the first value past the threshold.
    window_->onPenDrag(windowPen(x + 11, y - 10));
    EXPECT_EQ(GetCursor(), window_->colorCursor());
    window_->onPenUp(windowPen(x + 11, y - 10));
    // The drop on the standard group does nothing: still one colour, no copy.
    EXPECT_EQ(library_->findGroup(u"Custom"), nullptr);
}
