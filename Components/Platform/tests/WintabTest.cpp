/*
 * Feeds injected pen samples to the Wintab calls and checks what a program would get back. A
 * declared pen makes the tablet appear; a sample that an open context accepts is queued as a
 * packet with a serial, and a WT_PACKET message with that serial goes to the context's window.
 * Tests therefore inject, pump, take the serial from the message and read the packet with it. The
 * fixture fixes the screen size, on which the expected coordinates depend, and closes contexts
 * before it removes the pens. The last test calls the tilt conversion directly.
 */
#include "Components/Platform/Input/PenTestHooks.h"
#include "Components/Platform/Input/Wintab.h"
#include "Components/Platform/Input/WintabPrivate.h"
#include "Components/Platform/Input/WintabTestHooks.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/tests/WindowTestSupport.h"

#include <cstring>

using namespace WindowTestSupport;

namespace {

class WintabFacade : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(platSetHeadlessScreen("1920x1080+0+0"));
        // One test below installs a tablet whose opens fail, so the state is reset both before and
        // after a test.
        platWintabResetTestTablet();
        window = popup(100, 100, 400, 300);
        pump();
        PlatPenDeviceSpec spec;
        spec.name = "Test stylus";
        spec.pressureMin = 0;
        spec.pressureMax = 2047;
        pen = platDeclarePenDevice(spec);
        pump();
        recorder().entries.clear();
    }
    void TearDown() override {
        for (HCTX c : opened)
            WTClose(c);
        // Zero stands for no device: a test that removes its pen itself sets the member to 0.
        for (int d : {pen, eraser})
            if (d)
                platRemovePenDevice(d);
        pump();
        platWintabResetTestTablet();
        WindowTest::TearDown();
        (void)platSetHeadlessScreen(nullptr);
    }

    /// A context of the default system context with the program's packet
    /// layout and output extents of the screen shifted by `shift` bits.
    HCTX open(HWND owner, int shift, BOOL enable = TRUE) {
        LOGCONTEXTA lc;
        EXPECT_EQ(WTInfoA(WTI_DEFSYSCTX, 0, &lc), sizeof lc);
        lc.lcOptions |= CXO_MESSAGES;
        lc.lcPktData = kWintabPacketData;
        lc.lcPktMode = 0;
        lc.lcOutOrgX = lc.lcOutOrgY = 0;
        // The shift adds fraction bits: with 5, the 1920 pixels across become 61440 units, 32 to a
        // pixel.
        lc.lcOutExtX = lc.lcSysExtX << shift;
        lc.lcOutExtY = lc.lcSysExtY << shift;
        HCTX c = WTOpenA(owner, &lc, enable);
        if (c)
            opened.push_back(c);
        return c;
    }

    /// The WT_PACKET messages the window got: (serial, context).
    std::vector<std::pair<UINT, HCTX>> packetMessages(HWND w) const {
        std::vector<std::pair<UINT, HCTX>> out;
        for (const Entry& e : recorder().entries)
            if (e.window == w && e.message == WT_PACKET)
                out.emplace_back(UINT(e.wParam), reinterpret_cast<HCTX>(e.lParam));
        return out;
    }

    // Asks for the range from serial to serial, which is one packet, and leaves it in the queue. A
    // serial that was taken or never queued fails the expectation.
    static PACKET peek(HCTX c, UINT serial) {
        PACKET p;
        int n = 0;
        EXPECT_EQ(WTDataPeek(c, serial, serial, 1, &p, &n), 1);
        return p;
    }

    HWND window = nullptr;
    int pen = 0;
    int eraser = 0;
    std::vector<HCTX> opened;
};

