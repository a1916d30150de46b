/*
 * Turns hand-made XI2 events into pointer messages and checks what reaches the window. SetUp gives
 * the source a stylus (11), an eraser (12) and a mouse (13); a test fills events with build() and
 * passes them to source.handle(), whose result tells whether the source took the event. After
 * pump() the messages are in the record, and the fixture's handler has gathered their pen data in
 * seen. The events lie inside the window at 400, 200, which is to receive the messages. The touch
 * test adds a fourth device and a handler of its own.
 */
#include "Components/Platform/Input/Pointer.h"
#include "Components/Platform/tests/WindowTestSupport.h"

// Brings Xlib's names: after the layer's headers.
#include "Components/Platform/Window/X11PenSourcePrivate.h"

#include <cmath>

using namespace WindowTestSupport;

namespace {

/// XI2 events built by hand, as the server sends them for a tablet with a
/// stylus and a separate eraser (valuators x, y, pressure, tilt x, tilt y),
/// through the pen source into the windows.
class X11PenSource : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        window = popup(400, 200, 300, 200);
        pump();
        screen = RECT{0, 0, 1920, 1080};
        source.adopt(tabletDevice(11, "Wacom Intuos Pro M Pen stylus"), {}, screen);
        source.adopt(tabletDevice(12, "Wacom Intuos Pro M Pen eraser"), {}, screen);
        PlatX11Pen::Device mouse;
        mouse.xid = 13;
        mouse.description = {"Logitech USB Optical Mouse", true, {"Rel X", "Rel Y"}};
        source.adopt(mouse, {}, screen);
        recorder().entries.clear();
        recorder().handler = [this](HWND, UINT m, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
            // The range also holds WM_POINTERENTER, so seen counts enter messages too and the
            // indexes in the tests allow for them.
            if (m < WM_POINTERUPDATE || m > WM_POINTERLEAVE)
                return std::nullopt;
            POINTER_PEN_INFO info;
            if (GetPointerPenInfo(GET_POINTERID_WPARAM(wParam), &info))
                seen.push_back(info);
            // Answered here, so the default procedure does not see the pointer messages and cannot
            // make mouse messages out of them.
            return 0;
        };
    }
    void TearDown() override {
        // The source is emptied and the waiting messages are dispatched while the window and the
        // handler still exist.
        source.clear();
        pump();
        WindowTest::TearDown();
    }

    static PlatX11Pen::Device tabletDevice(int xid, const char* name) {
        PlatX11Pen::Device d;
        d.xid = xid;
        d.description = {
            name, true, {"Abs X", "Abs Y", "Abs Pressure", "Abs Tilt X", "Abs Tilt Y"}};
        // Valuator number, minimum, maximum and resolution. The resolution counts per metre:
        // 200000 is 200 dots per mm, so 44704 dots are 223.5 mm.
        d.x = {0, 0, 44704, 200000};
        d.y = {1, 0, 27940, 200000};
        d.pressure = {2, 0, 1023, 0};
        d.tiltX = {3, -64, 63, 57};
        d.tiltY = {4, -64, 63, 57};
        return d;
    }

    /// A device event with the given valuators (number, value) and the
    /// buttons held before it.
    struct Event {
        // build() points this event at the arrays beside it, so an Event must not be copied or
        // moved after it is built.
        XIDeviceEvent e{};
        unsigned char valuatorMask[2] = {};
        double values[8] = {};
        unsigned char buttonMask[1] = {};
    };
    static void build(Event& ev, int evtype, int xid, double x, double y, int detail,
                      std::initializer_list<std::pair<int, double>> valuators,
                      unsigned buttonsBefore, Time time) {
        ev.e.type = GenericEvent;
        ev.e.evtype = evtype;
        ev.e.deviceid = ev.e.sourceid = xid;
        ev.e.detail = detail;
        ev.e.root_x = x;
        ev.e.root_y = y;
        ev.e.time = time;
        // XI2 packs the values of the set valuators without gaps in the order of their numbers, so
        // callers list them ascending: valuators 0 and 2 would land in values[0] and values[1].
        int n = 0;
        for (auto [number, value] : valuators) {
            XISetMask(ev.valuatorMask, number);
            ev.values[n++] = value;
        }
        ev.e.valuators.mask_len = sizeof ev.valuatorMask;
        ev.e.valuators.mask = ev.valuatorMask;
        ev.e.valuators.values = ev.values;
        // Bit b stands for button b, so 1u << 1 means that the tip is down. XI2 reports the state
        // before the event: a press of the tip passes 0, its release 1u << 1.
        for (int b = 1; b <= 3; ++b)
            if (buttonsBefore & (1u << b))
                XISetMask(ev.buttonMask, b);
        ev.e.buttons.mask_len = sizeof ev.buttonMask;
        ev.e.buttons.mask = ev.buttonMask;
    }

    HWND window = nullptr;
    RECT screen{};
    PlatX11Pen::Source source;
    std::vector<POINTER_PEN_INFO> seen;
};

