// A painter's whole session on a screen of 1600 x 1000, on both canvas
// paths (OpenGL and DIB): the program starts on an empty data folder, and
// everything after that goes through what a painter touches — keys, clicks
// and drags through XTest, strokes of a pen (pressure and tilt rising and
// falling) through the pen injection source, the menus, the dialogs and the
// file chooser. The test finds the program's windows through the window
// system and reads only the screen's pixels and the files it saved; at each
// step it keeps a picture of the screen for the README's tour.
#include "Application/Shell/Program/tests/x11/PainterSessionX11Support.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Application/FileIO/ktLayeredDocument.h"
#include "Application/FileIO/ktLayeredTiff.h"
#include "Application/FileIO/ktPsdFormat.h"

#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Dialogs/FileDialogs.h"
#include "Components/Platform/Imaging/Gdiplus.h"
#include "Components/Platform/Input/PenTestHooks.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Menus.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/Platform/tests/HelperProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

// Named, not anonymous: the other session tests of this program have
// helpers of the same names.
namespace painterSession {

namespace fs = std::filesystem;
using programX11::WindowPixels;

constexpr int kScreenWidth = 1600;
constexpr int kScreenHeight = 1000;

// Menu and dialog facts of the program, as its resources give them.
constexpr UINT kColorEditorItem = 33054;
constexpr UINT kSymmetryXItem = 33044;
constexpr int kColorWheel = 1001;
constexpr int kColorSwatch = 1002;
constexpr int kCanvasWidthField = 1003;
constexpr int kCanvasHeightField = 1005;
constexpr int kTextEdit = 1018;
constexpr int kHueSlider = 7710;
constexpr int kHueField = 7711;

void settle(int turns = 8) {
    programX11::settleProgram(turns);
}

bool isWhite(uint32_t p) {
    return (p & 0xFFFFFF) == 0xFFFFFF;
}
// Paint of the chosen blue, full or over white at a soft edge.
bool isBlueInk(uint32_t p) {
    return blue(p) > 120 && blue(p) > std::max(red(p), green(p)) + 60;
}
// Ink of any colour: clearly darker or more coloured than white.
bool isInk(uint32_t p) {
    return programX11::brightnessOf(p) < 3 * 255 - 90;
}

WindowPixels screen() {
    platSyncDisplay();
    return programX11::screenPixelsOver(RECT{0, 0, kScreenWidth, kScreenHeight});
}

uint32_t at(const WindowPixels& s, POINT p) {
    return s.at(int(p.x), int(p.y));
}

// How many pixels inside the box pass the test.
int countIn(const WindowPixels& s, const RECT& box, bool (*test)(uint32_t)) {
    return programX11::countWithin(s, int(box.left), int(box.top), int(box.right), int(box.bottom),
                                   test);
}

// How many pixels inside the box differ between two pictures.
int changedIn(const WindowPixels& a, const WindowPixels& b, const RECT& box) {
    return programX11::changedPixels(a, b, RECT{0, 0, 0, 0}, box, true);
}

// The white canvas on the screen: the run of white pixels through the
// client area's middle, across and down.
RECT canvasBox(const WindowPixels& s, const RECT& client) {
    const int cx = (client.left + client.right) / 2, cy = (client.top + client.bottom) / 2;
    RECT box{cx, cy, cx, cy};
    while (box.left > client.left && isWhite(s.at(box.left - 1, cy)))
        --box.left;
    while (box.right < client.right && isWhite(s.at(box.right, cy)))
        ++box.right;
    while (box.top > client.top && isWhite(s.at(cx, box.top - 1)))
        --box.top;
    while (box.bottom < client.bottom && isWhite(s.at(cx, box.bottom)))
        ++box.bottom;
    return box;
}

// ---------------------------------------------------------------------------
// The tour: a picture of the screen at each step, halved, as PNG.

bool savePng(const std::string& path, const std::vector<uint32_t>& argb, int w, int h) {
    std::vector<uint32_t> pixels = argb;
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
            const std::string temporary = path + ".part";
            const std::u16string wide(temporary.begin(), temporary.end());
            if (bitmap.Save(wide.c_str(), &codecs[i].Clsid) != Gdiplus::Ok)
                return false;
            std::error_code error;
            fs::rename(temporary, path, error);
            return !error;
        }
    return false;
}

void Tour::begin(const std::string& fallback) {
    const char* chosen = std::getenv("PAINTER_TOUR_DIR");
    folder_ = chosen && *chosen ? chosen : fallback + "/tour";
    fs::create_directories(folder_);
}

void Tour::picture(const char* name, const RECT& box) {
    // Only the box is read: the screen's size is the session's.
    platSyncDisplay();
    const WindowPixels s = programX11::screenPixelsOver(box);
    const int w = int(box.right - box.left) / 2, h = int(box.bottom - box.top) / 2;
    std::vector<uint32_t> out(size_t(w) * size_t(h));
    // Through plain pointers, two screen rows at a time: test code is
    // built without optimisation.
    for (int y = 0; y < h; ++y) {
        const uint32_t* upper =
            s.pixels.data() + size_t(2 * y) * size_t(s.width);
        const uint32_t* lower = upper + s.width;
        uint32_t* to = out.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
            const uint32_t block[4] = {upper[2 * x], upper[2 * x + 1], lower[2 * x],
                                       lower[2 * x + 1]};
            int r = 0, g = 0, b = 0;
            for (const uint32_t p : block) {
                r += red(p);
                g += green(p);
                b += blue(p);
            }
            to[x] =
                0xFF000000u | uint32_t(r / 4) << 16 | uint32_t(g / 4) << 8 | uint32_t(b / 4);
        }
    }
    char file[96];
    std::snprintf(file, sizeof file, "%02d-%s.png", ++count_, name);
    EXPECT_TRUE(savePng(folder_ + "/" + file, out, w, h)) << file;
}

// ---------------------------------------------------------------------------
// The pen.

// A stroke of the pen through the points: it comes near and hovers, touches
// and moves with the points' pressure and tilt, lifts and leaves.
void penStroke(int device, const std::vector<PenPoint>& points, bool eraser) {
    const PenPoint& first = points.front();
    platInjectPenProximity(device, true, first.x - 3, first.y);
    settle(2);
    platInjectPen(device, first.x - 1, first.y, 0, 0, 0, 0, eraser);
    settle(2);
    for (const PenPoint& p : points) {
        platInjectPen(device, p.x, p.y, p.pressure, p.tiltX, p.tiltY, kPlatPenTip, eraser);
        programX11::pumpProgram();
    }
    const PenPoint& last = points.back();
    platInjectPen(device, last.x, last.y, 0, 0, 0, 0, eraser);
    settle(2);
    platInjectPenProximity(device, false, last.x, last.y);
    settle(6);
}

