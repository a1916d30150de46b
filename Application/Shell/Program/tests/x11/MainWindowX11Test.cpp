// What a painter meets first in the main window on a real X server, on
// both canvas paths (OpenGL and DIB): files opened and saved through the
// file chooser, the whole canvas on the screen, menus that leave nothing
// behind, the view and layer keys, strokes that keep their ends, and the
// window and its boxes where they belong. Every check reads the window's
// pixels.
#include "Application/Actions/TpActionCatalogue.h"
#include "Application/Actions/TpToolIds.h"
#include "Application/BrushTool/TpBrushAction.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/BrushTool/TpStrokeEvents.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpSketchMenuIds.h"
#include "Application/Document/Win32/TpWin32SketchView.h"
#include "Application/Document/Win32/TpWinSketchViewController.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Overlays/Lagoon/TpSketchLagoon.h"
#include "Application/Shell/Program/TpAppRunner.h"
#include "Application/Shell/Program/TpApplication.h"
#include "Application/Shell/Program/TpLagoonSetup.h"
#include "Application/Shell/Program/TpProgramHooks.h"
#include "Application/Shell/Program/TpStartupOptions.h"
#include "Application/Shell/TpGLDriverCheck.h"
#include "Application/Document/Win32/TpSketchWindowHooks.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Application/Selection/TpRectCrop.h"
#include "Application/Tools/TpToolServices.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/ktTool.h"

#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/PaintCore/Layers/CanvasTransform.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/Platform/Dialogs/AutoAnswers.h"
#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/FileDialogs.h"
#include "Components/Platform/Dialogs/MessageBox.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Imaging/Gdiplus.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Menus.h"
#include "Components/Platform/Window/ScrollBars.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/Platform/tests/HelperProcess.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

// Named, not anonymous, and holding the tests too: the other session tests
// of this program, compiled in one unit with this one, have helpers of the
// same names, and these must neither clash with them nor hide them.
namespace mainwindow {

void pump() {
    programX11::pumpProgram();
}

void settle(int turns = 8) {
    programX11::settleProgram(turns);
}

void chord(std::initializer_list<UINT> keys) {
    programX11::pressChord(keys);
    settle();
}

// One key of what the test types into the file chooser.
struct ChooserKey {
    UINT key = 0;
    bool shift = false;
    bool control = false;
};

// The keys of text of letters, digits and "/.-_" on a US keyboard.
std::vector<ChooserKey> strokesOf(const std::string& text) {
    std::vector<ChooserKey> out;
    for (char c : text) {
        ChooserKey s;
        if (c >= 'a' && c <= 'z') {
            s.key = UINT(c - 'a' + 'A');
        } else if (c >= 'A' && c <= 'Z') {
            s.key = UINT(c);
            s.shift = true;
        } else if (c >= '0' && c <= '9') {
            s.key = UINT(c);
        } else if (c == '/') {
            s.key = VK_OEM_2;
        } else if (c == '.') {
            s.key = VK_OEM_PERIOD;
        } else if (c == '-') {
            s.key = VK_OEM_MINUS;
        } else if (c == '_') {
            s.key = VK_OEM_MINUS;
            s.shift = true;
        }
        EXPECT_NE(s.key, 0u) << "cannot type " << c;
        out.push_back(s);
    }
    return out;
}

// What the test types once the file chooser has the keyboard, one key a
// tick of a thread timer (which the chooser's wait keeps firing), so that
// the chooser handles each before the next arrives.
std::vector<ChooserKey> gChooserKeys;
size_t gChooserNext = 0;
bool gChooserFocused = false;
int gChooserQuietTicks = 0;
// Ticks since the last key was typed, and whether the chooser was still up
// so long after it that it was told to go.
int gChooserTicksAfter = 0;
bool gChooserStuck = false;

void onChooserTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (!gChooserFocused) {
        gChooserFocused = platFileChooserHasFocus();
        return;
    }
    // The chooser draws its first frames after it takes the focus.
    if (gChooserQuietTicks > 0) {
        --gChooserQuietTicks;
        return;
    }
    if (gChooserNext >= gChooserKeys.size()) {
        // Every key typed, the chooser should have gone: the timer ticks on
        // only while it is still up (one that found no such file) or until
        // its caller stops it. One still up 10 s later is told to go with
        // Escape, so that the test fails instead of waiting for ever.
        if (++gChooserTicksAfter % 250 == 0) {
            gChooserStuck = true;
            platX11FakeKey(VK_ESCAPE, true);
            platX11FakeKey(VK_ESCAPE, false);
            platSyncDisplay();
        }
        return;
    }
    const ChooserKey& s = gChooserKeys[gChooserNext++];
    if (s.key == 0) {
        gChooserQuietTicks = 4;
        return;
    }
    if (s.control)
        platX11FakeKey(VK_CONTROL, true);
    if (s.shift)
        platX11FakeKey(VK_SHIFT, true);
    platX11FakeKey(s.key, true);
    platX11FakeKey(s.key, false);
    if (s.shift)
        platX11FakeKey(VK_SHIFT, false);
    if (s.control)
        platX11FakeKey(VK_CONTROL, false);
    platSyncDisplay();
}

// Runs the keys (which open a file chooser), then types `strokes` into it
// once it has the keyboard (a stroke of key 0 waits a little); true when
// all were typed and the chooser went.
bool withChooser(std::initializer_list<UINT> keys, std::vector<ChooserKey> strokes) {
    gChooserKeys = std::move(strokes);
    gChooserNext = 0;
    gChooserFocused = false;
    gChooserQuietTicks = 6;
    gChooserTicksAfter = 0;
    gChooserStuck = false;
    const UINT_PTR timer = SetTimer(nullptr, 0, 40, &onChooserTimer);
    chord(keys);
    // The timer types on while the chooser waits and after it closes; the
    // program at rest between two ticks is no sign that all were typed.
    programX11::settleProgramUntil([] { return gChooserNext >= gChooserKeys.size(); }, 30.0);
    KillTimer(nullptr, timer);
    settle();
    return gChooserFocused && gChooserNext >= gChooserKeys.size() && !gChooserStuck;
}

ChooserKey key(UINT virtualKey, bool control = false) {
    ChooserKey s;
    s.key = virtualKey;
    s.control = control;
    return s;
}

std::vector<ChooserKey> operator+(std::vector<ChooserKey> a, const std::vector<ChooserKey>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const ChooserKey kPause{};

using programX11::WindowPixels;

// The main window of the running test, and the corner lagoon's box in its
// client pixels (the lagoon's buttons follow the undo state and the tool,
// so pictures of the canvas leave it out).
HWND gMainWindow = nullptr;

// The lagoon's box in the main window's client pixels (empty without a
// main window or a lagoon). Read once per picture: nothing moves while a
// picture is checked, and reading it for every pixel was most of these
// tests' processor time.
RECT lagoonBoxInClient() {
    if (!gMainWindow)
        return RECT{0, 0, 0, 0};
    const RECT box = programX11::lagoonBoxOnScreen();
    POINT origin{0, 0};
    ClientToScreen(gMainWindow, &origin);
    return RECT{box.left - origin.x, box.top - origin.y, box.right - origin.x,
                box.bottom - origin.y};
}

// The main window's client area as the window's backing store holds it
// (the OpenGL path reads its frames back into it).
WindowPixels clientPixels(HWND window) {
    const WindowPixels all = programX11::storedPixelsOf(window);
    RECT frame, client;
    GetWindowRect(window, &frame);
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const int dx = origin.x - frame.left, dy = origin.y - frame.top;
    WindowPixels out;
    out.width = client.right;
    out.height = client.bottom;
    out.pixels.resize(size_t(out.width) * size_t(out.height));
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.pixels[size_t(y) * size_t(out.width) + size_t(x)] = all.at(x + dx, y + dy);
    return out;
}

// The same read from the display (what the screen shows).
WindowPixels screenPixels(HWND window) {
    return programX11::displayedPixelsOf(window);
}

uint32_t rgb(uint32_t pixel) {
    return pixel & 0x00FFFFFFu;
}

// The picture to open: four coloured quarters with a diagonal gradient, so
// a shifted, cut or mirrored copy cannot pass for it.
uint32_t patternAt(int x, int y, int w, int h) {
    const uint32_t r = (x < w / 2) ? 200u : 40u;
    const uint32_t g = (y < h / 2) ? 180u : 60u;
    const uint32_t b = uint32_t((x + y) % 256);
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// A PNG of those pixels (0xAARRGGBB, top row first).
bool writePng(const std::string& path, int w, int h, std::vector<uint32_t> pixels) {
    Gdiplus::Bitmap bitmap(w, h, w * 4, PixelFormat32bppARGB,
                           reinterpret_cast<BYTE*>(pixels.data()));
    UINT count = 0, size = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok)
        return false;
    std::vector<uint8_t> buffer(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, size, codecs) != Gdiplus::Ok)
        return false;
    for (UINT i = 0; i < count; ++i)
        if (std::u16string(codecs[i].MimeType) == u"image/png") {
            const std::u16string wide(path.begin(), path.end());
            return bitmap.Save(wide.c_str(), &codecs[i].Clsid) == Gdiplus::Ok;
        }
    return false;
}

bool writePattern(const std::string& path, int w, int h) {
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[size_t(y) * size_t(w) + size_t(x)] = patternAt(x, y, w, h);
    return writePng(path, w, h, std::move(pixels));
}

int32_t layersOf(const TpSketchDocument* document) {
    LayerStack* stack = document ? thePaintManager().getStack(document->stackHandle()) : nullptr;
    return stack ? stack->getLayerCount() : 0;
}

// Where the canvas's pixel (0, 0) (bottom-left, y up) lands in the client
// area (top-left, y down), and the zoom, by the current stack's view
// transform.
struct Placement {
    float left = 0;
    float top = 0; // of the canvas's top row
    float zoom = 1;
};

Placement placementOf(const TpSketchDocument& document, int clientHeight, int canvasHeight) {
    const CanvasTransform* t = thePaintManager().getStackTransform(document.stackHandle());
    Placement p;
    if (!t)
        return p;
    p.zoom = t->sx;
    p.left = -t->tx;
    const float bottom = -t->ty; // view y (up) of the canvas's bottom edge
    p.top = float(clientHeight) - (bottom + float(canvasHeight) * t->sy);
    return p;
}

