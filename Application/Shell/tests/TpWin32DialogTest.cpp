/*
 * Drives real dialog and property-sheet windows with sent messages and injected keys, then checks
 * what TpWin32Dialog and TpWin32PropertySheet did with them. A recording subclass appends one
 * string per callback, so the expected strings spell out both the routing and its order. A modal
 * dialog or a sheet keeps its caller waiting, so what happens inside one is scripted in the idle
 * hook, set before the call that shows it. The count of open modal dialogs is static and shared by
 * the dialogs, and the fixture therefore brings it back to zero after a test.
 */
#include "Application/Shell/Win32/TpWin32Dialog.h"

#include "Application/Shell/Win32/TpWin32MessageRouting.h"
#include "Application/Shell/Win32/TpWin32PropertySheet.h"
#include "Application/Shell/tests/ShellTestSupport.h"

#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

#include <clocale>
#include <string>
#include <thread>
#include <vector>

using namespace ShellTestSupport;
using ktString::IString;

namespace {

// Dialog template ids. The tests use 999 where they need an id that has no template.
constexpr int32_t kForm = 500;
constexpr int32_t kPanel = 503;
constexpr int32_t kPalette = 504;

/// Records the operations the common dialog procedure calls.
class DialogRecorder : public TpWin32Dialog {
public:
    // Entries stand in arrival order. Tests that compare a whole list clear it once the window
    // exists, so that whatever creation recorded stays out of the comparison.
    std::vector<std::string> calls;
    INT_PTR endWith = 0; ///< ends a modal dialog on IDOK with this value

    INT_PTR onInitDialog() override {
        calls.push_back("init");
        return TRUE;
    }
    // The notification code comes first and the control id second, so code 7 from control 30 reads
    // "command 7/30". The base is called last because it does the forwarding from a child dialog
    // to its parent.
    INT_PTR onCommand(int32_t code, int32_t id) override {
        calls.push_back("command " + std::to_string(code) + "/" + std::to_string(id));
        // Zero means no value was set, so a test cannot ask for 0 as a result. EndDialog only
        // marks the dialog as finished, which is why the base call after it still has a window to
        // work with.
        if (id == IDOK && endWith)
            EndDialog(hwnd_, endWith);
        return TpWin32Dialog::onCommand(code, id);
    }
    // Records the close without calling the base, so a WM_CLOSE sent by a test has no further
    // effect from here.
    INT_PTR onClose() override {
        calls.push_back("close");
        return 0;
    }
    void onMove(int32_t, int32_t) override { calls.push_back("move"); }
    void onSize(int32_t, int32_t) override { calls.push_back("size"); }
    INT_PTR onTimer(UINT_PTR id) override {
        calls.push_back("timer " + std::to_string(id));
        return 0;
    }
    // Reads header->code, so a test has to fill in that field before sending WM_NOTIFY to a
    // recorder.
    bool onNotify(NMHDR* header, LRESULT& result) override {
        calls.push_back("notify " + std::to_string(header->code));
        return TpWin32Dialog::onNotify(header, result);
    }
    void onDestroy() override { calls.push_back("destroy"); }
};

// Claims each notification with the result 42 and neither reads the header nor records a call,
// which lets a test follow the result back to the sender.
class NotifyAnswer : public DialogRecorder {
public:
    bool onNotify(NMHDR*, LRESULT& result) override {
        result = 42;
        return true;
    }
};

class DialogTest : public ShellTest {
protected:
    // The modal count is static and outlives the test object. A test that stops at a failed
    // assertion inside a modal dialog would otherwise leave it raised, and the next test would
    // start with its modeless dialogs disabled.
    void TearDown() override {
        while (TpWin32Dialog::modalDepth() > 0)
            TpWin32Dialog::beginEndModal(false);
        ShellTest::TearDown();
    }
};

} // namespace

