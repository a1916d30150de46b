/*
 * Checks pen and touch input from device names down to the window messages an application
 * receives. The first tests call the classifier and its override parser directly, with no window.
 * The fixture tests declare a virtual device, inject samples and then pump, which is when the
 * window's recorder sees the messages and its handler reads the pointer data behind them.
 * Expectations therefore come after a pump, and recorded entries or samples must be cleared
 * between phases of one test. The last test looks the same pointer calls up by name, as a program
 * loading system modules at run time would.
 */
#include "Components/Platform/Com/ComTypes.h"
#include "Components/Platform/Input/Dwm.h"
#include "Components/Platform/Input/ExecutionState.h"
#include "Components/Platform/Input/PenDevicesPrivate.h"
#include "Components/Platform/Input/PenPointersPrivate.h"
#include "Components/Platform/Input/PenTestHooks.h"
#include "Components/Platform/Input/Pointer.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/tests/WindowTestSupport.h"

#include <cmath>
#include <filesystem>
#include <fstream>

using namespace WindowTestSupport;
using PlatPen::Kind;

namespace {

TEST(PenDeviceClassifier, TableAndOverridesDecide) {
    // Three signs decide together: the name, the valuators and whether the device is a pointer at
    // all. These are the axes of a full pen with tilt, so cases that use them and still expect
    // Other show another sign winning.
    const std::vector<std::string> pen = {"Abs X",      "Abs Y",      "Abs Pressure",
                                          "Abs Tilt X", "Abs Tilt Y", "Abs Wheel"};
    const std::vector<std::string> mouse = {"Rel X", "Rel Y", "Rel Horiz Wheel", "Rel Vert Wheel"};
    // Matching ignores case, since "*Huion*" must hit "HUION Kamvas 13", and "?" stands for the
    // "2" in "Odd Pen Tip 2". A rule can also take a pen away: "Cheap Tablet Stylus" has all pen
    // axes and still ends as Other.
    const std::vector<PlatPen::OverrideRule> overrides = {
        {"*Huion*", Kind::Pen},
        {"Cheap Tablet Stylus", Kind::Other},
        {"Odd Pen Tip ?", Kind::Eraser},
    };
    struct Case {
        const char* name;
        bool pointer;
        std::vector<std::string> valuators;
        Kind expected;
    };
    // Pairs of rows isolate one sign each. "Unnamed digitizer" is a pen with tilt and Other
    // without it, while "GAOMON S620 Pen" is a pen without tilt because its name helps. The HUION
    // row has the same three axes and a name without "Pen", so only the override makes it one.
    const std::vector<Case> cases = {
        {"Wacom Intuos Pro M Pen stylus", true, pen, Kind::Pen},
        {"Wacom Intuos Pro M Pen eraser", true, pen, Kind::Eraser},
        {"Wacom Intuos Pro M Pen cursor", true, pen, Kind::Other},
        {"Wacom Intuos Pro M Pad pad", true, {"Abs X", "Abs Y", "Abs Wheel"}, Kind::Other},
        {"Wacom Intuos Pro M Finger touch", true, {"Abs MT Position X"}, Kind::Other},
        {"Wacom Intuos S Pen Pen (0x9080a5e1)", true, pen, Kind::Pen},
        {"Wacom Intuos S Pen Eraser (0x9080a5e1)", true, pen, Kind::Eraser},
        {"GAOMON S620 Pen", true, {"Abs X", "Abs Y", "Abs Pressure"}, Kind::Pen},
        {"Logitech USB Optical Mouse", true, mouse, Kind::Other},
        {"AT Translated Set 2 keyboard", false, {}, Kind::Other},
        {"Wacom Intuos Pro M Pen stylus (as a keyboard)", false, pen, Kind::Other},
        {"Virtual core XTEST pointer", true, {"Rel X", "Rel Y"}, Kind::Other},
        {"Unnamed digitizer", true, pen, Kind::Pen},
        {"Unnamed digitizer without tilt", true, {"Abs X", "Abs Y", "Abs Pressure"}, Kind::Other},
        {"HUION Kamvas 13", true, {"Abs X", "Abs Y", "Abs Pressure"}, Kind::Pen},
        {"Cheap Tablet Stylus", true, pen, Kind::Other},
        {"Odd Pen Tip 2", true, pen, Kind::Eraser},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlatPen::DeviceDescription d{c.name, c.pointer, c.valuators};
        // Comparing the names of the kinds instead of the enum values makes a failure print
        // readable words.
        EXPECT_STREQ(PlatPen::kindName(PlatPen::classify(d, overrides)),
                     PlatPen::kindName(c.expected));
    }
}

TEST(PenDeviceClassifier, OverrideFileReadsRulesAndSkipsBadLines) {
    const std::string text = "# Tablets that name themselves oddly\n"
                             "\n"
                             "  *Huion*   =  Pen  \r\n"
                             "My = Odd = Device = eraser\n"
                             "no equals sign here\n"
                             " = pen\n"
                             "Some Device = stylus\n"
                             "Virtual core XTEST pointer = other";
    std::vector<std::string> problems;
    std::vector<PlatPen::OverrideRule> rules = PlatPen::parseOverrides(text, &problems);
    // Blanks around name and kind are trimmed, and the kind is read in any case. The split is at
    // the last equals sign, so "My = Odd = Device = eraser" keeps the first two signs in the name.
    EXPECT_EQ(rules, (std::vector<PlatPen::OverrideRule>{
                         {"*Huion*", Kind::Pen},
                         {"My = Odd = Device", Kind::Eraser},
                         {"Virtual core XTEST pointer", Kind::Other},
                     }));
    ASSERT_EQ(problems.size(), 3u);
    // Line numbers count from 1 and include comments and blank lines. The bad lines are the one
    // without an equals sign, the one with an empty name and the one with the unknown kind
    // "stylus".
    EXPECT_NE(problems[0].find("line 5"), std::string::npos);
    EXPECT_NE(problems[1].find("line 6"), std::string::npos);
    EXPECT_NE(problems[2].find("line 7"), std::string::npos);

    // The file in the user's configuration folder; none at all is no rule.
    const std::filesystem::path home = testing::TempDir() + "/pen-config";
    // A folder left by an earlier run would already hold rules and break the check for an empty
    // result.
    std::filesystem::remove_all(home);
    PlatformTestSupport::ScopedEnv config("XDG_CONFIG_HOME", home.c_str());
    EXPECT_TRUE(PlatPen::loadOverrides().empty());
    std::filesystem::create_directories(home / "Quillmere");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is read back.
    std::ofstream(home / "Quillmere" / "pen-devices") << text;
    EXPECT_EQ(PlatPen::overridePath(), (home / "Quillmere" / "pen-devices").string());
    EXPECT_EQ(PlatPen::loadOverrides(), rules);
}

/// A window, a pen declared for each test, and a recorder that can answer
/// the pen's messages and note the pen data each one reads.
class PenPointers : public WindowTest {
protected:
    // The window covers x 100 to 400 and y 100 to 300 on the screen; the tests pick their
    // coordinates by that. Entries are cleared last so that messages from creating the window
    // don't count.
    void SetUp() override {
        WindowTest::SetUp();
        window = popup(100, 100, 300, 200);
        pump();
        PlatPenDeviceSpec spec;
        spec.name = "Test stylus";
        pen = platDeclarePenDevice(spec);
        recorder().entries.clear();
    }
    void TearDown() override {
        // An id of 0 means no device was declared. Pumping after the removal lets the window
        // handle what the removal causes before the base class tears down.
        for (int d : {pen, eraser})
            if (d)
                platRemovePenDevice(d);
        pump();
        WindowTest::TearDown();
    }
    /// The window takes every pointer message of the pen itself (answers
    /// 0) and keeps the pen data each one reads.
    void takePointerMessages() {
        // Replaces any handler set before. It doesn't look at the window, so a second popup in a
        // test has its pointer messages taken too.
        recorder().handler = [this](HWND, UINT m, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
            // Update is the lowest and leave the highest of the pointer messages used here, so one
            // range test covers down, up and enter as well. Other messages go on to their normal
            // handling.
            if (m < WM_POINTERUPDATE || m > WM_POINTERLEAVE)
                return std::nullopt;
            POINTER_PEN_INFO info;
            // A sample is kept only if the read succeeds, so a check on the size of the list also
            // proves that the pen data was readable during each message.
            if (GetPointerPenInfo(GET_POINTERID_WPARAM(wParam), &info))
                seen.push_back(info);
            return 0;
        };
    }
    // Gives the message and flag pairs in the order of arrival, for the main window only.
    std::vector<std::pair<UINT, WORD>> pointerMessages() const {
        std::vector<std::pair<UINT, WORD>> out;
        for (const Entry& e : recorder().entries)
            if (e.window == window && e.message >= WM_POINTERUPDATE && e.message <= WM_POINTERLEAVE)
                out.emplace_back(e.message, GET_POINTER_MESSAGE_FLAGS_WPARAM(e.wParam));
        return out;
    }

