// Native controls of the Win32 binding on the headless platform: the
// controls popup over a panel, the edit field in it (typing, the end keys,
// focus, its background made from the panel's pixels) and the browser host
// that stays empty.
#include "Components/UI/Win32/ktUIWinEditBox.h"
#include "Components/UI/Win32/ktUIWinFactory.h"
#include "Components/UI/Win32/ktUIWinFakeMainWindow.h"
#include "Components/UI/Win32/ktUIWinNativeControlsContainerWindow.h"
#include "Components/UI/Win32/ktUIWinPanelWindow.h"
#include "Components/UI/Win32/ktUIWinWebBrowser.h"
#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIEditBox.h"
#include "Components/UI/ktUIFakeMainWindow.h"
#include "Components/UI/ktUIPanelWindow.h"
#include "Components/UI/ktUIRootWindowLayout.h"
#include "Components/UI/ktUIWebBrowser.h"
#include "Components/UI/ktUIWindowLayoutItemRep.h"

#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

LRESULT editTestHostProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcW(w, m, wp, lp);
}

// Keeps what the edit box's signals deliver, in order. For text only the length is kept, which is
// enough to tell one report per typed character from a single report.
struct EditReports {
    void onText(ktUI::EditBox* box) { texts.push_back(box->text().length()); }
    void onFocus(ktUI::EditBox*, bool focused) { focus.push_back(focused); }
    void onEnded(bool accepted) { ended.push_back(accepted); }
    std::vector<uint32_t> texts;
    std::vector<bool> focus;
    std::vector<bool> ended;
    ktRTB::Signal connections;
};

