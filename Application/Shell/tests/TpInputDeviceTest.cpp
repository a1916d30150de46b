/*
 * Follows pen and mouse input through a real window by replacing its input objects with ones that
 * write down each call. One half sends window messages and checks which object hears them and with
 * what arguments. The other half calls the notifications of TpInputDevice and checks what reaches
 * the window, its mouse object or a separate handler. All recorders append to one list, so the
 * order between different objects is checked too. The factory has to be in place before the window
 * is created, and the list is emptied once creation has settled.
 */
#include "Application/Shell/Win32/TpInputDevice.h"

#include "Application/Shell/Win32/TpDeviceEventHandler.h"
#include "Application/Shell/Win32/TpWin32Window.h"
#include "Application/Shell/tests/ShellTestSupport.h"

#include "Components/Platform/Input/Pointer.h"

#include <memory>
#include <string>
#include <vector>

using namespace ShellTestSupport;

namespace {

// Shared by devices, window and handler; a test that looks at one step clears it first.
std::vector<std::string> gCalls;

/// An input object that notes what reaches it, under its name.
class NotingDevice : public TpInputDevice {
public:
    // The name is kept as a pointer, not copied, so it must outlive the device; the factory passes
    // string literals.
    NotingDevice(TpWin32Window* window, const char* name) : TpInputDevice(window), name_(name) {}
    // Sets the state directly, without a notification, so a test can start with the mouse's pen
    // already down.
    void setPenDown(bool on) { penDown_ = on; }
    void mouseMove(LPARAM lp, WPARAM wp) override { note("move", lp, wp); }
    void leftButtonDown(LPARAM lp, WPARAM wp) override { note("down", lp, wp); }
    void leftButtonUp(LPARAM lp, WPARAM wp) override { note("up", lp, wp); }
    void cancelDeferred() override { note("cancelDeferred"); }
    void suppressMouse() override { note("suppress"); }
    // The serial arrives first but is noted last, to keep the order lParam/wParam: wParam 3 and
    // lParam 77 read "77/3".
    void wintabPacket(WPARAM serial, LPARAM context) override { note("packet", context, serial); }
    void inkStrokeStart() override { note("strokeStart"); }
    void inkPacket(LPARAM packet, WORD count, WORD size) override {
        // Packs count and size back into one word, count in the upper half: 2 and 8 give 2 * 65536
        // + 8 = 131080, the wParam that was sent.
        note("inkPacket", packet, WPARAM(count) << 16 | size);
    }
    void inkEraserInUse() override { note("eraser"); }
    void inkInAirPosition() override { note("inAir"); }
    void inkTipInUse() override { note("tip"); }
    void inkStrokeEnd(LPARAM packet) override { note("strokeEnd", packet); }
    bool onPointerMessage(UINT message, WPARAM wp, LPARAM lp) override {
        note("pointer", lp, wp);
        // Claims the pointer-down message and declines the others, so the message test covers both
        // answers.
        return message == WM_POINTERDOWN;
    }

private:
    void note(const char* what, LPARAM lp = 0, WPARAM wp = 0) {
        // Writes "name call lParam/wParam" in decimal; calls without arguments end in "0/0".
        gCalls.push_back(std::string(name_) + " " + what + " " + std::to_string(lp) + "/" +
                         std::to_string(wp));
    }
    const char* name_;
};

/// A window that notes its pen operations.
class NotingWindow : public TpWin32Window {
public:
    // These overrides replace the window's own pen handling, so a notification leaves a line in
    // the list and nothing else.
    void onPenDown(const TpPenEvent&) override { gCalls.push_back("window down"); }
    void onPenUp(const TpPenEvent&) override { gCalls.push_back("window up"); }
    void onEraserActive() override { gCalls.push_back("window eraser"); }
    void onEraserInactive() override { gCalls.push_back("window tip"); }
};

class NotingHandler : public TpDeviceEventHandler {
public:
    // The handler has no window, which its tests do not need.
    HWND windowHandle() const override { return nullptr; }
    void onPenDown(const TpPenEvent&) override { gCalls.push_back("handler down"); }
    void onPenUp(const TpPenEvent&) override { gCalls.push_back("handler up"); }
    void onPenFlipped() override { gCalls.push_back("handler flipped"); }
    void onPenUnflipped() override { gCalls.push_back("handler unflipped"); }
};

class TpInputDeviceTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        TpWin32InputFactory factory;
        // Each kind of input gets its own name, so the text of a call tells which object the
        // window picked.
        factory.ink = [](TpWin32Window& w) -> std::unique_ptr<TpInputDevice> {
            return std::make_unique<NotingDevice>(&w, "ink");
        };
        factory.mouse = [](TpWin32Window& w) -> std::unique_ptr<TpInputDevice> {
            return std::make_unique<NotingDevice>(&w, "mouse");
        };
        factory.wintab = [](TpWin32Window& w) -> std::unique_ptr<TpInputDevice> {
            return std::make_unique<NotingDevice>(&w, "wintab");
        };
        factory.pointer = [](TpWin32Window& w) -> std::unique_ptr<TpInputDevice> {
            return std::make_unique<NotingDevice>(&w, "pointer");
        };
        // Must come before create(), or the window would be built with the factory set earlier.
        TpWin32InputFactory::set(factory);
        TpWin32Window::registerWindowClass(u"InputDeviceTestWindow", nullptr, nullptr, nullptr, 0);
        owned = std::make_unique<NotingWindow>();
        ASSERT_TRUE(window().create(u"InputDeviceTestWindow", nullptr, nullptr,
                                    RECT{100, 100, 300, 200}, WS_POPUP | WS_VISIBLE, 0, u""));
        pump();
        // Creating and showing the window can bring messages of its own; pumping them and then
        // clearing leaves each test an empty list.
        gCalls.clear();
    }
    void TearDown() override {
        // The window goes first, while the factory and the base fixture it was made under are
        // still in place.
        owned.reset();
        TpWin32InputFactory::set(TpWin32InputFactory());
        ShellTest::TearDown();
    }
    NotingWindow& window() { return *owned; }
    std::unique_ptr<NotingWindow> owned;
};