    HWND window = nullptr;
    int pen = 0;
    int eraser = 0;
    // Grows across pumps; a test that checks sizes or indexes in a later phase must clear it
    // first.
    std::vector<POINTER_PEN_INFO> seen;
};

// The three flag sets build on each other: a pen that has left, one hovering, and one touching,
// where the tip counts as the first button.
constexpr WORD kBase = POINTER_MESSAGE_FLAG_PRIMARY | POINTER_MESSAGE_FLAG_CONFIDENCE;
constexpr WORD kRange = kBase | POINTER_MESSAGE_FLAG_INRANGE;
constexpr WORD kContact =
    kRange | POINTER_MESSAGE_FLAG_INCONTACT | POINTER_MESSAGE_FLAG_FIRSTBUTTON;

TEST_F(PenPointers, ProximityContactAndButtonsGiveTheMessagesInOrderWithTheirFlags) {
    takePointerMessages();
    // Seven injections give seven messages. Coming into range is the enter; the barrel button
    // pressed during contact is an update with the second button flag, not another down. The lift
    // is an up that still has the in-range flag, which only the leave drops.
    platInjectPenProximity(pen, true, 150.5, 150.5);
    platInjectPen(pen, 152, 150, 0, 0, 0, 0);
    platInjectPen(pen, 154, 150, 300, 0, 0, kPlatPenTip);
    platInjectPen(pen, 160, 152, 600, 0, 0, kPlatPenTip);
    platInjectPen(pen, 162, 152, 600, 0, 0, kPlatPenTip | kPlatPenBarrel);
    platInjectPen(pen, 164, 152, 0, 0, 0, 0);
    platInjectPenProximity(pen, false, 164, 152);
    pump();
    using P = std::pair<UINT, WORD>;
    EXPECT_EQ(pointerMessages(),
              (std::vector<P>{
                  {WM_POINTERENTER, kRange | POINTER_MESSAGE_FLAG_NEW},
                  {WM_POINTERUPDATE, kRange},
                  {WM_POINTERDOWN, kContact},
                  {WM_POINTERUPDATE, kContact},
                  {WM_POINTERUPDATE, kContact | POINTER_MESSAGE_FLAG_SECONDBUTTON},
                  {WM_POINTERUP, kRange},
                  {WM_POINTERLEAVE, kBase},
              }));
    EXPECT_TRUE(messages(window, {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}).empty())
        << "a window that takes the pen's messages gets no mouse messages besides";
    // One sample for each message above, so index 2 is the down at x 154 and index 4 the update
    // with the barrel button.
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_EQ(seen[2].pointerInfo.pointerFlags & POINTER_FLAG_DOWN, POINTER_FLAG_DOWN);
    EXPECT_EQ(seen[2].pointerInfo.ptPixelLocation.x, 154);
    EXPECT_EQ(seen[2].pointerInfo.hwndTarget, window);
    EXPECT_EQ(seen[4].penFlags, PEN_FLAG_BARREL);
    POINTER_INPUT_TYPE type = 0;
    // The pen's id is still known after the pen has left, while an id that was never given out is
    // refused.
    EXPECT_TRUE(GetPointerType(seen[0].pointerInfo.pointerId, &type));
    EXPECT_EQ(type, PT_PEN);
    EXPECT_FALSE(GetPointerType(0xFFFF, &type));
}

TEST_F(PenPointers, ABusyWindowGetsOneUpdateWhoseHistoryHoldsTheStrokeNewestFirst) {
    takePointerMessages();
    // The contact starts and is pumped on its own, so that the enter and the down are out of the
    // way before the moves are counted.
    platInjectPen(pen, 110, 120, 100, 0, 0, kPlatPenTip);
    pump();
    recorder().entries.clear();
    seen.clear();
    std::vector<POINTER_PEN_INFO> history;
    // Starts at a value other than 0, so that the final check for 0 can't pass unless the handler
    // ran.
    UINT32 entriesAfterSkip = 99;
    recorder().handler = [&](HWND, UINT m, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_POINTERUPDATE)
            return std::nullopt;
        const UINT32 id = GET_POINTERID_WPARAM(wParam);
        UINT32 entries = 0, pointers = 0;
        // The first call passes no buffer and only asks for the counts; the second fills a buffer
        // of that size. With one pointer, entries alone is the number of elements needed.
        EXPECT_TRUE(GetPointerFramePenInfoHistory(id, &entries, &pointers, nullptr));
        EXPECT_EQ(pointers, 1u);
        history.resize(entries);
        EXPECT_TRUE(GetPointerFramePenInfoHistory(id, &entries, &pointers, history.data()));
        // Marks the waiting samples as consumed. Without it the later check that a new update has
        // a history of one would not hold.
        SkipPointerFrameMessages(id);
        EXPECT_TRUE(GetPointerFramePenInfoHistory(id, &entriesAfterSkip, &pointers, nullptr));
        return 0;
    };
    // No pump between the moves: that is what makes the window busy and lets ten samples gather
    // behind one message.
    for (int i = 1; i <= 10; ++i)
        platInjectPen(pen, 110 + i * 10, 120, 100 + i * 50, 0, 0, kPlatPenTip);
    pump();
    EXPECT_EQ(messages(window, {WM_POINTERUPDATE}).size(), 1u);
    ASSERT_EQ(history.size(), 10u);
    for (size_t k = 0; k < history.size(); ++k) {
        SCOPED_TRACE(k);
        // Turns the newest-first index into the injection number: k = 0 is sample 10 at x 210 with
        // raw pressure 600, and k = 9 is sample 1 at x 120 with raw pressure 150.
        const int sample = 10 - static_cast<int>(k);
        EXPECT_EQ(history[k].pointerInfo.ptPixelLocation.x, 110 + sample * 10);
        EXPECT_EQ(history[k].pressure, PlatPen::scaledPressure(100 + sample * 50, 0, 1023, true));
    }
    EXPECT_EQ(entriesAfterSkip, 0u);

