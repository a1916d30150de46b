/*
 * Feeds pointer messages to the touch device and compares what it hands on, either as pen strokes
 * or as gesture contacts. The system's pointer calls and the touch pen hooks are replaced by
 * functions that read from and write to gTouch, so a test stores a finger's type and frame there
 * before it calls filter(). The hooks append to one list in call order, which lets a test check
 * the sequence as well as the content. Both hook tables are global, so the fixture fills them
 * before each test and puts default ones back afterwards.
 */
#include "Application/Input/Win32/TpWinWindowsTouchDevice.h"

#include "Application/Input/Win32/TpPointerApi.h"
#include "Application/Tools/TpPenEvent.h"

#include "Components/Platform/Window/Messages.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The system's side: each finger's type and its current frame.
struct TouchSystem {
    // Keyed by pointer id, as are the frames. An id without an entry makes the fake call fail,
    // which is how a test plays a pointer unknown to the system.
    std::map<UINT32, POINTER_INPUT_TYPE> types;
    std::map<UINT32, POINTER_TOUCH_INFO> frames;
    // Seconds, as the device sees them through the now hook. Time stands still unless a test sets
    // it.
    double now = 0.0;
    // "down x y", "drag x y", "up x y" of the touch pen (with device and
    // pressure checked), "gesture <id> <state>" of routed contacts.
    std::vector<std::string> seen;
};
TouchSystem gTouch;

BOOL touchType(UINT32 id, POINTER_INPUT_TYPE* type) {
    auto found = gTouch.types.find(id);
    if (found == gTouch.types.end())
        return FALSE;
    *type = found->second;
    return TRUE;
}

BOOL touchInfo(UINT32 id, POINTER_TOUCH_INFO* info) {
    auto found = gTouch.frames.find(id);
    if (found == gTouch.frames.end())
        return FALSE;
    *info = found->second;
    return TRUE;
}

// A wrong device or pressure gives a text that no expected list holds, so the comparison of
// gTouch.seen fails without a separate check. Coordinates lose their fraction through the int
// casts.
std::string penNote(const char* what, const TpPenEvent& e) {
    if (e.device != TpPenEvent::Touch || e.pressure != 1.0f)
        return "not a touch pen";
    return std::string(what) + " " + std::to_string(int(e.x)) + " " + std::to_string(int(e.y));
}

// A view 600 pixels high at the screen's origin.
bool flipToView(float&, float& y) {
    // Screen y grows downwards and view y upwards, so a finger at screen y 100 is expected at 500.
    // x stays as it is.
    y = 600.0f - y;
    return true;
}

class TouchDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Drops fingers, clock and notes of an earlier run. The table test calls SetUp again for
        // each case and relies on this.
        gTouch = TouchSystem();
        pointerApi().getPointerType = &touchType;
        pointerApi().getPointerTouchInfo = &touchInfo;
        TpTouchPenHooks& hooks = touchPenHooks();
        hooks.screenToView = &flipToView;
        hooks.penDown = [](const TpPenEvent& e) { gTouch.seen.push_back(penNote("down", e)); };
        hooks.penDrag = [](const TpPenEvent& e) { gTouch.seen.push_back(penNote("drag", e)); };
        hooks.penUp = [](const TpPenEvent& e) { gTouch.seen.push_back(penNote("up", e)); };
        hooks.now = [] { return gTouch.now; };
        // The note is source, contact id and state. In the expected lists state 0 goes with a
        // down, 1 with a move and 2 with a lift.
        hooks.routeContact = [](int source, const TouchContact& c) {
            gTouch.seen.push_back("gesture " + std::to_string(source) + " " + std::to_string(c.id) +
                                  " " + std::to_string(c.state));
        };
        // The number given here comes back as the source of each routed contact, hence the 4 in
        // "gesture 4 1 0".
        device.attach(4);
    }
    void TearDown() override {
        pointerApi() = TpPointerApi();
        touchPenHooks() = TpTouchPenHooks();
    }

    // One message of finger `id` at screen (x, y), at time t.
    bool send(UINT message, UINT32 id, int x, int y, double t, bool contact = true,
              POINTER_INPUT_TYPE type = PT_TOUCH) {
        // Clock, type and frame have to be in place before filter() runs, because the device asks
        // for them through the fakes while it handles the message.
        gTouch.now = t;
        gTouch.types[id] = type;
        POINTER_TOUCH_INFO info{};
        info.pointerInfo.pointerType = type;
        info.pointerInfo.pointerId = id;
        info.pointerInfo.ptPixelLocation = POINT{x, y};
        // Himetric units are hundredths of a millimetre, so the factor 25 makes a pixel a quarter
        // of a millimetre: x 300 becomes 7500 units, or 75 mm.
        info.pointerInfo.ptHimetricLocation = POINT{x * 25, y * 25};
        info.pointerInfo.pointerFlags = POINTER_FLAG_CONFIDENCE;
        gTouch.frames[id] = info;
        WORD flags = POINTER_MESSAGE_FLAG_INRANGE | POINTER_MESSAGE_FLAG_CONFIDENCE;
        // Left out, the message says that the finger no longer touches, even when it is an update
        // and not an up.
        if (contact)
            flags |= POINTER_MESSAGE_FLAG_INCONTACT;
        // The low word of wParam carries the pointer id and the high word the message flags, as
        // the system packs them.
        return device.filter(message, MAKEWPARAM(WORD(id), flags), 0);
    }

    TpWinWindowsTouchDevice device{nullptr};
};

} // namespace

