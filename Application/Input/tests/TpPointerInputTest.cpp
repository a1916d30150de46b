/*
 * Feeds a pen input device hand-made pointer messages and checks the events and calls its window
 * notes. The shared gSystem holds what the system would answer: a test fills it, the replacement
 * functions read it, and the message itself brings just a pointer id and flags. Those functions
 * and the device factory must be in place before the window is made and started, which the
 * fixture's SetUp sees to. The calibration of a pen's fine position, the display scale and the
 * pressure range are checked along the same path.
 */
#include "Application/Input/Win32/TpPointerInput.h"

#include "Application/Input/TpPressureCurves.h"
#include "Application/Input/Win32/TpPointerApi.h"
#include "Application/Input/tests/InputTestSupport.h"

#include "Components/Base/OS/ktOSVersion.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/PaintCore/Manager/PressureCurve.h"
#include "Components/Platform/Com/ComTypes.h"
#include "Components/Platform/Input/Dwm.h"
#include "Components/Platform/Window/Monitors.h"

#include <cmath>
#include <memory>

using namespace InputTestSupport;

namespace {

constexpr UINT32 kId = 7;
const HANDLE kSource = reinterpret_cast<HANDLE>(uintptr_t{0x51});

// The system's side of the pointer calls, as a test sets it.
struct TestSystem {
    // When one of the known flags is false, its call returns FALSE and leaves the output
    // untouched, so a failed query differs from a query that reports another pointer type.
    bool typeKnown = true;
    POINTER_INPUT_TYPE type = PT_PEN;
    bool infoKnown = true;
    POINTER_PEN_INFO current{};
    // With no entries an update in contact sends no event. Down and up messages take their record
    // from `current` and need no history.
    UINT32 entries = 0;
    UINT32 pointers = 1;
    // Row 0 is the newest. With two pointers, row r starts at index 2 * r.
    std::vector<POINTER_PEN_INFO> history; // entries rows of `pointers` records
    int historyReads = 0;
    int skips = 0;
    RECT frame{};
};
TestSystem gSystem;

BOOL testGetPointerType(UINT32, POINTER_INPUT_TYPE* type) {
    if (!gSystem.typeKnown)
        return FALSE;
    *type = gSystem.type;
    return TRUE;
}

BOOL testGetPointerPenInfo(UINT32, POINTER_PEN_INFO* info) {
    if (!gSystem.infoKnown)
        return FALSE;
    *info = gSystem.current;
    return TRUE;
}

// A null buffer asks for the counts alone. With a buffer, the incoming counts are its capacity and
// must be read before the totals overwrite them. The copy also stops at the records really stored,
// so a test can claim far more entries than it holds.
BOOL testHistory(UINT32, UINT32* entries, UINT32* pointers, POINTER_PEN_INFO* buffer) {
    if (buffer) {
        ++gSystem.historyReads;
        const size_t n = std::min<size_t>(size_t(*entries) * *pointers, gSystem.history.size());
        std::copy(gSystem.history.begin(), gSystem.history.begin() + ptrdiff_t(n), buffer);
    }
    *entries = gSystem.entries;
    *pointers = gSystem.pointers;
    return TRUE;
}

BOOL testSkip(UINT32) {
    ++gSystem.skips;
    return TRUE;
}

// Any attribute or size other than the extended frame's gets E_FAIL, not a plausible rectangle.
HRESULT testFrameBounds(HWND, DWORD attribute, void* value, DWORD size) {
    if (attribute != DWMWA_EXTENDED_FRAME_BOUNDS || size != sizeof(RECT))
        return E_FAIL;
    *static_cast<RECT*>(value) = gSystem.frame;
    return S_OK;
}

std::unique_ptr<TpInputDevice> makePointer(TpWin32Window& w) {
    return std::make_unique<TpPointerInput>(w);
}

/// A pen record at a screen pixel, its HIMETRIC location `ratio` units per
/// pixel from the virtual screen's origin (0, 0 here).
POINTER_PEN_INFO record(double x, double y, UINT32 pressure = 512, UINT32 id = kId,
                        double ratio = 10.0) {
    POINTER_PEN_INFO r{};
    r.pointerInfo.pointerType = PT_PEN;
    r.pointerInfo.pointerId = id;
    r.pointerInfo.sourceDevice = kSource;
    // The pixel loses the fraction and the HIMETRIC location keeps it: x = 250.5 gives pixel 250
    // but 2505 units at the default ratio.
    r.pointerInfo.ptPixelLocationRaw = POINT{LONG(std::floor(x)), LONG(std::floor(y))};
    r.pointerInfo.ptHimetricLocationRaw =
        POINT{LONG(std::lround(x * ratio)), LONG(std::lround(y * ratio))};
    r.pressure = pressure;
    return r;
}

constexpr WORD kContact = POINTER_MESSAGE_FLAG_INRANGE | POINTER_MESSAGE_FLAG_INCONTACT |
                          POINTER_MESSAGE_FLAG_FIRSTBUTTON | POINTER_MESSAGE_FLAG_PRIMARY;

/// A window of 400 x 600 client pixels at (100, 100) whose pointer input
/// reads the test's system.
class TpPointerInputTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        // The records count HIMETRIC units from (0, 0). A monitor left of or above the primary one
        // would move the origin and spoil the expected positions, so the test stops here.
        ASSERT_EQ(GetSystemMetrics(SM_XVIRTUALSCREEN), 0);
        ASSERT_EQ(GetSystemMetrics(SM_YVIRTUALSCREEN), 0);
        gSystem = TestSystem();
        TpPointerApi& api = pointerApi();
        api.getPointerType = &testGetPointerType;
        api.getPointerPenInfo = &testGetPointerPenInfo;
        api.getPointerFramePenInfoHistory = &testHistory;
        api.skipPointerFrameMessages = &testSkip;
        api.dwmGetWindowAttribute = &testFrameBounds;
        // Set before the window exists, so that its pointer input is the TpPointerInput to which
        // pointer() casts without a check.
        TpWin32InputFactory factory;
        factory.pointer = &makePointer;
        TpWin32InputFactory::set(factory);
        window = std::make_unique<NotingWindow>();
        ASSERT_TRUE(window->make(100, 100, 400, 600));
        ASSERT_TRUE(pointer().start());
        // Calls noted during creation and start are dropped, so that a test can compare the whole
        // list.
        window->calls.clear();
    }
    // The window goes first, while the replacement functions are still installed. The other resets
    // undo state outside the fixture, such as the Windows version that some tests lower.
    void TearDown() override {
        window.reset();
        pointerApi() = TpPointerApi();
        resetDisplayScale();
        setWindowsVersion(10, 0);
        deletePressureCurves();
        InputTest::TearDown();
    }
    TpPointerInput& pointer() { return static_cast<TpPointerInput&>(window->pointerInput()); }
    // The id goes in the low word and the flags in the high word. The lParam, where a real message
    // has its position, stays 0, so event positions can come only from the pen records.
    bool send(UINT message, WORD flags) {
        return pointer().onPointerMessage(message, MAKEWPARAM(kId, flags), 0);
    }

    std::unique_ptr<NotingWindow> window;
};