    // Caught up: the next update is a message of its own again.
    recorder().entries.clear();
    platInjectPen(pen, 250, 120, 100, 0, 0, kPlatPenTip);
    pump();
    EXPECT_EQ(messages(window, {WM_POINTERUPDATE}).size(), 1u);
    EXPECT_EQ(history.size(), 1u);
}

TEST_F(PenPointers, DeclinedMessagesArriveAsMouseMessages) {
    // No handler is set here, so the window declines the pointer messages. Two injections, yet one
    // mouse move is expected: entering range adds none.
    platInjectPenProximity(pen, true, 150, 150);
    platInjectPen(pen, 160, 150, 0, 0, 0, 0);
    pump();
    EXPECT_EQ(messages(window, {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}),
              (std::vector<UINT>{WM_MOUSEMOVE}))
        << "a hover update";
    recorder().entries.clear();
    platInjectPen(pen, 170, 150, 500, 0, 0, kPlatPenTip);
    platInjectPen(pen, 180, 155, 500, 0, 0, kPlatPenTip);
    // The lift is one pixel further on, but gives only the button up and no extra move.
    platInjectPen(pen, 181, 155, 0, 0, 0, 0);
    pump();
    EXPECT_EQ(messages(window, {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP}))
        << "a contact";
    for (const Entry& e : recorder().entries) {
        if (e.message == WM_LBUTTONDOWN) {
            // Mouse positions are relative to the window at (100, 100): the pen at (170, 150)
            // becomes (70, 50).
            EXPECT_EQ(GET_X_LPARAM(e.lParam), 70);
            EXPECT_EQ(GET_Y_LPARAM(e.lParam), 50);
        }
        if (e.message == WM_MOUSEMOVE) {
            EXPECT_EQ(e.wParam & MK_LBUTTON, MK_LBUTTON);
        }
    }
    // The top bit of the result means the key is down and makes the value negative, so 0 or more
    // means up.
    EXPECT_GE(GetAsyncKeyState(VK_LBUTTON), 0) << "the left button is up again";
}