// A host window bound as the main window, and a grey panel over it whose
// edit box (at (20, 30), 120 x 24, in the panel's toolkit coordinates) is
// made when the panel opens.
class WinEditBinding : public testing::Test {
protected:
    // Leaves the panel closed, so a test can still change the box or add controls before
    // openPanel(). The signals are connected here already, so the focus the field takes on opening
    // is reported too.
    void SetUp() override {
        ASSERT_TRUE(platSetHeadlessScreen("1600x1000+0+0"));
        factory_ = new ktUI::WinFactory(true);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &editTestHostProc;
        wc.lpszClassName = u"WinEditBindingHost";
        RegisterClassExW(&wc);
        host_ = CreateWindowExW(0, u"WinEditBindingHost", u"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                100, 100, 800, 600, nullptr, nullptr, nullptr, nullptr);
        main_ = new ktUI::FakeMainWindow;
        factory_->setMainWindow(main_.get());
        factory_->fakeMainWindow()->attachHostWindow(host_);
        panel_ = new ktUI::PanelWindow;
        auto* rep = new ktUI::WindowLayoutItemRep("background");
        rep->setColor(new ktUI::Color(40, 80, 120, 255));
        panel_->rootLayout()->setRep(rep);
        panel_->setGeometry(ktUI::Rectangle(300, 500, 200, 100));
        box_ = new ktUI::EditBox("name", panel_.get());
        box_->setGeometry(ktUI::Rectangle(20, 30, 120, 24));
        ktRTB::connect(box_->textChanged, ktRTB::makeFunction(&reports_, &EditReports::onText),
                       reports_.connections);
        ktRTB::connect(box_->focusChanged, ktRTB::makeFunction(&reports_, &EditReports::onFocus),
                       reports_.connections);
        ktRTB::connect(box_->editEnded, ktRTB::makeFunction(&reports_, &EditReports::onEnded),
                       reports_.connections);
    }
    void TearDown() override {
        // Disconnected first, so that nothing torn down below can still report into reports_. The
        // box and panel then go before the host window and the factory.
        reports_.connections.disconnectAll();
        box_ = nullptr;
        panel_ = nullptr;
        if (IsWindow(host_))
            DestroyWindow(host_);
        factory_->releaseHostBinding();
        main_ = nullptr;
        factory_ = nullptr;
        platSetHeadlessScreen(nullptr);
    }
    void openPanel() {
        panel_->open();
        panel_->show();
        pump();
    }
    static void pump() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // Uses the cast's result unchecked, so the panel must have been opened and not yet closed.
    HWND panelWindow() const {
        return dynamic_cast<ktUI::WinPanelWindow*>(panel_->implementation())->hwnd();
    }
    // Null while the box has no native control, as before the panel opens.
    HWND editWindow() const {
        auto* impl = dynamic_cast<ktUI::WinEditBox*>(box_->impl());
        return impl ? impl->editWindow() : nullptr;
    }
    // The field's client pixel as the field paints it.
    uint32_t fieldPixel(int x, int y) {
        HWND edit = editWindow();
        RECT client{};
        GetClientRect(edit, &client);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = client.right;
        // The negative height makes the rows run from the top down, so y * width + x counts from
        // the top left. At 32 bits a pixel the rows have no padding.
        bi.bmiHeader.biHeight = -client.bottom;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, dib);
        // Sent rather than posted, so the field has painted into the bitmap by the time the call
        // returns.
        SendMessageW(edit, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
        // Read before the bitmap is deleted, because bits points into its memory.
        const uint32_t p = static_cast<const uint32_t*>(bits)[size_t(y) * client.right + x];
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(dib);
        // The top byte is dropped, as GDI drawing gives it no dependable alpha.
        return p & 0xFFFFFF;
    }

    kt::RefPtr<ktUI::WinFactory> factory_;
    kt::RefPtr<ktUI::FakeMainWindow> main_;
    kt::RefPtr<ktUI::PanelWindow> panel_;
    kt::RefPtr<ktUI::EditBox> box_;
    EditReports reports_;
    HWND host_ = nullptr;
};

bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::u16string classOf(HWND window) {
    // A class name longer than 63 characters would be cut to fit.
    char16_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

} // namespace

TEST_F(WinEditBinding, TheFieldLivesInAColourKeyedPopupOverThePanel) {
    openPanel();
    ASSERT_TRUE(box_->isRealized());
    HWND edit = editWindow();
    ASSERT_TRUE(IsWindow(edit));
    EXPECT_EQ(classOf(edit), u"ktUI.EDIT");
    // Two levels: the field is a child of the container popup, and the popup is owned by the
    // panel's window.
    HWND container = GetParent(edit);
    EXPECT_EQ(GetWindow(container, GW_OWNER), panelWindow());
    RECT panelRect{}, containerRect{}, field{};
    GetWindowRect(panelWindow(), &panelRect);
    GetWindowRect(container, &containerRect);
    EXPECT_TRUE(sameRect(panelRect, containerRect));
    // y 30 up from the bottom of a 100-high panel: 46 down from its top.
    GetWindowRect(edit, &field);
    EXPECT_EQ(field.left - panelRect.left, 20);
    EXPECT_EQ(field.top - panelRect.top, 46);
    EXPECT_EQ(field.right - field.left, 120);
    EXPECT_EQ(field.bottom - field.top, 24);
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(container, &key, &alpha, &flags));
    // Pixels of exactly this green are not shown, so the panel stays visible around the field.
    EXPECT_EQ(key, RGB(0, 255, 0));
    EXPECT_TRUE(flags & LWA_COLORKEY);
    // The superclass copies Edit without its global flag.
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // Looked up under the program's own module, where a class without the global flag has to be
    // registered.
    ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), u"ktUI.EDIT", &wc));
    EXPECT_FALSE(wc.style & CS_GLOBALCLASS);

    // The popup follows the panel.
    panel_->setGeometry(ktUI::Rectangle(350, 480, 200, 100));
    pump();
    GetWindowRect(panelWindow(), &panelRect);
    GetWindowRect(container, &containerRect);
    EXPECT_TRUE(sameRect(panelRect, containerRect));
}

TEST_F(WinEditBinding, TypingReachesTheBoxAndTheEndKeysEndTheEdit) {
    openPanel();
    HWND edit = editWindow();
    ASSERT_TRUE(edit);
    // The characters go straight to the field as WM_CHAR, and each one is reported, giving lengths
    // 1, 2 and 3.
    for (char16_t c : std::u16string(u"Ink"))
        SendMessageW(edit, WM_CHAR, c, 0);
    EXPECT_TRUE(box_->text() == ktString::IString(u"Ink"));
    // The program's own text does not come back as typing.
    box_->setText(u"Sketch");
    // A long name is kept whole.
    const std::u16string longName(300, u'n');
    // Setting the text on the native window counts as an edit by the user, so it is reported with
    // length 300. The 6 letters of the box's own setText() are absent from the list.
    SetWindowTextW(edit, longName.c_str());
    EXPECT_EQ(box_->text().length(), 300u);
    EXPECT_EQ(reports_.texts, (std::vector<uint32_t>{1, 2, 3, 300}));

    SendMessageW(edit, WM_KEYDOWN, 'A', 0);
    SendMessageW(edit, WM_KEYUP, 'A', 0);
    // The end keys act on their release. Return ends the edit as accepted and Escape as not
    // accepted, while the release of A ends nothing.
    SendMessageW(edit, WM_KEYUP, VK_RETURN, 0);
    SendMessageW(edit, WM_KEYUP, VK_ESCAPE, 0);
    EXPECT_EQ(reports_.ended, (std::vector<bool>{true, false}));
}

