/*
 * Drives the ink tablet input with a fake collector, renderer and pen. The tests call the
 * collector's event sink as the system would; the sink posts messages from WM_APP + 1 to WM_APP +
 * 7 to the window. A test either takes these out of the queue and checks their packing, or pumps
 * them so that they become pen calls noted by the window. The fakes are installed through two
 * factories before a window is made, and the input has to be started before its sink can be used.
 * Ink positions are scaled by 1/25 to give pixels throughout.
 */
#include "Application/Input/Win32/TpInkInput.h"

#include "Application/Input/TpMouseMgr.h"
#include "Application/Input/TpPressureCurves.h"
#include "Application/Input/tests/InputTestSupport.h"

#include "Components/Base/OS/ktOSVersion.h"
#include "Components/PaintCore/Manager/PressureCurve.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using namespace InputTestSupport;

namespace {

// The fake collector's world: a renderer of 25 ink units a pixel and what
// the collector was asked to do.
struct FakeInkWorld {
    // Kept outside the collector, so the calls made while it is being released can still be read
    // afterwards.
    std::vector<std::string> collectorCalls;
    bool failDynamicRendering = false;
    bool failEnabled = false;
    ktInkEvents* sink = nullptr;
};
// Shared by all the fakes because the factory functions take no context; SetUp replaces it for
// each test.
FakeInkWorld gInk;

class FakeRenderer : public ktInkRenderer {
public:
    // Whole-number division, so the fraction is lost: 1010 becomes 40, not 40.4. Finer positions
    // have to come from a scale factor measured over a longer distance.
    HRESULT inkSpaceToPixel(HDC, LONG* x, LONG* y) override {
        *x /= 25;
        *y /= 25;
        return S_OK;
    }
};

class FakeCollector : public ktInkCollectorObject {
public:
    HRESULT advise(ktInkEvents* sink) override {
        gInk.sink = sink;
        return note("advise");
    }
    HRESULT unadvise() override {
        // Cleared so that no pointer is kept to a sink that has been disconnected.
        gInk.sink = nullptr;
        return note("unadvise");
    }
    HRESULT putWindow(HWND) override { return note("window"); }
    HRESULT putDynamicRendering(bool) override {
        // Noted even when it fails, so the call list shows the attempt.
        note("dynamic rendering");
        return gInk.failDynamicRendering ? E_FAIL : S_OK;
    }
    // Fails with the same flag as the setter, which lets one test see both diagnostics.
    HRESULT getDynamicRendering(bool* on) override {
        *on = false;
        return gInk.failDynamicRendering ? E_FAIL : S_OK;
    }
    HRESULT putAutoRedraw(bool) override { return note("auto redraw"); }
    HRESULT getAutoRedraw(bool* on) override {
        *on = false;
        return S_OK;
    }
    HRESULT putNoMousePointer() override { return note("no pointer"); }
    HRESULT setEventInterest(ktInkEventInterest event, bool on) override {
        // Gives notes such as "interest 4 off", with the event as its number.
        return note("interest " + std::to_string(int(event)) + (on ? " on" : " off"));
    }
    HRESULT putEnabled(bool on) override {
        note(on ? "enabled" : "disabled");
        // Only switching on can fail; switching off still succeeds, so releasing the collector is
        // not disturbed.
        return gInk.failEnabled && on ? E_FAIL : S_OK;
    }

private:
    // Returns S_OK so that a method with nothing to fail can note and answer in one statement.
    HRESULT note(const std::string& what) {
        gInk.collectorCalls.push_back(what);
        return S_OK;
    }
};

// A pen whose answers a test sets through public fields. The defaults describe an upright pen with
// the tip up on a digitizer with hard proximity.
class FakeCursor : public ktInkCursor {
public:
    LONG cursorId = 1;
    bool isInverted = false;
    HRESULT capabilitiesResult = S_OK;
    // This bit makes the input treat the cursor as a pen; the touch test sets the field to 0.
    LONG capabilities = THWC_HardProximity;
    LONG pressureMin = 0, pressureMax = 1023;
    // The tip has to stay first, because tip() changes entry 0.
    std::vector<std::pair<std::u16string, ktInkButtonState>> buttons = {
        {u"{tip}", ktInkButtonState::Up}, {u"{barrel}", ktInkButtonState::Up}};