TEST_F(PenPointers, PenInfoScalesPressureAndReportsTheEraser) {
    takePointerMessages();
    struct Case {
        const char* name;
        int min, max, raw;
        unsigned buttons;
        UINT32 expected;
    };
    // Raw values are mapped from the device's range to 0..1024 and clamped. A range of zero width
    // can't be divided by: contact gives full pressure and hovering none. Without the tip,
    // pressure is 0 even at a raw value of 600.
    const std::vector<Case> cases = {
        {"half of 0..1023", 0, 1023, 512, kPlatPenTip, 512},
        {"top of 0..1023", 0, 1023, 1023, kPlatPenTip, 1024},
        {"bottom of 100..2147", 100, 2147, 100, kPlatPenTip, 0},
        {"out of the range", 0, 1023, 5000, kPlatPenTip, 1024},
        {"a range of zero width, touching", 7, 7, 7, kPlatPenTip, 1024},
        {"a range of zero width, hovering", 7, 7, 7, 0, 0},
        {"hovering", 0, 1023, 600, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlatPenDeviceSpec spec;
        spec.pressureMin = c.min;
        spec.pressureMax = c.max;
        // The pressure range belongs to the device, so each case needs a pen of its own.
        int d = platDeclarePenDevice(spec);
        seen.clear();
        platInjectPen(d, 200, 150, c.raw, 10, -20, c.buttons);
        pump();
        ASSERT_FALSE(seen.empty());
        // 512 of 1023 is about 512.5 on the scale to 1024; the tolerance of 1 accepts rounding
        // either way.
        EXPECT_NEAR(double(seen.back().pressure), double(c.expected), 1.0);
        EXPECT_EQ(seen.back().tiltX, 10);
        EXPECT_EQ(seen.back().tiltY, -20);
        platRemovePenDevice(d);
        // Messages caused by the removal are delivered now, so the next round's clear drops them.
        pump();
    }

    PlatPenDeviceSpec spec;
    spec.eraser = true;
    // Kept in the fixture's member so that TearDown removes it, also when an assertion ends the
    // test early.
    eraser = platDeclarePenDevice(spec);
    seen.clear();
    platInjectPen(eraser, 200, 150, 0, 0, 0, 0);
    platInjectPen(eraser, 201, 150, 500, 0, 0, kPlatPenTip);
    pump();
    ASSERT_EQ(seen.size(), 3u); // enter, update, down
    EXPECT_EQ(seen[1].penFlags, PEN_FLAG_INVERTED) << "hovering with the eraser end";
    EXPECT_EQ(seen[2].penFlags, PEN_FLAG_INVERTED | PEN_FLAG_ERASER) << "erasing";
    seen.clear();
    // The last argument turns an ordinary stylus round for this sample, which must give the same
    // flags as a separate eraser device.
    platInjectPen(pen, 200, 150, 500, 0, 0, kPlatPenTip, true);
    pump();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().penFlags, PEN_FLAG_INVERTED | PEN_FLAG_ERASER)
        << "a stylus turned to its eraser end";
}