TEST_F(WintabFacade, TheModuleGivesItsNineCallsByName) {
    HMODULE module = LoadLibraryW(u"Wintab32");
    ASSERT_NE(module, nullptr);
    // The name matches whatever its case and with or without the extension, and gives the same
    // module.
    EXPECT_EQ(LoadLibraryW(u"wintab32.DLL"), module);
    for (const char* name : {"WTInfoA", "WTOpenA", "WTClose", "WTDataPeek", "WTDataGet",
                             "WTQueuePacketsEx", "WTEnable", "WTOverlap", "WTQueueSizeSet"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(GetProcAddress(module, name), nullptr);
    }
    EXPECT_EQ(GetProcAddress(module, "WTPacket"), nullptr);
}

TEST_F(WintabFacade, InfoAnswersTheTabletAndItsContexts) {
    // Category 0 with no buffer asks for the largest size that an answer can need.
    EXPECT_GE(WTInfoA(0, 0, nullptr), sizeof(LOGCONTEXTA));
    UINT devices = 0;
    EXPECT_EQ(WTInfoA(WTI_INTERFACE, IFC_NDEVICES, &devices), sizeof devices);
    EXPECT_EQ(devices, 1u);

    LOGCONTEXTA sys;
    WTInfoA(WTI_DEFSYSCTX, 0, &sys);
    EXPECT_EQ(sys.lcSysOrgX, 0);
    EXPECT_EQ(sys.lcSysExtX, 1920);
    EXPECT_EQ(sys.lcSysExtY, 1080);
    EXPECT_EQ(sys.lcOptions & CXO_SYSTEM, CXO_SYSTEM);
    LONG digitizerX = 0;
    EXPECT_EQ(WTInfoA(WTI_DEFCONTEXT, CTX_OUTEXTX, &digitizerX), sizeof(LONG));
    EXPECT_EQ(digitizerX, 19200) << "the injected pen has 10 dots per pixel";

    AXIS x, pressure;
    EXPECT_EQ(WTInfoA(WTI_DEVICES + 0, DVC_X, &x), sizeof x);
    EXPECT_EQ(x.axMin, 0);
    EXPECT_EQ(x.axMax, 19199);
    EXPECT_EQ(x.axUnits, TU_CENTIMETERS);
    EXPECT_EQ(x.axResolution, fix32(1000)) << "100 dots per millimetre";
    WTInfoA(WTI_DEVICES + 0, DVC_NPRESSURE, &pressure);
    EXPECT_EQ(pressure.axMin, 0);
    EXPECT_EQ(pressure.axMax, 2047);

    BYTE buttons = 0, map[32] = {};
    EXPECT_EQ(WTInfoA(WTI_CURSORS + 1, CSR_BUTTONS, &buttons), 1u);
    EXPECT_EQ(buttons, 3);
    WTInfoA(WTI_CURSORS + 1, CSR_SYSBTNMAP, map);
    EXPECT_EQ(map[0], SBN_LCLICK);
    EXPECT_EQ(map[1], SBN_RCLICK);
    EXPECT_EQ(map[2], SBN_MCLICK);
    EXPECT_EQ(WTInfoA(77, 1, nullptr), 0u);

    // Without a pen there is no tablet, and no context opens.
    platRemovePenDevice(pen);
    // Keeps TearDown from removing the pen twice.
    pen = 0;
    EXPECT_EQ(WTInfoA(WTI_INTERFACE, IFC_NDEVICES, &devices), sizeof devices);
    EXPECT_EQ(devices, 0u);
    EXPECT_EQ(open(window, 5), nullptr);
}

TEST_F(WintabFacade, PacketsMapTheScreenOntoTheOutputWithTheFraction) {
    HCTX c = open(window, 5);
    ASSERT_NE(c, nullptr);
    PlatPenDeviceSpec eraserSpec;
    eraserSpec.pressureMax = 2047;
    eraserSpec.eraser = true;
    eraser = platDeclarePenDevice(eraserSpec);
    // Input in pixels and degrees, then the packet expected from it. Device 0 is the pen and 1 the
    // eraser.
    struct Case {
        const char* what;
        int device;
        double x, y;
        int pressure, tiltX;
        unsigned buttons;
        UINT cursor;
        DWORD packetButtons;
        LONG packetX, packetY;
        UINT packetPressure;
        int32_t azimuth, altitude;
    };
    // The output's y counts up from the bottom, so y 100.25 becomes 34560 - 3208 = 31352, and
    // 1079.99 gives 34559.68, of which the whole part leaves 1. Angles are in tenths of a degree:
    // a tilt of 30 lowers the altitude from 900 to 600.
    const Case cases[] = {
        // 3.125 pixels at 32 units a pixel: X 100, pixel 3 and 4/32 of one.
        {"hover", 0, 3.125, 0, 0, 0, 0, 1, 0, 100, 34560, 0, 0, 900},
        {"tip", 0, 200.5, 100.25, 700, 0, kPlatPenTip, 1, 1, 6416, 34560 - 3208, 700, 0, 900},
        {"barrel", 0, 10, 1079.99, 2047, 30, kPlatPenTip | kPlatPenBarrel, 1, 3, 320, 1, 2047, 900,
         600},
        {"eraser", 1, 1919.5, 0.5, 5, 0, kPlatPenTip, 2, 1, 61424, 34560 - 16, 5, 0, 900},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        recorder().entries.clear();
        platInjectPen(k.device ? eraser : pen, k.x, k.y, k.pressure, k.tiltX, 0, k.buttons,
                      k.device != 0);
        pump();
        auto got = packetMessages(window);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].second, c);
        const PACKET p = peek(c, got[0].first);
        EXPECT_EQ(p.pkCursor, k.cursor);
        EXPECT_EQ(p.pkButtons, k.packetButtons);
        EXPECT_EQ(p.pkX, k.packetX);
        EXPECT_EQ(p.pkY, k.packetY);
        EXPECT_EQ(p.pkNormalPressure, k.packetPressure);
        EXPECT_EQ(p.pkOrientation.orAzimuth, k.azimuth);
        EXPECT_EQ(p.pkOrientation.orAltitude, k.altitude);
    }
    // The sample's pixel and fraction come back from the output units.
    const PACKET first = peek(c, 1);
    // The first sample, the hover, has serial 1 and X 100: 100 >> 5 is 3, and 800 & 255 is 32, the
    // same eighth of a pixel in 256ths.
    EXPECT_EQ(first.pkX >> 5, 3);
    EXPECT_EQ((first.pkX << 3) & 0xFF, 32);
}

