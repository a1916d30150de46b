/*
 * Runs a window's tablet input against a test tablet with injected pen samples, and checks the
 * contexts it opens, the packets it takes and the pen events that come out. A test usually sets up
 * the tablet, calls start(), moves the mouse into the window, injects samples and then pumps
 * messages so that the packets are handled. NotingWindow keeps a list of calls and a list of
 * events, which penEvents() pairs up again. Tablet, screen and environment are shared by the whole
 * process, so the fixture sets them before the window is made. One test puts a receiver of its own
 * in the window's place.
 */
#include "Application/Input/Win32/TpWintabInput.h"

#include "Application/Input/TpMouseMgr.h"
#include "Application/Input/TpPressureCurves.h"
#include "Application/Input/tests/InputTestSupport.h"
#include "Application/Shell/Win32/TpDeviceEventHandler.h"

#include "Components/PaintCore/Manager/PressureCurve.h"
#include "Components/Platform/Input/PenTestHooks.h"
#include "Components/Platform/Input/WintabTestHooks.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

using namespace InputTestSupport;
using PlatformTestSupport::ScopedEnv;

namespace {

// Both the pen and the eraser are declared with this maximum. The expected pressure curve and the
// limits in the cursor zero test are built on it.
constexpr int kPressureMax = 2047;

// The window gets its devices through these two functions. The static casts to TpMouseMgr and
// TpWintabInput further down hold only while they return exactly those types.
std::unique_ptr<TpInputDevice> makeWintabTestMouse(TpWin32Window& w) {
    return std::make_unique<TpMouseMgr>(w);
}
std::unique_ptr<TpInputDevice> makeWintabTestInput(TpWin32Window& w) {
    return std::make_unique<TpWintabInput>(w);
}

class WintabInput : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        debug_.emplace("TAMRO_DK_DEBUG_WACOM_INIT", nullptr);
        wacomNumbers_.emplace("TAMRO_QUILLMERE_USE_WACOM_NUMBERS", nullptr);
        ASSERT_TRUE(platSetHeadlessScreen("1920x1080+0+0"));
        platWintabResetTestTablet();
        TpWin32InputFactory factory;
        factory.mouse = &makeWintabTestMouse;
        factory.wintab = &makeWintabTestInput;
        // Has to come before the window is made, so that its devices are built by the functions
        // above.
        TpWin32InputFactory::set(factory);
        window_ = std::make_unique<NotingWindow>();
        // The client area starts at screen (100, 100) and is 300 high. penAt() and the expected y
        // values depend on both numbers.
        ASSERT_TRUE(window_->make(100, 100, 400, 300));
        PlatPenDeviceSpec spec;
        spec.name = "Test stylus";
        spec.pressureMax = kPressureMax;
        pen_ = platDeclarePenDevice(spec);
        pump();
    }
    void TearDown() override {
        // Zero stands for a device that was not declared; only the eraser test fills eraser_.
        for (int d : {pen_, eraser_})
            if (d)
                platRemovePenDevice(d);
        drain();
        window_.reset();
        deletePressureCurves();
        platWintabResetTestTablet();
        (void)platSetHeadlessScreen(nullptr);
        wacomNumbers_.reset();
        debug_.reset();
        InputTest::TearDown();
    }

    TpWintabInput& wintab() { return static_cast<TpWintabInput&>(window_->wintabInput()); }
    NotingWindow& window() { return *window_; }

    /// The mouse moves into the window: it is inside, and its context on
    /// top.
    void hoverInto() {
        // Screen (150, 150) is client (50, 50).
        platInjectMouseMove(150, 150);
        pump();
        // The two lists are cleared together because penEvents() matches them by position.
        // Clearing one alone would pair calls with the wrong events.
        window_->calls.clear();
        window_->events.clear();
    }
    /// A pen sample at client coordinates of the window.
    void penAt(double x, double y, int pressure, unsigned buttons = kPlatPenTip,
               std::optional<int> device = std::nullopt) {
        // Client (50.125, 60.5) is injected as screen (150.125, 160.5). The last argument marks
        // the sample as coming from the eraser end, which needs the eraser to be named as the
        // device; without a device the tip pen is used.
        platInjectPen(device.value_or(pen_), 100 + x, 100 + y, pressure, 0, 0, buttons,
                      device && *device == eraser_);
    }
    /// The device's context description.
    LOGCONTEXTA description() {
        LOGCONTEXTA lc;
        EXPECT_TRUE(platWintabContextDescription(wintab().context(), &lc));
        return lc;
    }
    /// The window's pen-downs, drags and pen-ups with their events.
    std::vector<std::pair<std::string, TpPenEvent>> penEvents() const {
        std::vector<std::pair<std::string, TpPenEvent>> out;
        // Index into the events, which advances for pen calls only. Calls of other kinds have no
        // event and are skipped without touching it.
        size_t e = 0;
        for (const std::string& c : window_->calls) {
            const std::string kind = c.substr(0, c.find(' '));
            if (kind != "down" && kind != "drag" && kind != "move" && kind != "up")
                continue;
            // A move has an event as well, so it is left out of the result but still counted
            // below. With the calls "move" and "down", the down belongs to events[1], not
            // events[0].
            if (kind != "move")
                out.emplace_back(kind, window_->events[e]);
            ++e;
        }
        return out;
    }
    bool queueEmpty() {
        UINT oldest = 0, newest = 0;
        // The call reports failure when no packet is waiting, which is the answer wanted here; the
        // serial numbers themselves are not used.
        return !WTQueuePacketsEx(wintab().context(), &oldest, &newest);
    }

    std::unique_ptr<NotingWindow> window_;
    // Optional so that SetUp can apply the two variables and TearDown can let go of them at a
    // chosen point, before the base class cleans up.
    std::optional<ScopedEnv> debug_;
    std::optional<ScopedEnv> wacomNumbers_;
    int pen_ = 0;
    int eraser_ = 0;
};