TEST_F(PenPointers, HimetricLocationKeepsThePixelFraction) {
    takePointerMessages();
    PlatPenDeviceSpec spec;
    spec.resolution = 40; // 25 HIMETRIC units per pixel
    int d = platDeclarePenDevice(spec);
    // Only the left and top are used: HIMETRIC positions count from the corner of the virtual
    // screen, which need not be at 0.
    const RECT v{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN), 0, 0};
    platInjectPen(d, 210.75, 160.25, 0, 0, 0, 0);
    pump();
    ASSERT_FALSE(seen.empty());
    const POINTER_INFO& i = seen.back().pointerInfo;
    // Pixels are cut down, not rounded: 210.75 gives 210. The HIMETRIC value keeps the fraction;
    // with the screen's corner at 0 it is 5269, where whole pixels would give 5250.
    EXPECT_EQ(i.ptPixelLocation.x, 210);
    EXPECT_EQ(i.ptPixelLocation.y, 160);
    EXPECT_EQ(i.ptHimetricLocation.x, std::lround((210.75 - v.left) * 25));
    EXPECT_EQ(i.ptHimetricLocation.y, std::lround((160.25 - v.top) * 25));
    EXPECT_EQ(i.ptHimetricLocationRaw.x, i.ptHimetricLocation.x);
    platRemovePenDevice(d);
}