// Counts the pixels of the window's client area that differ from the
// opened pattern at the view's place (zoom 1), and checks that every pixel
// of the area is either the pattern or the grey around the canvas.
void expectPatternShown(const WindowPixels& shown, const Placement& at, int w, int h) {
    ASSERT_NEAR(at.zoom, 1.0f, 1e-4f);
    int wrong = 0, inside = 0, firstX = -1, firstY = -1;
    const RECT lagoon = lagoonBoxInClient();
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) {
            const int cx = x - int(at.left), cy = y - int(at.top);
            const bool onCanvas = cx >= 0 && cy >= 0 && cx < w && cy < h;
            if (programX11::insideBox(lagoon, x, y))
                continue;
            const uint32_t want = onCanvas ? rgb(patternAt(cx, cy, w, h)) : 0x808080u;
            inside += onCanvas;
            if (rgb(shown.at(x, y)) != want && ++wrong == 1) {
                firstX = x;
                firstY = y;
            }
        }
    EXPECT_EQ(wrong, 0) << "first wrong pixel at " << firstX << "," << firstY << " of "
                        << shown.width << "x" << shown.height << " shows " << std::hex
                        << (wrong ? rgb(shown.at(firstX, firstY)) : 0u);
    EXPECT_GT(inside, 0);
}

class MainWindowX11 : public ::testing::TestWithParam<bool> {
protected:
    static void SetUpTestSuite() {
        static bool once = false;
        if (once)
            return;
        once = true;
        platSetProgramFileName(KT_PROGRAM_PATH);
        ASSERT_EQ(gdiplusStartup(), Gdiplus::Ok);
        installProgramHooks();
        registerActionCatalogue();
        registerStrokeEvents();
        registerBrushAction();
        static TpAppRunner runner;
        initPaintCoreAtStartup(runner);
    }