TEST_F(TpPointerInputTest, AnUpdatesHistoryIsSentOldestFirstAndThinned) {
    struct Case {
        UINT32 entries;
        UINT32 pointers;
        std::vector<int> rows; // sent, in order
        int skips;
    };
    // The gap between sent rows grows with the history: 1 for 5 entries, 2 for 10, 4 for 17 and 16
    // for 65. It is still 16 for 200, so a long history sends more events instead of coarser ones.
    const std::vector<Case> cases = {
        {10, 1, {8, 6, 4, 2, 0}, 1}, // the newest row is always sent
        {5, 1, {4, 3, 2, 1, 0}, 1},
        {17, 1, {16, 12, 8, 4, 0}, 1},
        {65, 1, {64, 48, 32, 16, 0}, 1},
        {3, 2, {2, 1, 0}, 1}, // the other pointer's records are not this pen's
        {200, 1, {192, 176, 160, 144, 128, 112, 96, 80, 64, 48, 32, 16, 0}, 1},
        {0, 1, {}, 0},                   // nothing to send
        {100000, 1, {}, 1},              // beyond any pen's history: dropped
        {0xFFFFFFFF, 0xFFFFFFFF, {}, 1}, // the product would overflow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.entries) + " x " + std::to_string(c.pointers));
        gSystem.entries = c.entries;
        gSystem.pointers = c.pointers;
        gSystem.history.clear();
        gSystem.skips = gSystem.historyReads = 0;
        const UINT32 stored = std::min<UINT32>(c.entries, 1000);
        // Each older row lies one pixel further right, so an event's x tells which row it came
        // from. The second record of a row sits at the same place under id 8; if it were sent too,
        // its row number would appear twice.
        for (UINT32 row = 0; row < stored; ++row)
            for (UINT32 p = 0; p < std::min<UINT32>(c.pointers, 2); ++p)
                gSystem.history.push_back(record(200 + row, 300, 600, p == 0 ? kId : kId + 1));
        gSystem.current = record(200, 300);
        window->calls.clear();
        window->events.clear();
        EXPECT_TRUE(send(WM_POINTERUPDATE, kContact));
        // Undoes the placement: row 8 is at screen x 208, which is 108 in the window, and 108 +
        // 100 - 200 gives 8 again.
        std::vector<int> rows;
        for (const TpPenEvent& e : window->events)
            rows.push_back(int(std::lround(e.x)) + 100 - 200);
        EXPECT_EQ(rows, c.rows);
        for (const std::string& call : window->calls)
            EXPECT_EQ(call.rfind("drag", 0), 0u) << call;
        // The frame is skipped even when its history is dropped, but not when there was no history
        // at all.
        EXPECT_EQ(gSystem.skips, c.skips);
        // An oversized claim must be refused on the counts alone, before a buffer is made for it.
        // In 32 bits 0xFFFFFFFF times itself wraps to 1, which would pass a check made on the
        // product.
        if (c.entries > 1000) {
            EXPECT_EQ(gSystem.historyReads, 0) << "nothing read into a buffer of that size";
        }
    }
}