TEST_F(WintabInput, TheContextMapsTheVirtualScreenWithAsManySubPixelBitsAsFit) {
    struct Case {
        const char* screen;
        int shift;
        LONG extX, extY;
    };
    // The shift is the largest that keeps both extents below 65536. 1920 << 5 is 61440 and fits,
    // 2560 << 5 would be 81920 and so gets 4, and two screens side by side count as 5120, which
    // leaves 3. The last case shows the edge: 2048 << 5 is exactly 65536 and no longer fits, so it
    // gets 4.
    const Case cases[] = {
        {"1920x1080+0+0", 5, 61440, 34560},
        {"2560x1440+0+0", 4, 40960, 23040},
        {"2560x1440+0+0,2560x1440+2560+0", 3, 40960, 11520},
        {"1024x768+0+0,1024x768-1024+0", 4, 32768, 12288},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        ASSERT_TRUE(platSetHeadlessScreen(c.screen));
        // A tablet coarser than the output units: no back-off.
        PlatWintabTestTablet tablet;
        tablet.digitizerExtX = tablet.digitizerExtY = 1000;
        platWintabSetTestTablet(tablet);
        ASSERT_TRUE(wintab().start());
        EXPECT_EQ(wintab().device().shift(), c.shift);
        const LOGCONTEXTA lc = description();
        // The output starts at zero even in the last case, where the second monitor begins at x =
        // -1024.
        EXPECT_EQ(lc.lcOutOrgX, 0);
        EXPECT_EQ(lc.lcOutExtX, c.extX);
        EXPECT_EQ(lc.lcOutExtY, c.extY);
        // The system extent stays in whole pixels: 61440 >> 5 is 1920 again.
        EXPECT_EQ(lc.lcSysExtX, c.extX >> c.shift);
        char name[40];
        std::snprintf(name, sizeof name, "ktWintabDevice %p",
                      static_cast<void*>(&wintab().device()));
        // The name contains the address of the device object, so two devices alive at once have
        // different context names.
        EXPECT_STREQ(lc.lcName, name);
        EXPECT_EQ(lc.lcOptions, CXO_SYSTEM | CXO_MESSAGES | CXO_CSRMESSAGES);
        EXPECT_EQ(lc.lcPktRate, 120u);
        EXPECT_EQ(lc.lcPktData, 0x17E0u);
        // The mask equals the packet data, so a change in any item that a packet carries also
        // produces a packet.
        EXPECT_EQ(lc.lcMoveMask, 0x17E0u);
        // With equal masks, a button whose press is reported has its release reported too.
        // Otherwise a stroke could begin and not end.
        EXPECT_EQ(lc.lcBtnUpMask, lc.lcBtnDnMask);
        // Stopped within the loop because the next case changes the screen and the tablet, and the
        // count of open contexts must be back at zero by then.
        wintab().stop();
        EXPECT_FALSE(wintab().isActive());
        EXPECT_EQ(platWintabOpenContexts(), 0);
    }
}