    void SetUp() override {
        ASSERT_STREQ(platWindowBackendName(), "x11") << "this test needs an X display";
        char pattern[] = "/tmp/qmainwin-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        home_ = pattern;
        setenv("XDG_DATA_HOME", home_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
        // The pictures, apart from what the program keeps of its own.
        folder_ = home_ + "/pictures";
        std::filesystem::create_directory(folder_);
        TpGLDriverCheck::instance().hardwareDriver = GetParam();
        // Tests that choose a brush and a colour leave the next ones the
        // program's own.
        brushBefore_ = currentBrushParameters();
        colourBefore_ = currentPaintColor();
    }

    // The application with its main window of the given outer size (0: as
    // a user starts it).
    void start(int width = 1000, int height = 700) {
        TpStartupOptions::instance() = TpStartupOptions();
        // No tool pane or splash over the canvas and its bars these tests
        // look at.
        TpStartupOptions::instance().splash = false;
        TpModelessDialogManager::instance().setToolPaletteVisible(false);
        application_ = TpApplication::instance();
        application_->init();
        ASSERT_TRUE(application_->run());
        controller_ =
            dynamic_cast<TpWinSketchWindowController*>(application_->getWindowController());
        ASSERT_NE(controller_, nullptr);
        window_ = controller_->mainWindow();
        ASSERT_NE(window_, nullptr);
        // The tool manager outlives an application of an earlier test in
        // this process, its brush let go at that one's shutdown: the brush
        // takes the pen again as at a first start.
        if (ktTool* tool = TpSketchToolManager::instance().currentTool())
            (void)tool->activate();
        settle(10);
        if (width > 0)
            SetWindowPos(window_, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        settle(20);
        gMainWindow = window_;
        // The pads over the canvas keep out of these pictures and strokes.
        TpSketchWindowHooks& pucks = sketchWindowHooks();
        if (pucks.isColorPuckShown && pucks.isColorPuckShown())
            pucks.toggleColorPuck();
        if (pucks.isBrushPuckShown && pucks.isBrushPuckShown())
            pucks.toggleBrushPuck();
        settle(4);
    }

    void TearDown() override {
        if (application_) {
            if (controller_ && controller_->document())
                controller_->document()->setModified(false);
            application_->shutdown();
            application_ = nullptr;
        }
        gMainWindow = nullptr;
        TpStartupOptions::instance() = TpStartupOptions();
        // A test that turned the canvas's scroll bars on leaves them off.
        userPreferenceBool(u"UseScrollBar", false) = false;
        platSetAutoAnswerRulesText("");
        platSetFileDialogRulesText("");
        platSetDialogIdleHook(nullptr);
        setCurrentBrushParameters(brushBefore_);
        setCurrentPaintColor(colourBefore_);
        std::filesystem::remove_all(home_);
    }

    TpSketchDocument* document() const { return controller_->document(); }

    RECT clientOnScreen() const {
        RECT client;
        GetClientRect(window_, &client);
        POINT origin{0, 0};
        ClientToScreen(window_, &origin);
        return RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    }

    // Opens a picture through File > Open's chooser: its path typed, then
    // Return.
    void openThroughChooser(const std::string& path) {
        const std::vector<ChooserKey> typed =
            strokesOf(path) + std::vector<ChooserKey>{kPause, key(VK_RETURN)};
        ASSERT_TRUE(withChooser({VK_CONTROL, 'O'}, typed))
            << "the file chooser never took the keyboard";
        settle(20);
    }

    // Opens a picture through File > Open with the chooser answered by a
    // rule, for the tests that are not about the chooser.
    void openByRule(const std::string& path) {
        platSetFileDialogRulesText("openfile * " + path + "\n");
        chord({VK_CONTROL, 'O'});
        platSetFileDialogRulesText("");
        settle(20);
    }

    // A drag of the left button through client points.
    void drag(const std::vector<POINT>& points) {
        const RECT c = clientOnScreen();
        programX11::pressAt(POINT{c.left + points[0].x, c.top + points[0].y});
        settle(2);
        for (size_t i = 1; i < points.size(); ++i) {
            platX11FakeMotion(c.left + points[i].x, c.top + points[i].y);
            settle(2);
        }
        platX11FakeButton(1, false);
        // The stroke ends once the program has the release, which a window
        // manager holding the button lets through a moment later.
        EXPECT_TRUE(programX11::settleProgramUntil([] { return GetAsyncKeyState(VK_LBUTTON) >= 0; }))
            << "the release reaches the program";
        settle(10);
    }

    // Opens popup `holder` of the menu bar with a click; the window that
    // shows it (null when it did not open) and the screen rectangle of its
    // item `index`. A window manager that watches the button lets the press
    // through in its own time, so each half of the click waits until the
    // program has it; the popup counts as open once the display shows it
    // where the program holds it.
    HWND openPopup(int holder, int index, RECT* item) {
        return programX11::openMenuBarPopup(window_, holder, index, item);
    }

    std::string home_;
    std::string folder_;
    TpBrushParameters brushBefore_;
    ktColor colourBefore_;
    TpApplication* application_ = nullptr;
    TpWinSketchWindowController* controller_ = nullptr;
    HWND window_ = nullptr;
};

std::string pathName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "OpenGL" : "Dib";
}

// A picture opened through the chooser shows whole and centred, pixel for
// pixel at the view's place; a smaller and a larger window keep every
// visible pixel drawn.
TEST_P(MainWindowX11, OpensThroughTheChooserAndShowsTheWholeCanvas) {
    start(1000, 700);
    const std::string path = folder_ + "/picture.png";
    ASSERT_TRUE(writePattern(path, 800, 500));
    openThroughChooser(path);
    ASSERT_NE(document(), nullptr);
    ASSERT_EQ(std::string(document()->path().string().asUTF8()), path);

    RECT client;
    GetClientRect(window_, &client);
    Placement at = placementOf(*document(), client.bottom, 500);
    if (const char* shot = std::getenv("QMW_SHOT"))
        platSnapshotWindowToPng(window_, shot);
    EXPECT_NEAR(at.left, (client.right - 800) / 2, 1.0f) << "centred across";
    EXPECT_NEAR(at.top, (client.bottom - 500) / 2, 1.0f) << "centred down";
    expectPatternShown(clientPixels(window_), at, 800, 500);

    for (const auto& [w, h] : {std::pair{700, 450}, std::pair{1300, 900}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        SetWindowPos(window_, nullptr, 0, 0, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
        settle(20);
        GetClientRect(window_, &client);
        at = placementOf(*document(), client.bottom, 500);
        expectPatternShown(clientPixels(window_), at, 800, 500);
    }
}

// The chooser reads folders on GLib's shared worker threads. Once it has
// gone and its workers have joined GLib's idle threads, they wait for the
// next chooser with no timer: none is set to wake later and end (by
// default an idle worker ends 15 seconds after its last work, and those
// beyond the first couple at once), work the resting program would do long
// after the painter closed the chooser.
TEST_P(MainWindowX11, TheChoosersWorkersRestWithNoTimerOnceItHasGone) {
    start(1000, 700);
    const std::string path = folder_ + "/rest.png";
    ASSERT_TRUE(writePattern(path, 200, 100));
    openThroughChooser(path);
    ASSERT_NE(document(), nullptr);
    ASSERT_EQ(std::string(document()->path().string().asUTF8()), path);
    EXPECT_TRUE(programX11::settleProgramUntil(
        [] { return g_thread_pool_get_num_unused_threads() > 0; }, 20.0))
        << "no worker of the chooser's joined GLib's idle threads";
    EXPECT_EQ(g_thread_pool_get_max_idle_time(), 0u) << "an idle worker wakes to end";
    EXPECT_EQ(g_thread_pool_get_max_unused_threads(), -1) << "idle workers beyond a count end";
}

// Save As through the chooser writes the file it named; Cancel writes
// nothing.
TEST_P(MainWindowX11, SavesThroughTheChooserAndCancelWritesNothing) {
    start(1000, 700);
    const std::string cancelled = folder_ + "/cancelled.png";
    // The first Escape may close the location's completion only.
    const std::vector<ChooserKey> cancelling =
        strokesOf(cancelled) +
        std::vector<ChooserKey>{kPause, key(VK_ESCAPE), kPause, key(VK_ESCAPE)};
    ASSERT_TRUE(withChooser({VK_CONTROL, VK_SHIFT, 'S'}, cancelling));
    settle(10);
    EXPECT_TRUE(std::filesystem::is_empty(folder_)) << "Cancel wrote a file";

    const std::string path = folder_ + "/saved.png";
    platSetAutoAnswerRulesText("messagebox \"*layers*\" ok\n");
    // The name field holds the document's name: Ctrl+A and the path
    // replace it.
    const std::vector<ChooserKey> naming = std::vector<ChooserKey>{key('A', true)} +
                                           strokesOf(path) +
                                           std::vector<ChooserKey>{kPause, key(VK_RETURN)};
    ASSERT_TRUE(withChooser({VK_CONTROL, VK_SHIFT, 'S'}, naming));
    settle(20);
    EXPECT_TRUE(std::filesystem::exists(path));
    ASSERT_NE(document(), nullptr);
    EXPECT_EQ(std::string(document()->path().string().asUTF8()), path);

    // A name typed without an extension takes the dialog's default one,
    // the document's own kind.
    const std::vector<ChooserKey> bare = std::vector<ChooserKey>{key('A', true)} +
                                         strokesOf(folder_ + "/plain") +
                                         std::vector<ChooserKey>{kPause, key(VK_RETURN)};
    ASSERT_TRUE(withChooser({VK_CONTROL, VK_SHIFT, 'S'}, bare));
    settle(20);
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/plain.png"));
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/plain"));
}

// Each menu of the bar opened and closed with Escape leaves the screen as
// it was: what the menu covered is painted again.
TEST_P(MainWindowX11, MenusClosedWithEscapeLeaveTheWindowAsItWas) {
    start(1000, 700);
    const std::string path = folder_ + "/picture.png";
    ASSERT_TRUE(writePattern(path, 800, 500));
    openByRule(path);
    HMENU bar = GetMenu(window_);
    ASSERT_NE(bar, nullptr);
    const WindowPixels before = screenPixels(window_);
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
        SCOPED_TRACE("menu " + std::to_string(i));
        RECT title;
        ASSERT_TRUE(GetMenuItemRect(window_, bar, UINT(i), &title));
        platX11FakeMotion((title.left + title.right) / 2, (title.top + title.bottom) / 2);
        platX11FakeButton(1, true);
        platX11FakeButton(1, false);
        // A window manager that watches the button lets the click through a
        // moment later.
        EXPECT_TRUE(programX11::settleProgramUntil(
            [&] { return screenPixels(window_).pixels != before.pixels; }))
            << "the menu did not open";
        settle(10);
        chord({VK_ESCAPE});
        chord({VK_ESCAPE});
        settle(10);
        const WindowPixels after = screenPixels(window_);
        ASSERT_EQ(after.pixels.size(), before.pixels.size());
        int changed = 0;
        for (size_t p = 0; p < after.pixels.size(); ++p)
            changed += rgb(after.pixels[p]) != rgb(before.pixels[p]);
        EXPECT_EQ(changed, 0);
    }
}

// Menu items that cannot act show greyed: those whose subsystem is not
// there, and those that would do nothing in the picture's present state
// (the neighbours of an untitled picture, a crop without a selection, a
// redo with nothing undone, the text editor without a text layer, a page
// set-up whose only answer is Cancel). Once the state allows them they show
// in the menu's text colour. Read from the screen with the menu open.
TEST_P(MainWindowX11, ItemsThatCannotActAreGreyed) {
    start(1000, 700);
    platSetAutoAnswerRulesText("pagesetupdialog * cancel\n");
    HMENU bar = GetMenu(window_);
    ASSERT_NE(bar, nullptr);
    struct Case {
        int32_t id;
        bool greyed;
    };
    auto expectShown = [&](const Case& c) {
        SCOPED_TRACE("item " + std::to_string(c.id));
        // The popup of the bar that holds the item.
        int holder = -1;
        for (int p = 0; p < GetMenuItemCount(bar) && holder < 0; ++p)
            for (int i = 0; i < GetMenuItemCount(GetSubMenu(bar, p)); ++i)
                if (GetMenuItemID(GetSubMenu(bar, p), i) == UINT(c.id))
                    holder = p;
        ASSERT_GE(holder, 0);
        RECT title;
        ASSERT_TRUE(GetMenuItemRect(window_, bar, UINT(holder), &title));
        HMENU popup = GetSubMenu(bar, holder);
        int index = -1;
        for (int i = 0; i < GetMenuItemCount(popup); ++i)
            if (GetMenuItemID(popup, i) == UINT(c.id))
                index = i;
        ASSERT_GE(index, 0);
        // The popup opens on a click of its title. A window manager that
        // watches the button lets the press through in its own time, so each
        // half of the click waits until the program has it; the popup counts
        // as open once the display shows it where the program holds it.
        ASSERT_TRUE(programX11::heldClickAt((title.left + title.right) / 2,
                                            (title.top + title.bottom) / 2))
            << "the click on the title did not arrive";
        RECT item{};
        HWND shownPopup = nullptr;
        EXPECT_TRUE(programX11::settleProgramUntil(
            [&] {
                if (!GetMenuItemRect(window_, popup, UINT(index), &item))
                    return false;
                HWND under = WindowFromPoint(
                    POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
                if (!under || under == window_ || GetAncestor(under, GA_ROOT) == window_ ||
                    !programX11::shownWhereHeld(under))
                    return false;
                shownPopup = under;
                return true;
            },
            10.0));
        ASSERT_NE(shownPopup, nullptr) << "the menu did not open";
        settle(4);
        RECT frame;
        GetWindowRect(shownPopup, &frame);
        const WindowPixels shown = screenPixels(shownPopup);
        // The darkest pixel of the item's text: black text is near black,
        // greyed text no darker than its grey.
        int darkest = 255;
        for (int y = item.top; y < item.bottom; ++y)
            for (int x = item.left; x < item.right; ++x) {
                const int sx = x - frame.left, sy = y - frame.top;
                if (sx < 0 || sy < 0 || sx >= shown.width || sy >= shown.height)
                    continue;
                const uint32_t px = shown.at(sx, sy);
                darkest = std::min<int>(darkest, int((px >> 8) & 0xFF));
            }
        const int greyLevel = int((GetSysColor(COLOR_GRAYTEXT) >> 8) & 0xFF);
        if (c.greyed)
            EXPECT_GE(darkest, greyLevel - 8);
        else
            EXPECT_LT(darkest, 48);
        chord({VK_ESCAPE});
        chord({VK_ESCAPE});
        // The next item's title is clicked only once this menu has closed.
        EXPECT_TRUE(programX11::settleProgramUntil([] { return !platMenuLoopState().active; }))
            << "the menu stayed open";
    };
    const Case atStart[] = {
        {TpSketchMenuIds::kSelectAll, false},
        {TpSketchMenuIds::kCut, false},
        {TpSketchMenuIds::kPaste, false},
        {TpSketchMenuIds::kPreferences, false},
        {TpSketchMenuIds::kUndo, false},
        {TpSketchMenuIds::kCrop, false},
        {TpSketchMenuIds::kBrightnessContrast, false},
        {TpSketchMenuIds::kInvert, false},
        {TpSketchMenuIds::kColorPuck, false},
        {TpSketchMenuIds::kDefaultLayout, false},
        {TpSketchMenuIds::kOpenNext, true},
        {TpSketchMenuIds::kOpenPrevious, true},
        {TpSketchMenuIds::kPageSetup, true},
        {TpSketchMenuIds::kCropToSelection, true},
        {TpSketchMenuIds::kEditTextLayer, true},
        {TpSketchMenuIds::kRedo, true},
    };
    for (const Case& c : atStart)
        expectShown(c);

    // A named picture, a stroke taken back, and a page set-up its window
    // answers; then all selected.
    const std::string path = folder_ + "/named.png";
    ASSERT_TRUE(writePattern(path, 400, 300));
    openByRule(path);
    drag({{420, 300}, {480, 320}, {540, 340}});
    chord({VK_CONTROL, 'Z'});
    platSetAutoAnswerRulesText("");
    const Case afterUndo[] = {
        {TpSketchMenuIds::kOpenNext, false},       {TpSketchMenuIds::kOpenPrevious, false},
        {TpSketchMenuIds::kPageSetup, false},      {TpSketchMenuIds::kRedo, false},
        {TpSketchMenuIds::kCropToSelection, true},
    };
    for (const Case& c : afterUndo)
        expectShown(c);
    chord({VK_CONTROL, 'A'});
    expectShown({TpSketchMenuIds::kCropToSelection, false});
    // The tests after this one paint: nothing selected, the brush the tool.
    chord({VK_CONTROL, 'D'});
    TpSketchToolManager::instance().setCurrentTool(TpToolId::kBrush);
}

// A checked item shows a check mark, not a block; an item that opens a
// submenu shows an arrow at its right end and opens it when the pointer
// rests on it.
TEST_P(MainWindowX11, ChecksAndSubmenusAreMarked) {
    start(1000, 700);
    HMENU bar = GetMenu(window_);
    auto locate = [&](auto matches, int* holder, int* index) {
        for (int p = 0; p < GetMenuItemCount(bar); ++p)
            for (int i = 0; i < GetMenuItemCount(GetSubMenu(bar, p)); ++i)
                if (matches(GetSubMenu(bar, p), i)) {
                    *holder = p;
                    *index = i;
                    return true;
                }
        return false;
    };
    // Dark pixels of the popup inside a screen rectangle, by column: the
    // topmost dark row of each column that has one.
    auto topRows = [&](HWND popup, const RECT& area) {
        RECT frame;
        GetWindowRect(popup, &frame);
        const WindowPixels shown = screenPixels(popup);
        std::vector<int> tops;
        for (int x = area.left; x < area.right; ++x)
            for (int y = area.top; y < area.bottom; ++y) {
                const int sx = x - frame.left, sy = y - frame.top;
                if (sx >= 0 && sy >= 0 && sx < shown.width && sy < shown.height &&
                    ((shown.at(sx, sy) >> 8) & 0xFF) < 100) {
                    tops.push_back(y);
                    break;
                }
            }
        return tops;
    };

    SendMessageW(window_, WM_COMMAND, TpSketchMenuIds::kSymmetryX, 0);
    settle(4);
    int holder = -1, index = -1;
    ASSERT_TRUE(locate(
        [](HMENU m, int i) { return GetMenuItemID(m, i) == UINT(TpSketchMenuIds::kSymmetryX); },
        &holder, &index));
    RECT item;
    HWND popup = openPopup(holder, index, &item);
    ASSERT_NE(popup, nullptr);
    std::vector<int> tops = topRows(popup, RECT{item.left, item.top, item.left + 18, item.bottom});
    std::sort(tops.begin(), tops.end());
    tops.erase(std::unique(tops.begin(), tops.end()), tops.end());
    EXPECT_GE(tops.size(), 4u) << "the check is no check mark";
    chord({VK_ESCAPE});
    chord({VK_ESCAPE});
    SendMessageW(window_, WM_COMMAND, TpSketchMenuIds::kSymmetryX, 0);

    ASSERT_TRUE(
        locate([](HMENU m, int i) { return GetSubMenu(m, i) != nullptr; }, &holder, &index));
    popup = openPopup(holder, index, &item);
    ASSERT_NE(popup, nullptr);
    EXPECT_GE(topRows(popup, RECT{item.right - 16, item.top, item.right, item.bottom}).size(), 3u)
        << "no arrow beside the submenu's item";
    // The pointer resting on the item opens its submenu beside it.
    platX11FakeMotion(item.right - 20, (item.top + item.bottom) / 2);
    HMENU sub = GetSubMenu(GetSubMenu(bar, holder), index);
    RECT first{};
    HWND shownSub = nullptr;
    (void)programX11::settleProgramUntil([&] {
        if (!GetMenuItemRect(window_, sub, 0, &first))
            return false;
        shownSub =
            WindowFromPoint(POINT{(first.left + first.right) / 2, (first.top + first.bottom) / 2});
        return shownSub && shownSub != popup;
    });
    ASSERT_TRUE(GetMenuItemRect(window_, sub, 0, &first));
    EXPECT_NE(shownSub, nullptr);
    EXPECT_NE(shownSub, popup) << "the submenu did not open";
    EXPECT_GE(first.left, item.right - 4) << "the submenu opens beside its item";
    chord({VK_ESCAPE});
    chord({VK_ESCAPE});
}

// Ctrl+Alt+0 shows the canvas at 100 %, Ctrl+0 fits it whole into the
// view; Ctrl+L adds a layer and Ctrl+E merges it down again.
TEST_P(MainWindowX11, ViewAndLayerKeysDoWhatTheirMenuItemsSay) {
    start(1000, 700);
    const std::string path = folder_ + "/large.png";
    ASSERT_TRUE(writePattern(path, 1600, 1000));
    openByRule(path);
    ASSERT_NE(document(), nullptr);
    RECT client;
    GetClientRect(window_, &client);

    chord({VK_CONTROL, VK_MENU, '0'});
    settle(10);
    Placement at = placementOf(*document(), client.bottom, 1000);
    EXPECT_NEAR(at.zoom, 1.0f, 1e-4f);
    {
        // The canvas covers the view: its middle at the view's middle.
        const WindowPixels shown = clientPixels(window_);
        const int x = shown.width / 2, y = shown.height / 2;
        EXPECT_EQ(rgb(shown.at(x, y)),
                  rgb(patternAt(x - int(at.left), y - int(at.top), 1600, 1000)));
        EXPECT_NE(rgb(shown.at(0, 0)), 0x808080u);
    }

    chord({VK_CONTROL, '0'});
    settle(10);
    at = placementOf(*document(), client.bottom, 1000);
    EXPECT_LT(at.zoom, 0.7f);
    {
        // The whole canvas inside the view: grey around it, the canvas's
        // corners inside.
        const WindowPixels shown = clientPixels(window_);
        int left = shown.width, right = -1, top = shown.height, bottom = -1;
        const RECT lagoon = lagoonBoxInClient();
        for (int y = 0; y < shown.height; ++y)
            for (int x = 0; x < shown.width; ++x)
                if (rgb(shown.at(x, y)) != 0x808080u && !programX11::insideBox(lagoon, x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        EXPECT_NEAR(left, at.left, 2);
        EXPECT_NEAR(top, at.top, 2);
        EXPECT_NEAR(right - left + 1, 1600 * at.zoom, 3);
        EXPECT_NEAR(bottom - top + 1, 1000 * at.zoom, 3);
        EXPECT_TRUE(left > 0 || top > 0) << "no grey around a fitted canvas";
    }

    const int32_t layers = layersOf(document());
    chord({VK_CONTROL, 'L'});
    EXPECT_EQ(layersOf(document()), layers + 1);
    chord({VK_CONTROL, 'E'});
    EXPECT_EQ(layersOf(document()), layers);
}

// A window smaller than the canvas reaches every part of it with the wheel
// (Shift: sideways), scroll bars shown or not.
TEST_P(MainWindowX11, WheelScrollsTheCanvas) {
    start(1000, 700);
    const std::string path = folder_ + "/large.png";
    ASSERT_TRUE(writePattern(path, 1600, 1000));
    openByRule(path);
    ASSERT_NE(document(), nullptr);
    chord({VK_CONTROL, VK_MENU, '0'});
    RECT client;
    GetClientRect(window_, &client);
    const Placement before = placementOf(*document(), client.bottom, 1000);
    ASSERT_LT(before.top, 0.0f) << "the canvas's top is hidden at first";
    const RECT c = clientOnScreen();
    platX11FakeMotion((c.left + c.right) / 2, (c.top + c.bottom) / 2);
    settle(4);
    platX11FakeWheel(40);
    settle(20);
    Placement at = placementOf(*document(), client.bottom, 1000);
    EXPECT_GE(at.top, 0.0f) << "the wheel did not reach the canvas's top";
    expectPatternShown(clientPixels(window_), at, 1600, 1000);

    platX11FakeKey(VK_SHIFT, true);
    platX11FakeWheel(40);
    platX11FakeKey(VK_SHIFT, false);
    settle(20);
    at = placementOf(*document(), client.bottom, 1000);
    EXPECT_GE(at.left, 0.0f) << "Shift and the wheel did not reach the canvas's left edge";
    expectPatternShown(clientPixels(window_), at, 1600, 1000);
}

// The canvas window: its screen rectangle with its scroll bars, and the
// pixels of its client area (the view) from the main window's snapshot.
HWND canvasWindow() {
    auto* view = dynamic_cast<TpWinSketchViewController*>(TpSketchViewController::current());
    return view && view->window() ? view->window()->getHwnd() : nullptr;
}

WindowPixels viewPixels(HWND main, HWND canvas) {
    const WindowPixels all = programX11::storedPixelsOf(main);
    RECT frame, client;
    GetWindowRect(main, &frame);
    GetClientRect(canvas, &client);
    POINT origin{0, 0};
    ClientToScreen(canvas, &origin);
    WindowPixels out;
    out.width = client.right;
    out.height = client.bottom;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.pixels.push_back(all.at(origin.x - frame.left + x, origin.y - frame.top + y));
    return out;
}

// The screen run of a scroll bar's thumb: the bar's colours read along
// its middle line between its two arrows (thumb in the face colour, track
// in the bar colour).
struct ThumbRun {
    int first = -1;
    int last = -1;
};

ThumbRun thumbOnScreen(const WindowPixels& screen, bool vertical, int across, int from, int to) {
    const uint32_t face =
        rgb(0xFF000000u | ((GetSysColor(COLOR_BTNFACE) & 0xFF) << 16) |
            (GetSysColor(COLOR_BTNFACE) & 0xFF00) | ((GetSysColor(COLOR_BTNFACE) >> 16) & 0xFF));
    ThumbRun run;
    for (int along = from; along < to; ++along) {
        const uint32_t p = rgb(vertical ? screen.at(across, along) : screen.at(along, across));
        if (p == face) {
            if (run.first < 0)
                run.first = along;
            run.last = along;
        }
    }
    return run;
}

// With "UseScrollBar" on, the canvas shows its scroll bars beside a canvas
// larger than the view; dragging a thumb to its start brings the canvas's
// top (or left) edge into the view, whole and in place.
TEST_P(MainWindowX11, ScrollBarsShowAndMoveTheCanvas) {
    const std::filesystem::path prefs =
        std::filesystem::path(home_) / "Verniq" / "Quillmere Nuvex Edition" / "2.0";
    std::filesystem::create_directories(prefs);
    std::ofstream(prefs / "userPreferences.xml")
        << "<?xml version=\"1.0\"?>\n<userPreferences version=\"1.1\">\n"
           "<bool name=\"UseScrollBar\" value=\"true\" default=\"false\"/>\n"
           "</userPreferences>\n";
    start(1000, 700);
    const std::string path = folder_ + "/large.png";
    ASSERT_TRUE(writePattern(path, 1600, 1000));
    openByRule(path);
    ASSERT_NE(document(), nullptr);
    chord({VK_CONTROL, VK_MENU, '0'});
    const HWND canvas = canvasWindow();
    ASSERT_NE(canvas, nullptr);
    const int thickness = GetSystemMetrics(SM_CXVSCROLL);
    for (const bool vertical : {true, false}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        RECT client;
        GetClientRect(canvas, &client);
        Placement at = placementOf(*document(), client.bottom, 1000);
        ASSERT_LT(vertical ? at.top : at.left, 0.0f) << "the canvas's edge is hidden at first";
        // The bar lies along the canvas window's client area, outside it.
        POINT origin{0, 0};
        ClientToScreen(canvas, &origin);
        RECT main;
        GetWindowRect(window_, &main);
        const WindowPixels screen = screenPixels(window_);
        const int across = vertical ? origin.x - main.left + client.right + thickness / 2
                                    : origin.y - main.top + client.bottom + thickness / 2;
        const int from = (vertical ? origin.y - main.top : origin.x - main.left) + thickness;
        const int to = from + (vertical ? client.bottom : client.right) - 2 * thickness;
        const ThumbRun thumb = thumbOnScreen(screen, vertical, across, from, to);
        ASSERT_GE(thumb.first, 0) << "no scroll bar shows";
        EXPECT_GT(thumb.first, from + 2) << "the thumb starts at the bar's start";
        // Drag the thumb by its middle to the bar's start.
        const int grab = (thumb.first + thumb.last) / 2;
        auto screenPoint = [&](int along) {
            return vertical ? POINT{main.left + across, main.top + along}
                            : POINT{main.left + along, main.top + across};
        };
        POINT p = screenPoint(grab);
        programX11::pressAt(p);
        settle(2);
        for (int along = grab; along > from - thickness; along -= 40) {
            p = screenPoint(along);
            platX11FakeMotion(p.x, p.y);
            settle(2);
        }
        p = screenPoint(from - thickness);
        platX11FakeMotion(p.x, p.y);
        settle(2);
        platX11FakeButton(1, false);
        settle(20);
        GetClientRect(canvas, &client);
        at = placementOf(*document(), client.bottom, 1000);
        EXPECT_GE(vertical ? at.top : at.left, 0.0f) << "the thumb did not bring the edge in";
        expectPatternShown(viewPixels(window_, canvas), at, 1600, 1000);
        const ThumbRun moved = thumbOnScreen(screenPixels(window_), vertical, across, from, to);
        EXPECT_LE(moved.first, from + 1) << "the thumb is not at the bar's start";
    }
}

// The About box's notices scroll: a bar beside them shows while they do
// not fit, its thumb dragged to the end shows their last lines, and the
// wheel brings the first ones back.
TEST_P(MainWindowX11, AboutTextScrollsToItsEnd) {
    start(1000, 700);
    bool seen = false;
    platSetDialogIdleHook([&](HWND box, uint32_t id) {
        if (id != 6000)
            return;
        seen = true;
        settle(5);
        const HWND notices = GetDlgItem(box, 6003);
        ASSERT_NE(notices, nullptr);
        RECT frame, text;
        GetWindowRect(box, &frame);
        GetClientRect(notices, &text);
        POINT origin{0, 0};
        ClientToScreen(notices, &origin);
        const int thickness = GetSystemMetrics(SM_CXVSCROLL);
        // The notices' text area, from what the screen shows.
        auto textPixels = [&] {
            const WindowPixels shown = screenPixels(box);
            std::vector<uint32_t> out;
            for (int y = 0; y < text.bottom; ++y)
                for (int x = 0; x < text.right; ++x)
                    out.push_back(
                        rgb(shown.at(origin.x - frame.left + x, origin.y - frame.top + y)));
            return out;
        };
        const std::vector<uint32_t> first = textPixels();
        const WindowPixels shown = screenPixels(box);
        const int across = origin.x - frame.left + text.right + thickness / 2;
        const int from = origin.y - frame.top + thickness;
        const int to = origin.y - frame.top + text.bottom - thickness;
        const ThumbRun thumb = thumbOnScreen(shown, true, across, from, to);
        ASSERT_GE(thumb.first, 0) << "no scroll bar beside the notices";
        EXPECT_LE(thumb.first, from + 1);
        EXPECT_LT(thumb.last, to - 2) << "the thumb fills the bar: nothing to scroll";

        // The thumb dragged down to the bar's end.
        const int grab = (thumb.first + thumb.last) / 2;
        programX11::pressAt(POINT{frame.left + across, frame.top + grab});
        settle(2);
        for (int y = grab; y < to + thickness; y += 20) {
            platX11FakeMotion(frame.left + across, frame.top + y);
            settle(2);
        }
        platX11FakeMotion(frame.left + across, frame.top + to + thickness);
        settle(2);
        platX11FakeButton(1, false);
        settle(10);
        EXPECT_NE(textPixels(), first) << "the notices did not move";
        const ThumbRun end = thumbOnScreen(screenPixels(box), true, across, from, to);
        EXPECT_GE(end.last, to - 2) << "the thumb is not at the bar's end";
        const LRESULT lines = SendMessageW(notices, EM_GETLINECOUNT, 0, 0);
        const LRESULT top = SendMessageW(notices, EM_GETFIRSTVISIBLELINE, 0, 0);
        TEXTMETRICW metrics{};
        HDC dc = GetDC(notices);
        HGDIOBJ old =
            SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(notices, WM_GETFONT, 0, 0)));
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(notices, dc);
        ASSERT_GT(metrics.tmHeight, 0);
        EXPECT_GE(top + text.bottom / metrics.tmHeight, lines) << "the last line is not shown";

        // The wheel over the text goes back to the first lines.
        platX11FakeMotion(origin.x + text.right / 2, origin.y + text.bottom / 2);
        settle(2);
        platX11FakeWheel(10);
        settle(10);
        EXPECT_EQ(textPixels(), first) << "the wheel did not bring the first lines back";
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    SendMessageW(window_, WM_COMMAND, TpSketchMenuIds::kAbout, 0);
    platSetDialogIdleHook(nullptr);
    EXPECT_TRUE(seen) << "the About box did not open";
}

// A mouse stroke of five points inks from the point where the button went
// down to the point where it came up, on the screen. The program starts
// with the pencil, whose start taper leaves a faint grey at the down point:
// any pixel clearly off the white paper is ink.
TEST_P(MainWindowX11, MouseStrokeKeepsBothEnds) {
    start(1000, 700);
    chord({VK_CONTROL, 'N'});
    ASSERT_NE(document(), nullptr);
    const int y = 300;
    drag({{200, y}, {300, y}, {400, y}, {500, y}, {600, y}});
    if (const char* shot = std::getenv("QMW_SHOT"))
        platSnapshotWindowToPng(window_, shot);
    const WindowPixels shown = clientPixels(window_);
    constexpr uint32_t kInk = 248;
    auto inkedNear = [&](int x) {
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                if ((shown.at(x + dx, y + dy) & 0xFF) < kInk)
                    return true;
        return false;
    };
    for (int x : {200, 250, 400, 550, 600}) {
        SCOPED_TRACE("x " + std::to_string(x));
        EXPECT_TRUE(inkedNear(x));
    }
    EXPECT_FALSE(inkedNear(180)) << "ink before the down point";
    EXPECT_FALSE(inkedNear(620)) << "ink past the up point";

    // A flick of two points leaves a line too; the pencil's thin line
    // may sit on the row above or below the pointer's.
    drag({{200, 500}, {600, 500}});
    const WindowPixels flick = clientPixels(window_);
    int inked = 0;
    for (int x = 200; x <= 600; ++x) {
        bool ink = false;
        for (int dy = -1; dy <= 1; ++dy)
            ink = ink || (flick.at(x, 500 + dy) & 0xFF) < kInk;
        inked += ink;
    }
    EXPECT_GT(inked, 300);
}

// The brush's hover dab follows the pointer over the canvas and goes when
// the pointer leaves the window, or when a stroke starts.
TEST_P(MainWindowX11, HoverDabGoesWhenThePointerLeaves) {
    start(1000, 700);
    chord({VK_CONTROL, 'N'});
    ASSERT_NE(document(), nullptr);
    TpBrushParameters brush = currentBrushParameters();
    brush.minRadius = 6.0f;
    brush.maxRadius = 10.0f;
    brush.minOpacity = brush.maxOpacity = 1.0f;
    setCurrentBrushParameters(brush);
    setCurrentPaintColor(ktColor(0.0f, 0.0f, 0.0f, 1.0f));
    auto markedNear = [&](const WindowPixels& shown, int cx, int cy) {
        int marked = 0;
        for (int y = cy - 12; y <= cy + 12; ++y)
            for (int x = cx - 12; x <= cx + 12; ++x)
                marked += rgb(shown.at(x, y)) != 0xFFFFFFu;
        return marked;
    };
    const RECT c = clientOnScreen();
    platX11FakeMotion(c.left + 300, c.top + 300);
    settle(4);
    platX11FakeMotion(c.left + 302, c.top + 300);
    EXPECT_TRUE(programX11::settleProgramUntil([&] {
        return markedNear(clientPixels(window_), 302, 300) > 0;
    })) << "no dab under the pointer";

    platX11FakeMotion(c.right + 200, c.bottom + 100);
    EXPECT_TRUE(programX11::settleProgramUntil([&] {
        return markedNear(clientPixels(window_), 302, 300) == 0;
    })) << "the dab stayed";
    EXPECT_EQ(document()->isModified(), false) << "a hover changed the picture";
}

// Resting on a lagoon button shows its tip in a window of its own below
// the pointer: a light box with the button's name written dark on it, as
// the display shows it. It goes when the pointer moves off the button onto
// the canvas, and when the pointer leaves the window.
TEST_P(MainWindowX11, LagoonButtonsShowTheirTipBelowThePointer) {
    start(1000, 700);
    chord({VK_CONTROL, 'N'});
    ASSERT_NE(document(), nullptr);
    TpSketchLagoon* lagoon = programLagoon();
    ASSERT_NE(lagoon, nullptr);
    const RECT box = programX11::lagoonBoxOnScreen();
    ASSERT_GT(box.right - box.left, 200);
    const RECT c = clientOnScreen();
    struct Case {
        const char* name;
        POINT spot; // in the lagoon, x rightward and y upward from its corner
        int32_t hotSpot;
        const char16_t* tip;
        bool leaveWindow; // else the pointer moves onto the canvas
    };
    const Case cases[] = {
        {"a marking menu's button, left for the canvas", {55, 131}, 0, u"Tools | Views", false},
        {"the undo button, left for outside the window",
         {94, 16},
         TpSketchLagoon::kUndo,
         u"Undo (Ctrl+Z)",
         true},
    };
    auto visibleTip = [](const char16_t* text) -> HWND {
        HWND tip = FindWindowW(TOOLTIPS_CLASSW, text);
        return tip && IsWindowVisible(tip) ? tip : nullptr;
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        platX11FakeMotion(c.left + 500, c.top + 200);
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return lagoon->hoveredHotSpot() == TpSketchLagoon::kNone; }));
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return !visibleTip(k.tip); }));
        const POINT at{box.left + k.spot.x, box.bottom - 1 - k.spot.y};
        platX11FakeMotion(at.x, at.y);
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return lagoon->hoveredHotSpot() == k.hotSpot; }));

        // The tip as the display shows it, once it has its text on it.
        int light = 0, dark = 0, inside = 0;
        HWND tip = nullptr;
        const bool drawn = programX11::settleProgramUntil(
            [&] {
                tip = visibleTip(k.tip);
                if (!tip)
                    return false;
                const WindowPixels shown = programX11::screenPixelsOverWindow(tip);
                light = dark = inside = 0;
                for (int y = 2; y < shown.height - 2; ++y)
                    for (int x = 2; x < shown.width - 2; ++x) {
                        const int b = programX11::brightnessOf(shown.at(x, y));
                        light += b > 600;
                        dark += b < 200;
                        ++inside;
                    }
                return inside > 0 && light > inside / 2 && dark > 10 && dark < inside / 2;
            },
            10.0);
        ASSERT_TRUE(drawn) << "no tip with its text; light " << light << " dark " << dark
                           << " of " << inside;
        RECT r;
        GetWindowRect(tip, &r);
        EXPECT_GT(r.top, at.y) << "the tip is not below the pointer";
        EXPECT_LT(r.top, at.y + 40);
        EXPECT_LE(r.left, at.x + 4);
        EXPECT_GT(r.right, at.x);
        EXPECT_LE(r.right - r.left, 200 + 16) << "a tip wider than its wrapping width";
        if (const char* shot = std::getenv("QMW_SHOT"))
            platSnapshotWindowToPng(tip, shot);

        if (k.leaveWindow)
            platX11FakeMotion(c.right + 200, c.bottom + 100);
        else
            platX11FakeMotion(c.left + 500, c.top + 200);
        EXPECT_TRUE(programX11::settleProgramUntil([&] { return !visibleTip(k.tip); }))
            << "the tip stayed";
        EXPECT_EQ(lagoon->hoveredHotSpot(), TpSketchLagoon::kNone);
    }
    EXPECT_FALSE(document()->isModified()) << "hovering the lagoon changed the picture";
}