TEST_F(TpPointerInputTest, EventsCarryTheWindowsBottomUpPositionPressureAndPenDevice) {
    // A calibrated pen (its first 25 samples taken at whole pixels) keeps
    // the fraction of its HIMETRIC location.
    for (int i = 0; i < 13; ++i) {
        // Thirteen messages offer 26 samples, enough to fill the calibration. A hovering pen's
        // update is declined, yet it still teaches the ratio.
        gSystem.current = record(200 + i, 300 + i, 0);
        EXPECT_FALSE(send(WM_POINTERUPDATE, POINTER_MESSAGE_FLAG_INRANGE));
    }
    gSystem.current = record(250.5, 300.25, 1024);
    EXPECT_TRUE(send(WM_POINTERDOWN, kContact));
    gSystem.current = record(251, 300, 0);
    EXPECT_TRUE(send(WM_POINTERUP, POINTER_MESSAGE_FLAG_INRANGE));
    ASSERT_EQ(window->events.size(), 2u);
    const TpPenEvent& down = window->events[0];
    // 2505 units at 10 a pixel are 250.5, less the client's left edge at 100. For y, 3002.5 units
    // are stored as 3003, or 300.3 pixels, and the tolerance allows for that rounding.
    EXPECT_NEAR(down.x, 150.5f, 0.05f);
    EXPECT_NEAR(down.y, 600.0f - 200.25f, 0.05f);
    EXPECT_GT(down.pressure, 0.0f);
    EXPECT_EQ(down.device, TpPenEvent::Pen);
    EXPECT_EQ(down.scale, 1.0f);
    EXPECT_LT(window->events[1].pressure, down.pressure) << "smoothed toward 0";
    EXPECT_EQ(window->only({"down", "up"}).size(), 2u);
}

TEST_F(TpPointerInputTest, TheEraserEndIsNotifiedOnceBeforeTheEvent) {
    struct Step {
        UINT message;
        PEN_FLAGS flags;
    };
    // Either flag counts as the eraser end, so going from both to one and then to the other causes
    // no new notice. The flip comes before the first down, and the unflip before the up that first
    // has neither flag.
    const Step steps[] = {{WM_POINTERDOWN, PEN_FLAG_INVERTED | PEN_FLAG_ERASER},
                          {WM_POINTERUP, PEN_FLAG_INVERTED},
                          {WM_POINTERDOWN, PEN_FLAG_ERASER},
                          {WM_POINTERUP, PEN_FLAG_NONE},
                          {WM_POINTERDOWN, PEN_FLAG_NONE}};
    for (const Step& s : steps) {
        gSystem.current = record(200, 300);
        gSystem.current.penFlags = s.flags;
        EXPECT_TRUE(send(s.message, s.message == WM_POINTERDOWN ? kContact : WORD(0)));
    }
    std::vector<std::string> kinds;
    for (const std::string& call : window->calls)
        kinds.push_back(call.substr(0, call.find(' ')));
    EXPECT_EQ(kinds,
              (std::vector<std::string>{"flip", "down", "up", "down", "unflip", "up", "down"}));
    EXPECT_FALSE(pointer().isFlipped());
}