    LONG id() const override { return cursorId; }
    HRESULT inverted(bool* on) const override {
        *on = isInverted;
        return S_OK;
    }
    HRESULT tabletCapabilities(LONG* bits) const override {
        *bits = capabilities;
        return capabilitiesResult;
    }
    HRESULT pressureMetrics(LONG* minimum, LONG* maximum) const override {
        *minimum = pressureMin;
        *maximum = pressureMax;
        return S_OK;
    }
    HRESULT buttonCount(LONG* count) const override {
        *count = static_cast<LONG>(buttons.size());
        return S_OK;
    }
    // The index is not checked and must lie between 0 and buttonCount - 1.
    HRESULT button(LONG index, std::u16string* id, ktInkButtonState* state) const override {
        *id = buttons[size_t(index)].first;
        *state = buttons[size_t(index)].second;
        return S_OK;
    }
    void tip(ktInkButtonState state) { buttons[0].second = state; }
};

std::unique_ptr<ktInkCollectorObject> makeFakeCollector(HRESULT* hr) {
    *hr = S_OK;
    return std::make_unique<FakeCollector>();
}
std::unique_ptr<ktInkRenderer> makeFakeRenderer(HRESULT* hr) {
    *hr = S_OK;
    return std::make_unique<FakeRenderer>();
}

std::unique_ptr<TpInputDevice> makeInkTestInput(TpWin32Window& w) {
    return std::make_unique<TpInkInput>(w);
}
std::unique_ptr<TpInputDevice> makeInkTestMouse(TpWin32Window& w) {
    return std::make_unique<TpMouseMgr>(w);
}
// Read when the Wintab input is made, so a test sets it before makeWindow.
bool gWintabActive = false;
std::unique_ptr<TpInputDevice> makeInkTestWintab(TpWin32Window& w) {
    auto t = std::make_unique<FakeTablet>(&w);
    t->setActive(gWintabActive);
    return t;
}

struct Posted {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class InkInput : public InputTest {
protected:
    void SetUp() override {
        // Comes first because it saves the creation table that is replaced below; saved later, the
        // fakes would be what TearDown puts back.
        InputTest::SetUp();
        gInk = FakeInkWorld{};
        gWintabActive = false;
        setPenDigitizerPresent(true);
        ktInkEvents::resetCounters();
        ktInkObjectFactory::set(ktInkObjectFactory{&makeFakeCollector, &makeFakeRenderer});
        TpWin32InputFactory factory;
        factory.ink = &makeInkTestInput;
        factory.mouse = &makeInkTestMouse;
        factory.wintab = &makeInkTestWintab;
        TpWin32InputFactory::set(factory);
    }
    // The window goes first, while the fakes and the pressure curves its inputs use are still
    // there. The base class comes last and restores the creation table and the clock.
    void TearDown() override {
        window_.reset();
        deletePressureCurves();
        ktInkObjectFactory::set(ktInkObjectFactory{});
        setPenDigitizerPresent(false);
        InputTest::TearDown();
    }
    bool makeWindow() {
        window_ = std::make_unique<NotingWindow>();
        // A client height of 300 is what the expected y values are counted from.
        return window_->make(100, 100, 400, 300);
    }
    // The cast holds because SetUp installed makeInkTestInput as the maker of ink inputs.
    TpInkInput& ink() { return static_cast<TpInkInput&>(window_->inkInput()); }
    // Needs a successful start, as collector() is null before it and after a failed one.
    ktInkEvents& sink() { return ink().collector()->events(); }
    NotingWindow& window() { return *window_; }