// Shows a modeless palette, opens one modal dialog inside another, and watches the palette's
// enabled state at each depth.
TEST_F(DialogTest, NestedModalDialogsDisableTheModelessOnesUntilTheLastEnds) {
    DialogRecorder palette;
    ASSERT_TRUE(palette.createModeless(kPalette, nullptr));
    EXPECT_TRUE(palette.isModeless());
    // An object that already has its window refuses to create a second one.
    EXPECT_FALSE(palette.createModeless(kPalette, nullptr));
    HWND paletteWindow = palette.getHwnd();
    EXPECT_TRUE(IsWindowVisible(paletteWindow));

    DialogRecorder outer, inner;
    // Two different values prove that each doModal call returns the result of its own dialog.
    outer.endWith = 11;
    inner.endWith = 22;
    std::vector<bool> enabledSeen;
    std::vector<int32_t> depths;
    int idleCalls = 0;
    // Runs inside the modal loop and is entered again for the inner dialog, before the outer call
    // has finished. It takes the locals by reference, so they must live until both dialogs have
    // ended.
    platSetDialogIdleHook([&](HWND dialog, uint32_t id) {
        EXPECT_EQ(id, static_cast<uint32_t>(kForm));
        ++idleCalls;
        enabledSeen.push_back(IsWindowEnabled(paletteWindow));
        depths.push_back(TpWin32Dialog::modalDepth());
        // Only the outer dialog opens the inner one. Without this test the inner dialog's own hook
        // call would try to open it once more.
        if (dialog == outer.getHwnd()) {
            EXPECT_EQ(inner.doModal(kForm, dialog), 22);
            enabledSeen.push_back(IsWindowEnabled(paletteWindow));
        }
        // The click makes the button send IDOK to its dialog, where the recorder turns it into
        // EndDialog with endWith.
        SendMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(outer.doModal(kForm, nullptr), 11);
    EXPECT_EQ(idleCalls, 2);
    // The three samples are the outer dialog at depth 1, the inner one at depth 2, and the outer
    // one again after the inner has ended. The last is still false because the count went from 2
    // to 1, not to 0.
    EXPECT_EQ(enabledSeen, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(depths, (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(IsWindowEnabled(paletteWindow));
    EXPECT_EQ(TpWin32Dialog::modalDepth(), 0);
    // An extra end enables them again and keeps the count at 0.
    EnableWindow(paletteWindow, FALSE);
    TpWin32Dialog::beginEndModal(false);
    EXPECT_TRUE(IsWindowEnabled(paletteWindow));
    EXPECT_EQ(TpWin32Dialog::modalDepth(), 0);

    // A missing template answers -1 and leaves the count as it was.
    DialogRecorder missing;
    EXPECT_EQ(missing.doModal(999, nullptr), -1);
    EXPECT_EQ(TpWin32Dialog::modalDepth(), 0);
    EXPECT_FALSE(missing.createModeless(999, nullptr));
}

// A modeless dialog has no message loop of its own, so Enter acts as a dialog key only if the
// program's loop offers its messages to isModelessDialogMessage.
TEST_F(DialogTest, ModelessDialogsTakeTheirDialogKeysFromTheLoop) {
    DialogRecorder palette;
    ASSERT_TRUE(palette.createModeless(kPalette, nullptr));
    SetActiveWindow(palette.getHwnd());
    SetFocus(GetDlgItem(palette.getHwnd(), 40));
    platInjectKey(VK_RETURN, true);
    platInjectKey(VK_RETURN, false);
    MSG msg;
    int taken = 0;
    // Messages that are not taken are dropped here, neither translated nor dispatched, so the
    // command checked below can only come from the ones that were taken.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        if (isModelessDialogMessage(&msg))
            ++taken;
    EXPECT_GE(taken, 2); // the keys, and the paints of its controls
    // Code 0 is BN_CLICKED: Enter with the focus on control 40 arrived as a click from that
    // control.
    EXPECT_EQ(palette.calls.back(), "command 0/40");
    EXPECT_EQ(TpWin32Dialog::dialogFromHandle(palette.getHwnd()), &palette);
    // The handle is saved first so that the lookup after DestroyWindow uses the old value. It must
    // find no entry, or a late message could reach a dialog whose window is gone.
    HWND window = palette.getHwnd();
    DestroyWindow(window);
    EXPECT_EQ(TpWin32Dialog::dialogFromHandle(window), nullptr);
}

TEST_F(DialogTest, ChildDialogsForwardCommandsButKeepTheirOwnWindowMessages) {
    DialogRecorder parent;
    ASSERT_TRUE(parent.createModeless(kForm, nullptr));
    DialogRecorder child;
    // A child dialog needs a parent object, and a null one is refused.
    EXPECT_FALSE(child.createChild(nullptr, kPanel));
    ASSERT_TRUE(child.createChild(&parent, kPanel));
    EXPECT_TRUE(child.isChild());
    EXPECT_FALSE(child.isModeless());
    EXPECT_EQ(child.parentDialog(), &parent);
    parent.calls.clear();
    child.calls.clear();
    // The low word of wParam is the control id, 30, and the high word is the code, 7. The child
    // records the command first, then its base call hands it on to the parent.
    SendMessageW(child.getHwnd(), WM_COMMAND, MAKEWPARAM(30, 7), 0);
    EXPECT_EQ(parent.calls, std::vector<std::string>{"command 7/30"});
    NMHDR hdr;
    hdr.code = 123;
    SendMessageW(child.getHwnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&hdr));
    // Notifications take the same way up as commands, so the entry appears in both lists.
    EXPECT_EQ(parent.calls.back(), "notify 123");
    parent.calls.clear();
    // Move, size and close concern the window they were sent to. If the parent saw them too,
    // closing a panel would look like closing the form.
    SendMessageW(child.getHwnd(), WM_MOVE, 0, MAKELPARAM(3, 4));
    SendMessageW(child.getHwnd(), WM_SIZE, 0, MAKELPARAM(30, 40));
    SendMessageW(child.getHwnd(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(parent.calls.empty());
    EXPECT_EQ(child.calls, (std::vector<std::string>{"command 7/30", "notify 123", "move", "size",
                                                     "close"}));
}

TEST_F(DialogTest, TimersWithAProcedureAndSystemCommandsAreNotRouted) {
    NotifyAnswer dialog;
    ASSERT_TRUE(dialog.createModeless(kForm, nullptr));
    HWND window = dialog.getHwnd();
    dialog.calls.clear();
    SendMessageW(window, WM_TIMER, 5, 0);
    // lParam of WM_TIMER holds the timer's callback. Timer 6 has a nonzero one and therefore
    // belongs to that callback, while timer 5 has none and goes to onTimer.
    SendMessageW(window, WM_TIMER, 6, 1234);
    EXPECT_EQ(dialog.calls, std::vector<std::string>{"timer 5"});
    // System commands have to be left to the default handling, or the window could not be
    // minimised.
    EXPECT_EQ(SendMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0), 0);
    EXPECT_TRUE(IsIconic(window));
    NMHDR hdr;
    EXPECT_EQ(SendMessageW(window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&hdr)), 42);
    // A dialog procedure hands back a message's result through DWL_MSGRESULT, so the 42 must be
    // stored there as well as reach the sender.
    EXPECT_EQ(GetWindowLongW(window, DWL_MSGRESULT), 42);
}

TEST_F(DialogTest, SliderTicks) {
    DialogRecorder dialog;
    ASSERT_TRUE(dialog.createModeless(kForm, nullptr));
    HWND slider = dialog.getItem(12);
    auto ticks = [&] {
        std::vector<int32_t> out;
        // TBM_GETNUMTICS also counts the ticks at both ends, while TBM_GETTIC numbers just those
        // between them. Five ticks in all therefore give three positions.
        int n = static_cast<int>(SendMessageW(slider, TBM_GETNUMTICS, 0, 0)) - 2;
        for (int i = 0; i < n; ++i)
            out.push_back(static_cast<int32_t>(SendMessageW(slider, TBM_GETTIC, i, 0)));
        return out;
    };
    // The range starts at 1 rather than 0 so that the two ways of placing ticks give different
    // positions.
    dialog.setSliderRange(12, 1, 101);
    int32_t min, max;
    dialog.getSliderRange(12, min, max);
    EXPECT_EQ(min, 1);
    EXPECT_EQ(max, 101);
    dialog.setSliderTicks(12, 5);
    // Five ticks cut the span of 100 into four gaps of 25. These positions are multiples of 25
    // counted from 0, and the next call counts from the minimum, which moves each one up by 1.
    EXPECT_EQ(ticks(), (std::vector<int32_t>{25, 50, 75}));
    dialog.setSliderTicksFromMin(12, 5);
    EXPECT_EQ(ticks(), (std::vector<int32_t>{26, 51, 76}));
    // Two ticks are just the ends, and 1 would leave zero gaps to divide the span by. The first
    // pass also shows that the ticks set before are cleared.
    for (int32_t count : {2, 1, 0, -3}) {
        SCOPED_TRACE(count);
        dialog.setSliderTicks(12, count);
        EXPECT_TRUE(ticks().empty());
    }
    dialog.setSliderPosition(12, 40);
    EXPECT_EQ(dialog.getSliderPosition(12), 40);
    // The setter returns the previous line size, which is 1 on a fresh trackbar.
    EXPECT_EQ(dialog.setSliderLineSize(12, 4), 1);
}

TEST_F(DialogTest, ItemsTextsNumbersAndButtons) {
    DialogRecorder dialog;
    ASSERT_TRUE(dialog.createModeless(kForm, nullptr));
    EXPECT_TRUE(dialog.setItemText(10, IString(u"hello")));
    // The limit counts the terminator, so 3 leaves room for two characters.
    EXPECT_EQ(dialog.getItemText(10, 3), IString(u"he"));
    // A caller asking for more than the buffer holds gets 1023 units.
    std::u16string longText(2000, u'x');
    // The edit's own limit is raised well above 2000 so that the cut seen below is the reader's.
    SendMessageW(dialog.getItem(10), EM_LIMITTEXT, 4000, 0);
    dialog.setItemText(10, IString(longText.c_str()));
    EXPECT_EQ(dialog.getItemText(10, 5000).length(), 1023);
    EXPECT_TRUE(dialog.getItemText(10, 0).isEmpty());

    EXPECT_TRUE(dialog.setItemInt(11, 77));
    EXPECT_EQ(dialog.getItemInt(11), 77);
    EXPECT_EQ(dialog.getItemUInt(11), 77u);
    EXPECT_TRUE(dialog.setTitle(IString(u"Renamed")));
    WCHAR title[16];
    GetWindowTextW(dialog.getHwnd(), title, 16);
    EXPECT_EQ(std::u16string(title), u"Renamed");

    // hideItem tells whether the item was visible before, so a missing item answers the same as
    // one already hidden.
    EXPECT_TRUE(dialog.hideItem(13, true)); // was visible
    EXPECT_FALSE(dialog.hideItem(13, true));
    EXPECT_FALSE(dialog.hideItem(999, true));
    // enableItem answers in the opposite sense, as EnableWindow does: true means the item was
    // disabled before.
    EXPECT_FALSE(dialog.enableItem(13, false)); // was enabled
    EXPECT_TRUE(dialog.enableItem(13, true));

    POINT p;
    ASSERT_TRUE(dialog.itemTopLeft(dialog.getItem(13), p));
    // Horizontal dialog units scale by a quarter of the base unit: 100 * 6 / 4 = 150 pixels.
    EXPECT_EQ(p.x, 150); // 100 units
    const int32_t ids[] = {13};
    // The offsets are relative to where each listed item stands, so x goes from 150 to 155 and y
    // goes up by 3.
    dialog.offsetItems(1, ids, 5, -3, true);
    POINT moved;
    dialog.itemTopLeft(dialog.getItem(13), moved);
    EXPECT_EQ(moved.x, p.x + 5);
    EXPECT_EQ(moved.y, p.y - 3);
    RECT r;
    ASSERT_TRUE(dialog.getItemRect(dialog.getItem(13), r));
    EXPECT_EQ(r.left, moved.x);
    // The rectangle gives edges, not a size: 1 to 31 makes a width of 30.
    EXPECT_TRUE(dialog.setItemRect(dialog.getItem(13), RECT{1, 2, 31, 12}, true));
    dialog.getItemRect(dialog.getItem(13), r);
    EXPECT_EQ(r.right - r.left, 30);
    EXPECT_TRUE(dialog.resizeBy(10, 20, true));
}

// Formats and parses in German notation on the thread that owns the dialog, while the rest of the
// process keeps the decimal point.
TEST_F(DialogTest, DecimalsUseTheUsersNotationOnThisThreadOnly) {
    if (!PlatformTestSupport::ensureLocale("de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale";
    // LC_ALL outranks LC_NUMERIC, so a value there would hide the German setting made on the next
    // line.
    PlatformTestSupport::ScopedEnv all("LC_ALL", nullptr);
    PlatformTestSupport::ScopedEnv numeric("LC_NUMERIC", "de_DE.UTF-8");
    DialogRecorder dialog;
    ASSERT_TRUE(dialog.createModeless(kForm, nullptr));
    // 1.25 and 2.5 are exact in binary, so rounding cannot disturb the comparisons.
    EXPECT_TRUE(dialog.setItemFloat(10, 1.25f, 2));
    EXPECT_EQ(dialog.getItemText(10, 64), IString(u"1,25"));
    float value = 0;
    dialog.setItemText(10, IString(u"2,5"));
    EXPECT_TRUE(dialog.getItemFloat(10, value));
    EXPECT_FLOAT_EQ(value, 2.5f);
    dialog.setItemText(10, IString(u""));
    EXPECT_FALSE(dialog.getItemFloat(10, value));
    // The failed read overwrote the 2.5 from before with 0. A caller must look at the returned
    // flag, since 0 is also a valid number.
    EXPECT_EQ(value, 0.0f);
    dialog.setItemText(10, IString(u"abc"));
    EXPECT_FALSE(dialog.getItemFloat(10, value));
    // The process's numbers stay in C notation meanwhile.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    char other[16] = {};
    // The join comes before the buffer is read, so the two threads never touch it at the same
    // time.
    std::thread([&] { std::snprintf(other, sizeof other, "%.1f", 0.5); }).join();
    EXPECT_STREQ(other, "0.5");
}

TEST_F(DialogTest, ToolTipsAndBalloons) {
    DialogRecorder dialog;
    ASSERT_TRUE(dialog.createModeless(kForm, nullptr));
    EXPECT_FALSE(dialog.setItemToolTip(999, IString(u"x")));
    EXPECT_TRUE(dialog.setItemToolTip(10, IString(u"Type a name")));
    ASSERT_NE(dialog.toolTipWindow(), nullptr);
    // A maximum width makes a tooltip wrap its text. Without one it stays on a single line.
    EXPECT_EQ(SendMessageW(dialog.toolTipWindow(), TTM_GETMAXTIPWIDTH, 0, 0), 200);
    EXPECT_EQ(SendMessageW(dialog.toolTipWindow(), TTM_GETTOOLCOUNT, 0, 0), 1);
    // A second text for the same item replaces the first, so the tool count stays at 1. The
    // default-constructed string further down removes the tool.
    EXPECT_TRUE(dialog.setItemToolTip(10, IString(u"Another")));
    EXPECT_EQ(SendMessageW(dialog.toolTipWindow(), TTM_GETTOOLCOUNT, 0, 0), 1);
    EXPECT_TRUE(dialog.setItemToolTip(10, IString()));
    EXPECT_EQ(SendMessageW(dialog.toolTipWindow(), TTM_GETTOOLCOUNT, 0, 0), 0);
    // This tip belongs to an area instead of an item, and it is removed by the same id and window
    // it was added with.
    EXPECT_TRUE(dialog.addToolTip(RECT{0, 0, 10, 10}, 7, IString(u"area"), nullptr));
    dialog.removeToolTip(7, nullptr);
    EXPECT_EQ(SendMessageW(dialog.toolTipWindow(), TTM_GETTOOLCOUNT, 0, 0), 0);

    // The balloon calls are static and find the edit through the dialog's handle and the item id,
    // so they need no dialog object.
    EXPECT_TRUE(TpWin32Dialog::showBalloonTip(dialog.getHwnd(), 11, u"Title", u"Text", 3));
    HWND balloon = platEditBalloonWindow(dialog.getItem(11));
    ASSERT_NE(balloon, nullptr);
    WCHAR text[8];
    GetWindowTextW(balloon, text, 8);
    EXPECT_EQ(std::u16string(text), u"Text");
    EXPECT_TRUE(TpWin32Dialog::hideBalloonTip(dialog.getHwnd(), 11));
    EXPECT_EQ(platEditBalloonWindow(dialog.getItem(11)), nullptr);

    // The tooltip window must go with its dialog. Its handle is read first, while the dialog can
    // still be asked for it.
    HWND tips = dialog.toolTipWindow();
    DestroyWindow(dialog.getHwnd());
    EXPECT_FALSE(IsWindow(tips));
}

TEST_F(DialogTest, TitleBarVisibility) {
    if (GetSystemMetrics(SM_CYCAPTION) == 0)
        GTEST_SKIP() << "no title bars on this display";
    DialogRecorder dialog;
    ASSERT_TRUE(dialog.createModeless(kForm, nullptr));
    MONITORINFO info;
    GetMonitorInfoW(MonitorFromWindow(dialog.getHwnd(), MONITOR_DEFAULTTOPRIMARY), &info);
    const RECT& work = info.rcWork;
    RECT inside{work.left + 10, work.top + 10, work.left + 310, work.top + 200};
    EXPECT_TRUE(dialog.isTitleBarVisible(&inside));
    TITLEBARINFO title;
    GetTitleBarInfo(dialog.getHwnd(), &title);
    LONG h = title.rcTitleBar.bottom - title.rcTitleBar.top;
    // The top edge lies half a title height above the end of the work area. With a height of 30,
    // just 15 rows of the title are inside, and that does not count as visible.
    RECT halfOff{work.left + 10, work.bottom - h / 2, work.left + 310, work.bottom + 100};
    EXPECT_FALSE(dialog.isTitleBarVisible(&halfOff));
    // With a height of 30, 59 columns of the title lie inside the work area, one short of twice
    // the height, which is too little to count as visible.
    RECT narrow{work.right - 2 * h + 1, work.top + 10, work.right + 300, work.top + 200};
    EXPECT_FALSE(dialog.isTitleBarVisible(&narrow));
    // Null asks about the window's present place. A dialog without a window, as below, answers
    // false.
    EXPECT_TRUE(dialog.isTitleBarVisible(nullptr));
    DialogRecorder none;
    EXPECT_FALSE(none.isTitleBarVisible(nullptr));
}

TEST_F(DialogTest, ClientSizeCenteredOnThePrimaryMonitor) {
    DialogRecorder dialog;
    ASSERT_TRUE(dialog.createModeless(kForm, nullptr));
    // The size is that of the client area, so the frame comes on top and the centring has to use
    // the larger window width.
    dialog.setClientSizeCentered(320, 200);
    RECT client, window;
    GetClientRect(dialog.getHwnd(), &client);
    GetWindowRect(dialog.getHwnd(), &window);
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 200);
    MONITORINFO info;
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
    // Centring uses the whole monitor, not the work area. On 0 to 1920 a window 326 wide starts at
    // (1920 - 326) >> 1 = 797. The shift rounds a negative odd sum down, where a division would
    // round it towards zero.
    EXPECT_EQ(window.left, (info.rcMonitor.left + info.rcMonitor.right -
                            (window.right - window.left)) >>
                               1);
}

namespace {

/// Two pages from the stand-in program; records the notifications.
class TwoPages : public TpWin32PropertySheet {
public:
    std::vector<std::string> notes;
    // Zero lets a cancel go ahead, and a nonzero value keeps the sheet open.
    LRESULT queryCancel = 0;
    int32_t pageCount() override { return 2; }
    IString caption() override { return IString(u"Preferences"); }
    LPCWSTR pageTemplate(int32_t index) override {
        return MAKEINTRESOURCEW(index == 0 ? 501 : 502);
    }
    // Zero accepts the page's values. The index is looked up from the page handle, so the notes
    // show which page was asked.
    LRESULT onApply(HWND page) override {
        notes.push_back("apply " + std::to_string(pageIndexOf(page)));
        return 0;
    }
    LRESULT onSetActive(HWND page) override {
        notes.push_back("active " + std::to_string(pageIndexOf(page)));
        return 0;
    }
    LRESULT onQueryCancel(HWND) override {
        notes.push_back("query cancel");
        return queryCancel;
    }
    void onReset(HWND, bool notFromCloseBox) override {
        notes.push_back(notFromCloseBox ? "reset" : "reset (close box)");
    }
    // Reads the centred state while the page is being set up, so the notes prove that the sheet
    // was placed before its first page initialised.
    LRESULT onPageInit(HWND page) override {
        notes.push_back(isCentred() ? "init centred" : "init");
        (void)page;
        return TRUE;
    }
};

} // namespace

// Runs one sheet object through OK, a plain cancel, and a refused cancel followed by OK. The
// results are 1 for OK, 2 for cancel and -1 for a sheet that was not shown.
TEST_F(DialogTest, PropertySheetsAnswerOkCancelOrNotShown) {
    HWND owner = CreateWindowExW(0, u"#32770", u"owner", WS_POPUP | WS_VISIBLE, 100, 100, 400,
                                 300, nullptr, nullptr, nullptr, nullptr);
    TwoPages sheet;
    int32_t second = 0;
    platSetDialogIdleHook([&](HWND frame, uint32_t) {
        EXPECT_EQ(frame, sheet.sheetWindow());
        // A second sheet while one is shown is refused.
        TwoPages other;
        second = other.show(owner);
        // Selecting page 1 for the first time creates it, so the page handle has to be asked for
        // after this message.
        SendMessageW(frame, PSM_SETCURSEL, 1, 0);
        HWND page = reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
        float value = 0;
        EXPECT_TRUE(TpWin32PropertySheet::getPageItemFloat(page, 21, value));
        EXPECT_FLOAT_EQ(value, 1.5f);
        EXPECT_TRUE(TpWin32PropertySheet::setPageItemFloat(page, 21, 2.5f, 3, true));
        int32_t whole = 0;
        // The item holds 2.5 by now, which does not read as a whole number.
        EXPECT_FALSE(TpWin32PropertySheet::getPageItemInt(page, 21, whole));
        // The answer is -1 when no radio button in the id range is checked.
        EXPECT_EQ(TpWin32PropertySheet::firstCheckedRadioOnPage(page, 1, 2), -1);
        SendMessageW(GetDlgItem(frame, IDOK), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(sheet.show(owner), 1);
    EXPECT_EQ(second, -1);
    // Page 1 is initialised when it is first selected, not when the sheet opens. OK then applies
    // both pages in index order.
    EXPECT_EQ(sheet.notes, (std::vector<std::string>{"init centred", "active 0", "init centred",
                                                     "active 1", "apply 0", "apply 1"}));
    EXPECT_EQ(TpWin32PropertySheet::shownSheet(), nullptr);

    // Left alone, the sheet is cancelled as Esc would cancel it.
    platSetDialogIdleHook(nullptr);
    sheet.notes.clear();
    // Page 1 leaves no notes this time because it was never selected.
    EXPECT_EQ(sheet.show(owner), 2);
    EXPECT_EQ(sheet.notes,
              (std::vector<std::string>{"init centred", "active 0", "query cancel", "reset"}));
    // OK after a refused cancel is OK again.
    sheet.queryCancel = TRUE;
    platSetDialogIdleHook([](HWND frame, uint32_t) {
        // onQueryCancel now answers TRUE, so the frame survives this command and its OK button can
        // still be clicked.
        SendMessageW(frame, WM_COMMAND, IDCANCEL, 0);
        SendMessageW(GetDlgItem(frame, IDOK), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(sheet.show(owner), 1);
}