TEST_F(TpPointerInputTest, TheBarrelButtonAtTheTouchIsTheRightButton) {
    gSystem.current = record(250, 300);
    // The whole list is compared, so the touch must not be reported as a down as well.
    EXPECT_TRUE(send(WM_POINTERDOWN, kContact | POINTER_MESSAGE_FLAG_SECONDBUTTON));
    // Client (150, 200) from the top: the event's y is 400 from the bottom.
    EXPECT_EQ(window->calls, (std::vector<std::string>{"right 150,200"}));
}

TEST_F(TpPointerInputTest, WhatIsNotAPensTouchIsDeclined) {
    gSystem.current = record(250, 300);
    EXPECT_FALSE(send(WM_POINTERUPDATE, POINTER_MESSAGE_FLAG_INRANGE)) << "a hovering pen";
    // Enter and leave are accepted without contact, and they are the only calls the list below
    // allows.
    EXPECT_TRUE(send(WM_POINTERENTER, POINTER_MESSAGE_FLAG_INRANGE));
    EXPECT_TRUE(send(WM_POINTERLEAVE, 0));
    EXPECT_FALSE(send(WM_POINTERACTIVATE, kContact));
    EXPECT_FALSE(send(WM_POINTERCAPTURECHANGED, 0));
    // From here one answer is spoiled at a time and mended before the next, so that each refusal
    // has a single cause.
    gSystem.type = PT_TOUCH;
    EXPECT_FALSE(send(WM_POINTERDOWN, kContact)) << "a finger";
    gSystem.type = PT_PEN;
    gSystem.infoKnown = false;
    EXPECT_FALSE(send(WM_POINTERDOWN, kContact)) << "no pen data";
    gSystem.infoKnown = true;
    gSystem.typeKnown = false;
    EXPECT_FALSE(send(WM_POINTERDOWN, kContact)) << "no pointer type";
    EXPECT_EQ(window->calls, (std::vector<std::string>{"enter", "leave"}));

    // Not started (before Windows 8 it cannot start).
    setWindowsVersion(6, 1);
    TpWin32InputFactory factory;
    factory.pointer = &makePointer;
    TpWin32InputFactory::set(factory);
    NotingWindow old;
    ASSERT_TRUE(old.make(600, 100, 100, 100));
    EXPECT_FALSE(old.pointerInput().start());
    // The system's answers are all good again, which leaves the failed start as the reason for the
    // refusal.
    gSystem.typeKnown = true;
    EXPECT_FALSE(old.pointerInput().onPointerMessage(WM_POINTERDOWN, MAKEWPARAM(kId, kContact), 0));
    EXPECT_TRUE(old.calls.empty());
}

TEST_F(TpPointerInputTest, TheCalibrationLearnsFromTheFirst25SamplesOnly) {
    // On the virtual screen's left edge a sample has nothing to divide by:
    // skipped, and the position is the pixel's until a ratio exists.
    gSystem.current = record(0, 300);
    EXPECT_TRUE(send(WM_POINTERDOWN, kContact));
    ASSERT_EQ(window->events.size(), 1u);
    EXPECT_EQ(window->events[0].x, -100.0f);
    EXPECT_FALSE(std::isnan(window->events[0].y));
    // The source has an entry once it is seen, even though its sample was refused.
    ASSERT_NE(pointer().calibrationOf(kSource), nullptr);
    EXPECT_EQ(pointer().calibrationOf(kSource)->samples, 0);

    // Each position takes two samples: twelve messages give 24 at 10 units
    // a pixel, the thirteenth one more at 20, and then no more count.
    std::vector<float> ratios;
    for (int i = 0; i < 20; ++i) {
        gSystem.current = record(200 + i, 300, 512, kId, i < 12 ? 10.0 : 20.0);
        EXPECT_TRUE(send(WM_POINTERUP, 0));
        ratios.push_back(pointer().calibrationOf(kSource)->himetricPerPixelX);
    }
    const SourceCalibration& c = *pointer().calibrationOf(kSource);
    EXPECT_EQ(c.samples, SourceCalibration::kSamples);
    EXPECT_NEAR(ratios[11], 10.0f, 1e-4);
    // The thirteenth message offers two samples but just one place is left: (240 + 20) / 25 =
    // 10.4. Had both counted, the mean would be 280 / 26, about 10.77.
    EXPECT_NEAR(ratios[12], (24 * 10.0f + 20.0f) / 25.0f, 1e-4);
    for (size_t i = 13; i < ratios.size(); ++i)
        EXPECT_EQ(ratios[i], ratios[12]) << i;
}