TEST_F(WintabInput, FinerTabletsAndResolution500GetOneBitFewerAfterAReopen) {
    struct Case {
        const char* what;
        FIX32 resolutionX, resolutionY;
        LONG digitizerX;
        int shift;
    };
    // The screen alone would allow a shift of 5. One bit is given up when either axis reports a
    // resolution of exactly 500.0, or when the tablet has more points than there are output units,
    // as 70000 against 61440. The comparison with 500 is exact: FIX32 keeps 16 fraction bits, so
    // adding 1 is a step of 1/65536 and already keeps the full shift.
    const Case cases[] = {
        {"100 dots a millimetre", 0, 0, 0, 5},
        {"X at exactly 500.0", fix32(500), 0, 0, 4},
        {"Y at exactly 500.0", 0, fix32(500), 0, 4},
        {"500 and a little", fix32(500) + 1, 0, 0, 5},
        {"more dots than output units", 0, 0, 70000, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlatWintabTestTablet tablet;
        tablet.resolutionX = c.resolutionX;
        tablet.resolutionY = c.resolutionY;
        tablet.digitizerExtX = c.digitizerX;
        platWintabSetTestTablet(tablet);
        ASSERT_TRUE(wintab().start());
        EXPECT_EQ(wintab().device().shift(), c.shift);
        // With the bit given up this is 1080 << 4 = 17280 in place of 34560, which shows that the
        // reopened context really uses the smaller shift.
        EXPECT_EQ(description().lcOutExtY, 1080 << c.shift);
        EXPECT_EQ(platWintabOpenContexts(), 1) << "the first context was closed";
        // The device's own count has to agree with the platform's, or a context closed by the
        // reopen would still be on its books.
        EXPECT_EQ(wintab().device().contextCount(), 1);
        wintab().stop();
    }
}

TEST_F(WintabInput, DebugVariablePrintsTheSetUpAndTheBackOff) {
    setenv("TAMRO_DK_DEBUG_WACOM_INIT", "1", 1);
    PlatWintabTestTablet tablet;
    // A resolution of 500 forces the reopening, so that both halves of the text are printed.
    tablet.resolutionX = fix32(500);
    platWintabSetTestTablet(tablet);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(wintab().start());
    // Text still in the stdio buffer must be written out before the capture is read.
    std::fflush(stdout);
    // The second block repeats the first except for the init extent, which is halved as the shift
    // drops from 5 to 4: 61440 by 34560 becomes 30720 by 17280. The axis, OutExt and SysExt lines
    // are the same in both, and the comparison covers every blank and line break.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nQuillmere: Windows reports that the primary monitor's origin and size are; \n"
              " OrgX = 0, OrgY = 0, ExtX = 1920, ExtY = 1080 (MonitorCount = 1)\n\n"
              "Quillmere: Wintab init extent set to =  0, 61440, 0, 34560, shift amount 5\n"
              "Wintab init extent =  61440, 34560\n"
              "Wintab init xy axis min,max, res (0, 19199, 500), (0, 10799, 1000), \n"
              "Wintab Init OutExt = 0, 0, 19200, 10800\n"
              "Wintab Init SysExt = 0, 0, 1920, 1080\n"
              "Quillmere -- had to back off tablet sub-pixel accuracy.\n"
              "new values after reopening the context are;\n"
              "Wintab init extent =  30720, 17280\n"
              "Wintab init xy axis min,max, res (0, 19199, 500), (0, 10799, 1000), \n"
              "Wintab Init OutExt = 0, 0, 19200, 10800\n"
              "Wintab Init SysExt = 0, 0, 1920, 1080\n\n");
    wintab().stop();

    // The tablet's own rectangle, said first.
    setenv("TAMRO_QUILLMERE_USE_WACOM_NUMBERS", "1", 1);
    // Takes back the resolution of 500, so the second start is made with the default tablet.
    platWintabResetTestTablet();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(wintab().start());
    std::fflush(stdout);
    const std::string text = testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // a prefix. Whatever follows the opening lines is free to vary.
    EXPECT_EQ(text.rfind("\nQuillmere: Wintab reports that; \n lcSysOrgX = 0, lcSysOrgY = 0, "
                         "lcSysExtX = 1920, lcSysExtY = 1080 (MonitorCount = 1)\n\n"
                         "\nQuillmere: Windows reports",
                         0),
              0u)
        << text;
}