// A faint brush is hard to see under the pen: hovering shows its size as a
// black ring round a white one, and the rings go when the pointer leaves.
TEST_P(MainWindowX11, FaintBrushShowsItsOutlineWhileHovering) {
    start(1000, 700);
    chord({VK_CONTROL, 'N'});
    ASSERT_NE(document(), nullptr);
    TpBrushParameters brush = currentBrushParameters();
    brush.minRadius = brush.maxRadius = 20.0f;
    brush.minOpacity = brush.maxOpacity = 0.05f;
    brush.spacingBias = 1.0f;
    brush.paintOpacity = 1.0f;
    brush.smear = false;
    brush.useMarkerBlend = false;
    setCurrentBrushParameters(brush);
    setCurrentPaintColor(ktColor(0.0f, 0.0f, 0.0f, 1.0f));
    const CanvasTransform* view = thePaintManager().getStackTransform(PaintManager::kCurrent);
    const float radius = 20.0f * (view ? view->sx : 1.0f);
    // Dark pixels on the ring's circle and well inside it.
    auto darkAround = [&](const WindowPixels& shown, int cx, int cy, int& onRing, int& inside) {
        onRing = inside = 0;
        const int reach = static_cast<int>(radius) + 4;
        for (int y = cy - reach; y <= cy + reach; ++y)
            for (int x = cx - reach; x <= cx + reach; ++x) {
                const uint32_t p = rgb(shown.at(x, y));
                const bool dark = (p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF) < 200;
                const float d = std::hypot(float(x - cx), float(y - cy));
                if (dark && d >= radius - 1.5f && d <= radius + 2.5f)
                    ++onRing;
                if (dark && d < radius - 4.0f)
                    ++inside;
            }
    };
    const RECT c = clientOnScreen();
    platX11FakeMotion(c.left + 400, c.top + 300);
    settle(4);
    platX11FakeMotion(c.left + 402, c.top + 300);
    programX11::settleProgramUntil([&] {
        int ring = 0, in = 0;
        darkAround(clientPixels(window_), 402, 300, ring, in);
        return ring > static_cast<int>(3.0f * radius);
    });
    if (const char* shot = std::getenv("QMW_SHOT"))
        platSnapshotWindowToPng(window_, shot);
    int onRing = 0, inside = 0;
    darkAround(clientPixels(window_), 402, 300, onRing, inside);
    // Most of the circle is drawn; the faint dab inside stays light.
    EXPECT_GT(onRing, static_cast<int>(3.0f * radius)) << "no ring round the pointer";
    EXPECT_EQ(inside, 0);

    platX11FakeMotion(c.right + 200, c.bottom + 100);
    EXPECT_TRUE(programX11::settleProgramUntil([&] {
        darkAround(clientPixels(window_), 402, 300, onRing, inside);
        return onRing == 0;
    })) << "the ring stayed";
    EXPECT_EQ(document()->isModified(), false) << "a hover changed the picture";
}