TEST_F(PenPointers, TheWindowOfAContactKeepsThePenUntilTheLift) {
    HWND other = popup(420, 100, 100, 100);
    pump();
    takePointerMessages();
    // The contact starts in the first window at x 390 and moves over the second, which begins at x
    // 420. The move and the lift still go to the first.
    platInjectPen(pen, 390, 150, 500, 0, 0, kPlatPenTip);
    platInjectPen(pen, 450, 150, 500, 0, 0, kPlatPenTip);
    platInjectPen(pen, 451, 150, 0, 0, 0, 0);
    // The first sample after the lift hands the pen over: the old window gets its leave, the other
    // its enter and update.
    platInjectPen(pen, 452, 150, 0, 0, 0, 0);
    pump();
    const std::vector<UINT> kinds = {WM_POINTERENTER, WM_POINTERDOWN, WM_POINTERUPDATE,
                                     WM_POINTERUP, WM_POINTERLEAVE};
    EXPECT_EQ(messages(window, kinds),
              (std::vector<UINT>{WM_POINTERENTER, WM_POINTERDOWN, WM_POINTERUPDATE, WM_POINTERUP,
                                 WM_POINTERLEAVE}));
    EXPECT_EQ(messages(other, kinds), (std::vector<UINT>{WM_POINTERENTER, WM_POINTERUPDATE}));
}

// Fingers of an injected touch screen: each is a touch pointer of its own,
// from its touch to its lift, and its frames say where it was at each
// message, also when the window reads them late.
TEST_F(PenPointers, FingersAreTouchPointersWithTheirOwnFrames) {
    struct Frame {
        UINT message;
        WORD flags;
        UINT32 id;
        LONG x;
        LONG contactWidth;
    };
    std::vector<Frame> frames;
    recorder().handler = [&frames](HWND, UINT m, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (m < WM_POINTERUPDATE || m > WM_POINTERLEAVE)
            return std::nullopt;
        const UINT32 id = GET_POINTERID_WPARAM(wParam);
        POINTER_INPUT_TYPE type = 0;
        POINTER_TOUCH_INFO info;
        // Asks for the type first, so a pointer that isn't a touch leaves no frame and would show
        // up as a wrong count.
        if (GetPointerType(id, &type) && type == PT_TOUCH && GetPointerTouchInfo(id, &info))
            frames.push_back(Frame{m, GET_POINTER_MESSAGE_FLAGS_WPARAM(wParam), id,
                                   info.pointerInfo.ptPixelLocation.x,
                                   info.rcContact.right - info.rcContact.left});
        return 0;
    };
    EXPECT_EQ(GetSystemMetrics(SM_DIGITIZER), 0);
    const int screen = platDeclareTouchDevice("Test screen", 26.458);
    EXPECT_EQ(GetSystemMetrics(SM_DIGITIZER), 0x80 | 0x40) << "ready, several fingers";
    // The second argument names the finger and the third the phase: 0 touches, 1 moves, 2 lifts.
    // The last two, where given, are the size of the contact.
    platInjectTouch(screen, 7, 1, 150, 150); // a move before any touch: dropped
    platInjectTouch(screen, 7, 0, 150, 150, 10, 8);
    platInjectTouch(screen, 9, 0, 200, 160);
    platInjectTouch(screen, 7, 1, 155.5, 150);
    platInjectTouch(screen, 7, 2, 156, 150);
    platInjectTouch(screen, 9, 2, 201, 160);
    platInjectTouch(screen, 5, 0, 50, 50); // outside the window: not reported
    pump();
    constexpr WORD kTouch = POINTER_MESSAGE_FLAG_CONFIDENCE | POINTER_MESSAGE_FLAG_INRANGE |
                            POINTER_MESSAGE_FLAG_INCONTACT | POINTER_MESSAGE_FLAG_FIRSTBUTTON;
    constexpr WORD kPrimary = POINTER_MESSAGE_FLAG_PRIMARY;
    constexpr WORD kNew = POINTER_MESSAGE_FLAG_NEW;
    constexpr WORD kLift = POINTER_MESSAGE_FLAG_CONFIDENCE;
    // Seven injections leave five frames, because the move without a touch and the touch outside
    // the window give none.
    ASSERT_EQ(frames.size(), 5u);
    // Pointer ids are taken from the messages and not assumed to equal the finger numbers 7 and 9.
    const UINT32 first = frames[0].id, second = frames[1].id;
    EXPECT_NE(first, second);
    // Only the first finger is primary. Everything was injected before the pump, yet the down
    // still reads x 150 and not the final 156. A move or lift without a size keeps the width 10
    // from the touch, and a finger that never gave one has 0. Unlike a pen's, a finger's up has no
    // in-range flag.
    const std::vector<Frame> want = {
        {WM_POINTERDOWN, kTouch | kPrimary | kNew, first, 150, 10},
        {WM_POINTERDOWN, kTouch | kNew, second, 200, 0},
        {WM_POINTERUPDATE, kTouch | kPrimary, first, 155, 10},
        {WM_POINTERUP, kLift | kPrimary, first, 156, 10},
        {WM_POINTERUP, kLift, second, 201, 0},
    };
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[i].message, want[i].message);
        EXPECT_EQ(frames[i].flags, want[i].flags);
        EXPECT_EQ(frames[i].id, want[i].id);
        EXPECT_EQ(frames[i].x, want[i].x);
        EXPECT_EQ(frames[i].contactWidth, want[i].contactWidth);
    }
    POINTER_PEN_INFO penInfo;
    EXPECT_FALSE(GetPointerPenInfo(first, &penInfo)) << "a finger is no pen";
    // Removing the screen must bring the metric back to 0, which the module test below also
    // expects.
    platRemoveTouchDevice(screen);
    EXPECT_EQ(GetSystemMetrics(SM_DIGITIZER), 0);
}