TEST_F(X11PenSource, DevicesAreClassifiedAndOnlyPensTaken) {
    const std::vector<PlatPenDeviceEntry> entries = source.entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].kind, "pen");
    EXPECT_EQ(entries[1].kind, "eraser");
    EXPECT_EQ(entries[2].kind, "other");
    EXPECT_EQ(source.penIds(), (std::vector<int>{11, 12}));
    Event ev;
    build(ev, XI_Motion, 13, 500, 300, 0, {}, 0, 100);
    EXPECT_FALSE(source.handle(XI_Motion, &ev.e)) << "the mouse stays with the core events";
    EXPECT_FALSE(source.coreFromPen(100, 500, 300));
}

TEST_F(X11PenSource, ATouchBecomesAPointerMessageWithThePensData) {
    // The pen comes near (hover), touches with half pressure, then moves
    // with only its x valuator changing.
    Event hover, press, motion;
    build(hover, XI_Motion, 11, 500.75, 300.5, 0, {{0, 11659.0}, {1, 7759.0}, {2, 0}, {3, 20}}, 0,
          1000);
    // Only the pressure valuator is set; the tilt of 20 expected below is the one kept from the
    // hover.
    build(press, XI_ButtonPress, 11, 500.75, 300.5, 1, {{2, 512}}, 0, 1010);
    // The button mask has to say that the tip is held, because a motion has no button of its own.
    build(motion, XI_Motion, 11, 510.25, 300.5, 0, {{0, 11880.0}}, 1u << 1, 1020);
    PlatPen::Sample s;
    ASSERT_TRUE(source.handle(XI_Motion, &hover.e, &s));
    EXPECT_EQ(s.buttons, 0u);
    ASSERT_TRUE(source.handle(XI_ButtonPress, &press.e, &s));
    EXPECT_EQ(s.pressure, 512) << "the raw pressure";
    EXPECT_EQ(s.buttons, PlatPen::kTip);
    EXPECT_EQ(s.tiltX, 20);
    ASSERT_TRUE(source.handle(XI_Motion, &motion.e, &s));
    EXPECT_EQ(s.pressure, 512) << "kept while the valuator does not change";
    EXPECT_EQ(s.buttons, PlatPen::kTip) << "from the button state the event carries";
    pump();

    EXPECT_EQ(
        messages(window, {WM_POINTERENTER, WM_POINTERUPDATE, WM_POINTERDOWN}),
        (std::vector<UINT>{WM_POINTERENTER, WM_POINTERUPDATE, WM_POINTERDOWN, WM_POINTERUPDATE}));
    ASSERT_EQ(seen.size(), 4u);
    // seen holds enter, hover, down and move in that order, so the touch is at index 2.
    const POINTER_PEN_INFO& down = seen[2];
    EXPECT_NEAR(double(down.pressure), 512.0, 1.0) << "512 of 0..1023 is half of 0..1024";
    EXPECT_EQ(down.penFlags, PEN_FLAG_NONE);
    EXPECT_EQ(down.tiltX, 20);
    EXPECT_EQ(down.pointerInfo.ptPixelLocation.x, 500);
    // The tablet's 44704 dots over 1920 pixels at 200 dots per mm: the
    // HIMETRIC location keeps the quarter pixel.
    const double himetricPerPixel = 100.0 * (44704.0 / 1920.0) / 200.0;
    const double x = down.pointerInfo.ptHimetricLocation.x / himetricPerPixel;
    // A pixel is 44704 / 1920 / 200 = 0.116 mm, or 11.64 HIMETRIC units. Divided by that, the
    // location is near 500.75, and taking off pixel 500 leaves 0.75.
    EXPECT_NEAR(x - down.pointerInfo.ptPixelLocation.x, 0.75, 0.05);
    EXPECT_NEAR(down.pointerInfo.ptHimetricLocation.y / (100.0 * (27940.0 / 1080.0) / 200.0), 300.5,
                0.05);

    // The server's core copies of these events are recognised; a mouse
    // event at another time is not.
    EXPECT_TRUE(source.coreFromPen(1010, 500, 300));
    EXPECT_TRUE(source.coreFromPen(1020, 510, 300));
    // A core copy must match in time and place: no pen event has time 1015, and the one at 1020
    // was at 510, not 600.
    EXPECT_FALSE(source.coreFromPen(1015, 500, 300));
    EXPECT_FALSE(source.coreFromPen(1020, 600, 300));
}