TEST_F(WintabInput, FailedOpensLeaveNothingOpenAndALaterStartWorks) {
    struct Case {
        const char* what;
        FIX32 resolution;
        int opensBeforeFailing;
    };
    // The second case lets one open succeed. The resolution of 500 then asks for a reopen, and
    // that is the one that fails, at a moment when the first context has already been in use.
    const Case cases[] = {
        {"six failed opens", 0, 0},
        {"a failed reopen after the back-off", fix32(500), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlatWintabTestTablet tablet;
        tablet.resolutionX = c.resolution;
        tablet.opensBeforeFailing = c.opensBeforeFailing;
        // Six failures in a row are enough for start() to give up in both cases.
        tablet.failingOpens = 6;
        platWintabSetTestTablet(tablet);
        EXPECT_FALSE(wintab().start());
        EXPECT_FALSE(wintab().isActive());
        // The owner window is checked along with the counts, since a device that keeps its owner
        // after a failure would look started.
        EXPECT_EQ(wintab().device().ownerWindow(), nullptr);
        EXPECT_EQ(wintab().device().contextCount(), 0);
        EXPECT_EQ(platWintabOpenContexts(), 0);
        // Stopping after a failed start has to be harmless, because a reset stops first without
        // knowing how the start went.
        wintab().stop();
        // The tablet works again (the reset command's stop and start).
        tablet.failingOpens = 0;
        // The resolution is kept, so the second case passes through the back-off again, this time
        // with a reopen that works, and still ends with one context.
        platWintabSetTestTablet(tablet);
        ASSERT_TRUE(wintab().start());
        EXPECT_EQ(wintab().device().ownerWindow(), window().getHwnd());
        EXPECT_EQ(platWintabOpenContexts(), 1);
        wintab().stop();
    }
}

TEST_F(WintabInput, PacketsBecomePenEventsWithTheirFractionAndMappedPressure) {
    ASSERT_TRUE(wintab().start());
    hoverInto();
    // Built over the pen's own range, so map() gives the pressure that the event should hold for
    // each raw value.
    PressureCurve expected(0, kPressureMax);
    // A hover at the same spot comes first. It may show up as a move, which penEvents() leaves
    // out, so the four samples give three entries.
    penAt(50.125, 60.5, 0, 0);
    penAt(50.125, 60.5, 700);
    penAt(80, 61, 1400);
    penAt(81, 61, 0, 0);
    pump();
    const auto pen = penEvents();
    ASSERT_EQ(pen.size(), 3u);
    EXPECT_EQ(pen[0].first, "down");
    EXPECT_EQ(pen[1].first, "drag");
    EXPECT_EQ(pen[2].first, "up");
    // The down carries its own packet: screen pixel 150 and 32/256 of the
    // next, with the fraction's step of 1/255.
    const float step = 1.0f / 255.0f;
    EXPECT_EQ(pen[0].second.x, 50.0f + 32.0f * step);
    // y is counted from the bottom of the 300 pixel client area. 60.5 has the fraction 128/256, so
    // the result is 300 - (60 + 128/255), about 239.498.
    EXPECT_EQ(pen[0].second.y, 300.0f - (60.0f + 128.0f * step));
    EXPECT_EQ(pen[0].second.device, uint32_t(TpPenEvent::Pen));
    EXPECT_EQ(pen[0].second.pressure, expected.map(700));
    // A sample on a whole pixel has no fraction to add, so 80 must come out exactly.
    EXPECT_EQ(pen[1].second.x, 80.0f);
    EXPECT_EQ(pen[1].second.pressure, expected.map(1400));
    EXPECT_EQ(pen[2].second.x, 81.0f);
    // The pen-up takes position and pressure from its own packet, the one at 81 with raw pressure
    // 0, and not from the last drag at 1400.
    EXPECT_EQ(pen[2].second.pressure, expected.map(0));
    EXPECT_TRUE(queueEmpty()) << "every packet read is flushed";
}

TEST_F(WintabInput, TheEraserEndFlipsTheInputAndTheTipUnflipsIt) {
    ASSERT_TRUE(wintab().start());
    PlatPenDeviceSpec spec;
    spec.name = "Test stylus eraser";
    spec.pressureMax = kPressureMax;
    spec.eraser = true;
    eraser_ = platDeclarePenDevice(spec);
    hoverInto();
    // The eraser only hovers here. The flip has to come from this sample or at the latest ahead of
    // the down, so that the stroke is drawn with the flipped input.
    penAt(20, 20, 0, 0, eraser_);
    penAt(20, 20, 900, kPlatPenTip, eraser_);
    penAt(21, 20, 0, 0, eraser_);
    // Takes the eraser out of range at its last place, client (21, 20), before the tip comes near.
    platInjectPenProximity(eraser_, false, 121, 120);
    // The tip hovers without touching, and that alone must bring the unflip.
    penAt(30, 30, 0, 0);
    pump();
    std::vector<std::string> kinds;
    // Keeps the word before the first blank, so the coordinates play no part. The list also shows
    // that three eraser samples cause one flip.
    for (const std::string& c : window().only({"flip", "unflip", "down", "up"}))
        kinds.push_back(c.substr(0, c.find(' ')));
    EXPECT_EQ(kinds, (std::vector<std::string>{"flip", "down", "up", "unflip"}));
}

TEST_F(WintabInput, CursorZeroIsRefusedUntilAPressureInsideItsRangeThenOncePerContextSet) {
    PlatWintabTestTablet tablet;
    // Makes the tip report as cursor number 0, the number the packet filter is suspicious of.
    tablet.tipCursor = 0;
    platWintabSetTestTablet(tablet);
    ASSERT_TRUE(wintab().start());
    hoverInto();
    // The filter state is static, so it is asked of the class and not of one device.
    EXPECT_TRUE(ktWintabDevice::isPacketFilterArmed());
    struct Step {
        int pressure;
        bool down;
    };
    // Strictly between the minimum and the maximum less one.
    const Step steps[] = {
        {0, false}, {kPressureMax - 1, false}, {kPressureMax, false}, {1, true}, {0, true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.pressure);
        window().calls.clear();
        penAt(40, 40, step.pressure);
        pump();
        EXPECT_EQ(wintab().isPenDown(), step.down);
    }
    EXPECT_FALSE(ktWintabDevice::isPacketFilterArmed());
    // Lifts the pen before the contexts are closed.
    penAt(40, 40, 0, 0);
    pump();
    // Closing the contexts arms the filter again for the next ones.
    wintab().stop();
    EXPECT_TRUE(ktWintabDevice::isPacketFilterArmed());
}

TEST_F(WintabInput, OnlyTheLeftEquivalentButtonDraws) {
    struct Case {
        const char* what;
        BYTE tipAction;
        unsigned buttons;
        bool draws;
    };
    // The action mapped to the button decides, not the button itself. The same tip draws as a left
    // click or left drag and not as a right or middle click. The barrel neither draws alone nor
    // prevents the tip from drawing.
    const Case cases[] = {
        {"the tip as a left click", SBN_LCLICK, kPlatPenTip, true},
        {"the tip as a left drag", SBN_LDRAG, kPlatPenTip, true},
        {"the tip as a right click", SBN_RCLICK, kPlatPenTip, false},
        {"the tip as a middle click", SBN_MCLICK, kPlatPenTip, false},
        {"the barrel button alone", SBN_LCLICK, kPlatPenBarrel, false},
        {"the tip with the barrel", SBN_LCLICK, kPlatPenTip | kPlatPenBarrel, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlatWintabTestTablet tablet;
        // Entry 0 of the map belongs to the tip.
        tablet.buttonMap[0] = c.tipAction;
        platWintabSetTestTablet(tablet);
        ASSERT_TRUE(wintab().start());
        hoverInto();
        penAt(50, 50, 800, c.buttons);
        // Moving on with the button held must continue the stroke; the count of one down below
        // would catch a second start.
        penAt(60, 50, 800, c.buttons);
        penAt(60, 50, 0, 0);
        pump();
        EXPECT_EQ(window().only({"down"}).size(), c.draws ? 1u : 0u);
        EXPECT_FALSE(wintab().isPenDown());
        wintab().stop();
        advance(100);
    }
}

TEST_F(WintabInput, PacketsWhileThePointerIsOutsideAreFlushedUnread) {
    ASSERT_TRUE(wintab().start());
    // The window covers x from 100 to 500 and y from 100 to 400, so this point and both samples
    // are clear of it.
    platInjectMouseMove(900, 900);
    pump();
    ASSERT_FALSE(window().isMouseInside());
    platInjectPen(pen_, 900, 900, 500, 0, 0, kPlatPenTip);
    platInjectPen(pen_, 910, 900, 500, 0, 0, kPlatPenTip);
    // Shows that packets really were waiting, without which the empty queue after pump() would
    // prove nothing.
    EXPECT_FALSE(queueEmpty());
    pump();
    EXPECT_TRUE(queueEmpty());
    EXPECT_TRUE(window().only({"down", "drag"}).empty());
    EXPECT_FALSE(wintab().isPenDown());
}

TEST_F(WintabInput, FlushingTakesOlderPacketsAndRepairsAReversedRange) {
    ASSERT_TRUE(wintab().start());
    // The four packets get the serial numbers 1 to 4. Nothing is pumped, so they stay queued until
    // flushQueue() is called by hand.
    for (int i = 0; i < 4; ++i)
        platInjectPen(pen_, 900 + i, 900, 10 * i, 0, 0, 0);
    const HWND hwnd = window().getHwnd();
    // Made up to look like the message for packet 3: wParam holds the serial number and lParam the
    // context.
    MSG m{hwnd, WT_PACKET, 3, reinterpret_cast<LPARAM>(wintab().context()), 0, {}};
    UINT oldest = 0, newest = 0;
    wintab().device().flushQueue(m, false);
    ASSERT_TRUE(WTQueuePacketsEx(wintab().context(), &oldest, &newest));
    EXPECT_EQ(oldest, 3u) << "the older ones went, the message's own stays";
    wintab().device().flushQueue(m, false);
    ASSERT_TRUE(WTQueuePacketsEx(wintab().context(), &oldest, &newest));
    EXPECT_EQ(oldest, 3u) << "nothing older is left";
    // With true the message's own packet goes too, which leaves only number 4.
    wintab().device().flushQueue(m, true);
    ASSERT_TRUE(WTQueuePacketsEx(wintab().context(), &oldest, &newest));
    EXPECT_EQ(oldest, 4u);
    // A message older than the queue: the ends are swapped, and said so.
    m.wParam = 1;
    testing::internal::CaptureStdout();
    // The queue starts at 4 and the message names 1, so the range would run from 4 to 1. After the
    // swap it covers 1 to 4 and takes the last packet.
    wintab().device().flushQueue(m, true);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "flushQueue: old > new (654)\n");
    EXPECT_TRUE(queueEmpty());
    drain();
}

TEST_F(WintabInput, TheTabletPenDownDropsTheMouseClickHeldBack) {
    ASSERT_TRUE(wintab().start());
    hoverInto();
    // The system's mouse copy of the touch arrives first and is held.
    platInjectMouseButton(1, true, 150, 150);
    pump();
    EXPECT_TRUE(static_cast<TpMouseMgr&>(window().mouseManager()).isDeferring());
    // Client (50, 50) is the same screen point as the held mouse press at (150, 150), so both
    // describe one touch.
    penAt(50, 50, 1000);
    pump();
    EXPECT_FALSE(static_cast<TpMouseMgr&>(window().mouseManager()).isDeferring());
    platInjectMouseMove(160, 150);
    penAt(60, 50, 1000);
    penAt(60, 50, 0, 0);
    // Releases a button whose press was dropped, so it must not add a pen-up of its own.
    platInjectMouseButton(1, false, 160, 150);
    pump();
    // Lets some time pass before counting, so that a late mouse event would be seen as a fourth
    // entry.
    advance(100);
    const auto pen = penEvents();
    ASSERT_EQ(pen.size(), 3u) << "one stroke, the tablet's";
    for (const auto& [kind, event] : pen) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(event.device, uint32_t(TpPenEvent::Pen));
    }
    EXPECT_EQ(pen[0].first, "down");
    EXPECT_EQ(pen[2].first, "up");
}