TEST_F(WintabFacade, TheQueueKeepsItsPacketsBySerialUntilTheyAreTaken) {
    HCTX c = open(window, 5);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(WTQueueSizeSet(c, 256));
    EXPECT_FALSE(WTQueueSizeSet(c, 0));
    UINT oldest = 0, newest = 0;
    EXPECT_FALSE(WTQueuePacketsEx(c, &oldest, &newest)) << "empty";
    // Sample i gets serial i + 1 while there is room, so a packet's pressure is its serial minus
    // one. The last 44 of the 300 find the queue full.
    for (int i = 0; i < 300; ++i)
        platInjectPen(pen, 10 + i, 20, i, 0, 0, kPlatPenTip);
    ASSERT_TRUE(WTQueuePacketsEx(c, &oldest, &newest));
    EXPECT_EQ(oldest, 1u);
    EXPECT_EQ(newest, 256u) << "a full queue loses the new packets";
    EXPECT_EQ(packetMessages(window).size(), 0u) << "nothing was retrieved yet";
    pump();
    // Messages exist for queued packets, not for the 44 lost ones.
    EXPECT_EQ(packetMessages(window).size(), 256u);

    // Peeking leaves the packet; getting a range removes it and all older.
    EXPECT_EQ(peek(c, 10).pkNormalPressure, 9u);
    EXPECT_EQ(peek(c, 10).pkNormalPressure, 9u);
    std::vector<PACKET> buffer(256);
    int n = 0;
    // Serials 5 to 10 are copied; 1 to 4 are dropped with them without being copied, so the oldest
    // left is 11.
    EXPECT_EQ(WTDataGet(c, 5, 10, 256, buffer.data(), &n), 6);
    EXPECT_EQ(n, 6);
    EXPECT_EQ(buffer[0].pkNormalPressure, 4u);
    ASSERT_TRUE(WTQueuePacketsEx(c, &oldest, &newest));
    EXPECT_EQ(oldest, 11u);
    EXPECT_EQ(WTDataPeek(c, 3, 3, 1, buffer.data(), &n), 0);
    // Room again: the next sample is queued with the next serial.
    platInjectPen(pen, 500, 20, 1, 0, 0, kPlatPenTip);
    ASSERT_TRUE(WTQueuePacketsEx(c, &oldest, &newest));
    // The lost samples used up no serials.
    EXPECT_EQ(newest, 257u);
    EXPECT_EQ(WTDataGet(c, 11, 257, 256, buffer.data(), &n), 247);
    EXPECT_FALSE(WTQueuePacketsEx(c, &oldest, &newest));
}