TEST_F(TouchDeviceTest, ALoneFingerDrawsAndTwoFingersGesture) {
    struct Message {
        UINT message;
        UINT32 id;
        int x, y;
        double t;
    };
    struct Case {
        const char* name;
        std::vector<Message> messages;
        std::vector<std::string> seen;
        int mode;
    };
    // The distance is measured straight from the down point. (110, 105) is about 11.2 px away and
    // waits, (109, 112) is sqrt(81 + 144) = 15 px away and starts the stroke, and (114, 105) is
    // about 14.87 px away and still waits. Reports held back are replayed in order once the choice
    // is made, to the pen or to the gesture. The joining time runs from the last lift at 0.06: a
    // down at 0.20 is 140 ms later and joins, one at 0.21 is not.
    const Case cases[] = {
        {"a finger moving 15 px draws, its earlier reports first",
         {{WM_POINTERDOWN, 1, 100, 100, 0.0},
          {WM_POINTERUPDATE, 1, 110, 105, 0.01},
          {WM_POINTERUPDATE, 1, 109, 112, 0.02}},
         {"down 100 500", "drag 110 495", "drag 109 488"},
         TpWinWindowsTouchDevice::kTouchPen},
        {"a finger moving 14.9 px waits",
         {{WM_POINTERDOWN, 1, 100, 100, 0.0}, {WM_POINTERUPDATE, 1, 114, 105, 0.01}},
         {},
         TpWinWindowsTouchDevice::kUndecided},
        {"a second finger makes both gesture contacts",
         {{WM_POINTERDOWN, 1, 100, 100, 0.0},
          {WM_POINTERUPDATE, 1, 103, 100, 0.01},
          {WM_POINTERDOWN, 2, 300, 100, 0.02},
          {WM_POINTERUPDATE, 2, 330, 100, 0.03}},
         {"gesture 4 1 0", "gesture 4 1 1", "gesture 4 2 0", "gesture 4 2 1"},
         TpWinWindowsTouchDevice::kGesture},
        {"a move before any down is dropped; a lift draws",
         {{WM_POINTERUPDATE, 1, 100, 100, 0.0},
          {WM_POINTERDOWN, 2, 200, 100, 0.01},
          {WM_POINTERUPDATE, 2, 202, 100, 0.02},
          {WM_POINTERUP, 2, 202, 100, 0.03}},
         {"down 200 500", "drag 202 500", "up 202 500"},
         TpWinWindowsTouchDevice::kUndecided},
        {"a finger within 150 ms of the gesture's last lift joins it",
         {{WM_POINTERDOWN, 1, 100, 100, 0.0},
          {WM_POINTERDOWN, 2, 300, 100, 0.01},
          {WM_POINTERUP, 1, 100, 100, 0.05},
          {WM_POINTERUP, 2, 300, 100, 0.06},
          {WM_POINTERDOWN, 3, 100, 100, 0.20}},
         {"gesture 4 1 0", "gesture 4 2 0", "gesture 4 1 2", "gesture 4 2 2", "gesture 4 3 0"},
         TpWinWindowsTouchDevice::kGesture},
        {"a finger 150 ms after the last lift starts undecided",
         {{WM_POINTERDOWN, 1, 100, 100, 0.0},
          {WM_POINTERDOWN, 2, 300, 100, 0.01},
          {WM_POINTERUP, 1, 100, 100, 0.05},
          {WM_POINTERUP, 2, 300, 100, 0.06},
          {WM_POINTERDOWN, 3, 100, 100, 0.21}},
         {"gesture 4 1 0", "gesture 4 2 0", "gesture 4 1 2", "gesture 4 2 2"},
         TpWinWindowsTouchDevice::kUndecided},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        SetUp();
        // Each case has a device of its own, so the mode and the last lift time of the previous
        // case cannot decide this one.
        TpWinWindowsTouchDevice fresh(nullptr);
        fresh.attach(4);
        for (const Message& m : test.messages) {
            gTouch.now = m.t;
            gTouch.types[m.id] = PT_TOUCH;
            POINTER_TOUCH_INFO info{};
            info.pointerInfo.pointerType = PT_TOUCH;
            info.pointerInfo.ptPixelLocation = POINT{m.x, m.y};
            gTouch.frames[m.id] = info;
            // Lifts are sent with the in-contact flag too, so in these cases it is the
            // WM_POINTERUP message itself that ends the contact.
            const WORD flags = POINTER_MESSAGE_FLAG_INRANGE | POINTER_MESSAGE_FLAG_INCONTACT;
            // The message counts as handled even when nothing comes of it, as with the move before
            // any down.
            EXPECT_TRUE(fresh.filter(m.message, MAKEWPARAM(WORD(m.id), flags), 0));
        }
        EXPECT_EQ(gTouch.seen, test.seen);
        EXPECT_EQ(fresh.mode(), test.mode);
    }
}