// A faint brush's rings go with the pen while it draws: pressed where it
// hovered, the rings leave that place, and each point the drag reaches, once
// the paint laid up to it is shown, gets them round it (a pixel right of
// and above the hover place: a stroke's point has no half-zoom term); the
// place they left keeps none.
TEST_P(MainWindowX11, FaintBrushOutlineFollowsTheStroke) {
    start(1000, 700);
    chord({VK_CONTROL, 'N'});
    ASSERT_NE(document(), nullptr);
    TpBrushParameters brush = currentBrushParameters();
    brush.minRadius = brush.maxRadius = 20.0f;
    brush.minOpacity = brush.maxOpacity = 0.05f;
    brush.spacingBias = 1.0f;
    brush.paintOpacity = 1.0f;
    brush.smear = false;
    brush.useMarkerBlend = false;
    setCurrentBrushParameters(brush);
    setCurrentPaintColor(ktColor(0.0f, 0.0f, 0.0f, 1.0f));
    const CanvasTransform* view = thePaintManager().getStackTransform(PaintManager::kCurrent);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->sx, 1.0f) << "the places below are those of zoom 1";
    constexpr float kRadius = 20.0f;
    // Dark pixels on the ring's circle about a centre.
    auto ringAround = [&](const WindowPixels& shown, int cx, int cy) {
        int onRing = 0;
        const int reach = static_cast<int>(kRadius) + 4;
        for (int y = cy - reach; y <= cy + reach; ++y)
            for (int x = cx - reach; x <= cx + reach; ++x) {
                const uint32_t p = rgb(shown.at(x, y));
                const bool dark = (p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF) < 200;
                const float d = std::hypot(float(x - cx), float(y - cy));
                onRing += dark && d >= kRadius - 1.5f && d <= kRadius + 2.5f;
            }
        return onRing;
    };
    const int drawn = static_cast<int>(3.0f * kRadius);
    const RECT c = clientOnScreen();
    const int row = 300, down = 402;
    platX11FakeMotion(c.left + 400, c.top + row);
    settle(4);
    platX11FakeMotion(c.left + down, c.top + row);
    ASSERT_TRUE(programX11::settleProgramUntil(
        [&] { return ringAround(clientPixels(window_), down, row) > drawn; }))
        << "no ring round the hovering pointer";
    platX11FakeButton(1, true);
    EXPECT_TRUE(programX11::settleProgramUntil(
        [&] { return ringAround(clientPixels(window_), down, row) == 0; }))
        << "the hover rings stayed under the pressed pen";
    // A mouse presses at full pressure: the stroke's first sample waits for
    // the second (the start taper), so it is placed, with its rings, only
    // then.
    platX11FakeMotion(c.left + 404, c.top + row);
    settle(4);
    EXPECT_EQ(ringAround(clientPixels(window_), 405, row - 1), 0) << "rings round a held sample";
    struct Step {
        int x;
        bool clearOfDown; // far enough that no ring may show round the down point
    };
    const Step steps[] = {{410, false}, {420, false}, {450, true}, {500, true}, {560, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.x);
        platX11FakeMotion(c.left + s.x, c.top + row);
        EXPECT_TRUE(programX11::settleProgramUntil(
            [&] { return ringAround(clientPixels(window_), s.x + 1, row - 1) > drawn; }))
            << "no ring round the drawing pen";
        if (s.clearOfDown) {
            EXPECT_EQ(ringAround(clientPixels(window_), down, row), 0)
                << "a ring stayed where the stroke began";
        }
    }
    if (const char* shot = std::getenv("QMW_SHOT"))
        platSnapshotWindowToPng(window_, shot);
    platX11FakeButton(1, false);
    settle(10);
    EXPECT_TRUE(document()->isModified()) << "the stroke painted nothing";
}

