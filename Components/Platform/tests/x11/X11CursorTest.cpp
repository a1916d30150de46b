// Cursors from files and from icons on a real X server: the server shows
// their pixels (full colour through Xcursor), and a large picture shows as
// large as the server's cursors may be (the two-colour cursor of its top
// left part where the server's cursors are smaller).
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Window/Cursors.h"
#include "Components/Platform/tests/CursorFileTestSupport.h"
#include "Components/Platform/tests/WindowTestSupport.h"

#include <filesystem>
#include <chrono>
#include <fstream>
#include <thread>

using namespace WindowTestSupport;
using CursorFileTestSupport::cursorFile;
using CursorFileTestSupport::dibPicture;

namespace {

class X11Cursor : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_STREQ(platWindowBackendName(), "x11") << "these tests need an X display";
        window_ = popup(100, 100, 200, 200);
        // The server shows a window's cursor while the pointer is over it.
        ASSERT_TRUE(platX11FakeMotion(150, 150));
        // Under a window manager the window shows once the manager has
        // mapped it, a while after it was made; until then the pointer is
        // over the root window and the server shows the root's cursor. Made
        // visible, the window is activated: it has the keyboard once it
        // shows.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            platSyncDisplay();
            pump();
            if (platX11KeyboardIsOurs() && GetActiveWindow() == window_)
                break;
            ASSERT_LT(std::chrono::steady_clock::now(), until) << "the window never showed";
            platWaitForQueue(10);
        }
    }
    void TearDown() override {
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        WindowTest::TearDown();
    }
    struct Shown {
        std::vector<uint32_t> argb;
        int width = 0, height = 0, hotX = 0, hotY = 0;
    };
    Shown shown() {
        pump();
        Shown s;
        EXPECT_TRUE(platX11CursorImage(&s.argb, &s.width, &s.height, &s.hotX, &s.hotY));
        return s;
    }
    static std::u16string writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = (std::filesystem::path(testing::TempDir()) / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return std::u16string(path.begin(), path.end());
    }
    HWND window_ = nullptr;
};

} // namespace

TEST_F(X11Cursor, AFileCursorShowsItsColoursAndHotSpot) {
    // 8 x 8: a red top half over a translucent blue bottom half.
    std::vector<uint32_t> pixels(64);
    for (int i = 0; i < 64; ++i)
        pixels[size_t(i)] = i < 32 ? 0xFFFF0000 : 0x800000FF;
    HCURSOR cursor = LoadCursorFromFileW(
        writeFile("colours.cur", cursorFile(2, {{8, 8, 2, 5, dibPicture(8, 8, 32, pixels)}}))
            .c_str());
    ASSERT_NE(cursor, nullptr);
    SetCursor(cursor);
    Shown s = shown();
    ASSERT_EQ(s.width, 8);
    ASSERT_EQ(s.height, 8);
    EXPECT_EQ(s.hotX, 2);
    EXPECT_EQ(s.hotY, 5);
    EXPECT_EQ(s.argb[0], 0xFFFF0000u);
    EXPECT_EQ(s.argb[63], 0x80000080u); // premultiplied blue
    DestroyCursor(cursor);
    EXPECT_NE(shown().width, 8) << "a freed cursor no longer shows";
}

TEST_F(X11Cursor, AnIconMadeFromABitmapShowsAsACursor) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biWidth = 4;
    bi.bmiHeader.biHeight = -4;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP color = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(color, nullptr);
    auto* p = static_cast<uint32_t*>(bits);
    for (int i = 0; i < 16; ++i)
        p[i] = 0xFF00FF00;
    ICONINFO ii;
    ii.fIcon = FALSE;
    ii.xHotspot = 3;
    ii.yHotspot = 0;
    ii.hbmColor = color;
    HICON icon = CreateIconIndirect(&ii);
    ASSERT_NE(icon, nullptr);
    SetCursor(reinterpret_cast<HCURSOR>(icon));
    Shown s = shown();
    ASSERT_EQ(s.width, 4);
    EXPECT_EQ(s.hotX, 3);
    EXPECT_EQ(s.argb[5], 0xFF00FF00u);
    DestroyIcon(icon);
    DeleteObject(color);
}

TEST_F(X11Cursor, ALargePictureShowsAsLargeAsTheServerAllows) {
    std::vector<uint32_t> pixels(size_t(300) * 300, 0xFF000000);
    HCURSOR cursor = LoadCursorFromFileW(
        // An entry names at most 255 pixels; the picture may be larger.
        writeFile("huge.cur", cursorFile(2, {{255, 255, 10, 10, dibPicture(300, 300, 32, pixels)}}))
            .c_str());
    ASSERT_NE(cursor, nullptr);
    SetCursor(cursor);
    Shown s = shown();
    EXPECT_GT(s.width, 10);
    EXPECT_LE(s.width, 300);
    if (s.width == 300) {
        // The server takes it whole.
        EXPECT_EQ(s.hotX, 10);
        EXPECT_EQ(s.argb[0], 0xFF000000u);
    } else {
        // Larger than the server allows (its limit follows the screen): a
        // cursor of the server's own set stands in, not a cut picture.
        EXPECT_NE(s.argb[0], 0xFF000000u);
    }
    DestroyCursor(cursor);
}

// The watch sees, from a thread of its own, each cursor shown while this
// thread does not look: the cursor at its start, then every change in
// order. Each change is held until the watch has it, so the test waits on
// what the watch reports and never on time.
TEST_F(X11Cursor, TheWatchSeesEachCursorShownWhileTheCallerIsBusy) {
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    platSyncDisplay();
    ASSERT_TRUE(platX11StartCursorWatch());
    const auto watchHas = [](size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (platX11CursorsSeen().size() < count) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::yield();
        }
        return true;
    };
    // Cursors of one picture each (a theme may animate the wait cursor).
    const LPCWSTR shapes[] = {IDC_CROSS, IDC_IBEAM, IDC_ARROW};
    std::vector<Shown> expected{shown()};
    for (LPCWSTR shape : shapes) {
        SetCursor(LoadCursorW(nullptr, shape));
        expected.push_back(shown());
        ASSERT_TRUE(watchHas(expected.size())) << "the watch saw the change";
    }
    platX11StopCursorWatch();
    const std::vector<PlatShownCursor> seen = platX11CursorsSeen();
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].width, expected[i].width);
        EXPECT_EQ(seen[i].hotX, expected[i].hotX);
        EXPECT_EQ(seen[i].argb, expected[i].argb);
    }
    EXPECT_NE(seen[1].argb, seen[0].argb);
    EXPECT_NE(seen[2].argb, seen[1].argb);
}