TEST_F(WinEditBinding, FocusGoesToTheFieldAndBackToTheMainWindow) {
    openPanel();
    HWND edit = editWindow();
    EXPECT_EQ(GetFocus(), edit) << "a new field takes the focus";
    EXPECT_TRUE(box_->setFocus(false));
    // Giving up the focus hands it to the host window, not to the panel.
    EXPECT_EQ(GetFocus(), host_);
    EXPECT_TRUE(box_->setFocus(true));
    EXPECT_EQ(GetFocus(), edit);
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // Taking the focus back selects the field's whole text, so the selection must be as long as
    // the text.
    EXPECT_EQ(end - start, DWORD(GetWindowTextLengthW(edit)));
    // The first entry comes from opening the panel, the other two from the setFocus calls.
    EXPECT_EQ(reports_.focus, (std::vector<bool>{true, false, true}));
}

TEST_F(WinEditBinding, TheBackgroundShowsThePanelTintedAndFramed) {
    // The expected colours are 0xRRGGBB. In the half case 128 / 255 is about 0.502, so red is 40 +
    // 10 * 0.502 = 45 (2D), green 80 - 30 * 0.502 = 65 (41) and blue 120 - 70 * 0.502 = 85 (55).
    // With a clear border the corner matches the inside.
    struct Case {
        const char* what;
        ktUI::Color *background, *border;
        uint32_t inside, corner;
    } cases[] = {
        {"clear", new ktUI::Color(0, 0, 0, 0), new ktUI::Color(0, 0, 0, 0), 0x285078, 0x285078},
        {"opaque", new ktUI::Color(200, 0, 0, 255), new ktUI::Color(0, 0, 255, 255), 0xC80000,
         0x0000FF},
        // Half of (50, 50, 50) over the panel's (40, 80, 120).
        {"half", new ktUI::Color(50, 50, 50, 128), new ktUI::Color(0, 0, 0, 0), 0x2D4155, 0x2D4155},
    };
    // An empty text keeps letters from covering the probed pixels.
    box_->setText(u"");
    openPanel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        box_->setBackgroundColor(c.background);
        box_->setBorderColor(c.border);
        box_->update();
        // The middle of the 120 x 24 field, well away from the border, which the corner probe
        // below checks.
        EXPECT_EQ(fieldPixel(60, 12), c.inside);
        EXPECT_EQ(fieldPixel(0, 0), c.corner);
    }
}

TEST_F(WinEditBinding, TheFieldGoesWithThePanelAndTheBoxLearnsIt) {
    openPanel();
    ASSERT_TRUE(box_->isRealized());
    panel_->close();
    // Drops the fixture's reference too, while box_ stays held. The box must notice that its
    // native control is gone rather than keep pointing at it.
    panel_ = nullptr;
    pump();
    EXPECT_FALSE(box_->isRealized());
    EXPECT_EQ(box_->impl(), nullptr);
}

TEST_F(WinEditBinding, TheBrowserHostStaysEmptyAndNavigatesNowhere) {
    // Made before the panel opens, so its host window is created along with the panel's other
    // controls.
    kt::RefPtr<ktUI::WebBrowser> browser(new ktUI::WebBrowser("page", panel_.get()));
    browser->setGeometry(ktUI::Rectangle(0, 0, 150, 60));
    openPanel();
    auto* impl = dynamic_cast<ktUI::WinWebBrowser*>(browser->impl());
    ASSERT_NE(impl, nullptr);
    ASSERT_TRUE(IsWindow(impl->nativeHandle()));
    EXPECT_EQ(classOf(impl->nativeHandle()), u"AtlAxWin90");
    EXPECT_FALSE(impl->hasBrowserControl());
    // The expected code has its top bit set and is negative as an int32_t, which is how an HRESULT
    // marks a failure.
    EXPECT_EQ(ktUI::WinWebBrowser::createBrowserControl(impl->nativeHandle()),
              int32_t(0x80040154u));
    // With no browser control to pass the address to, the call must simply do nothing. No
    // expectation follows, so the test only shows that this and the release below run through.
    browser->navigate(u"https://example.org/");
    pump();
    // Released while the panel is still open, so the host window has to go away on its own, and
    // the pump handles whatever messages that leaves.
    browser = nullptr;
    pump();
}