// A straight stroke whose pressure and tilt rise to the middle and fall
// again; `wobble` pixels of zigzag across its way.
std::vector<PenPoint> swell(POINT from, POINT to, int steps, double wobble) {
    std::vector<PenPoint> points;
    const double length = std::hypot(double(to.x - from.x), double(to.y - from.y));
    const double nx = -(to.y - from.y) / length, ny = (to.x - from.x) / length;
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        const double rise = std::sin(t * M_PI);
        const double side = wobble * ((i % 8) < 4 ? 1.0 : -1.0);
        points.push_back({from.x + (to.x - from.x) * t + nx * side,
                          from.y + (to.y - from.y) * t + ny * side, int(120 + 900 * rise),
                          int(40 * rise) - 20, int(30 * rise)});
    }
    return points;
}

// A closed ring of the pen around the centre, at an even pressure.
std::vector<PenPoint> ring(POINT centre, double radius) {
    std::vector<PenPoint> points;
    for (int i = 0; i <= 100; ++i) {
        const double a = 2 * M_PI * i / 96; // a little past the start: closed
        points.push_back(
            {centre.x + radius * std::cos(a), centre.y + radius * std::sin(a), 900, 0, 0});
    }
    return points;
}

// ---------------------------------------------------------------------------
// The file chooser, typed into once it has the keyboard: one key a tick of
// a thread timer, which the chooser's wait keeps firing.

struct ChooserKey {
    UINT key = 0;
    bool shift = false;
    bool control = false;
};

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

std::vector<ChooserKey> gChooserKeys;
size_t gChooserNext = 0;
bool gChooserFocused = false;
int gChooserQuietTicks = 0;