    /// The ink messages waiting in the queue, removed unread.
    std::vector<Posted> takePosted() {
        std::vector<Posted> out;
        MSG m;
        // The range limits the search to the ink messages; others stay queued. Nothing is
        // dispatched, so the window notes no pen calls.
        while (PeekMessageW(&m, window_->getHwnd(), WM_APP + 1, WM_APP + 7, PM_REMOVE))
            out.push_back(Posted{m.message, m.wParam, m.lParam});
        return out;
    }
    // Reduces messages to their offset from WM_APP. In these tests 1 is a pen-down, 3 a packet, 5
    // an in-air position and 7 a pen-up.
    static std::vector<UINT> kinds(const std::vector<Posted>& posted) {
        std::vector<UINT> out;
        for (const Posted& p : posted)
            out.push_back(p.message - WM_APP);
        return out;
    }
    /// A pen-down at the window's client point, as the collector reports it.
    void down(FakeCursor& cursor, int x = 40, int y = 50) {
        // The collector's down event carries no position, so the pointer is put in place first.
        // The window's client area starts at 100, 100 on the screen.
        platInjectMouseMove(100 + x, 100 + y);
        pump();
        sink().onCursorDown(cursor);
        pump();
    }
    // Here count is the number of packets while the array's count is the number of values, so 12
    // values with count 3 mean 4 values a packet. The vector is taken by copy and lives until the
    // sink returns.
    void packets(FakeCursor& cursor, std::vector<LONG> values, LONG count) {
        ktInkPacketArray a;
        a.values = values.data();
        a.count = static_cast<LONG>(values.size());
        sink().onNewPackets(cursor, count, a);
    }