TEST(PointerModules, UserAndDwmModulesGiveTheirEntryPoints) {
    // The odd capitals check that module names are matched without regard to case.
    HMODULE user = LoadLibraryW(u"user32.DLL");
    ASSERT_NE(user, nullptr);
    for (const char* name : {"GetPointerType", "GetPointerTouchInfo", "GetPointerPenInfo",
                             "GetPointerFramePenInfoHistory", "SkipPointerFrameMessages"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(GetProcAddress(user, name), nullptr);
    }
    // This name must stay unresolved, so that a caller probing for it finds that it is not there.
    EXPECT_EQ(GetProcAddress(user, "GetPointerInfo"), nullptr);
    using GetType = BOOL (*)(UINT32, POINTER_INPUT_TYPE*);
    auto getType = reinterpret_cast<GetType>(GetProcAddress(user, "GetPointerType"));
    POINTER_INPUT_TYPE type = 0;
    EXPECT_FALSE(getType(0xFFFF, &type)) << "no such pointer";
    EXPECT_TRUE(FreeLibrary(user));

    HMODULE dwm = LoadLibraryW(u"Dwmapi.dll");
    ASSERT_NE(dwm, nullptr);
    using GetAttribute = HRESULT (*)(HWND, DWORD, void*, DWORD);
    auto attribute = reinterpret_cast<GetAttribute>(GetProcAddress(dwm, "DwmGetWindowAttribute"));
    ASSERT_NE(attribute, nullptr);
    RECT frame{};
    // Without a window the call must report failure through its result.
    EXPECT_EQ(attribute(nullptr, DWMWA_EXTENDED_FRAME_BOUNDS, &frame, sizeof frame), E_FAIL);

    EXPECT_EQ(GetSystemMetrics(SM_TABLETPC), 0);
    EXPECT_EQ(GetSystemMetrics(SM_DIGITIZER), 0);
    // The call returns the previous state. A request without ES_CONTINUOUS doesn't change the
    // lasting state, so the second call still sees plain ES_CONTINUOUS. The third sees what the
    // second set, and puts the thread back as it was.
    EXPECT_EQ(SetThreadExecutionState(ES_DISPLAY_REQUIRED), ES_CONTINUOUS);
    EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED), ES_CONTINUOUS);
    EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS), ES_CONTINUOUS | ES_DISPLAY_REQUIRED);
}

} // namespace