TEST_F(WintabFacade, PacketsGoToTheTopmostEnabledContext) {
    HWND other = popup(600, 100, 200, 200);
    pump();
    HCTX first = open(window, 5);
    HCTX second = open(other, 5);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(platWintabOpenContexts(), 2);
    // The pen is at 50, 50, outside both windows, so the order of the contexts decides who gets
    // the packet, not the window under the pen.
    auto sample = [&] {
        recorder().entries.clear();
        platInjectPen(pen, 50, 50, 10, 0, 0, 0);
        pump();
    };
    sample();
    EXPECT_EQ(packetMessages(other).size(), 1u) << "the newest context is on top";
    EXPECT_EQ(packetMessages(window).size(), 0u);
    ASSERT_TRUE(WTOverlap(first, TRUE));
    sample();
    EXPECT_EQ(packetMessages(window).size(), 1u);
    ASSERT_TRUE(WTEnable(first, FALSE));
    sample();
    EXPECT_EQ(packetMessages(window).size(), 0u);
    EXPECT_EQ(packetMessages(other).size(), 1u) << "a disabled context is passed over";
    ASSERT_TRUE(WTClose(second));
    // TearDown must not close this context again; it was opened last, so it is at the back.
    opened.pop_back();
    sample();
    // One context is closed and the other disabled, so nobody takes the sample. The disabled one
    // still counts as open below.
    EXPECT_EQ(packetMessages(window).size() + packetMessages(other).size(), 0u);
    EXPECT_FALSE(WTClose(second));
    EXPECT_EQ(platWintabOpenContexts(), 1);
}

TEST_F(WintabFacade, OpeningRefusesWhatItCannotServe) {
    LOGCONTEXTA lc;
    WTInfoA(WTI_DEFSYSCTX, 0, &lc);
    // The tests read packets as the fixed PACKET structure; a context that asks for other fields
    // is refused.
    lc.lcPktData = PK_X | PK_Y;
    EXPECT_EQ(WTOpenA(window, &lc, TRUE), nullptr) << "another packet layout";
    lc.lcPktData = kWintabPacketData;
    EXPECT_EQ(WTOpenA(nullptr, &lc, TRUE), nullptr);
    EXPECT_EQ(WTOpenA(window, nullptr, TRUE), nullptr);
    PlatWintabTestTablet failing;
    // The count runs down with each refused open, so the third succeeds.
    failing.failingOpens = 2;
    platWintabSetTestTablet(failing);
    EXPECT_EQ(open(window, 5), nullptr);
    EXPECT_EQ(open(window, 5), nullptr);
    EXPECT_NE(open(window, 5), nullptr);
}

TEST_F(WintabFacade, ALiftOutOfRangeIsReportedAndHoveringOutIsNot) {
    HCTX c = open(window, 4);
    ASSERT_NE(c, nullptr);
    platInjectPen(pen, 40, 40, 500, 0, 0, kPlatPenTip);
    platInjectPenProximity(pen, false, 40, 40);
    pump();
    auto got = packetMessages(window);
    ASSERT_EQ(got.size(), 2u);
    // Leaving range with the tip down makes a second packet without buttons or pressure at the
    // last place; at 4 fraction bits X is 40 * 16 = 640.
    EXPECT_EQ(peek(c, got[1].first).pkButtons, 0u);
    EXPECT_EQ(peek(c, got[1].first).pkNormalPressure, 0u);
    EXPECT_EQ(peek(c, got[1].first).pkX, 40 << 4);
    recorder().entries.clear();
    platInjectPenProximity(pen, true, 40, 40);
    platInjectPenProximity(pen, false, 40, 40);
    pump();
    got = packetMessages(window);
    ASSERT_EQ(got.size(), 1u) << "coming into range is a packet, leaving without a touch not";
    EXPECT_EQ(peek(c, got[0].first).pkButtons, 0u);
}

TEST(WintabOrientation, TiltBecomesAzimuthAndAltitude) {
    struct Case {
        int tiltX, tiltY;
        int32_t azimuth, altitude;
    };
    // Azimuth runs clockwise from the top in tenths of a degree, and altitude is 900 for an
    // upright pen. With 45, 45 both tilts count: their tangents give a lean of 54.7 degrees, which
    // leaves 35.3, so 353.
    const Case cases[] = {
        {0, 0, 0, 900},     {30, 0, 900, 600},   {0, -30, 0, 600},
        {0, 45, 1800, 450}, {-60, 0, 2700, 300}, {45, 45, 1350, 353},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tiltX << "," << c.tiltY);
        // Starts from values that no case expects, so an output left unwritten shows.
        int32_t az = -1, alt = -1;
        PlatWintab::orientationOf(c.tiltX, c.tiltY, &az, &alt);
        EXPECT_EQ(az, c.azimuth);
        EXPECT_EQ(alt, c.altitude);
    }
}

} // namespace