// The arguments are the pixel, its HIMETRIC location and the origin, x before y each time. One
// axis on the origin refuses the whole sample, so neither ratio is set from half a pair.
TEST(SourceCalibration, SamplesOnTheOriginAreSkipped) {
    SourceCalibration c;
    EXPECT_FALSE(c.addSample(-50, 10, 100, 100, -50, 0)) << "x on the origin";
    EXPECT_FALSE(c.addSample(10, 0, 100, 100, 0, 0)) << "y on the origin";
    EXPECT_FALSE(c.hasRatio());
    // Pixel -40 is 10 pixels from the origin at -50, so the ratios are 100 / 10 and 200 / 10.
    // Dividing by the bare pixel would give -2.5 for x.
    EXPECT_TRUE(c.addSample(-40, 10, 100, 200, -50, 0));
    EXPECT_EQ(c.himetricPerPixelX, 10.0f);
    EXPECT_EQ(c.himetricPerPixelY, 20.0f);
    EXPECT_EQ(c.samples, 1);
}

TEST_F(TpPointerInputTest, BeforeWindows81PositionsAreDividedByTheDisplayScale) {
    // The window manager reports the frame 1.25 times the window rectangle.
    RECT rect;
    ASSERT_TRUE(GetWindowRect(window->getHwnd(), &rect));
    gSystem.frame = RECT{LONG(rect.left * 1.25), LONG(rect.top * 1.25), LONG(rect.right * 1.25),
                         LONG(rect.bottom * 1.25)};
    struct Case {
        unsigned major, minor;
        float clientX;
    };
    // On 6.2 the pixel is divided first: 1000 / 1.25 - 100 = 700. On 6.3 it is used as it stands,
    // giving 900, although the measured scale is 1.25 there too.
    const Case cases[] = {{6, 2, 800.0f - 100.0f}, {6, 3, 1000.0f - 100.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
        setWindowsVersion(c.major, c.minor);
        resetDisplayScale();
        ASSERT_TRUE(measureDisplayScale(window->getHwnd()));
        EXPECT_FLOAT_EQ(displayScaleX(), 1.25f);
        EXPECT_FLOAT_EQ(displayScaleY(), 1.25f);
        window->events.clear();
        gSystem.current = record(1000, 500);
        EXPECT_TRUE(send(WM_POINTERDOWN, kContact));
        ASSERT_EQ(window->events.size(), 1u);
        EXPECT_NEAR(window->events[0].x, c.clientX, 0.01f);
    }

    // An empty frame measures nothing.
    resetDisplayScale();
    gSystem.frame = RECT{};
    EXPECT_FALSE(measureDisplayScale(window->getHwnd()));
    // The failed measurement leaves the scale at the 1 that the reset gave it.
    EXPECT_EQ(displayScaleX(), 1.0f);
}

TEST_F(TpPointerInputTest, ThePressureCurveRunsOverTheMultipliedRange) {
    EXPECT_EQ(pointerPressureCurve()->maxRaw(), 1024);
    // This is a reference to the preference itself, so each assignment changes the setting, and
    // the last one puts it back for later tests.
    float& multiplier = userPreferenceFloat(u"Pen Pressure Multiplier", 1.0f);
    multiplier = 2.0f;
    window->refreshPressureCurves();
    EXPECT_EQ(pointerPressureCurve()->maxRaw(), 512);
    multiplier = 1.0f;
}

} // namespace