TEST_F(X11PenSource, TheEraserDeviceGivesEraserFlags) {
    Event press, release;
    build(press, XI_ButtonPress, 12, 520, 310, 1, {{0, 12000}, {1, 8000}, {2, 700}}, 0, 2000);
    build(release, XI_ButtonRelease, 12, 520, 310, 1, {{2, 0}}, 1u << 1, 2010);
    ASSERT_TRUE(source.handle(XI_ButtonPress, &press.e));
    ASSERT_TRUE(source.handle(XI_ButtonRelease, &release.e));
    pump();
    ASSERT_EQ(seen.size(), 3u); // enter, down, up
    // In contact the pen is inverted and erasing; once lifted, it is only inverted.
    EXPECT_EQ(seen[1].penFlags, PEN_FLAG_INVERTED | PEN_FLAG_ERASER);
    EXPECT_EQ(seen[2].penFlags, PEN_FLAG_INVERTED);
    EXPECT_EQ(messages(window, {WM_POINTERDOWN, WM_POINTERUP}),
              (std::vector<UINT>{WM_POINTERDOWN, WM_POINTERUP}));
}

TEST_F(X11PenSource, TheSideButtonThatXMakesTheRightButtonIsTheBarrel) {
    Event tip, side, other;
    build(tip, XI_ButtonPress, 11, 520, 310, 1, {{2, 300}}, 0, 3000);
    build(side, XI_ButtonPress, 11, 521, 310, 3, {}, 1u << 1, 3010);
    // Tip and side button are held already, so the mask has bits 1 and 3.
    build(other, XI_ButtonPress, 11, 522, 310, 2, {}, (1u << 1) | (1u << 3), 3020);
    ASSERT_TRUE(source.handle(XI_ButtonPress, &tip.e));
    ASSERT_TRUE(source.handle(XI_ButtonPress, &side.e));
    ASSERT_TRUE(source.handle(XI_ButtonPress, &other.e));
    pump();
    std::vector<WORD> flags;
    // Buttons pressed while the tip is down arrive as updates, not as new downs.
    for (const Entry& e : recorder().entries)
        if (e.window == window && e.message == WM_POINTERUPDATE)
            flags.push_back(GET_POINTER_MESSAGE_FLAGS_WPARAM(e.wParam) &
                            (POINTER_MESSAGE_FLAG_SECONDBUTTON | POINTER_MESSAGE_FLAG_THIRDBUTTON));
    EXPECT_EQ(flags, (std::vector<WORD>{POINTER_MESSAGE_FLAG_SECONDBUTTON,
                                        POINTER_MESSAGE_FLAG_SECONDBUTTON |
                                            POINTER_MESSAGE_FLAG_THIRDBUTTON}));
    ASSERT_FALSE(seen.empty());
    // The middle button shows in the message flags but adds no pen flag.
    EXPECT_EQ(seen.back().penFlags, PEN_FLAG_BARREL);
}

} // namespace