TEST_F(TouchDeviceTest, ContactsCarryMillimetresSizeAndConfidence) {
    TouchContact got;
    // A static can be used in a lambda that captures nothing. It points at a local, which is gone
    // after the test body, and TearDown then replaces the hook.
    static TouchContact* sink = nullptr;
    sink = &got;
    touchPenHooks().routeContact = [](int, const TouchContact& c) { *sink = c; };
    send(WM_POINTERDOWN, 1, 100, 100, 0.0);
    // The second finger turns both into gesture contacts. Its own is routed last, so it is the one
    // left in got.
    send(WM_POINTERDOWN, 2, 300, 100, 0.5);
    EXPECT_FLOAT_EQ(got.physicalX, 75.0f);
    EXPECT_FLOAT_EQ(got.y, 500.0f);
    EXPECT_EQ(got.width, -1.0f) << "no contact rectangle reported";
    EXPECT_TRUE(got.confident);
    EXPECT_EQ(got.time, 0.5);
    // Without the mask the width was -1. With it the rectangle counts: 310 - 290 = 20 wide and 111
    // - 95 = 16 high.
    gTouch.frames[2].touchMask = 1;
    gTouch.frames[2].rcContact = RECT{290, 95, 310, 111};
    gTouch.frames[2].pointerInfo.pointerFlags = 0;
    gTouch.now = 0.6;
    // Goes to filter() directly, since send() would overwrite the frame just edited and set its
    // confidence flag again.
    device.filter(WM_POINTERUPDATE, MAKEWPARAM(2, POINTER_MESSAGE_FLAG_INCONTACT), 0);
    EXPECT_EQ(got.width, 20.0f);
    EXPECT_EQ(got.height, 16.0f);
    EXPECT_FALSE(got.confident);
}

TEST_F(TouchDeviceTest, PenAndUnreadableMessagesAreDeclined) {
    EXPECT_FALSE(send(WM_POINTERDOWN, 1, 100, 100, 0.0, true, PT_PEN));
    EXPECT_FALSE(device.filter(WM_POINTERDOWN, MAKEWPARAM(9, POINTER_MESSAGE_FLAG_INCONTACT), 0))
        << "a pointer the system does not know";
    // With no mapping to a view the device must leave the message to others, although the finger
    // itself is readable.
    touchPenHooks().screenToView = [](float&, float&) { return false; };
    EXPECT_FALSE(send(WM_POINTERDOWN, 1, 100, 100, 0.0)) << "no canvas view";
    EXPECT_TRUE(gTouch.seen.empty());
}

TEST_F(TouchDeviceTest, LeavingContactEndsTheTouchPen) {
    send(WM_POINTERDOWN, 1, 100, 100, 0.0);
    send(WM_POINTERUPDATE, 1, 130, 100, 0.01);
    ASSERT_EQ(device.mode(), TpWinWindowsTouchDevice::kTouchPen);
    // The message is a plain update at the same place; only the missing in-contact flag ends the
    // stroke. It is still taken, and the device is ready for a new decision.
    EXPECT_TRUE(send(WM_POINTERUPDATE, 1, 130, 100, 0.02, false));
    EXPECT_EQ(device.mode(), TpWinWindowsTouchDevice::kUndecided);
}