    std::unique_ptr<NotingWindow> window_;
};

TEST_F(InkInput, StartsOnlyOnATabletPCWithoutWintabAndSetsTheCollectorUp) {
    struct Case {
        const char* what;
        bool tabletPC;
        bool wintab;
        bool collector;
        bool started;
    };
    // Each of the first three rows lacks one condition for starting, and the last meets them all.
    const Case cases[] = {
        {"not a Tablet PC", false, false, true, false},
        {"Wintab active", true, true, true, false},
        {"no collector on the system", true, false, false, false},
        {"a collector", true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The list is shared by the cases, so it is emptied for the exact comparison below.
        gInk.collectorCalls.clear();
        setPenDigitizerPresent(c.tabletPC);
        gWintabActive = c.wintab;
        ktInkObjectFactory::set(c.collector
                                    ? ktInkObjectFactory{&makeFakeCollector, &makeFakeRenderer}
                                    : ktInkObjectFactory{});
        ASSERT_TRUE(makeWindow());
        EXPECT_EQ(ink().start(), c.started);
        EXPECT_EQ(ink().isActive(), c.started);
        EXPECT_EQ(ink().collector() != nullptr, c.started);
        if (c.started) {
            // The whole order is fixed: the sink is connected first and the collector is enabled
            // last, when the window, drawing and event choices are in place.
            EXPECT_EQ(gInk.collectorCalls,
                      (std::vector<std::string>{"advise", "window", "dynamic rendering",
                                                "auto redraw", "no pointer", "interest 0 on",
                                                "interest 1 on", "interest 2 on", "interest 3 on",
                                                "interest 4 off", "interest 5 off", "interest 6 on",
                                                "interest 7 on", "enabled"}));
            // The renderer divides by 25, which is 0.04 pixels a unit; the tolerance covers its
            // rounding to whole pixels.
            EXPECT_NEAR(sink().pixelsPerInkX(), 0.04f, 0.0002f);
            ASSERT_NE(inkPressureCurve(), nullptr);
        }
        window_.reset();
        if (c.started) {
            EXPECT_EQ(gInk.collectorCalls.back(), "disabled") << "released with the window";
        }
    }
}

TEST_F(InkInput, SetUpDiagnosticsAreNotFatalButAFailedSwitchIs) {
    // Makes both the setter and the getter fail, hence the two lines of output, and start still
    // succeeds.
    gInk.failDynamicRendering = true;
    ASSERT_TRUE(makeWindow());
    testing::internal::CaptureStdout();
    EXPECT_TRUE(ink().start());
    // Pushes buffered text out so that the captured output is complete.
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Failed m_pIInkCollector->put_DynamicRendering( FALSE )\nFailed the other too...\n");
    window_.reset();
    gInk.failDynamicRendering = false;
    // This failure is fatal: start returns false and the collector is let go.
    gInk.failEnabled = true;
    ASSERT_TRUE(makeWindow());
    EXPECT_FALSE(ink().start());
    EXPECT_EQ(ink().collector(), nullptr);
}

TEST_F(InkInput, ATouchDigitizerPostsNothingAndAnUnreadableTabletStillDraws) {
    ASSERT_TRUE(makeWindow());
    ASSERT_TRUE(ink().start());
    FakeCursor touch;
    touch.capabilities = 0;
    sink().onCursorDown(touch);
    EXPECT_TRUE(takePosted().empty());
    FakeCursor unreadable;
    // When the capabilities cannot be read the cursor is taken for a pen, and its down is posted
    // as kind 1.
    unreadable.capabilitiesResult = E_FAIL;
    sink().onCursorDown(unreadable);
    EXPECT_EQ(kinds(takePosted()), (std::vector<UINT>{1}));
}

TEST_F(InkInput, TheEraserEndIsAnnouncedBeforeItsTouch) {
    ASSERT_TRUE(makeWindow());
    ASSERT_TRUE(ink().start());
    FakeCursor eraser;
    eraser.isInverted = true;
    down(eraser);
    FakeCursor tip;
    // Ends the eraser's stroke so that the tip's touch counts as a new down. The cancel pointer
    // may be null.
    sink().onStroke(eraser, nullptr);
    pump();
    down(tip);
    // The flip has to come before the down it applies to, or the stroke would begin with the wrong
    // end of the pen.
    EXPECT_EQ(window().only({"flip", "unflip", "down", "up"}),
              (std::vector<std::string>{"flip", "down 0", "up 0", "unflip", "down 0"}));
}

TEST_F(InkInput, PacketsArePackedWithFractionAndPressureAndRepeatsSkipped) {
    ASSERT_TRUE(makeWindow());
    ASSERT_TRUE(ink().start());
    FakeCursor pen;
    sink().onCursorDown(pen);
    (void)takePosted();
    const float sx = sink().pixelsPerInkX(), sy = sink().pixelsPerInkY();
    // Three packets of four values: X, Y, pressure and one more.
    packets(pen, {1010, 2020, 300, 7, 1010, 2020, 350, 7, 1510, 2020, 400, 7}, 3);
    auto posted = takePosted();
    // The second packet is skipped although its pressure rose from 300 to 350, so position alone
    // decides what counts as a repeat.
    ASSERT_EQ(kinds(posted), (std::vector<UINT>{3, 3})) << "the unmoved packet is skipped";
    // Positions are carried in 1/256 pixel. At 0.04 pixels a unit, 1010 gives 40.4 pixels or 10342
    // steps, which is pixel 40 with a fraction of 102.
    const int32_t ax = int32_t(std::trunc(1010.0 * sx * 256.0));
    const int32_t ay = int32_t(std::trunc(2020.0 * sy * 256.0));
    // wParam holds the x fraction in the top byte, the y fraction in the next and the pressure in
    // the low 16 bits; lParam holds the whole pixels.
    EXPECT_EQ(posted[0].wParam, (WPARAM(ax & 0xFF) << 24) | (WPARAM(ay & 0xFF) << 16) | 300u);
    EXPECT_EQ(posted[0].lParam, MAKELPARAM(ax / 256, ay / 256));
    EXPECT_EQ(posted[1].wParam & 0xFFFF, 400u);
    // Two values a packet: no pressure, so full 8-bit pressure.
    packets(pen, {3000, 3000, 3100, 3000}, 2);
    posted = takePosted();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].wParam & 0xFFFF, 255u);
    EXPECT_EQ(posted[1].wParam & 0xFFFF, 255u);
}

TEST_F(InkInput, PacketCountsThatDoNotFitTheArrayAreDropped) {
    ASSERT_TRUE(makeWindow());
    ASSERT_TRUE(ink().start());
    FakeCursor pen;
    sink().onCursorDown(pen);
    (void)takePosted();
    struct Case {
        const char* what;
        std::vector<LONG> values;
        LONG count;
        size_t posted;
    };
    // Values divided by packets must give at least 2, for X and Y: 5 values in 3 packets give 1
    // and are dropped, while 4 in 2 give 2 and pass. The accepted rows use different X values, so
    // none is skipped as a repeat.
    const Case cases[] = {
        {"one value a packet", {100, 200, 300, 400, 500}, 3, 0},
        {"one packet of one value", {100}, 1, 0},
        {"no packets", {100, 200}, 0, 0},
        {"a negative count", {100, 200}, -2, 0},
        {"one packet of three", {110, 200, 300}, 1, 1},
        {"two packets of two", {120, 200, 130, 200}, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        packets(pen, c.values, c.count);
        EXPECT_EQ(takePosted().size(), c.posted);
    }
    ktInkPacketArray unreadable;
    // Values that cannot be accessed give a message and no post.
    unreadable.accessible = false;
    testing::internal::CaptureStdout();
    sink().onNewPackets(pen, 1, unreadable);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error accessing NewPackets data!\n");
    ktInkPacketArray text;
    text.variantType = 0x0008;
    LONG v[] = {1, 2, 3};
    text.values = v;
    text.count = 3;
    sink().onNewPackets(pen, 1, text);
    EXPECT_TRUE(takePosted().empty()) << "a text, not an array of integers";
}

TEST_F(InkInput, PacketMessagesBecomeDragsWithTheFractionAndTheInkCurve) {
    ASSERT_TRUE(makeWindow());
    ASSERT_TRUE(ink().start());
    FakeCursor pen;
    pen.pressureMax = 1023;
    down(pen, 40, 50);
    // Built over the pen's own range of 0 to 1023, so it should map as the input's curve does.
    PressureCurve expected(0, 1023);
    // Fractions of 64/256 = 0.25 and 128/256 = 0.5, with a raw pressure of 600. With the pixels 41
    // and 52 the drag lies at x 41.25 and 52.5 below the top.
    const WPARAM packed = (WPARAM(64) << 24) | (WPARAM(128) << 16) | 600;
    PostMessageW(window().getHwnd(), WM_APP + 3, packed, MAKELPARAM(41, 52));
    PostMessageW(window().getHwnd(), WM_APP + 7, 0, MAKELPARAM(45, 52));
    PostMessageW(window().getHwnd(), WM_APP + 7, 0, MAKELPARAM(46, 52));
    pump();
    EXPECT_EQ(window().only({"down", "drag", "up"}).size(), 3u) << "a second up is ignored";
    // Mouse moves from placing the pointer are recorded too. Allowing for them shows that the last
    // three events are the down, the drag and the up.
    ASSERT_EQ(window().events.size(), 3u + window().only({"move"}).size());
    const TpPenEvent& d = window().events[window().events.size() - 3];
    const TpPenEvent& drag = window().events[window().events.size() - 2];
    const TpPenEvent& up = window().events.back();
    EXPECT_EQ(d.x, 40.0f);
    // Window y counts up from the bottom: 300 - 50 = 250.
    EXPECT_EQ(d.y, 250.0f);
    EXPECT_EQ(d.pressure, 0.0f);
    EXPECT_EQ(drag.x, 41.25f);
    EXPECT_EQ(drag.y, 300.0f - 52.5f);
    EXPECT_EQ(drag.pressure, expected.map(600));
    EXPECT_EQ(drag.device, uint32_t(TpPenEvent::Pen));
    // The up takes its whole pixel from lParam of the first message; the second, at 46, adds
    // nothing.
    EXPECT_EQ(up.x, 45.0f);
    EXPECT_EQ(up.pressure, 0.0f);
}

TEST_F(InkInput, ALostPenUpComesFromTheWatchdogWithinTwoPeriods) {
    ASSERT_TRUE(makeWindow());
    ASSERT_TRUE(ink().start());
    FakeCursor pen;
    down(pen, 30, 40);
    // The down arms the watchdog, whose period here is 100 ms. The packet at 60 ms counts for the
    // check at 100 ms, so the pen is first found silent at 200 ms.
    ASSERT_TRUE(ink().helper()->isArmed());
    advance(60);
    packets(pen, {500, 500, 300}, 1);
    pump();
    advance(40); // a period since the down, with a packet in it
    EXPECT_TRUE(window().only({"up"}).empty());
    // Reaches 199 ms, one short of the second check.
    advance(99);
    EXPECT_TRUE(window().only({"up"}).empty());
    advance(1); // a whole period without ink
    ASSERT_EQ(window().only({"up"}).size(), 1u);
    // The last packet was at 500 / 25 = 20 pixels, so 30 shows that the pointer's position is
    // used.
    EXPECT_EQ(window().events.back().x, 30.0f) << "at the cursor";
    EXPECT_FALSE(ink().helper()->isArmed());
    EXPECT_FALSE(ink().isPenDown());
}

TEST_F(InkInput, TheRightButtonHeldKeepsTheInkFromStartingAStroke) {
    ASSERT_TRUE(makeWindow());
    ASSERT_TRUE(ink().start());
    // Screen point 140, 150 is client point 40, 50. The pump lets the window see the button before
    // the ink arrives.
    platInjectMouseButton(2, true, 140, 150);
    pump();
    FakeCursor pen;
    sink().onCursorDown(pen);
    pump();
    EXPECT_TRUE(window().only({"down"}).empty());
    EXPECT_FALSE(ink().isPenDown());
    platInjectMouseButton(2, false, 140, 150);
    pump();
    // The same call as before now starts a stroke, so only the held button had prevented it.
    sink().onCursorDown(pen);
    pump();
    EXPECT_EQ(window().only({"down"}).size(), 1u);
}

TEST_F(InkInput, SuspendedPacketsAreIgnoredAndTheStrokeEndsWithoutAnUp) {
    ASSERT_TRUE(makeWindow());
    ASSERT_TRUE(ink().start());
    FakeCursor pen;
    down(pen);
    // Drops the pen-down state and the watchdog together; otherwise the watchdog could later send
    // an up for a stroke that is over.
    ink().suspend();
    EXPECT_FALSE(ink().isPenDown());
    EXPECT_FALSE(ink().helper()->isArmed());
    packets(pen, {900, 900, 500}, 1);
    ktInkPacketArray inAir;
    LONG v[] = {1000, 1000};
    inAir.values = v;
    inAir.count = 2;
    sink().onNewInAirPackets(pen, 1, inAir);
    EXPECT_TRUE(takePosted().empty());
    EXPECT_TRUE(window().only({"up"}).empty());
    ink().resume();
    // Packets are posted again after resume, without a new pen-down.
    packets(pen, {950, 900, 500}, 1);
    EXPECT_EQ(kinds(takePosted()), (std::vector<UINT>{3}));
}

TEST_F(InkInput, TheCollectorsEndsOfAStrokePostOneUp) {
    ASSERT_TRUE(makeWindow());
    ASSERT_TRUE(ink().start());
    FakeCursor pen;
    FakeCursor other;
    other.cursorId = 9;
    // Starts a stroke with one packet at pixel 40, 50 and discards the messages, so each check
    // below sees only what the ending event posts.
    auto touch = [&] {
        pen.tip(ktInkButtonState::Down);
        sink().onCursorDown(pen);
        packets(pen, {1000, 1250, 300}, 1);
        (void)takePosted();
    };
    touch();
    bool cancel = false;
    // The cancel flag is set even for a cursor that is not drawing, but the running stroke is left
    // alone.
    sink().onStroke(other, &cancel);
    EXPECT_TRUE(cancel) << "the collector keeps no ink";
    EXPECT_TRUE(takePosted().empty()) << "another cursor's stroke";
    sink().onStroke(pen, &cancel);
    auto posted = takePosted();
    ASSERT_EQ(kinds(posted), (std::vector<UINT>{7}));
    // Follows the sink's steps: 1000 units are 40 pixels in 1/256 steps, and the division drops
    // the fraction.
    const int32_t px = int32_t(std::trunc(1000.0 * sink().pixelsPerInkX() * 256.0)) / 256;
    const int32_t py = int32_t(std::trunc(1250.0 * sink().pixelsPerInkY() * 256.0)) / 256;
    EXPECT_EQ(posted[0].lParam, MAKELPARAM(px, py)) << "at the last packet's pixel";
    // The stroke has already posted its up, so leaving range must not post another.
    sink().onCursorOutOfRange(pen);
    EXPECT_TRUE(takePosted().empty()) << "up already";

    touch();
    // A button event alone does not tell which button rose; the tip's own state decides.
    sink().onCursorButtonUp(pen);
    EXPECT_TRUE(takePosted().empty()) << "the tip is still down";
    pen.tip(ktInkButtonState::Up);
    sink().onCursorButtonUp(pen);
    EXPECT_EQ(kinds(takePosted()), (std::vector<UINT>{7}));

    // Lifted into the air without an up: the first in-air packet ends it,
    // and says where the pen hovers.
    touch();
    ktInkPacketArray inAir;
    LONG v[] = {2500, 5000};
    inAir.values = v;
    inAir.count = 2;
    sink().onNewInAirPackets(pen, 1, inAir);
    posted = takePosted();
    // The up comes before the hover position, so the window never gets a hover in the middle of a
    // stroke.
    ASSERT_EQ(kinds(posted), (std::vector<UINT>{7, 5}));
    // 2500 / 25 = 100 and 5000 / 25 = 200.
    EXPECT_EQ(posted[1].lParam, MAKELPARAM(100, 200));
}

} // namespace