namespace {

// A touch screen's XI2 touch events become touch pointers of the window
// under the finger, their contact size from the touch major and minor axes
// (device units scaled to the screen's pixels).
TEST_F(X11PenSource, ATouchScreensFingersBecomeTouchPointers) {
    PlatX11Pen::Device touch;
    touch.xid = 20;
    touch.description = {"ELAN Touchscreen", true, {"Abs MT Position X", "Abs MT Position Y"}};
    touch.directTouch = true;
    touch.x = {0, 0, 19200, 0}; // 10 units per pixel across 1920 pixels
    touch.y = {1, 0, 10800, 0};
    touch.touchMajor = {2, 0, 255, 0};
    touch.touchMinor = {3, 0, 255, 0};
    source.adopt(touch, {}, screen);
    EXPECT_EQ(source.entries().back().kind, "touch");
    EXPECT_EQ(source.touchIds(), (std::vector<int>{20}));
    EXPECT_EQ(GetSystemMetrics(SM_DIGITIZER), 0x80 | 0x40);

    struct Seen {
        UINT message;
        LONG x;
        LONG width;
        LONG height;
    };
    std::vector<Seen> fingers;
    // Replaces the fixture's handler, so seen stays empty here. Giving no answer leaves the
    // messages to the default procedure.
    recorder().handler = [&fingers](HWND, UINT m, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        POINTER_TOUCH_INFO info;
        if (m >= WM_POINTERUPDATE && m <= WM_POINTERLEAVE &&
            GetPointerTouchInfo(GET_POINTERID_WPARAM(wParam), &info))
            fingers.push_back(Seen{m, info.pointerInfo.ptPixelLocation.x,
                                   info.rcContact.right - info.rcContact.left,
                                   info.rcContact.bottom - info.rcContact.top});
        return std::nullopt;
    };
    Event begin, update, end, mouse;
    // The touch axes come out at the 10 units a pixel of the position: 80 and 60 become a contact
    // 8 wide and 6 high. The 7 is the touch's number, the same in the three events of one finger.
    build(begin, XI_TouchBegin, 20, 450.5, 250, 7, {{2, 80}, {3, 60}}, 0, 100);
    build(update, XI_TouchUpdate, 20, 460, 250, 7, {}, 0, 110);
    build(end, XI_TouchEnd, 20, 461, 250, 7, {}, 0, 120);
    // The mouse was adopted without directTouch, so its touch is refused.
    build(mouse, XI_TouchBegin, 13, 450, 250, 8, {}, 0, 130);
    EXPECT_TRUE(source.handle(XI_TouchBegin, &begin.e));
    EXPECT_TRUE(source.handle(XI_TouchUpdate, &update.e));
    EXPECT_TRUE(source.handle(XI_TouchEnd, &end.e));
    EXPECT_FALSE(source.handle(XI_TouchBegin, &mouse.e)) << "not a touch screen";
    pump();
    ASSERT_EQ(fingers.size(), 3u);
    EXPECT_EQ(fingers[0].message, UINT(WM_POINTERDOWN));
    EXPECT_EQ(fingers[0].x, 450);
    EXPECT_EQ(fingers[0].width, 8);
    EXPECT_EQ(fingers[0].height, 6);
    EXPECT_EQ(fingers[1].message, UINT(WM_POINTERUPDATE));
    EXPECT_EQ(fingers[1].width, 8) << "the size reported last";
    EXPECT_EQ(fingers[2].message, UINT(WM_POINTERUP));
    EXPECT_EQ(fingers[2].x, 461);
    source.clear();
    // With the touch screen gone, the digitizer metric falls back to 0.
    EXPECT_EQ(GetSystemMetrics(SM_DIGITIZER), 0);
}

} // namespace