TEST_F(WintabInput, PendingPressedPacketsAreDiscardedUpToTheFirstReleasedOne) {
    EXPECT_FALSE(wintab().discardPressedPackets()) << "inactive";
    ASSERT_TRUE(wintab().start());
    hoverInto();
    // Queues three touching samples at 50, 51 and 52, then a release at 60 and a new touch at 61.
    // The first discard takes the three and stops in front of the release; the second finds the
    // release at the head and takes nothing. The release then has no stroke to end, and the down
    // comes from 61.
    for (int i = 0; i < 3; ++i)
        penAt(50 + i, 50, 700);
    penAt(60, 50, 0, 0);
    penAt(61, 50, 700);
    EXPECT_TRUE(wintab().discardPressedPackets());
    EXPECT_FALSE(wintab().discardPressedPackets()) << "a released packet is next";
    pump();
    EXPECT_EQ(window().only({"down"}).size(), 1u) << "only the last touch draws";
    EXPECT_EQ(penEvents().front().second.x, 61.0f);
}

TEST_F(WintabInput, SuspendedContextsGetNoPacketsAndTheEnteredWindowTakesThemOver) {
    ASSERT_TRUE(wintab().start());
    NotingWindow other;
    // Lies to the right of the first window, which ends at x = 500, so the pointer is inside one
    // of them at a time.
    ASSERT_TRUE(other.make(700, 100, 300, 300));
    auto& otherWintab = static_cast<TpWintabInput&>(other.wintabInput());
    ASSERT_TRUE(otherWintab.start());
    // The other input was started last. Moving the pointer into the first window is what brings
    // that window's context to the front.
    hoverInto();
    other.calls.clear();
    penAt(50, 50, 700);
    penAt(50, 50, 0, 0);
    pump();
    EXPECT_EQ(window().only({"down"}).size(), 1u) << "the entered window's context is on top";
    EXPECT_TRUE(other.only({"down"}).empty());

    // Suspended, the pen reaches the window only as the mouse.
    auto tabletDowns = [&] {
        int n = 0;
        // The mouse copy of the pen can also cause a down. Only events marked as Pen came through
        // the tablet, so the calls alone would count too many.
        for (const auto& [kind, event] : penEvents())
            n += kind == "down" && event.device == uint32_t(TpPenEvent::Pen);
        return n;
    };
    wintab().suspend();
    // Both lists again, for the sake of the pairing in penEvents().
    window().calls.clear();
    window().events.clear();
    advance(100);
    penAt(50, 50, 700);
    penAt(50, 50, 0, 0);
    pump();
    advance(100);
    EXPECT_EQ(tabletDowns(), 0) << "suspended";
    wintab().resume();
    advance(100);
    penAt(50, 50, 700);
    penAt(50, 50, 0, 0);
    pump();
    // The lists have not been cleared since the suspension, so the total of one is the stroke made
    // after resume().
    EXPECT_EQ(tabletDowns(), 1);
    // Ends the second input while its window still exists; both go at the end of this scope.
    otherWintab.stop();
}