// The crop tool's button stays beside its selection when the canvas moves
// under a lent pan/zoom tool (Space held): after the drag the button shows
// where the selection's corner went, and no longer where it was.
TEST_P(MainWindowX11, CropButtonFollowsTheCanvasPannedUnderIt) {
    start(1000, 700);
    chord({VK_CONTROL, 'N'});
    ASSERT_NE(document(), nullptr);
    TpSketchToolManager& tools = TpSketchToolManager::instance();
    ASSERT_NE(toolServices().executeCommand, nullptr);
    toolServices().executeCommand(540);
    ASSERT_TRUE(programX11::settleProgramUntil([&] { return tools.isCurrentTool(16); }));
    auto* crop = dynamic_cast<TpRectCrop*>(tools.findTool(16));
    ASSERT_NE(crop, nullptr);
    const RECT c = clientOnScreen();
    std::vector<POINT> corners;
    for (int i = 0; i <= 16; ++i)
        corners.push_back(POINT{250 + 200 * i / 16, 330 + 100 * i / 16});
    drag(corners);
    ASSERT_TRUE(programX11::settleProgramUntil([&] { return crop->hasCropSelection(); }));
    ilImage* button = crop->buttonImage();
    ASSERT_NE(button, nullptr);
    const int w = button->getWidth(), h = button->getHeight();
    TpSketchViewController* view = TpSketchViewController::current();
    ASSERT_NE(view, nullptr);
    // The button's top-left pixel in the client area (view rows count up).
    auto buttonTopLeft = [&] {
        return POINT{crop->buttonX(), view->viewHeight() - crop->buttonY() - h};
    };
    // The pointer rests away from the selection, its puck and the button.
    const POINT rest{200, 560};
    platX11FakeMotion(c.left + rest.x, c.top + rest.y);
    settle(8);
    const POINT before = buttonTopLeft();
    WindowPixels shownBefore = clientPixels(window_);
    auto block = [&](const WindowPixels& shown, POINT at) {
        std::vector<uint32_t> pixels;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels.push_back(rgb(shown.at(at.x + x, at.y + y)));
        return pixels;
    };
    const std::vector<uint32_t> pictured = block(shownBefore, before);
    int white = 0;
    for (uint32_t p : pictured)
        white += p == 0xFFFFFFu;
    ASSERT_LT(white, w * h / 2) << "no button beside the selection";

    // Space lends the pan/zoom tool; a drag from its puck's ring moves the
    // canvas 120 pixels to the right.
    platX11FakeKey(VK_SPACE, true);
    ASSERT_TRUE(programX11::settleProgramUntil([&] { return tools.isTemporaryTool(5); }));
    settle(8);
    std::vector<POINT> pan;
    for (int i = 0; i <= 12; ++i)
        pan.push_back(POINT{rest.x + 50 + 10 * i, rest.y});
    drag(pan);
    platX11FakeKey(VK_SPACE, false);
    ASSERT_TRUE(programX11::settleProgramUntil([&] { return !tools.isTemporaryTool(5); }));
    platX11FakeMotion(c.left + rest.x, c.top + rest.y + 60);
    settle(8);
    const WindowPixels shownAfter = clientPixels(window_);
    EXPECT_TRUE(block(shownAfter, before) != pictured) << "the button stayed where it was";
    bool found = false;
    for (int dy = -3; dy <= 3 && !found; ++dy)
        for (int dx = 110; dx <= 130 && !found; ++dx)
            found = block(shownAfter, POINT{before.x + dx, before.y + dy}) == pictured;
    EXPECT_TRUE(found) << "no button where the selection's corner went";
    if (const char* shot = std::getenv("QMW_SHOT"))
        platSnapshotWindowToPng(window_, shot);
}