void onChooserTimer(HWND, UINT, UINT_PTR id, DWORD) {
    if (!gChooserFocused) {
        gChooserFocused = platFileChooserHasFocus();
        return;
    }
    if (gChooserQuietTicks > 0) {
        --gChooserQuietTicks;
        return;
    }
    if (gChooserNext >= gChooserKeys.size()) {
        KillTimer(nullptr, id);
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

// The keys open a file chooser; the path is typed into it (replacing what
// its name field holds) and Enter pressed. True when all was typed.
bool throughChooser(std::initializer_list<UINT> keys, const std::string& path) {
    return throughChooserOpenedBy([&] { programX11::pressChord(keys); }, path);
}

bool throughChooserOpenedBy(const std::function<void()>& open, const std::string& path) {
    ChooserKey selectAll;
    selectAll.key = 'A';
    selectAll.control = true;
    ChooserKey enter;
    enter.key = VK_RETURN;
    gChooserKeys = {selectAll};
    for (const ChooserKey& k : strokesOf(path))
        gChooserKeys.push_back(k);
    gChooserKeys.push_back(ChooserKey{});
    gChooserKeys.push_back(enter);
    gChooserNext = 0;
    gChooserFocused = false;
    gChooserQuietTicks = 6;
    const UINT_PTR timer = SetTimer(nullptr, 0, 40, &onChooserTimer);
    open();
    settle();
    for (int i = 0; i < 300 && gChooserNext < gChooserKeys.size(); ++i)
        settle(2);
    KillTimer(nullptr, timer);
    settle();
    return gChooserFocused && gChooserNext >= gChooserKeys.size();
}

// ---------------------------------------------------------------------------
// Windows found through the window system.

struct Found {
    std::u16string caption;
    HWND window = nullptr;
};

BOOL findByCaption(HWND window, LPARAM data) {
    auto* found = reinterpret_cast<Found*>(data);
    char16_t text[64] = {};
    GetWindowTextW(window, text, 64);
    if (found->caption == text && IsWindowVisible(window)) {
        found->window = window;
        return FALSE;
    }
    return TRUE;
}

HWND shownWindowCalled(const std::u16string& caption) {
    Found found{caption};
    EnumWindows(&findByCaption, reinterpret_cast<LPARAM>(&found));
    return found.window;
}

struct FoundItem {
    int id;
    HWND window = nullptr;
};

BOOL findById(HWND window, LPARAM data) {
    auto* found = reinterpret_cast<FoundItem*>(data);
    if (GetDlgCtrlID(window) == found->id) {
        found->window = window;
        return FALSE;
    }
    return TRUE;
}

// A control of that id anywhere under the window (pages of a dialog are
// windows of their own).
HWND descendantWithId(HWND root, int id) {
    FoundItem found{id};
    EnumChildWindows(root, &findById, reinterpret_cast<LPARAM>(&found));
    return found.window;
}

void typeNumber(int value) {
    programX11::tapKey(VK_END);
    for (int i = 0; i < 8; ++i)
        programX11::tapKey(VK_BACK);
    for (char digit : std::to_string(value))
        programX11::tapKey(UINT(digit));
}

void dragInDialog(HWND dialog, POINT from, POINT to) {
    platX11FakeMotion(from.x, from.y);
    programX11::pumpDialogUntil(dialog, [] { return platThreadIdle(); }, 2.0);
    platX11FakeButton(1, true);
    // A window manager that watches the button lets the press through in
    // its own time.
    EXPECT_TRUE(programX11::pumpDialogUntil(
        dialog, [] { return GetAsyncKeyState(VK_LBUTTON) < 0; }, 20.0))
        << "the press in the dialog did not arrive";
    for (int i = 1; i <= 10; ++i) {
        platX11FakeMotion(from.x + (to.x - from.x) * i / 10, from.y + (to.y - from.y) * i / 10);
        programX11::pumpDialogUntil(dialog, [] { return platThreadIdle(); }, 2.0);
    }
    platX11FakeButton(1, false);
    programX11::pumpDialogUntil(dialog, [] { return GetAsyncKeyState(VK_LBUTTON) >= 0; }, 20.0);
}

// ---------------------------------------------------------------------------
// What the dialog hooks saw, read after their dialogs ended.

struct Seen {
    uint32_t canvasSizeTemplate = 0;
    bool hueDragged = false;
    std::u16string hueShown;
    bool textTyped = false;
    int saveQuestions = 0;
};
Seen seen;

// The session itself, in a process of its own on a screen of its own.
class Session {
public:
    void run(bool openGL);

private:
    void start(bool openGL);
    void newCanvas();
    void chooseBrush();
    void chooseColour();
    void pressureStrokes();
    void layerAndStroke();
    void symmetry();
    void ruler();
    void floodFill();
    void undoAndRedo();
    void hueSaturation();
    void textLayer();
    void saveAndReopen();
    void quitAnsweringTheQuestion();

    // The client area of the main window on the screen.
    RECT client() const {
        RECT c;
        GetClientRect(window_, &c);
        POINT origin{0, 0};
        ClientToScreen(window_, &origin);
        return RECT{origin.x, origin.y, origin.x + c.right, origin.y + c.bottom};
    }
    // The pointer rests in the canvas's lower right corner, away from every
    // stroke, so its hover dab stays out of the boxes compared.
    // It then waits until the canvas shows the same twice in a row: the
    // canvas is redrawn a little after the input that changed it.
    void park() {
        platX11FakeMotion(int(canvas_.right - 6), int(canvas_.bottom - 6));
        settle(6);
        WindowPixels last = screen();
        (void)programX11::settleProgramUntil(
            [&] {
                settle(10);
                const bool same = polled().pixels == last.pixels;
                std::swap(last, polled_);
                return same;
            },
            5.0);
    }
    // The box of the canvas a stroke from `from` to `to` may ink.
    static RECT around(POINT from, POINT to, int margin) {
        return RECT{std::min(from.x, to.x) - margin, std::min(from.y, to.y) - margin,
                    std::max(from.x, to.x) + margin, std::max(from.y, to.y) + margin};
    }
    POINT onCanvas(double fx, double fy) const {
        return POINT{LONG(canvas_.left + fx * (canvas_.right - canvas_.left)),
                     LONG(canvas_.top + fy * (canvas_.bottom - canvas_.top))};
    }
    // Pixels of the canvas that differ between two pictures, away from the
    // parked pointer (the brush's outline follows it).
    // With a tolerance, pixels whose channels all lie within it count as
    // the same.
    int changedOnCanvas(const WindowPixels& a, const WindowPixels& b, int tolerance = 0) const {
        int n = 0;
        for (int y = int(canvas_.top); y < int(canvas_.bottom); ++y)
            for (int x = int(canvas_.left); x < int(canvas_.right); ++x) {
                if (x >= canvas_.right - 140 && y >= canvas_.bottom - 140)
                    continue;
                const uint32_t p = a.at(x, y), q = b.at(x, y);
                n += std::abs(red(p) - red(q)) > tolerance ||
                     std::abs(green(p) - green(q)) > tolerance ||
                     std::abs(blue(p) - blue(q)) > tolerance;
            }
        return n;
    }
    // Where two pictures differ on the canvas, for a failure's message.
    std::string differences(const WindowPixels& a, const WindowPixels& b) const {
        RECT box{10000, 10000, -1, -1};
        const int n = changedOnCanvas(a, b);
        for (int y = int(canvas_.top); y < int(canvas_.bottom); ++y)
            for (int x = int(canvas_.left); x < int(canvas_.right); ++x)
                if ((x < canvas_.right - 140 || y < canvas_.bottom - 140) &&
                    a.at(x, y) != b.at(x, y)) {
                    box.left = std::min(box.left, LONG(x));
                    box.top = std::min(box.top, LONG(y));
                    box.right = std::max(box.right, LONG(x));
                    box.bottom = std::max(box.bottom, LONG(y));
                }
        std::string some;
        int listed = 0;
        for (int y = int(canvas_.top); y < int(canvas_.bottom) && listed < 12; ++y)
            for (int x = int(canvas_.left); x < int(canvas_.right) && listed < 12; ++x)
                if ((x < canvas_.right - 140 || y < canvas_.bottom - 140) &&
                    a.at(x, y) != b.at(x, y)) {
                    char line[64];
                    std::snprintf(line, sizeof line, " (%d,%d) %06x/%06x", x, y, a.at(x, y),
                                  b.at(x, y));
                    some += line;
                    ++listed;
                }
        return some + " " + std::to_string(n) + " pixels differ within (" +
               std::to_string(box.left) + "," + std::to_string(box.top) + ")-(" +
               std::to_string(box.right) + "," + std::to_string(box.bottom) + ")";
    }
    // Waits until the screen inside the box differs from `before`.
    bool waitForChangeIn(const WindowPixels& before, const RECT& box, double seconds = 8.0) {
        return programX11::settleProgramUntil([&] { return changedIn(before, polled(), box) > 0; },
                                              seconds);
    }
    // The screen as screen() reads it, into a picture kept by the session:
    // the waits read it many times a second, and a fresh picture of the
    // whole screen each time cost more than the read. Valid until the next
    // call.
    const WindowPixels& polled() {
        platSyncDisplay();
        programX11::readScreenPixelsOver(RECT{0, 0, kScreenWidth, kScreenHeight}, &polled_);
        return polled_;
    }

    programX11::ProgramSession program_;
    Tour tour_;
    HWND window_ = nullptr;
    RECT canvas_{};
    int pen_ = 0;
    std::string pictures_;
    WindowPixels afterStrokes_, afterLayer_, afterSymmetry_, afterRuler_, ringed_, afterFill_;
    WindowPixels saved_;
    WindowPixels polled_;
};

void Session::start(bool openGL) {
    // A folder of the session's own, kept when the program stops: what the
    // program saves at its end is read there.
    std::string made = "/tmp/qpainter-XXXXXX";
    ASSERT_NE(::mkdtemp(made.data()), nullptr);
    ASSERT_NO_FATAL_FAILURE(program_.prepareIn(made));
    const std::string& folder = program_.folder();
    // An empty configuration: the registry store too lives in the folder.
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    if (!openGL)
        unsetenv("KLV_DISABLE_ICD_CHECK");
    pictures_ = folder + "/pictures";
    fs::create_directories(pictures_);
    tour_.begin(folder);
    ASSERT_NO_FATAL_FAILURE(program_.launch());
    ASSERT_NO_FATAL_FAILURE(program_.findMainWindow(&window_));
    SetWindowPos(window_, nullptr, 0, 0, kScreenWidth, kScreenHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    settle(20);
    PlatPenDeviceSpec spec;
    spec.name = "Painter's pen";
    spec.pressureMax = 1023;
    pen_ = platDeclarePenDevice(spec);
    ASSERT_GT(pen_, 0);
    const RECT c = client();
    ASSERT_TRUE(programX11::settleProgramUntil(
        [&] { return countIn(polled(), c, &isWhite) > 10000; }, 10.0))
        << "the canvas never showed";
    tour_.picture("first-start", RECT{0, 0, kScreenWidth, kScreenHeight});
}

// File > New, then Image > Canvas Size to 2000 x 1500 and Fit to View: the
// white canvas shows at 4 : 3.
void Session::newCanvas() {
    ASSERT_TRUE(programX11::chooseMenuItem(window_, u"&File", u"&New\tCtrl+N"));
    settle(10);
    seen.canvasSizeTemplate = 0;
    platSetDialogIdleHook([](HWND dialog, uint32_t id) {
        if (!programX11::dialogShownBeforeItEnds(dialog)) {
            EndDialog(dialog, IDCANCEL);
            return;
        }
        seen.canvasSizeTemplate = id;
        // The keys reach a field only when the loop turns: each field is
        // typed into and read back before the focus moves on.
        for (const auto& [field, value] :
             {std::pair{kCanvasWidthField, 2000}, std::pair{kCanvasHeightField, 1500}}) {
            HWND edit = GetDlgItem(dialog, field);
            SetFocus(edit);
            typeNumber(value);
            const std::string digits = std::to_string(value);
            const std::u16string wanted(digits.begin(), digits.end());
            programX11::pumpDialogUntil(dialog, [&] {
                char16_t text[16] = {};
                GetWindowTextW(edit, text, 16);
                return std::u16string(text) == wanted;
            });
        }
        programX11::clickItemCentre(GetDlgItem(dialog, IDOK));
        platSyncDisplay();
    });
    ASSERT_TRUE(programX11::chooseMenuItem(window_, u"&Image", u"Canvas Si&ze..."));
    programX11::settleProgramUntil([] { return seen.canvasSizeTemplate != 0; }, 10.0);
    settle(10);
    platSetDialogIdleHook(nullptr);
    EXPECT_EQ(seen.canvasSizeTemplate, 2500u);
    programX11::pressChord({VK_CONTROL, '0'});
    const RECT c = client();
    ASSERT_TRUE(programX11::settleProgramUntil(
        [&] {
            const RECT box = canvasBox(polled(), c);
            const double w = double(box.right - box.left), h = double(box.bottom - box.top);
            return h > 300 && std::fabs(w / h - 4.0 / 3.0) < 0.02;
        },
        10.0))
        << "the canvas is not 4 : 3";
    canvas_ = canvasBox(screen(), c);
    park();
    tour_.picture("new-canvas", RECT{0, 0, kScreenWidth, kScreenHeight});
}

// The brush pane at the window's left shows the factory brushes two to a
// row under its two buttons, the current one on a light blue ground; a
// click on the paint brush (third row, right) makes it current.
void Session::chooseBrush() {
    HWND pane = WindowFromPoint(POINT{20, 240});
    ASSERT_NE(pane, nullptr);
    pane = GetAncestor(pane, GA_ROOT);
    ASSERT_NE(pane, window_) << "no brush pane at the window's left";
    RECT box;
    GetWindowRect(pane, &box);
    // Cells of 40 x 40 pixels from 58 pixels below the pane's top.
    auto cellCorner = [&](int row, int column) {
        return POINT{box.left + 10 + 40 * column, box.top + 66 + 40 * row};
    };
    auto chosen = [](uint32_t p) { return blue(p) > red(p) + 20 && blue(p) > 200; };
    const POINT pencil = cellCorner(0, 0), paintBrush = cellCorner(2, 1);
    ASSERT_TRUE(chosen(at(screen(), pencil))) << "the pencil is not the current brush";
    ASSERT_FALSE(chosen(at(screen(), paintBrush)));
    programX11::clickScreenPoint(paintBrush.x + 10, paintBrush.y + 10);
    ASSERT_TRUE(programX11::settleProgramUntil(
        [&] {
            const WindowPixels& s = polled();
            return chosen(at(s, paintBrush)) && !chosen(at(s, pencil));
        },
        8.0))
        << "the paint brush's cell does not show it chosen";
    tour_.picture("brush-pane", RECT{0, 0, 400, 400});
}

// Window > Color Editor, a click on the wheel's ring at 240 degrees: the
// swatch shows blue. The menu item closes the editor again.
void Session::chooseColour() {
    ASSERT_TRUE(programX11::chooseMenuItemById(window_, u"&Window", kColorEditorItem));
    HWND editor = nullptr;
    ASSERT_TRUE(programX11::settleProgramUntil(
        [&] { return (editor = shownWindowCalled(u"Colors")) != nullptr; }, 10.0));
    HWND wheel = GetDlgItem(editor, kColorWheel);
    HWND swatch = GetDlgItem(editor, kColorSwatch);
    ASSERT_TRUE(wheel && swatch);
    settle(10);
    const double a = 240.0 * M_PI / 180.0;
    POINT ringPoint{LONG(66 + 50 * std::cos(a)), LONG(66 - 50 * std::sin(a))};
    ClientToScreen(wheel, &ringPoint);
    programX11::clickScreenPoint(ringPoint.x, ringPoint.y);
    RECT swatchBox;
    GetWindowRect(swatch, &swatchBox);
    ASSERT_TRUE(programX11::settleProgramUntil(
        [&] {
            const WindowPixels& s = polled();
            return isBlueInk(at(s, POINT{swatchBox.left + 4, swatchBox.top + 4}));
        },
        8.0))
        << "the swatch does not show blue";
    RECT editorBox;
    GetWindowRect(editor, &editorBox);
    tour_.picture("colour-editor",
                  RECT{std::max(LONG(0), LONG(editorBox.left - 200)),
                       std::max(LONG(0), LONG(editorBox.top - 40)),
                       std::min(LONG(kScreenWidth), LONG(editorBox.right + 200)),
                       std::min(LONG(kScreenHeight), LONG(editorBox.bottom + 40))});
    ASSERT_TRUE(programX11::chooseMenuItemById(window_, u"&Window", kColorEditorItem));
    ASSERT_TRUE(programX11::settleProgramUntil([&] { return !IsWindowVisible(editor); }, 8.0));
    settle(10);
}

// Three strokes of the pen, pressure swelling to the middle: each inks its
// way in blue, heavier in the middle than near its ends.
void Session::pressureStrokes() {
    park();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("stroke " + std::to_string(i));
        const POINT from = onCanvas(0.15, 0.2 + 0.08 * i), to = onCanvas(0.55, 0.2 + 0.08 * i);
        const WindowPixels before = screen();
        penStroke(pen_, swell(from, to));
        park();
        ASSERT_TRUE(waitForChangeIn(before, around(from, to, 20)));
        const WindowPixels after = screen();
        const int length = int(to.x - from.x);
        auto inkAcross = [&](int x) {
            return countIn(after, RECT{x - 3, from.y - 30, x + 3, from.y + 30}, &isBlueInk);
        };
        const int middle = inkAcross(from.x + length / 2);
        const int nearStart = inkAcross(from.x + length / 10);
        const int nearEnd = inkAcross(to.x - length / 10);
        EXPECT_GT(middle, 0) << "the stroke is blue";
        EXPECT_GT(middle, nearStart) << "the pressure's swell shows";
        EXPECT_GT(middle, nearEnd) << "the pressure's swell shows";
        EXPECT_EQ(
            changedIn(before, after,
                      RECT{canvas_.left + (canvas_.right - canvas_.left) * 7 / 10, canvas_.top + 10,
                           canvas_.right - 10, canvas_.top + (canvas_.bottom - canvas_.top) / 2}),
            0)
            << "ink far from the stroke";
    }
    afterStrokes_ = screen();
    tour_.picture("pressure-strokes", canvas_);
}

// Image > New Layer, and a stroke on it across the three.
void Session::layerAndStroke() {
    ASSERT_TRUE(programX11::chooseMenuItem(window_, u"&Image", u"&New Layer\tCtrl+L"));
    settle(10);
    const POINT from = onCanvas(0.35, 0.12), to = onCanvas(0.35, 0.5);
    const WindowPixels before = screen();
    penStroke(pen_, swell(from, to));
    park();
    ASSERT_TRUE(waitForChangeIn(before, around(from, to, 20)));
    afterLayer_ = screen();
    EXPECT_GT(
        countIn(afterLayer_, RECT{from.x - 20, onCanvas(0, 0.45).y, from.x + 20, to.y}, &isBlueInk),
        20)
        << "the new layer's stroke shows below the others";
    tour_.picture("new-layer-stroke", canvas_);
}

// View > Symmetry X: a stroke on the left half shows mirrored on the right
// half across the canvas's middle, where the pen never went.
void Session::symmetry() {
    ASSERT_TRUE(programX11::chooseMenuItemById(window_, u"&View", kSymmetryXItem));
    settle(10);
    const POINT from = onCanvas(0.12, 0.62), to = onCanvas(0.3, 0.85);
    const int middle = int(canvas_.left + canvas_.right) / 2;
    const POINT mirrorFrom{2 * middle - from.x, from.y}, mirrorTo{2 * middle - to.x, to.y};
    const RECT mirrored = around(mirrorFrom, mirrorTo, 12);
    const WindowPixels before = screen();
    penStroke(pen_, swell(from, to));
    park();
    ASSERT_TRUE(waitForChangeIn(before, mirrored)) << "no mirrored stroke";
    EXPECT_GT(countIn(screen(), mirrored, &isBlueInk), 100) << "the mirror is blue ink";
    tour_.picture("symmetry", canvas_);
    // Off again: the axis leaves the canvas.
    const WindowPixels withAxis = screen();
    ASSERT_TRUE(programX11::chooseMenuItemById(window_, u"&View", kSymmetryXItem));
    ASSERT_TRUE(programX11::settleProgramUntil(
        [&] { return changedOnCanvas(withAxis, polled()) > 0; }, 8.0));
    settle(10);
    afterSymmetry_ = screen();
}

// R shows the ruler, turned 45 degrees across the canvas with its scale's
// ticks along one edge; a wobbling stroke beside that edge comes out
// straight: the middles of its ink down each column lie on one line.
void Session::ruler() {
    park();
    const WindowPixels before = screen();
    programX11::pressChord({'R'});
    ASSERT_TRUE(waitForChangeIn(before, canvas_)) << "the ruler does not show";
    settle(10);
    const WindowPixels withRuler = screen();
    // The edge of the ticks: of the lines y = x + c, the one through the
    // most dark pixels the guide brought.
    int edge = 0, best = 0;
    for (int c = -int(kScreenWidth); c < int(kScreenHeight); ++c) {
        int dark = 0;
        for (int x = int(canvas_.left); x < int(canvas_.right); ++x) {
            const int y = x + c;
            if (y < canvas_.top || y >= canvas_.bottom)
                continue;
            const uint32_t p = withRuler.at(x, y);
            dark += p != before.at(x, y) && programX11::brightnessOf(p) < 300;
        }
        if (dark > best) {
            best = dark;
            edge = c;
        }
    }
    ASSERT_GT(best, 40) << "the ruler shows no ticks along a 45-degree edge";
    tour_.picture("ruler", canvas_);
    // Which side of the edge the ruler's body lies on: the side the guide
    // changed more.
    int above = 0, below = 0;
    for (int x = int(canvas_.left); x < int(canvas_.right); x += 2) {
        for (int d = 6; d < 30; d += 4) {
            if (x + edge - d > canvas_.top && x + edge - d < canvas_.bottom)
                above += withRuler.at(x, x + edge - d) != before.at(x, x + edge - d);
            if (x + edge + d > canvas_.top && x + edge + d < canvas_.bottom)
                below += withRuler.at(x, x + edge + d) != before.at(x, x + edge + d);
        }
    }
    const int away = above > below ? 12 : -12;
    // A stroke a little off the edge on the open side, wobbling 8 pixels
    // across its way, over the part of the edge inside the canvas's lower
    // right quarter.
    const int x0 = int(canvas_.left + canvas_.right) / 2 + 40, x1 = int(canvas_.right) - 80;
    POINT from{x0, x0 + edge + away}, to{x1, x1 + edge + away};
    if (to.y > canvas_.bottom - 80) {
        to.y = canvas_.bottom - 80;
        to.x = to.y - edge - away;
    }
    ASSERT_GT(to.x - from.x, 100) << "too little of the ruler's edge on the canvas";
    penStroke(pen_, swell(from, to, 80, 8.0));
    park();
    programX11::settleProgramUntil([&] { return changedIn(withRuler, polled(), canvas_) > 50; },
                                   8.0);
    afterRuler_ = screen();
    // Per column, the stroke's outer edge: its last newly inked pixel on
    // the open side (the ruler's body tints the other half).
    std::vector<std::pair<double, double>> middles;
    // Columns short of the stroke's round ends.
    for (int x = int(from.x) + 24; x < int(to.x) - 24; x += 4) {
        int outer = -1;
        for (int y = int(canvas_.top) + 4; y < int(canvas_.bottom) - 4; ++y) {
            const uint32_t now = afterRuler_.at(x, y);
            if (now == withRuler.at(x, y) || !isBlueInk(now))
                continue;
            if (outer < 0 || (away > 0 ? y > outer : y < outer))
                outer = y;
        }
        if (outer >= 0)
            middles.emplace_back(double(x), double(outer));
    }
    ASSERT_GT(middles.size(), 20u) << "the stroke along the ruler left too little ink";
    // A line fitted through the edge points; none strays from it as far as
    // the pen wobbled, and the line runs along the ruler's edge.
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto& [x, y] : middles) {
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double n = double(middles.size());
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double offset = (sy - slope * sx) / n;
    // The edge moves a little with the pressure's swell, and jumps where an
    // earlier stroke crosses; the pen's wobble would move it 8 pixels each
    // way every few columns.
    size_t astray = 0;
    std::string points;
    for (const auto& [x, y] : middles) {
        astray += std::fabs(y - (slope * x + offset)) > 3.0;
        points +=
            " " + std::to_string(int(x)) + ":" + std::to_string(int(y - (slope * x + offset)));
    }
    EXPECT_LE(astray * 10, middles.size()) << "the stroke did not follow the ruler:" << points;
    EXPECT_NEAR(slope, 1.0, 0.05) << "the stroke is not along the ruler's edge";
    tour_.picture("along-the-ruler", canvas_);
    const WindowPixels withStroke = screen();
    programX11::pressChord({'R'});
    ASSERT_TRUE(programX11::settleProgramUntil(
        [&] { return changedOnCanvas(withStroke, polled()) > 0; }, 8.0));
    settle(10);
    afterRuler_ = screen();
}

// A closed ring of the pen, then Tools > Flood Fill and a click inside: the
// ring fills blue, the canvas outside it stays white.
void Session::floodFill() {
    park();
    const POINT centre = onCanvas(0.78, 0.25);
    const double radius = (canvas_.right - canvas_.left) * 0.07;
    penStroke(pen_, ring(centre, radius));
    park();
    // The picture to compare the redone ring with is the canvas drawn
    // afresh (Fit to View).
    programX11::pressChord({VK_CONTROL, '0'});
    park();
    ringed_ = screen();
    ASSERT_FALSE(isBlueInk(at(ringed_, centre))) << "the ring's inside is not empty";
    ASSERT_TRUE(programX11::chooseMenuItem(window_, u"&Tools", u"Flood Fill"));
    settle(10);
    programX11::clickScreenPoint(centre.x, centre.y);
    park();
    ASSERT_TRUE(
        programX11::settleProgramUntil([&] { return isBlueInk(at(polled(), centre)); }, 8.0))
        << "the fill did not reach the ring's middle";
    afterFill_ = screen();
    const POINT outside{centre.x, LONG(centre.y + radius * 1.6)};
    EXPECT_TRUE(isWhite(at(afterFill_, outside))) << "the fill leaked out of the ring";
    tour_.picture("flood-fill", canvas_);
    // Back to the brush: the free stroke tool.
    ASSERT_TRUE(programX11::chooseMenuItem(window_, u"&Tools", u"Free"));
    settle(10);
}

// A stroke done again is painted afresh: its soft edges may land a few
// levels away from the first time's (the blend's dither).
constexpr int kRedoTolerance = 8;

// Ctrl+Z three times takes back the fill, the ring and the ruler's stroke;
// Ctrl+Y twice brings back the ruler's stroke and the ring.
void Session::undoAndRedo() {
    park();
    const WindowPixels before = screen();
    for (int i = 0; i < 3; ++i)
        programX11::pressChord({VK_CONTROL, 'Z'});
    const RECT box = canvas_;
    ASSERT_TRUE(programX11::settleProgramUntil(
        [&] { return changedOnCanvas(afterSymmetry_, polled()) == 0; }, 10.0))
        << "three undos do not give the picture before the ruler's stroke back: "
        << differences(afterSymmetry_, screen());
    tour_.picture("undone", canvas_);
    for (int i = 0; i < 2; ++i)
        programX11::pressChord({VK_CONTROL, 'Y'});
    ASSERT_TRUE(programX11::settleProgramUntil(
        [&] {
            const WindowPixels& s = polled();
            // The ring is back, its inside empty again.
            const POINT centre = onCanvas(0.78, 0.25);
            return !isBlueInk(at(s, centre)) && changedIn(before, s, box) > 0 &&
                   changedOnCanvas(ringed_, s, kRedoTolerance) == 0;
        },
        10.0))
        << "two redos do not bring the ruler's stroke and the ring back: "
        << differences(ringed_, screen());
    tour_.picture("redone", canvas_);
}

// Image > Hue/Saturation, the hue dragged and OK: the blue of the current
// layer's stroke turns another colour.
void Session::hueSaturation() {
    park();
    const WindowPixels before = screen();
    seen.hueDragged = false;
    platSetDialogIdleHook([](HWND dialog, uint32_t) {
        if (!programX11::dialogShownBeforeItEnds(dialog)) {
            EndDialog(dialog, IDCANCEL);
            return;
        }
        HWND slider = descendantWithId(dialog, kHueSlider);
        HWND field = descendantWithId(dialog, kHueField);
        if (!slider || !field) {
            EndDialog(dialog, IDCANCEL);
            return;
        }
        RECT r;
        GetWindowRect(slider, &r);
        const int middle = (r.left + r.right) / 2, row = (r.top + r.bottom) / 2;
        dragInDialog(dialog, POINT{middle, row}, POINT{middle + (r.right - r.left) / 4, row});
        char16_t text[16] = {};
        GetWindowTextW(field, text, 16);
        seen.hueShown = text;
        seen.hueDragged = seen.hueShown != u"0" && !seen.hueShown.empty();
        platSyncDisplay();
        programX11::clickItemCentre(GetDlgItem(dialog, IDOK));
        platSyncDisplay();
    });
    ASSERT_TRUE(programX11::chooseMenuItem(window_, u"&Image", u"&Hue/Saturation..."));
    const POINT from = onCanvas(0.35, 0.45), to = onCanvas(0.35, 0.5);
    const RECT layerStroke = around(from, to, 10);
    programX11::settleProgramUntil([&] { return changedIn(before, polled(), layerStroke) > 0; },
                                   10.0);
    platSetDialogIdleHook(nullptr);
    EXPECT_TRUE(seen.hueDragged) << "the hue field shows "
                                 << std::string(seen.hueShown.begin(), seen.hueShown.end());
    const WindowPixels after = screen();
    EXPECT_EQ(countIn(after, layerStroke, &isBlueInk), 0) << "the layer's stroke stayed blue";
    EXPECT_GT(countIn(after, layerStroke, &isInk), 20) << "the layer's stroke went away";
    tour_.picture("hue-saturation", canvas_);
}

// Image > Add Text Layer, "Tour" typed and OK: letters show on the canvas.
void Session::textLayer() {
    park();
    const WindowPixels before = screen();
    seen.textTyped = false;
    platSetDialogIdleHook([](HWND dialog, uint32_t) {
        if (!programX11::dialogShownBeforeItEnds(dialog)) {
            EndDialog(dialog, IDCANCEL);
            return;
        }
        HWND edit = GetDlgItem(dialog, kTextEdit);
        programX11::clickItemCentre(edit);
        programX11::pumpDialogUntil(dialog, [&] { return GetFocus() == edit; });
        programX11::pressChord({VK_SHIFT, 'T'});
        for (UINT key : {UINT('O'), UINT('U'), UINT('R')})
            programX11::tapKey(key);
        seen.textTyped = programX11::pumpDialogUntil(dialog, [&] {
            char16_t text[16] = {};
            GetWindowTextW(edit, text, 16);
            return std::u16string(text) == u"Tour";
        });
        programX11::clickItemCentre(GetDlgItem(dialog, IDOK));
        platSyncDisplay();
    });
    ASSERT_TRUE(programX11::chooseMenuItem(window_, u"&Image", u"Add &Text Layer..."));
    ASSERT_TRUE(programX11::settleProgramUntil(
        [&] { return changedIn(before, polled(), canvas_) > 100; }, 10.0))
        << "no text showed";
    platSetDialogIdleHook(nullptr);
    EXPECT_TRUE(seen.textTyped);
    tour_.picture("text-layer", canvas_);
}

// Save As a PSD and as a layered TIFF through the file chooser; File > New;
// File > Open of the PSD: the canvas shows what it showed when saved.
void Session::saveAndReopen() {
    // Drawn afresh, to compare with the reopened document's first picture.
    programX11::pressChord({VK_CONTROL, '0'});
    park();
    saved_ = screen();
    const std::string psd = pictures_ + "/session.psd";
    const std::string tiff = pictures_ + "/session.tif";
    ASSERT_TRUE(throughChooser({VK_CONTROL, VK_SHIFT, 'S'}, psd))
        << "the chooser never took the keyboard";
    ASSERT_TRUE(programX11::settleProgramUntil([&] { return fs::exists(psd); }, 20.0))
        << "no PSD was written";
    ASSERT_TRUE(throughChooser({VK_CONTROL, VK_SHIFT, 'S'}, tiff));
    ASSERT_TRUE(programX11::settleProgramUntil([&] { return fs::exists(tiff); }, 20.0))
        << "no TIFF was written";
    // Both files hold the canvas, the three layers (the first, the added
    // one and the text layer) with the same names, blend modes and
    // opacities, and the same composite picture.
    ktLayeredDocument fromPsd, fromTiff;
    ktString::CString error;
    ASSERT_TRUE(
        ktPsd::read(ktString::IString(psd.c_str(), ktString::UTF8), fromPsd, nullptr, error))
        << error.asChar();
    ASSERT_TRUE(ktLayeredTiff::read(ktString::IString(tiff.c_str(), ktString::UTF8), fromTiff,
                                    nullptr, error))
        << error.asChar();
    for (const ktLayeredDocument* d : {&fromPsd, &fromTiff}) {
        EXPECT_EQ(d->width, 2000);
        EXPECT_EQ(d->height, 1500);
        EXPECT_EQ(d->layers.size(), 3u);
    }
    ASSERT_EQ(fromPsd.layers.size(), fromTiff.layers.size());
    for (size_t i = 0; i < fromPsd.layers.size(); ++i) {
        SCOPED_TRACE("layer " + std::to_string(i));
        EXPECT_STREQ(fromPsd.layers[i].name.asChar(), fromTiff.layers[i].name.asChar());
        EXPECT_EQ(fromPsd.layers[i].blendMode, fromTiff.layers[i].blendMode);
        EXPECT_NEAR(fromPsd.layers[i].opacity, fromTiff.layers[i].opacity, 0.01f);
    }
    ASSERT_TRUE(fromTiff.layers.back().text.has_value()) << "the text layer kept its text";
    ASSERT_EQ(fromTiff.layers.back().text->runs.size(), 1u);
    EXPECT_STREQ(fromTiff.layers.back().text->runs[0].text.asChar(), "Tour");
    const ktDocumentImage a = fromPsd.flatten().toFourChannels();
    const ktDocumentImage b = fromTiff.flatten().toFourChannels();
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    ASSERT_EQ(a.pixels.size(), b.pixels.size());
    int apart = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        apart += std::abs(int(a.pixels[i]) - int(b.pixels[i])) > 1;
    EXPECT_EQ(apart, 0) << "the PSD's and the TIFF's composites differ";

    ASSERT_TRUE(programX11::chooseMenuItem(window_, u"&File", u"&New\tCtrl+N"));
    const RECT c = client();
    const POINT middle{(c.left + c.right) / 2, (c.top + c.bottom) / 2};
    const RECT empty{middle.x - 400, middle.y - 300, middle.x + 400, middle.y + 300};
    ASSERT_TRUE(programX11::settleProgramUntil(
        [&] {
            const WindowPixels& s = polled();
            return countIn(s, empty, &isWhite) ==
                   (empty.right - empty.left) * (empty.bottom - empty.top);
        },
        10.0))
        << "File > New did not show an empty canvas";
    tour_.picture("saved-and-new", RECT{0, 0, kScreenWidth, kScreenHeight});

    ASSERT_TRUE(throughChooser({VK_CONTROL, 'O'}, psd));
    programX11::pressChord({VK_CONTROL, '0'});
    park();
    ASSERT_TRUE(programX11::settleProgramUntil(
        [&] { return changedOnCanvas(saved_, polled(), 8) == 0; }, 15.0))
        << "the reopened PSD does not show what was saved: " << differences(saved_, screen());
    tour_.picture("reopened-psd", RECT{0, 0, kScreenWidth, kScreenHeight});
}

// A stroke on a new layer leaves the document changed; File > Exit asks whether to save,
// "No" is clicked, and the program ends.
void Session::quitAnsweringTheQuestion() {
    // The reopened document's current layer is the text layer, and the
    // layer transform tool that placed the text is still current: the new
    // layer gives the canvas back to the brush; the paint brush is taken
    // again from the brush pane.
    ASSERT_TRUE(programX11::chooseMenuItem(window_, u"&Image", u"&New Layer\tCtrl+L"));
    settle(10);
    HWND pane = GetAncestor(WindowFromPoint(POINT{20, 240}), GA_ROOT);
    RECT paneBox;
    GetWindowRect(pane, &paneBox);
    programX11::clickScreenPoint(paneBox.left + 70, paneBox.top + 146);
    settle(10);
    const POINT from = onCanvas(0.2, 0.9), to = onCanvas(0.8, 0.9);
    const WindowPixels before = screen();
    penStroke(pen_, swell(from, to));
    park();
    ASSERT_TRUE(waitForChangeIn(before, around(from, to, 20)));
    seen.saveQuestions = 0;
    platSetDialogIdleHook([](HWND box, uint32_t id) {
        if (id != 0)
            return;
        ++seen.saveQuestions;
        EXPECT_TRUE(programX11::answerDialog(box, IDNO)) << "the save question was not answered";
    });
    bool quit = false;
    ASSERT_TRUE(programX11::chooseMenuItem(window_, u"&File", u"E&xit"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!quit && std::chrono::steady_clock::now() < deadline) {
        programX11::pumpProgram(&quit);
        if (!quit)
            platWaitForQueue(10);
    }
    platSetDialogIdleHook(nullptr);
    EXPECT_EQ(seen.saveQuestions, 1) << "the save question was not asked once";
    EXPECT_TRUE(quit) << "the program did not end";
    // The first start built the factory brush library; the program keeps
    // it in the data folder when it ends.
    program_.stop();
    bool library = false;
    for (const auto& entry : fs::recursive_directory_iterator(program_.folder()))
        library |= entry.path().filename().string().rfind("brushPresets", 0) == 0;
    EXPECT_TRUE(library) << "no brush library in " << program_.folder();
    if (!::testing::Test::HasFailure())
        fs::remove_all(program_.folder());
}

void Session::run(bool openGL) {
    // What the screen showed when a step failed stays in the session's
    // folder.
    struct KeepScreen {
        Session* session;
        ~KeepScreen() {
            if (!::testing::Test::HasFailure() || session->program_.folder().empty())
                return;
            const WindowPixels s = screen();
            std::vector<uint32_t> argb(s.pixels.size());
            for (size_t i = 0; i < argb.size(); ++i)
                argb[i] = 0xFF000000u | s.pixels[i];
            const std::string path = session->program_.folder() + "/failed-screen.png";
            if (savePng(path, argb, s.width, s.height))
                std::printf("the screen at the failure: %s\n", path.c_str());
        }
    } keep{this};
    ASSERT_NO_FATAL_FAILURE(start(openGL));
    ASSERT_NO_FATAL_FAILURE(newCanvas());
    ASSERT_NO_FATAL_FAILURE(chooseBrush());
    ASSERT_NO_FATAL_FAILURE(chooseColour());
    ASSERT_NO_FATAL_FAILURE(pressureStrokes());
    ASSERT_NO_FATAL_FAILURE(layerAndStroke());
    ASSERT_NO_FATAL_FAILURE(symmetry());
    ASSERT_NO_FATAL_FAILURE(ruler());
    ASSERT_NO_FATAL_FAILURE(floodFill());
    ASSERT_NO_FATAL_FAILURE(undoAndRedo());
    ASSERT_NO_FATAL_FAILURE(hueSaturation());
    ASSERT_NO_FATAL_FAILURE(textLayer());
    ASSERT_NO_FATAL_FAILURE(saveAndReopen());
    ASSERT_NO_FATAL_FAILURE(quitAnsweringTheQuestion());
}

// ---------------------------------------------------------------------------
// The session on a screen of 1600 x 1000 under a window manager, as a
// painter's desktop: its entry gives its own server that size.

void expectSessionPassesOnItsOwnScreen(const char* path) {
    ASSERT_STREQ(platWindowBackendName(), "x11") << "this test needs an X display";
    ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), kScreenWidth)
        << "the session needs a screen of 1600 x 1000 (KT_SCREEN_SIZE=1600x1000x24)";
    ASSERT_EQ(GetSystemMetrics(SM_CYSCREEN), kScreenHeight)
        << "the session needs a screen of 1600 x 1000 (KT_SCREEN_SIZE=1600x1000x24)";
    PlatformTestSupport::HelperProcess session("PainterSessionX11Session.FromFirstStartToQuit",
                                               {std::string("PAINTER_SESSION=") + path});
    ASSERT_TRUE(session.started());
    EXPECT_TRUE(session.finish()) << session.output();
    EXPECT_NE(session.output().find("[  PASSED  ] 1 test"), std::string::npos) << session.output();
}

} // namespace painterSession

TEST(PainterSessionX11Session, FromFirstStartToQuit) {
    const char* path = std::getenv("PAINTER_SESSION");
    if (!path)
        GTEST_SKIP() << "only as the session of the painter's session test";
    painterSession::Session session;
    session.run(std::string(path) == "opengl");
}

TEST(PainterSessionX11, APaintersSessionOnTheOpenGLCanvas) {
    painterSession::expectSessionPassesOnItsOwnScreen("opengl");
}

TEST(PainterSessionX11, APaintersSessionOnTheDibCanvas) {
    painterSession::expectSessionPassesOnItsOwnScreen("dib");
}