TEST_F(TpInputDeviceTest, TheWindowHandsEachInputMessageToItsObject) {
    struct Case {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        const char* call;
    };
    // The expected texts are decimal, so the first lParam, 0x00140010, appears as 20 * 65536 + 16
    // = 1310736.
    const Case cases[] = {
        {WM_MOUSEMOVE, MK_LBUTTON, 0x00140010, "mouse move 1310736/1"},
        {WM_LBUTTONDOWN, MK_LBUTTON, 5, "mouse down 5/1"},
        {WM_LBUTTONUP, 0, 6, "mouse up 6/0"},
        {0x7FF0, 3, 77, "wintab packet 77/3"},
        {WM_APP + 1, 0, 0, "ink strokeStart 0/0"},
        {WM_APP + 3, MAKEWPARAM(8, 2), 99, "ink inkPacket 99/131080"},
        {WM_APP + 4, 0, 0, "ink eraser 0/0"},
        {WM_APP + 5, 0, 0, "ink inAir 0/0"},
        {WM_APP + 6, 0, 0, "ink tip 0/0"},
        {WM_APP + 7, 0, 12, "ink strokeEnd 12/0"},
        {WM_POINTERDOWN, 4, 9, "pointer pointer 9/4"},
        {WM_POINTERCAPTURECHANGED, 4, 9, "pointer pointer 9/4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        gCalls.clear();
        // SendMessageW returns after the window procedure has run, so the list is complete here
        // without pumping.
        SendMessageW(window().getHwnd(), c.message, c.wParam, c.lParam);
        // Comparing the whole list also proves that no second object heard the message and that it
        // was passed on once.
        EXPECT_EQ(gCalls, std::vector<std::string>{c.call});
    }
}

TEST_F(TpInputDeviceTest, NotificationsGoToTheWindowWithItsMouseManager) {
    // The cast holds because the fixture's factory made the mouse object.
    auto& mouse = static_cast<NotingDevice&>(window().mouseManager());
    mouse.setPenDown(true);
    TpInputDevice& tablet = window().wintabInput();
    const TpPenEvent event(1.0f, 2.0f, 0.5f, 0, TpPenEvent::Pen);
    // Pen-down first drops what the mouse had deferred and ends its pen-down, then tells the
    // window. Pen-up likewise silences the mouse before the window hears of it.
    tablet.notifyPenDown(event);
    EXPECT_TRUE(tablet.isPenDown());
    EXPECT_FALSE(mouse.isPenDown()) << "the tablet's pen-down ends the mouse's";
    tablet.notifyPenUp(event);
    EXPECT_FALSE(tablet.isPenDown());
    // Each state is set twice but the list holds one entry for each: repeating the current state
    // is not reported.
    tablet.setFlipped(true);
    tablet.setFlipped(true);
    tablet.setFlipped(false);
    tablet.setFlipped(false);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"mouse cancelDeferred 0/0", "window down",
                                                "mouse suppress 0/0", "window up", "window eraser",
                                                "window tip"}));
}

TEST_F(TpInputDeviceTest, NotificationsGoToTheHandlerInstead) {
    NotingHandler handler;
    // Built on a handler, the device has no window and therefore no mouse object, so the list
    // below has no mouse entries.
    TpInputDevice device(&handler);
    EXPECT_EQ(device.window(), nullptr);
    const TpPenEvent event(1.0f, 2.0f, 0.5f, 0, TpPenEvent::Pen);
    device.notifyPenDown(event);
    device.notifyPenUp(event);
    device.setFlipped(true);
    device.setFlipped(false);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"handler down", "handler up", "handler flipped",
                                                "handler unflipped"}));
    // The base class also claims no pointer message; a device that wants them overrides these
    // methods.
    EXPECT_FALSE(device.start()) << "the base starts nothing";
    EXPECT_FALSE(device.onPointerMessage(WM_POINTERDOWN, 0, 0));
    EXPECT_FALSE(handler.acceptsTabletPackets());
    EXPECT_FALSE(handler.isWintabActive());
}

} // namespace