// A receiver that is not a canvas window (a toolkit window): its own
// answer decides whether packets are taken, and the events go to it.
class PanelReceiver : public TpDeviceEventHandler {
public:
    // Null until the test has created the window. It has to be set before the input is started,
    // which takes its owner window from here.
    HWND window = nullptr;
    bool accepting = false;
    std::vector<std::string> calls;
    HWND windowHandle() const override { return window; }
    void onPenDown(const TpPenEvent& e) override { note("down", e); }
    void onPenDrag(const TpPenEvent& e) override { note("drag", e); }
    void onPenUp(const TpPenEvent& e) override { note("up", e); }
    void onPenFlipped() override { calls.push_back("flip"); }
    bool acceptsTabletPackets() override { return accepting; }

private:
    void note(const char* what, const TpPenEvent& e) {
        // Whole pixels only, written as "down 30,260".
        calls.push_back(std::string(what) + " " + std::to_string(int(e.x)) + "," +
                        std::to_string(int(e.y)));
    }
};

// The receiver's window procedure hands its packets to its input.
TpWintabInput* gPanelInput = nullptr;
LRESULT panelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The pointer is null while the window is being created and again once the input has stopped.
    // Packets arriving then go to the default procedure.
    if (message == WT_PACKET && gPanelInput) {
        gPanelInput->onPacket(wParam, lParam);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(WintabInput, AReceiverDecidesWhetherPacketsAreTakenAndGetsTheEvents) {
    WNDCLASSEXW wc{};
    wc.lpfnWndProc = panelProc;
    wc.lpszClassName = u"WintabPanelReceiver";
    RegisterClassExW(&wc);
    // Over the canvas-like window, in the same place.
    PanelReceiver panel;
    panel.window = CreateWindowExW(0, u"WintabPanelReceiver", u"", WS_POPUP | WS_VISIBLE, 100, 100,
                                   400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(panel.window, nullptr);
    // The input is given only the receiver and reaches the window through windowHandle().
    TpWintabInput input(&panel);
    gPanelInput = &input;
    ASSERT_TRUE(input.start());
    EXPECT_EQ(input.device().ownerWindow(), panel.window);
    // Refused packets must still be taken off the queue. Left there, they would be delivered as an
    // old stroke as soon as the receiver starts to accept.
    penAt(30, 40, 800);
    penAt(30, 40, 0, 0);
    pump();
    EXPECT_TRUE(panel.calls.empty()) << "not taking packets";
    UINT oldest = 0, newest = 0;
    EXPECT_FALSE(WTQueuePacketsEx(input.context(), &oldest, &newest)) << "flushed";
    panel.accepting = true;
    advance(100);
    penAt(30, 40, 800);
    penAt(35, 40, 800);
    penAt(35, 40, 0, 0);
    pump();
    // Client height 300: y counts from the bottom.
    EXPECT_EQ(panel.calls, (std::vector<std::string>{"down 30,260", "drag 35,260", "up 35,260"}));
    EXPECT_TRUE(window().only({"down", "drag"}).empty()) << "the other window hears nothing";
    // The input is stopped first and the global pointer cleared next, because destroying the
    // window sends it messages while input is still a live local.
    input.stop();
    gPanelInput = nullptr;
    DestroyWindow(panel.window);
}

} // namespace