// Image > Invert turns a grey stroke on a transparent layer into its
// inverse, keeping its coverage: grey 32 at full coverage becomes 223.
TEST_P(MainWindowX11, InvertKeepsTheStrokesCoverage) {
    start(1000, 700);
    chord({VK_CONTROL, 'N'});
    ASSERT_NE(document(), nullptr);
    // A soft-edged brush: covered in the middle, partly covered at the
    // edges.
    TpBrushParameters brush = currentBrushParameters();
    brush.minRadius = 3.0f;
    brush.maxRadius = 8.0f;
    brush.minOpacity = brush.maxOpacity = 1.0f;
    setCurrentBrushParameters(brush);
    setCurrentPaintColor(ktColor(32.0f / 255.0f, 32.0f / 255.0f, 32.0f / 255.0f, 1.0f));
    // The brush, whatever tool the settings of an earlier run chose.
    TpSketchToolManager::instance().setCurrentTool(TpToolId::kBrush);
    drag({{200, 303}, {300, 303}, {400, 303}, {500, 303}, {600, 303}});
    ilImage* layer = thePaintManager().getCurrentLayerImage(PaintManager::kCurrent);
    ASSERT_NE(layer, nullptr);
    const ImageBox box = imageDataBounds(layer);
    ASSERT_FALSE(box.isEmpty());
    std::vector<uint8_t> before(size_t(box.nx) * size_t(box.ny) * 4);
    layer->readRegion(box.x, box.y, 0, box.nx, box.ny, 1, before.data(), box.x, box.y, 0, box.nx,
                      box.ny, 1, nullptr);

    SendMessageW(window_, WM_COMMAND, TpSketchMenuIds::kInvert, 0);
    settle(10);
    std::vector<uint8_t> after(before.size());
    layer = thePaintManager().getCurrentLayerImage(PaintManager::kCurrent);
    layer->readRegion(box.x, box.y, 0, box.nx, box.ny, 1, after.data(), box.x, box.y, 0, box.nx,
                      box.ny, 1, nullptr);
    int opaque = 0, wrong = 0;
    std::string firstWrong;
    for (size_t i = 0; i < before.size(); i += 4) {
        const int a = before[i + 3];
        if (a == 0)
            continue;
        opaque += a == 255;
        const int want = (223 * a + 127) / 255;
        if (after[i + 3] != a || std::abs(int(after[i]) - want) > 2 ||
            (a == 255 && after[i] != 223)) {
            if (++wrong == 1)
                firstWrong = "grey " + std::to_string(before[i]) + " alpha " + std::to_string(a) +
                             " became grey " + std::to_string(after[i]) + " alpha " +
                             std::to_string(after[i + 3]);
        }
    }
    EXPECT_GT(opaque, 0) << "the stroke has no fully covered pixel";
    EXPECT_EQ(wrong, 0) << firstWrong;
    // On the screen, over the white paper, the middle of the stroke.
    const WindowPixels shown = clientPixels(window_);
    EXPECT_EQ(rgb(shown.at(400, 303)), 0xDFDFDFu);
}

// The box lies centred on the main window, and what the display shows
// where it is must be the box.
void expectCentredAndUncovered(HWND main, HWND box, const char* covered) {
    settle(5);
    RECT frame, own;
    GetWindowRect(main, &frame);
    GetWindowRect(box, &own);
    EXPECT_NEAR((own.left + own.right) / 2, (frame.left + frame.right) / 2, 2);
    EXPECT_NEAR((own.top + own.bottom) / 2, (frame.top + frame.bottom) / 2, 2);
    const WindowPixels drawn = programX11::storedPixelsOf(box);
    const WindowPixels onScreen = screenPixels(box);
    ASSERT_EQ(onScreen.pixels.size(), drawn.pixels.size());
    int differ = 0;
    for (size_t p = 0; p < drawn.pixels.size(); ++p)
        differ += rgb(drawn.pixels[p]) != rgb(onScreen.pixels[p]);
    EXPECT_EQ(differ, 0) << covered;
}

// The program's message boxes (task-modal, no owner named, as the update
// check's "Failed to check updates!") and those owned by the main window
// open above it, centred on it.
TEST_P(MainWindowX11, MessageBoxesOpenAboveTheMainWindow) {
    start(1000, 700);
    // Elsewhere on the screen than its middle, so that a box centred on
    // the screen is told apart.
    SetWindowPos(window_, nullptr, 40, 30, 900, 640, SWP_NOZORDER);
    settle(10);
    for (HWND owner : {static_cast<HWND>(nullptr), window_}) {
        SCOPED_TRACE(owner ? "owned" : "task-modal");
        bool seen = false;
        platSetDialogIdleHook([&](HWND box, uint32_t) {
            seen = true;
            expectCentredAndUncovered(window_, box, "the box lies under another window");
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        });
        MessageBoxW(owner, u"Failed to check updates!", u"Quillmere",
                    MB_OK | MB_ICONINFORMATION | (owner ? 0 : MB_TASKMODAL | MB_TOPMOST));
        platSetDialogIdleHook(nullptr);
        EXPECT_TRUE(seen);
    }
}

// The program's own dialogs open the same way: the About box and the
// update check's progress dialog lie centred on the main window and
// nothing covers them. The check goes to a host that cannot be found; it
// is cancelled, and a failure box that may come first is closed.
TEST_P(MainWindowX11, OwnDialogsOpenCentredAboveTheMainWindow) {
    start(1000, 700);
    SetWindowPos(window_, nullptr, 40, 30, 900, 640, SWP_NOZORDER);
    settle(10);
    const struct {
        int32_t command;
        uint32_t dialog;
        WPARAM close;
    } cases[] = {
        {TpSketchMenuIds::kAbout, 6000, IDOK},
        {TpSketchMenuIds::kCheckForUpdates, 6200, IDCANCEL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        bool seen = false;
        platSetDialogIdleHook([&](HWND box, uint32_t id) {
            if (id != c.dialog) {
                PostMessageW(box, WM_COMMAND, IDOK, 0);
                return;
            }
            if (seen)
                return;
            seen = true;
            expectCentredAndUncovered(window_, box, "the dialog lies under another window");
            PostMessageW(box, WM_COMMAND, c.close, 0);
        });
        SendMessageW(window_, WM_COMMAND, static_cast<WPARAM>(c.command), 0);
        platSetDialogIdleHook(nullptr);
        EXPECT_TRUE(seen) << "the dialog did not open";
    }
}

// A picture of the program's pack as straight ARGB pixels.
WindowPixels packPicture(const char16_t* name) {
    WindowPixels out;
    std::unique_ptr<Gdiplus::Bitmap> bitmap(loadImageFromResource(name, u"DATA", nullptr));
    if (!bitmap)
        return out;
    out.width = int(bitmap->GetWidth());
    out.height = int(bitmap->GetHeight());
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            Gdiplus::Color c;
            bitmap->GetPixel(x, y, &c);
            out.pixels.push_back(c.GetValue());
        }
    return out;
}

// Whether the picture, laid over the background colour, shows somewhere in
// `shown` (each channel within 2 of what the blend gives).
bool showsPicture(const WindowPixels& shown, const WindowPixels& picture, uint32_t background) {
    std::vector<uint32_t> want(picture.pixels.size());
    for (size_t i = 0; i < want.size(); ++i) {
        const uint32_t p = picture.pixels[i];
        const uint32_t a = p >> 24;
        uint32_t v = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t c = (p >> shift) & 0xFF, b = (background >> shift) & 0xFF;
            v |= ((c * a + b * (255 - a) + 127) / 255) << shift;
        }
        want[i] = v;
    }
    auto close = [](uint32_t a, uint32_t b) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2)
                return false;
        return true;
    };
    for (int top = 0; top + picture.height <= shown.height; ++top)
        for (int left = 0; left + picture.width <= shown.width; ++left) {
            bool all = true;
            for (int y = 0; y < picture.height && all; ++y)
                for (int x = 0; x < picture.width && all; ++x)
                    all = close(shown.at(left + x, top + y),
                                want[size_t(y) * size_t(picture.width) + size_t(x)]);
            if (all)
                return true;
        }
    return false;
}

// A message box shows the icon of its kind, drawn from the program's
// pictures, and no other; a box without a kind shows none.
TEST_P(MainWindowX11, MessageBoxesShowTheIconOfTheirKind) {
    start(1000, 700);
    const struct {
        UINT style;
        const char16_t* picture;
    } kinds[] = {
        {MB_ICONWARNING, u"system_icon_warning.png"},
        {MB_ICONERROR, u"system_icon_error.png"},
        {MB_ICONQUESTION, u"system_icon_question.png"},
        {MB_ICONINFORMATION, u"system_icon_information.png"},
        {0, nullptr},
    };
    std::vector<WindowPixels> pictures;
    for (const auto& kind : kinds)
        if (kind.picture) {
            pictures.push_back(packPicture(kind.picture));
            ASSERT_EQ(pictures.back().width, 32) << platToUtf8(kind.picture);
        }
    const uint32_t face = GetSysColor(COLOR_BTNFACE);
    const uint32_t background = ((face & 0xFF) << 16) | (face & 0xFF00) | ((face >> 16) & 0xFF);
    for (size_t k = 0; k < std::size(kinds); ++k) {
        SCOPED_TRACE(kinds[k].picture ? platToUtf8(kinds[k].picture) : std::string("no icon"));
        WindowPixels shown;
        platSetDialogIdleHook([&](HWND box, uint32_t) {
            settle(5);
            shown = screenPixels(box);
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        });
        MessageBoxW(window_, u"The brush could not be loaded.", u"Quillmere",
                    MB_OK | kinds[k].style);
        platSetDialogIdleHook(nullptr);
        ASSERT_GT(shown.width, 0) << "the box did not show";
        for (size_t p = 0; p < pictures.size(); ++p)
            EXPECT_EQ(showsPicture(shown, pictures[p], background), p == k)
                << "picture " << platToUtf8(kinds[p].picture);
    }
}

// A question's buttons answer to their letters: N for No, Y for Yes.
TEST_P(MainWindowX11, MessageBoxButtonsAnswerToTheirLetters) {
    start(1000, 700);
    for (const auto& [letter, answer] : {std::pair{UINT('N'), IDNO}, std::pair{UINT('Y'), IDYES}}) {
        SCOPED_TRACE(std::string(1, char(letter)));
        platSetDialogIdleHook([&, letter = letter](HWND, uint32_t) {
            settle(5);
            platX11FakeKey(letter, true);
            platX11FakeKey(letter, false);
        });
        EXPECT_EQ(MessageBoxW(window_, u"Do you want to save the changes?", u"Quillmere",
                              MB_YESNOCANCEL | MB_ICONQUESTION),
                  answer);
        platSetDialogIdleHook(nullptr);
    }
}

// After File > New the title names the new, untitled picture.
TEST_P(MainWindowX11, TitleFollowsFileNew) {
    start(1000, 700);
    const std::string path = folder_ + "/named.png";
    ASSERT_TRUE(writePattern(path, 200, 100));
    openByRule(path);
    auto title = [&] {
        char16_t text[256] = {};
        GetWindowTextW(window_, text, 256);
        return std::string(platToUtf8(text));
    };
    EXPECT_NE(title().find("named.png"), std::string::npos) << title();
    chord({VK_CONTROL, 'N'});
    EXPECT_EQ(title().find("named.png"), std::string::npos) << title();
    EXPECT_NE(title().find("Untitled"), std::string::npos) << title();
}

// Started as a user starts it, the main window lies inside its monitor's
// work area.
TEST_P(MainWindowX11, OpensInsideTheWorkArea) {
    start(0, 0);
    RECT frame;
    GetWindowRect(window_, &frame);
    HMONITOR monitor = MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetMonitorInfoW(monitor, &info));
    EXPECT_GE(frame.left, info.rcWork.left)
        << frame.left << "," << frame.top << "," << frame.right << "," << frame.bottom << " work "
        << info.rcWork.right << "x" << info.rcWork.bottom;
    EXPECT_GE(frame.top, info.rcWork.top);
    EXPECT_LE(frame.right, info.rcWork.right);
    EXPECT_LE(frame.bottom, info.rcWork.bottom)
        << frame.left << "," << frame.top << "," << frame.right << "," << frame.bottom << " work "
        << info.rcWork.right << "x" << info.rcWork.bottom;
    // The screen shows all of it: its bottom-right corner is its own.
    const WindowPixels shown = screenPixels(window_);
    EXPECT_EQ(shown.width, frame.right - frame.left);
    EXPECT_EQ(shown.height, frame.bottom - frame.top);
}

INSTANTIATE_TEST_SUITE_P(Paths, MainWindowX11, ::testing::Values(true, false), pathName);

// Where File > Open's chooser starts, shown by what "./pick.png" typed into
// it opens: every folder below holds a pick.png of its own colour.
struct ChooserFolder {
    const char* name;
    uint32_t colour;
};
constexpr ChooserFolder kChooserFolders[] = {
    {"Pictures", 0xFFD03020u}, {"a", 0xFF20A040u}, {"b", 0xFF2040C0u}, {"work", 0xFF707070u}};

uint32_t chooserColourOf(const std::string& folder) {
    for (const ChooserFolder& f : kChooserFolders)
        if (folder == f.name)
            return f.colour;
    return 0;
}

// What the user does before the chooser is opened again.
enum class BeforeOpen { TypedPath, FromRecentFiles, NewPicture };

struct ChooserStep {
    BeforeOpen action;
    const char* folder; // the picture's folder, for a path or a recent file
};

struct ChooserCase {
    const char* name;
    std::vector<ChooserStep> before;
    const char* startsIn;
};

// The chooser starts in the folder of the open picture, else in the folder
// last chosen, else in the user's pictures folder (xdg-user-dirs), never in
// the folder the program was started from. A session, so that the user's
// folders are read afresh by a process started with them.
TEST(MainWindowX11ChooserSession,
     StartsInTheOpenPicturesFolderElseTheLastChosenElseTheUsersPictures) {
    const char* root = std::getenv("CHOOSER_ROOT");
    if (!root)
        GTEST_SKIP() << "only as the session of the chooser's start folder test";
    const std::string home = root;
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qchooser"));
    for (const ChooserFolder& f : kChooserFolders) {
        std::filesystem::create_directories(home + "/" + f.name);
        ASSERT_TRUE(writePng(home + "/" + f.name + "/pick.png", 200, 200,
                             std::vector<uint32_t>(200 * 200, f.colour)));
    }
    // Started from a folder that holds a pick.png too.
    ASSERT_EQ(::chdir((home + "/work").c_str()), 0);
    ASSERT_NO_FATAL_FAILURE(program.launch());
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
    TpWinSketchWindowController& controller = program.controller();
    auto openedFrom = [&](const std::string& folder) {
        const TpSketchDocument* document = controller.document();
        return document &&
               std::string(document->path().string().asUTF8()) == home + "/" + folder + "/pick.png";
    };
    // The middle of the canvas as the screen shows it, once it shows one
    // colour throughout.
    auto centreShows = [&](uint32_t colour) {
        auto* view = dynamic_cast<TpWinSketchViewController*>(TpSketchViewController::current());
        if (!view || !view->window())
            return false;
        const POINT c = programX11::clientCentreOnScreen(view->window()->getHwnd());
        const WindowPixels shown =
            programX11::screenPixelsOver(RECT{c.x - 20, c.y - 20, c.x + 20, c.y + 20});
        if (shown.width != 40 || shown.height != 40)
            return false;
        for (int y = 0; y < shown.height; ++y)
            for (int x = 0; x < shown.width; ++x)
                if (rgb(shown.at(x, y)) != rgb(colour))
                    return false;
        return true;
    };
    auto openThrough = [&](const std::string& typed) {
        return withChooser({VK_CONTROL, 'O'},
                           strokesOf(typed) + std::vector<ChooserKey>{kPause, key(VK_RETURN)});
    };

    const ChooserCase cases[] = {
        {"nothing opened or chosen yet: the user's pictures", {}, "Pictures"},
        {"the open picture's folder before the one last chosen",
         {{BeforeOpen::TypedPath, "a"},
          {BeforeOpen::TypedPath, "b"},
          {BeforeOpen::FromRecentFiles, "a"}},
         "a"},
        {"a new picture: the folder last chosen, not the last picture's",
         {{BeforeOpen::FromRecentFiles, "b"}, {BeforeOpen::NewPicture, nullptr}},
         "a"},
    };
    for (const ChooserCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const ChooserStep& step : c.before) {
            switch (step.action) {
            case BeforeOpen::TypedPath:
                ASSERT_TRUE(openThrough(home + "/" + step.folder + "/pick.png"))
                    << "the chooser took no keys or did not go";
                break;
            case BeforeOpen::FromRecentFiles: {
                const std::vector<ktString::IString>& recent = controller.recentFiles();
                const std::string path = home + "/" + step.folder + "/pick.png";
                size_t index = 0;
                while (index < recent.size() && std::string(recent[index].asUTF8()) != path)
                    ++index;
                ASSERT_LT(index, recent.size()) << path << " is no recent file";
                PostMessageW(window, WM_COMMAND,
                             WPARAM(TpSketchMenuIds::kRecentFirst + int32_t(index)), 0);
                break;
            }
            case BeforeOpen::NewPicture:
                chord({VK_CONTROL, 'N'});
                break;
            }
            const bool opened = programX11::settleProgramUntil(
                [&] {
                    const TpSketchDocument* document = controller.document();
                    return step.folder ? openedFrom(step.folder)
                                       : document && document->path().isEmpty();
                },
                20.0);
            ASSERT_TRUE(opened) << "the picture before the chooser never opened";
        }
        ASSERT_TRUE(openThrough("./pick.png")) << "the chooser took no keys or did not go";
        EXPECT_TRUE(programX11::settleProgramUntil([&] { return openedFrom(c.startsIn); }, 20.0))
            << "the chooser did not start in " << c.startsIn << "; the picture is "
            << (controller.document() ? controller.document()->path().string().asUTF8() : "none");
        EXPECT_TRUE(programX11::settleProgramUntil([&] {
            return centreShows(chooserColourOf(c.startsIn));
        })) << "the canvas does not show "
            << c.startsIn << "'s picture";
    }
    program.stop();
}

TEST(MainWindowX11Chooser, StartsInTheOpenPicturesFolderElseTheLastChosenElseTheUsersPictures) {
    ASSERT_STREQ(platWindowBackendName(), "x11") << "this test needs an X display";
    char pattern[] = "/tmp/qchooserhome-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string home = pattern;
    std::filesystem::create_directories(home + "/config");
    {
        std::ofstream dirs(home + "/config/user-dirs.dirs");
        dirs << "XDG_PICTURES_DIR=\"" << home << "/Pictures\"\n";
    }
    PlatformTestSupport::HelperProcess session(
        "MainWindowX11ChooserSession."
        "StartsInTheOpenPicturesFolderElseTheLastChosenElseTheUsersPictures",
        {"CHOOSER_ROOT=" + home, "XDG_CONFIG_HOME=" + home + "/config"});
    ASSERT_TRUE(session.started());
    EXPECT_TRUE(session.finish()) << session.output();
    EXPECT_NE(session.output().find("[  PASSED  ] 1 test"), std::string::npos) << session.output();
    if (!::testing::Test::HasFailure())
        std::filesystem::remove_all(home);
}

} // namespace mainwindow
