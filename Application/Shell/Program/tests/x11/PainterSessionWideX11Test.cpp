// A second painter's session, wide where the first walks one road: the
// release program under a window manager, on both canvas paths, driven
// only through what a painter touches (keys, clicks and drags through
// XTest, pen strokes with pressure and tilt through the pen injection
// source) and seen only through its windows, the files it writes and how
// it ends. The session is split into cases, each a process of its own that
// starts the program; after every step the program's console has stayed
// quiet and the program has come to rest (its thread has nothing to do and
// no other thread of it is running).
#include "Application/Shell/Program/tests/x11/PainterSessionX11Support.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Application/Document/Win32/TpWin32SketchView.h"
#include "Application/Document/Win32/TpWinSketchViewController.h"
#include "Application/FileIO/ktLayeredDocument.h"
#include "Application/FileIO/ktLayeredTiff.h"
#include "Application/FileIO/ktPsdFormat.h"
#include "Application/Online/TpGalleryWindowController.h"
#include "Application/Overlays/Lagoon/TpLagoonOverlay.h"
#include "Application/Overlays/Lagoon/TpSketchLagoon.h"
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkPopup.h"
#include "Application/Overlays/Pads/TpBrushResizePad.h"
#include "Application/Overlays/Pads/TpColorPad.h"
#include "Application/PaneViews/BrushLibrary/TpBrushGroupContainer.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLayoutItem.h"
#include "Application/PaneViews/BrushPane/TpBrushPane.h"
#include "Application/PaneViews/BrushPane/TpBrushPaneController.h"
#include "Application/PaneViews/LayerPane/TpLayerBlendControl.h"
#include "Application/PaneViews/LayerPane/TpLayerLayout.h"
#include "Application/PaneViews/LayerPane/TpLayerLayoutItem.h"
#include "Application/PaneViews/LayerPane/TpLayerNameEdit.h"
#include "Application/PaneViews/LayerPane/TpLayerPane.h"
#include "Application/PaneViews/LayerPane/TpLayerPaneController.h"
#include "Application/PaneViews/LayerPane/TpLayersEditorControllerProxy.h"
#include "Application/PaneViews/LayerPane/TpLayersLayout.h"
#include "Application/Panes/TpPanLayoutItem.h"
#include "Application/Panes/TpPane.h"
#include "Application/Panes/TpPaneMgr.h"
#include "Application/Presets/TpBrushPresetLibrary.h"
#include "Application/Selection/TpLassoSelect.h"
#include "Application/Shell/Program/TpLagoonSetup.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Application/Tools/Canvas/TpTransformLayerTool.h"
#include "Application/Tools/Canvas/TpTransformPuck.h"
#include "Application/Tools/TpSketchToolManager.h"

#include "Components/PaintCore/Layers/LayerTextObj.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/MessageBox.h"
#include "Components/Platform/Dialogs/PropertySheets.h"
#include "Components/Platform/Imaging/Gdiplus.h"
#include "Components/Platform/Registry/Registry.h"
#include "Components/Platform/Input/PenTestHooks.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Menus.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/Platform/tests/HelperProcess.h"
#include "Components/UI/Win32/ktUIWinPanelWindow.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUIImageDrawing.h"
#include "Components/UI/ktUIRectangle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <sched.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace wideSession {

namespace fs = std::filesystem;
using programX11::WindowPixels;
using painterSession::PenPoint;

using painterSession::blue;
using painterSession::dragInDialog;
using painterSession::green;
using painterSession::red;
using painterSession::shownWindowCalled;

// A held click on the box's centre (see programX11::heldClickAt).
void heldClickCentre(const RECT& r) {
    EXPECT_TRUE(programX11::heldClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2))
        << "the click did not reach the program";
}

// ---------------------------------------------------------------------------
// What every step ends with: a quiet console and a program at rest.

// The console the program writes to: its standard error, sent to a file of
// the session's folder for the session's length (the test's own report
// goes to standard output, which the parent reads).
class Console {
public:
    void begin(const std::string& path) {
        std::fflush(stderr);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0) << path;
        ASSERT_GE(::dup2(fd, 2), 0);
        ::close(fd);
        path_ = path;
    }
    // What the console was given since the last call.
    std::string fresh() {
        std::fflush(stderr);
        std::ifstream in(path_);
        std::ostringstream all;
        all << in.rdbuf();
        const std::string text = all.str();
        const std::string news = text.size() > read_ ? text.substr(read_) : std::string();
        read_ = text.size();
        return news;
    }

private:
    std::string path_;
    size_t read_ = 0;
};

Console gConsole;

// The threads of this process other than the calling one that the system
// has running or ready to run, as "tid:name" words; empty when all wait.
std::string runningOtherThreads() {
    const long self = long(::syscall(SYS_gettid));
    std::string running;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/self/task", error)) {
        const std::string tid = task.path().filename().string();
        if (tid == std::to_string(self))
            continue;
        std::ifstream in(task.path() / "stat");
        std::string line;
        if (!std::getline(in, line))
            continue;
        const size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 2 >= line.size())
            continue;
        if (line[close + 2] == 'R')
            running += " " + tid + ":" + line.substr(open + 1, close - open - 1);
    }
    return running;
}

// The processor time each thread of this process has had so far, in
// nanoseconds (the first field of its schedstat), with its name, by
// thread id.
struct ThreadTime {
    std::string name;
    uint64_t ns = 0;
};
// The calling thread's own time is read last when `selfFirst` is false and
// first when it is true: read so at the start and the end of a watch, the
// reading itself (slow in a sanitized build) stays out of what is measured.
// A running thread's figure is brought up to date only when the scheduler
// looks at it, up to a tick late: the calling thread yields first, which
// makes the scheduler count its time to the moment (the other threads,
// at rest, are up to date).
std::map<std::string, ThreadTime> threadTimes(bool selfFirst) {
    std::map<std::string, ThreadTime> times;
    const std::string self = std::to_string(long(::syscall(SYS_gettid)));
    auto read = [&](const fs::path& task) {
        ThreadTime t;
        std::ifstream stat(task / "schedstat");
        if (!(stat >> t.ns))
            return;
        std::ifstream comm(task / "comm");
        std::getline(comm, t.name);
        times[task.filename().string()] = t;
    };
    const fs::path own = fs::path("/proc/self/task") / self;
    auto readOwn = [&] {
        sched_yield();
        read(own);
    };
    if (selfFirst)
        readOwn();
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/self/task", error))
        if (task.path().filename().string() != self)
            read(task.path());
    if (!selfFirst)
        readOwn();
    return times;
}

// What the program's loop finds first when it wakes: the first message
// waiting (its number and its window's class), or else what the queue says
// keeps it busy.
std::string firstWaiting() {
    platSyncDisplay();
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        char16_t name[64] = {};
        if (msg.hwnd)
            GetClassNameW(msg.hwnd, reinterpret_cast<LPWSTR>(name), 64);
        char text[160];
        std::snprintf(text, sizeof text, "message 0x%04x to %s", unsigned(msg.message),
                      msg.hwnd ? platToUtf8(name).c_str() : "the thread");
        return text;
    }
    const std::string busy = platThreadBusyWith(0);
    return busy.empty() ? "nothing" : busy;
}

// What the threads used between two readings: the total, and the threads
// that used any as "name (tid): ms" words.
uint64_t timeUsed(const std::map<std::string, ThreadTime>& before,
                  const std::map<std::string, ThreadTime>& after, std::string* who) {
    uint64_t total = 0;
    for (const auto& [tid, t] : after) {
        const auto was = before.find(tid);
        const uint64_t used = t.ns - (was != before.end() ? std::min(was->second.ns, t.ns) : 0);
        total += used;
        if (used > 0 && who) {
            char ms[32];
            std::snprintf(ms, sizeof ms, "%.2f", double(used) / 1e6);
            *who += " " + t.name + " (" + tid + "): " + ms + " ms;";
        }
    }
    return total;
}

// How long the idle program is watched after each step, and the share of
// one core it may use meanwhile. A quarter of a second is enough to see it:
// the threads' times are read to the nanosecond, a resting program uses
// about 0.1 ms of a second (the reading itself), and a timer that repeats
// within the watch shows as the turns of the loop it costs; the rest
// before the watch already waits out whatever falls due within it. A
// sanitized build, whose work runs several times slower, is watched for a
// second: under the thread sanitizer a thread of the process once used
// 2.7 ms of a quarter of a second at rest, a share a second's watch spreads
// below the bound. The thread sanitizer's build is watched for two: on a
// loaded machine one of its threads is now and then charged some 10 ms in
// one stretch while the program does nothing (seen up to 12.7 ms: the
// sanitizer's own thread, which wakes ten times a second, or the program's
// thread in a watch whose loop turned once and found nothing, or did not
// turn at all). That is the sanitizer's runtime and the machine, not the
// program's work; a program that works at rest does so again and again,
// which two seconds show as plainly as one.
#if defined(KT_TSAN_BUILD)
constexpr UINT kIdleWindowMs = 2000;
#elif defined(KT_SANITIZED_BUILD)
constexpr UINT kIdleWindowMs = 1000;
#else
constexpr UINT kIdleWindowMs = 250;
#endif
constexpr double kIdleShare = 0.01;

// What the program shows by design while it rests after a step.
enum class AtRest {
    kStill,
    // A lifted selection's outline marches: its box is drawn again 16 times
    // a second, which costs 1 to 3 % of a core on the DIB path and 6 to 7 %
    // on the OpenGL path, which the test's server renders in software (12 %
    // in the sanitized build, whose program code runs unoptimised).
    kSelectionMarches,
};
#ifdef KT_SANITIZED_BUILD
constexpr double kMarchShare = 0.25;
#else
constexpr double kMarchShare = 0.10;
#endif

// The step is done: the program comes to rest (the thread of its windows
// has drawn all it was given and nothing falls due, no other thread of it
// runs), then, left to its own loop for a while, uses under 1 % of a core
// (all its threads' processor time, read from /proc); and it said nothing
// on its console meanwhile.
void stepDone(const char* step, AtRest rest = AtRest::kStill) {
    // At rest: nothing falls due within the watch either (work the step
    // left for later, such as the paint core's word to the panes two
    // seconds after an edit, has run first). The rest waits for the window
    // manager too: a dialog's frame it takes down late, on a busy machine,
    // uncovers the main window only then, and the program rightly draws it
    // again.
    std::string others;
    const bool still = programX11::settleProgramUntil(
        [&] {
            others = runningOtherThreads();
            return platThreadIdle(int(kIdleWindowMs)) && others.empty();
        },
        20.0);
    EXPECT_TRUE(still) << step << ": the program did not come to rest: "
                       << platThreadBusyWith(int(kIdleWindowMs)) << others;
    if (still) {
        // What is set to come within the watch (nothing, unless a timer the
        // rest does not wait for, which repeats and finds nothing to do or
        // is one the program marks as never ending).
        const std::string due = platThreadBusyWith(int(kIdleWindowMs));
        const auto before = threadTimes(false);
        const auto from = std::chrono::steady_clock::now();
        const auto end = from + std::chrono::milliseconds(kIdleWindowMs);
        // The program's own loop for the watch's length: it waits until a
        // message, an event of the server or a timer of the program's comes
        // and handles what came; a program at rest gets nothing.
        int turns = 0;
        std::string came; // what each turn found first, for the report
        for (auto now = from; now < end; now = std::chrono::steady_clock::now()) {
            platWaitForQueue(
                int(std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count()) + 1);
            if (std::chrono::steady_clock::now() < end) {
                came += " " + firstWaiting() + ";";
                programX11::pumpProgram();
                ++turns;
            }
        }
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
        std::string who;
        const uint64_t used = timeUsed(before, threadTimes(true), &who);
        if (std::getenv("WIDE_IDLE_REPORT"))
            std::printf("[ IDLE     ] %s: %.2f ms of %.0f ms from %.6f, %d turns (%s);%s due: %s\n",
                        step, double(used) / 1e6, wall * 1e3,
                        std::chrono::duration<double>(from.time_since_epoch()).count(), turns,
                        came.c_str(), who.c_str(), due.c_str());
        const double share = rest == AtRest::kSelectionMarches ? kMarchShare : kIdleShare;
        EXPECT_LT(double(used) / 1e9, share * wall)
            << step << ": at rest the program used " << double(used) / 1e6 << " ms of "
            << wall * 1e3 << " ms in " << turns << " turns of its loop (they found:" << came
            << "); threads that ran:" << who
            << "; due within the watch: " << (due.empty() ? "nothing" : due);
    }
    const std::string said = gConsole.fresh();
    EXPECT_EQ(said, "") << step << ": the program wrote on its console";
}

// ---------------------------------------------------------------------------
// The session's facts, given by the parent test through the environment.

struct Facts {
    bool openGL = true;
    std::string folder; // shared by the runs of one case
    std::string run;    // which run of a case of several
};

Facts facts() {
    Facts f;
    const char* path = std::getenv("WIDE_SESSION_PATH");
    f.openGL = path && std::string(path) == "opengl";
    if (const char* folder = std::getenv("WIDE_SESSION_FOLDER"))
        f.folder = folder;
    if (const char* run = std::getenv("WIDE_SESSION_RUN"))
        f.run = run;
    return f;
}

painterSession::Tour gTour;

// The whole screen, as the display shows it now.
RECT screenBox() {
    return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

WindowPixels screenNow() {
    platSyncDisplay();
    return programX11::screenPixelsOver(screenBox());
}

bool inside(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

std::string describe(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " - " + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

std::string narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

HWND paneWindowOf(TpPane* pane) {
    auto* native = pane ? dynamic_cast<ktUI::WinPanelWindow*>(pane->implementation()) : nullptr;
    return native ? native->hwnd() : nullptr;
}

// A layout item's rectangle on the screen (panes count their rows upward
// from their foot; the screen downward from its top).
bool itemOnScreen(TpPane* pane, ktUI::WindowLayoutItem* item, RECT* out) {
    HWND window = paneWindowOf(pane);
    ktUI::Rectangle slot;
    if (!window || !item || !findItemRect(pane, item, slot))
        return false;
    RECT box;
    GetWindowRect(window, &box);
    out->left = box.left + int(slot.x());
    out->right = out->left + int(slot.width());
    out->bottom = box.bottom - int(slot.y());
    out->top = out->bottom - int(slot.height());
    return true;
}

// Pixels of a screen box the window's store holds opaque that the screen
// shows otherwise: zero once the window is drawn where it is held.
int notAsDrawn(HWND window) {
    const WindowPixels stored = programX11::storedPixelsOf(window);
    RECT frame{};
    GetWindowRect(window, &frame);
    const WindowPixels shown = programX11::screenPixelsOver(frame);
    if (stored.width != shown.width || stored.height != shown.height)
        return -1;
    int n = 0;
    for (size_t i = 0; i < stored.pixels.size(); ++i)
        n += (stored.pixels[i] >> 24) == 0xFFu &&
             (stored.pixels[i] & 0xFFFFFFu) != (shown.pixels[i] & 0xFFFFFFu);
    return n;
}

// Until the display shows the top-level window where the layer holds it
// and as it drew itself (a manager under load maps and places it late).
bool shownAsDrawn(HWND window) {
    return programX11::settleProgramUntil(
        [&] { return programX11::shownWhereHeld(window) && notAsDrawn(window) == 0; }, 20.0);
}

// ---------------------------------------------------------------------------
// One run of the program: started on the session's folder, the pen
// declared, the main window found.

class Run {
public:
    // beforeRun: what the painter's preferences hold before the program
    // starts (see ProgramSession::launch).
    void start(const Facts& f, const char* name, const std::function<void()>& beforeRun = {}) {
        facts_ = f;
        folder_ = f.folder;
        ASSERT_FALSE(folder_.empty());
        ASSERT_NO_FATAL_FAILURE(gConsole.begin(folder_ + "/console-" + name + f.run + ".txt"));
        ASSERT_NO_FATAL_FAILURE(program_.prepareIn(folder_));
        // The configuration lives in the folder too: the first run of a
        // case starts with none.
        setenv("XDG_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
        fs::create_directories(folder_ + "/config");
        if (!f.openGL)
            unsetenv("KLV_DISABLE_ICD_CHECK");
        gTour.begin(folder_);
        // The tour's pictures are numbered on from the earlier cases'.
        const char* tour = std::getenv("PAINTER_TOUR_DIR");
        int earlier = 0;
        std::error_code error;
        for (const auto& entry :
             fs::directory_iterator(tour && *tour ? std::string(tour) : folder_ + "/tour", error))
            earlier += entry.path().extension() == ".png";
        gTour.continueFrom(earlier);
        ASSERT_NO_FATAL_FAILURE(program_.launch(beforeRun));
        ASSERT_NO_FATAL_FAILURE(program_.findMainWindow(&window_));
        PlatPenDeviceSpec spec;
        spec.name = "Painter's pen";
        spec.pressureMax = 1023;
        pen_ = platDeclarePenDevice(spec);
        ASSERT_GT(pen_, 0);
        stepDone("start");
    }
    void stop() {
        keepScreenOnFailure();
        program_.stop();
    }
    ~Run() { keepScreenOnFailure(); }

    HWND window() const { return window_; }
    int pen() const { return pen_; }
    const std::string& folder() const { return folder_; }
    programX11::ProgramSession& program() { return program_; }

    RECT client() const {
        RECT c;
        GetClientRect(window_, &c);
        POINT origin{0, 0};
        ClientToScreen(window_, &origin);
        return RECT{origin.x, origin.y, origin.x + c.right, origin.y + c.bottom};
    }

private:
    // What the screen showed when a step failed stays in the folder, taken
    // while the program still shows.
    void keepScreenOnFailure() {
        if (!::testing::Test::HasFailure() || folder_.empty() || kept_)
            return;
        kept_ = true;
        const WindowPixels s = screenNow();
        std::vector<uint32_t> argb(s.pixels.size());
        for (size_t i = 0; i < argb.size(); ++i)
            argb[i] = 0xFF000000u | s.pixels[i];
        const std::string path = folder_ + "/failed-screen" + facts_.run + ".png";
        if (painterSession::savePng(path, argb, s.width, s.height))
            std::printf("[ SCREEN   ] %s\n", path.c_str());
    }

    Facts facts_;
    bool kept_ = false;
    std::string folder_;
    programX11::ProgramSession program_;
    HWND window_ = nullptr;
    int pen_ = 0;
};

// The box of the canvas showing the picture: the run of pixels unlike the
// grey around it, across and down. The runs are read a quarter of the way
// in, away from the middle lines: a symmetry axis lies there and reaches a
// pixel past the picture's edge with its round end.
RECT pictureBox(const WindowPixels& s, const RECT& client) {
    const int cx = (client.left + client.right) / 2, cy = (client.top + client.bottom) / 2;
    const uint32_t ground = s.at(client.left + 4, cy) & 0xFFFFFF;
    auto unlike = [&](int x, int y) { return (s.at(x, y) & 0xFFFFFF) != ground; };
    auto across = [&](RECT& box, int y) {
        box.left = box.right = cx;
        while (box.left > client.left && unlike(box.left - 1, y))
            --box.left;
        while (box.right < client.right && unlike(box.right, y))
            ++box.right;
    };
    auto down = [&](RECT& box, int x) {
        box.top = box.bottom = cy;
        while (box.top > client.top && unlike(x, box.top - 1))
            --box.top;
        while (box.bottom < client.bottom && unlike(x, box.bottom))
            ++box.bottom;
    };
    RECT box{cx, cy, cx, cy};
    across(box, cy);
    down(box, cx - (box.right - box.left) / 4);
    across(box, cy - (box.bottom - box.top) / 4);
    return box;
}

// ---------------------------------------------------------------------------
// Case: the first start.

// The canvas view's place on the screen: its top-left corner and height
// (views count y upward from their foot).
struct ViewPlace {
    POINT origin{};
    int height = 0;
    POINT screen(int x, int y) const { return POINT{origin.x + x, origin.y + height - 1 - y}; }
    // The screen box of a view rectangle.
    RECT box(int x, int y, int w, int h) const {
        return RECT{origin.x + x, origin.y + height - y - h, origin.x + x + w,
                    origin.y + height - y};
    }
};

ViewPlace canvasViewPlace() {
    ViewPlace place;
    auto* view = dynamic_cast<TpWinSketchViewController*>(TpSketchViewController::current());
    HWND canvas = view && view->window() ? view->window()->getHwnd() : nullptr;
    if (!canvas)
        return place;
    RECT client{};
    GetClientRect(canvas, &client);
    ClientToScreen(canvas, &place.origin);
    place.height = client.bottom;
    return place;
}

// Pixels of a puck's screen box that do not show its picture (premultiplied,
// blue in the low byte, row 0 at the foot) laid over what the box showed
// without it; `opaque` counts the picture's mostly opaque pixels.
int puckAmiss(ilImage* image, const WindowPixels& shown, const WindowPixels& beneath, int* opaque) {
    *opaque = 0;
    const int w = image->getWidth(), h = image->getHeight();
    if (shown.width != w || shown.height != h || beneath.width != w || beneath.height != h)
        return -1;
    std::vector<uint32_t> picture(size_t(w) * size_t(h));
    std::memcpy(picture.data(), TpLagoonOverlay::pixelsOf(image), picture.size() * 4);
    int amiss = 0;
    for (int row = 0; row < h; ++row)
        for (int column = 0; column < w; ++column) {
            const uint32_t over = picture[size_t(row) * size_t(w) + size_t(column)];
            const int y = h - 1 - row;
            const uint32_t under = beneath.at(column, y), got = shown.at(column, y);
            const int alpha = int(over >> 24);
            *opaque += alpha > 128;
            for (int shift : {0, 8, 16}) {
                const int want = int((over >> shift) & 0xFF) +
                                 (int((under >> shift) & 0xFF) * (255 - alpha) + 127) / 255;
                if (std::abs(int((got >> shift) & 0xFF) - want) > 3) {
                    ++amiss;
                    break;
                }
            }
        }
    return amiss;
}

// Pixels of an overlay's picture (premultiplied, blue in the low byte, row 0
// at the foot) that are opaque and do not show their colour in the screen
// box, leaving out those inside any of `covered`; -1 when the picture and
// the box differ in size or fewer than `least` pixels are compared.
int opaqueAmiss(ilImage* image, const RECT& box, const std::vector<RECT>& covered = {},
                int least = 1000) {
    const int w = image->getWidth(), h = image->getHeight();
    if (box.right - box.left != w || box.bottom - box.top != h)
        return -1;
    std::vector<uint32_t> picture(size_t(w) * size_t(h));
    std::memcpy(picture.data(), TpLagoonOverlay::pixelsOf(image), picture.size() * 4);
    const WindowPixels shown = programX11::screenPixelsOver(box);
    int amiss = 0, opaque = 0;
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = picture[size_t(row) * size_t(w) + size_t(x)];
            if ((p >> 24) != 0xFF)
                continue;
            const int y = h - 1 - row;
            if (std::any_of(covered.begin(), covered.end(), [&](const RECT& r) {
                    return programX11::insideBox(r, box.left + x, box.top + y);
                }))
                continue;
            ++opaque;
            const uint32_t q = shown.at(x, y);
            amiss += std::abs(red(p) - red(q)) > 3 || std::abs(green(p) - green(q)) > 3 ||
                     std::abs(blue(p) - blue(q)) > 3;
        }
    return opaque >= least ? amiss : -1;
}

// The brush puck as the display shows it: its picture's opaque pixels at
// its place; the count amiss (see opaqueAmiss).
int brushPuckAmiss() {
    TpBrushResizePad* pad = TpBrushResizePad::existing();
    ilImage* image = pad ? pad->imageOfState(pad->state()) : nullptr;
    if (!image)
        return -1;
    const TpViewPosition at = pad->position();
    return opaqueAmiss(
        image, canvasViewPlace().box(at.x, at.y, image->getWidth(), image->getHeight()), {}, 200);
}

constexpr UINT kColorPuckItem = 33050;
constexpr UINT kBrushPuckItem = 33051;

void expectPucksDrawn(Run& run, const RECT& work) {
    struct Puck {
        const char* name;
        TpPadView* pad;
        UINT item;
    };
    const Puck pucks[] = {{"colour puck", TpColorPad::existing(), kColorPuckItem},
                          {"brush puck", TpBrushResizePad::existing(), kBrushPuckItem}};
    const ViewPlace place = canvasViewPlace();
    ASSERT_GT(place.height, 0) << "no canvas view";
    // The pointer rests on the menu bar, away from the canvas and its
    // brush's hover dab.
    RECT last{};
    HMENU bar = GetMenu(run.window());
    ASSERT_TRUE(GetMenuItemRect(run.window(), bar, UINT(GetMenuItemCount(bar) - 1), &last));
    const POINT rest{last.right + 200, (last.top + last.bottom) / 2};
    for (const Puck& p : pucks) {
        SCOPED_TRACE(p.name);
        ASSERT_NE(p.pad, nullptr);
        ASSERT_TRUE(p.pad->isShown());
        ilImage* image = p.pad->imageOfState(p.pad->state());
        ASSERT_NE(image, nullptr);
        const TpViewPosition at = p.pad->position();
        const RECT box = place.box(at.x, at.y, image->getWidth(), image->getHeight());
        EXPECT_TRUE(inside(work, box)) << "the puck " << describe(box);
        platX11FakeMotion(rest.x, rest.y);
        stepDone("pointer on the menu bar");
        const WindowPixels shown = programX11::screenPixelsOver(box);
        ASSERT_TRUE(programX11::chooseMenuItemById(run.window(), u"&Window", p.item));
        platX11FakeMotion(rest.x, rest.y);
        WindowPixels beneath;
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] {
                beneath = programX11::screenPixelsOver(box);
                return !p.pad->isShown() && !programX11::sameRgb(beneath, shown);
            },
            10.0))
            << "the Window menu did not hide the puck";
        stepDone("puck hidden");
        int opaque = 0;
        EXPECT_EQ(puckAmiss(image, shown, beneath, &opaque), 0)
            << "the puck does not show its picture over the canvas";
        EXPECT_GT(opaque, 1500) << "the puck's rim is there";
        ASSERT_TRUE(programX11::chooseMenuItemById(run.window(), u"&Window", p.item));
        platX11FakeMotion(rest.x, rest.y);
        EXPECT_TRUE(programX11::settleProgramUntil(
            [&] {
                return p.pad->isShown() &&
                       programX11::sameRgb(programX11::screenPixelsOver(box), shown);
            },
            10.0))
            << "shown again, the puck does not show as before";
        stepDone("puck shown");
    }
}

// The first start on an empty configuration: the main window, its menu bar,
// the brush pane and the lagoon lie inside the work area and show as the
// program drew them; the menu bar shows its colour and its titles.
void firstStart(const Facts& f) {
    Run run;
    ASSERT_NO_FATAL_FAILURE(run.start(f, "first-start"));
    HWND window = run.window();
    RECT work{};
    ASSERT_TRUE(programX11::workAreaOf(window, &work));
    RECT frame{};
    GetWindowRect(window, &frame);
    EXPECT_TRUE(inside(work, frame)) << "the window " << describe(frame) << " leaves the work area "
                                     << describe(work);

    // The menu bar: the band from the first title to the last.
    HMENU bar = GetMenu(window);
    const int titles = GetMenuItemCount(bar);
    ASSERT_GT(titles, 3);
    RECT first{}, last{};
    ASSERT_TRUE(GetMenuItemRect(window, bar, 0, &first));
    ASSERT_TRUE(GetMenuItemRect(window, bar, UINT(titles - 1), &last));
    const RECT band{first.left, first.top, last.right, first.bottom};
    EXPECT_TRUE(inside(work, band)) << describe(band);
    const COLORREF c = GetSysColor(COLOR_MENUBAR);
    const uint32_t barColour =
        (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
    int plain = 0, dark = 0, total = 0;
    ASSERT_TRUE(programX11::settleProgramUntil(
        [&] {
            const WindowPixels shown = programX11::screenPixelsOver(band);
            plain = dark = 0;
            total = int(shown.pixels.size());
            for (uint32_t p : shown.pixels) {
                plain += (p & 0xFFFFFF) == barColour;
                dark += programX11::brightnessOf(p) < 250;
            }
            return plain > total / 2 && dark > 30 * titles;
        },
        20.0))
        << "the menu bar shows " << plain << " of " << total << " pixels in its colour and "
        << dark << " dark ones";

    // The brush pane shows as drawn (the canvas's own pixels, drawn by
    // OpenGL on that path, are not in the main window's store).
    HWND pane = paneWindowOf(getBrushPaneController().pane());
    ASSERT_NE(pane, nullptr) << "no brush pane";
    EXPECT_TRUE(IsWindowVisible(pane));
    RECT paneBox{};
    GetWindowRect(pane, &paneBox);
    EXPECT_TRUE(inside(work, paneBox)) << "the brush pane " << describe(paneBox);
    {
        int differ = -1;
        EXPECT_TRUE(programX11::settleProgramUntil(
            [&] { return (differ = notAsDrawn(pane)) == 0; }, 20.0))
            << differ << " pixels of the brush pane differ from its drawing";
    }
    // The lagoon in the canvas's corner: inside the work area and drawn
    // (more than one colour).
    const RECT lagoon = programX11::lagoonBoxOnScreen();
    ASSERT_GT(lagoon.right, lagoon.left) << "no lagoon";
    EXPECT_TRUE(inside(work, lagoon)) << "the lagoon " << describe(lagoon);
    const WindowPixels l = programX11::screenPixelsOver(lagoon);
    int notBlack = 0;
    for (uint32_t p : l.pixels)
        notBlack += programX11::brightnessOf(p) > 60;
    EXPECT_GT(notBlack, int(l.pixels.size()) / 4) << "the lagoon is not drawn";
    gTour.picture("first-start", screenBox());
    stepDone("first start");

    // The colour and brush pucks: each inside the work area, showing its
    // picture over what lies beneath it, which shows once the Window
    // menu's items have hidden them.
    ASSERT_NO_FATAL_FAILURE(expectPucksDrawn(run, work));
    run.stop();
}

// ---------------------------------------------------------------------------
// Case: a stroke with a preset of every factory group over stripes.

constexpr int kStripe = 12;
constexpr uint32_t kStripeRed = 0xFFE02020u, kStripeBlue = 0xFF2030E0u;

// A picture of red and blue upright stripes, as a painter's PNG.
bool writeStripes(const std::string& path, int w, int h) {
    std::vector<uint32_t> argb(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            argb[size_t(y) * size_t(w) + size_t(x)] = (x / kStripe) % 2 ? kStripeBlue : kStripeRed;
    return painterSession::savePng(path, argb, w, h);
}

// Red and blue mixed: a stroke carried one stripe's colour into the other.
bool purplish(uint32_t p) {
    return red(p) > 60 && blue(p) > 60 && std::abs(red(p) - blue(p)) < 100 &&
           green(p) + 30 < std::min(red(p), blue(p));
}

bool reddish(uint32_t p) {
    return red(p) > 90 && red(p) > blue(p) + 40 && red(p) > green(p) + 40;
}
bool bluish(uint32_t p) {
    return blue(p) > 90 && blue(p) > red(p) + 40 && blue(p) > green(p) + 40;
}

// Stripe colour carried across: pixels on the given rows that show red and
// blue mixed (the stripes themselves are pure, and their edges sharp).
int movedStripeColour(const WindowPixels& s, const RECT& picture, int top, int bottom) {
    return programX11::countWithin(s, int(picture.left), top, int(picture.right), bottom,
                                   &purplish);
}

struct GroupStroke {
    const char16_t* group;
    bool movesColour; // the stroke carries the stripes' colour along
};

constexpr GroupStroke kGroups[] = {
    {u"Basic", false},   {u"Nuvex", false}, {u"Synthetic Paint", true}, {u"Traditional", false},
    {u"Texture", false}, {u"Shape", false}, {u"Splatter", false},       {u"Smudge", true},
};

// The library opened by its toggle, the group's second preset scrolled into
// view and clicked, the library closed: its icon showed a change when
// clicked. The preset's id, or -1. With a name, the tour's picture of the
// open library is taken before the click.
int32_t chooseFromLibrary(const char16_t* groupName, const char* picture = nullptr) {
    TpBrushPane* pane = getBrushPaneController().pane();
    HWND paneWindow = paneWindowOf(pane);
    TpBrushPresetLibrary& library = TpBrushPresetLibrary::instance();
    int32_t group = -1;
    if (!pane || !paneWindow || !library.findGroup(ktString::IString(groupName), group) ||
        library.presetCount(group) == 0)
        return -1;
    const int32_t preset = library.cmdIdAt(group, std::min(1, library.presetCount(group) - 1));
    RECT toggle;
    if (!itemOnScreen(pane, pane->libraryToggle(), &toggle))
        return -1;
    heldClickCentre(toggle);
    if (!programX11::settleProgramUntil([&] { return pane->isLibraryShown(); }, 10.0))
        return -1;
    RECT panel{}, foot{}, icon{};
    auto inView = [&] {
        TpBrushLayoutItem* item = pane->groupContainer()->findItem(preset);
        return itemOnScreen(pane, pane->previewPanel(), &panel) &&
               itemOnScreen(pane, pane->operationStrip(), &foot) &&
               itemOnScreen(pane, item, &icon) && icon.top >= panel.bottom &&
               icon.bottom <= foot.top;
    };
    // The wheel turns what lies under the pointer: the pane is waited for
    // until the display shows it open where the pointer goes (a manager
    // under load resizes it late, and the canvas beside it would scroll).
    RECT open{};
    POINT wheelAt{};
    if (!programX11::settleProgramUntil(
            [&] {
                GetWindowRect(paneWindow, &open);
                wheelAt = POINT{open.left + 400, (open.top + open.bottom) / 2};
                std::vector<uint32_t> shown, held;
                int w = 0, h = 0, hw = 0, hh = 0;
                return open.right > wheelAt.x && programX11::shownWhereHeld(paneWindow) &&
                       platReadNativeWindow(paneWindow, &shown, &w, &h) &&
                       platSnapshotWindow(paneWindow, &held, &hw, &hh) && w == hw && h == hh &&
                       GetAncestor(WindowFromPoint(wheelAt), GA_ROOT) == paneWindow;
            },
            20.0))
        return -1;
    platX11FakeMotion(wheelAt.x, wheelAt.y);
    programX11::settleProgram(4);
    for (int notch = 0; notch < 60 && !inView(); ++notch) {
        platX11FakeWheel(icon.top < panel.bottom ? 1 : -1);
        programX11::settleProgram(4);
    }
    if (!inView())
        return -1;
    if (picture)
        gTour.picture(picture, screenBox());
    const WindowPixels before = programX11::screenPixelsOver(icon);
    heldClickCentre(icon);
    const bool marked = programX11::settleProgramUntil(
        [&] { return !programX11::sameRgb(before, programX11::screenPixelsOver(icon)); }, 10.0);
    heldClickCentre(toggle);
    if (!programX11::settleProgramUntil([&] { return !pane->isLibraryShown(); }, 10.0) || !marked)
        return -1;
    return preset;
}

void factoryGroups(const Facts& f) {
    Run run;
    ASSERT_NO_FATAL_FAILURE(run.start(f, "brushes"));
    const std::string stripes = f.folder + "/stripes.png";
    ASSERT_TRUE(writeStripes(stripes, 840, 8 * 90));
    ASSERT_TRUE(painterSession::throughChooser({VK_CONTROL, 'O'}, stripes))
        << "the chooser never took the keyboard";
    // At actual size the stripes show whole.
    programX11::pressChord({VK_CONTROL, VK_MENU, '0'});
    const RECT client = run.client();
    RECT picture{};
    ASSERT_TRUE(programX11::settleProgramUntil(
        [&] {
            picture = pictureBox(screenNow(), client);
            return picture.right - picture.left == 840 && picture.bottom - picture.top == 720;
        },
        20.0))
        << "the stripes do not show at actual size: " << describe(picture);
    stepDone("stripes opened");

    std::vector<WindowPixels> marks;
    for (size_t i = 0; i < std::size(kGroups); ++i) {
        const GroupStroke& g = kGroups[i];
        const std::u16string name16 = g.group;
        const std::string name(name16.begin(), name16.end());
        SCOPED_TRACE(name);
        ASSERT_GE(
            chooseFromLibrary(g.group, i + 1 == std::size(kGroups) ? "brush-library" : nullptr), 0)
            << "no preset of the group could be chosen";
        stepDone("preset chosen");
        const int row = int(picture.top) + 45 + 90 * int(i);
        const POINT from{picture.left + 60, row}, to{picture.right - 60, row};
        const RECT band{picture.left, row - 44, picture.right, row + 44};
        platX11FakeMotion(int(client.right) - 10, int(client.bottom) - 10);
        programX11::settleProgram(4);
        const WindowPixels before = programX11::screenPixelsOver(band);
        painterSession::penStroke(run.pen(), painterSession::swell(from, to));
        platX11FakeMotion(int(client.right) - 10, int(client.bottom) - 10);
        int changed = 0;
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] {
                changed = programX11::changedWithin(before, programX11::screenPixelsOver(band), 0,
                                                    0, before.width, before.height);
                return changed > 400;
            },
            10.0))
            << "the stroke left no mark (" << changed << " pixels changed)";
        stepDone("stroke");
        const WindowPixels after = programX11::screenPixelsOver(band);
        const RECT inBand{0, 0, after.width, after.height};
        const int moved = movedStripeColour(after, inBand, 20, after.height - 20) -
                          movedStripeColour(before, inBand, 20, after.height - 20);
        if (g.movesColour) {
            EXPECT_GT(moved, 400) << "the stroke did not carry the stripes' colour";
        }
        // Each mark is its own: unlike every other group's.
        for (size_t k = 0; k < marks.size(); ++k)
            EXPECT_GT(programX11::changedWithin(after, marks[k], 0, 20, after.width,
                                                after.height - 20),
                      200)
                << "the mark is like that of group " << k;
        marks.push_back(after);
    }
    gTour.picture("factory-groups", screenBox());
    run.stop();
}

// ---------------------------------------------------------------------------
// Shared steps of the cases below.

// The modal dialog's driver, run by the dialog hook once the dialog waits.
std::function<void(HWND)> gDriver;
bool gDriven = false;

// The menu item chosen with the driver ready for the dialog it opens;
// true once the dialog was driven and closed.
bool throughDialog(HWND window, const std::u16string& menu, const std::u16string& item,
                   std::function<void(HWND)> driver) {
    gDriver = std::move(driver);
    gDriven = false;
    platSetDialogIdleHook([](HWND dialog, uint32_t) {
        platSetDialogIdleHook(nullptr);
        gDriven = true;
        gDriver(dialog);
    });
    const bool chosen = programX11::chooseMenuItem(window, menu, item);
    programX11::settleProgramUntil([] { return gDriven && platModalDialogDepth() == 0; }, 30.0);
    platSetDialogIdleHook(nullptr);
    return chosen && gDriven && platModalDialogDepth() == 0;
}

// Inside a dialog: the field emptied and the number typed, until it shows.
bool typeIntoField(HWND dialog, HWND field, int value) {
    programX11::heldClickInDialog(dialog, field);
    programX11::pumpDialogUntil(dialog, [&] { return GetFocus() == field; }, 5.0);
    programX11::tapKey(VK_END);
    for (int i = 0; i < 8; ++i)
        programX11::tapKey(VK_BACK);
    for (char digit : std::to_string(value))
        programX11::tapKey(UINT(digit));
    const std::string digits = std::to_string(value);
    const std::u16string wanted(digits.begin(), digits.end());
    return programX11::pumpDialogUntil(
        dialog,
        [&] {
            char16_t text[16] = {};
            GetWindowTextW(field, text, 16);
            return std::u16string(text) == wanted;
        },
        5.0);
}

// A left-button drag through the screen points, the loop settled at each.
void dragThrough(const std::vector<POINT>& points) {
    platX11FakeMotion(points.front().x, points.front().y);
    programX11::settleProgram(2);
    platX11FakeButton(1, true);
    (void)programX11::pressArrives();
    for (size_t i = 1; i < points.size(); ++i) {
        const POINT a = points[i - 1], b = points[i];
        const int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)) / 6 + 1;
        for (int k = 1; k <= steps; ++k) {
            platX11FakeMotion(a.x + (b.x - a.x) * k / steps, a.y + (b.y - a.y) * k / steps);
            programX11::settleProgram(1);
        }
    }
    platX11FakeButton(1, false);
    programX11::settleProgram(2);
}

constexpr int kNewW = 800, kNewH = 560;

// File > New, then Image > Canvas Size to 800 x 560 at actual size: the
// white picture with the grey around it; its box on the screen.
// Shows the picture at actual size with the pointer at rest in the client's
// corner, and waits until the screen shows it w x h; its box on screen in
// `picture`. Use under ASSERT_NO_FATAL_FAILURE.
void showAtActualSize(Run& run, int w, int h, RECT* picture) {
    programX11::pressChord({VK_CONTROL, VK_MENU, '0'});
    const RECT client = run.client();
    platX11FakeMotion(int(client.right) - 10, int(client.bottom) - 10);
    ASSERT_TRUE(programX11::settleProgramUntil(
        [&] {
            *picture = pictureBox(screenNow(), client);
            return picture->right - picture->left == w && picture->bottom - picture->top == h;
        },
        20.0))
        << "the picture does not show at actual size: " << describe(*picture);
}

void newPicture(Run& run, RECT* picture) {
    programX11::pressChord({VK_CONTROL, 'N'});
    stepDone("new");
    ASSERT_TRUE(throughDialog(run.window(), u"&Image", u"Canvas Si&ze...", [](HWND dialog) {
        typeIntoField(dialog, GetDlgItem(dialog, 1003), kNewW);
        typeIntoField(dialog, GetDlgItem(dialog, 1005), kNewH);
        programX11::answerDialog(dialog, IDOK);
    })) << "Canvas Size did not open and close";
    ASSERT_NO_FATAL_FAILURE(showAtActualSize(run, kNewW, kNewH, picture));
    stepDone("new picture");
}

// The paint brush, third row right in the brush pane's column (a solid,
// round brush whose middle lays the full colour).
void choosePaintBrush() {
    HWND pane = paneWindowOf(getBrushPaneController().pane());
    ASSERT_NE(pane, nullptr);
    RECT box;
    GetWindowRect(pane, &box);
    const POINT cell{box.left + 10 + 40, box.top + 66 + 80};
    auto chosen = [](uint32_t p) { return blue(p) > red(p) + 20 && blue(p) > 200; };
    programX11::heldClickAt(cell.x + 10, cell.y + 10);
    ASSERT_TRUE(programX11::settleProgramUntil(
        [&] { return chosen(programX11::screenPixelsOver(RECT{cell.x, cell.y, cell.x + 1,
                                                               cell.y + 1})
                                .at(0, 0)); },
        10.0))
        << "the paint brush's cell does not show it chosen";
    stepDone("paint brush");
}

// A pen stroke across the row, pressure swelling: the ink's colour at its
// heaviest (the pixel farthest from white along the row's neighbourhood).
uint32_t strokeColour(Run& run, POINT from, POINT to) {
    const RECT client = run.client();
    platX11FakeMotion(int(client.right) - 10, int(client.bottom) - 10);
    programX11::settleProgram(4);
    const RECT band{std::min(from.x, to.x) - 10, std::min(from.y, to.y) - 20,
                    std::max(from.x, to.x) + 10, std::max(from.y, to.y) + 20};
    const WindowPixels before = programX11::screenPixelsOver(band);
    painterSession::penStroke(run.pen(), painterSession::swell(from, to));
    platX11FakeMotion(int(client.right) - 10, int(client.bottom) - 10);
    EXPECT_TRUE(programX11::settleProgramUntil(
        [&] {
            return programX11::changedWithin(before, programX11::screenPixelsOver(band), 0, 0,
                                             before.width, before.height) > 200;
        },
        10.0))
        << "the stroke left no mark";
    stepDone("stroke");
    const WindowPixels after = programX11::screenPixelsOver(band);
    uint32_t heaviest = 0xFFFFFF;
    int farthest = -1;
    for (size_t i = 0; i < after.pixels.size(); ++i) {
        const uint32_t p = after.pixels[i];
        if ((p & 0xFFFFFF) == (before.pixels[i] & 0xFFFFFF))
            continue;
        const int away = 3 * 255 - programX11::brightnessOf(p);
        if (away > farthest) {
            farthest = away;
            heaviest = p & 0xFFFFFF;
        }
    }
    return heaviest;
}

bool nearColour(uint32_t a, uint32_t b, int tolerance) {
    return std::abs(red(a) - red(b)) <= tolerance && std::abs(green(a) - green(b)) <= tolerance &&
           std::abs(blue(a) - blue(b)) <= tolerance;
}

std::string hex(uint32_t rgb) {
    char text[16];
    std::snprintf(text, sizeof text, "#%06x", rgb & 0xFFFFFF);
    return text;
}

// ---------------------------------------------------------------------------
// Case: the colour editor and the marker-colour library give the next
// stroke its colour.

constexpr UINT kColorEditorItem = 33054;
constexpr UINT kNuvexLibraryItem = 33056;
constexpr int kColorWheelItem = 1001;
constexpr int kColorSwatchItem = 1002;

void colours(const Facts& f) {
    Run run;
    ASSERT_NO_FATAL_FAILURE(run.start(f, "colours"));
    RECT picture{};
    ASSERT_NO_FATAL_FAILURE(newPicture(run, &picture));
    ASSERT_NO_FATAL_FAILURE(choosePaintBrush());
    auto rowOf = [&](int i) { return int(picture.top) + 40 + 50 * i; };
    const int x0 = int(picture.left) + 40, x1 = int(picture.right) - 40;

    ASSERT_TRUE(programX11::chooseMenuItemById(run.window(), u"&Window", kColorEditorItem));
    HWND editor = nullptr;
    ASSERT_TRUE(programX11::settleProgramUntil(
        [&] { return (editor = shownWindowCalled(u"Colors")) != nullptr; }, 10.0))
        << "the colour editor did not show";
    ASSERT_TRUE(shownAsDrawn(editor)) << "the colour editor does not show as drawn";
    stepDone("colour editor");
    HWND wheel = GetDlgItem(editor, kColorWheelItem);
    HWND swatch = GetDlgItem(editor, kColorSwatchItem);
    ASSERT_TRUE(wheel && swatch);
    // The number fields R, G and B: the wheel's edit children, left to
    // right.
    std::vector<HWND> fields;
    for (HWND child = GetWindow(wheel, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        fields.push_back(child);
    std::sort(fields.begin(), fields.end(), [](HWND a, HWND b) {
        RECT ra, rb;
        GetWindowRect(a, &ra);
        GetWindowRect(b, &rb);
        return ra.left < rb.left || (ra.left == rb.left && ra.top < rb.top);
    });
    ASSERT_GE(fields.size(), 3u) << "no number fields under the wheel";
    RECT swatchBox;
    GetWindowRect(swatch, &swatchBox);
    auto swatchShows = [&] {
        return programX11::screenPixelsOver(RECT{swatchBox.left + 4, swatchBox.top + 4,
                                                 swatchBox.left + 5, swatchBox.top + 5})
                   .at(0, 0) &
               0xFFFFFF;
    };

    // Typed: each field emptied with Backspace, then digits; a value past
    // 255 stops at 255.
    struct Typed {
        int field;
        const char* digits;
        const char16_t* shown;
    };
    const Typed typed[] = {{0, "300", u"255"}, {1, "128", u"128"}, {2, "0", u"0"}};
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.digits);
        HWND field = fields[size_t(t.field)];
        RECT box;
        GetWindowRect(field, &box);
        heldClickCentre(box);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return GetFocus() == field; }, 10.0));
        programX11::pressChord({VK_END});
        for (int i = 0; i < 4; ++i)
            programX11::pressChord({VK_BACK});
        for (const char* d = t.digits; *d; ++d)
            programX11::pressChord({UINT(*d)});
        char16_t text[16] = {};
        EXPECT_TRUE(programX11::settleProgramUntil(
            [&] {
                GetWindowTextW(field, text, 16);
                return std::u16string(text) == t.shown;
            },
            10.0))
            << "the field shows " << std::string(text, text + std::char_traits<char16_t>::length(text));
        stepDone("typed");
    }
    ASSERT_TRUE(programX11::settleProgramUntil([&] { return swatchShows() == 0xFF8000u; }, 10.0))
        << "the swatch shows " << hex(swatchShows());
    gTour.picture("colour-typed", screenBox());
    {
        const uint32_t ink = strokeColour(run, POINT{x0, rowOf(0)}, POINT{x1, rowOf(0)});
        EXPECT_TRUE(nearColour(ink, 0xFF8000u, 24)) << "the typed colour's stroke is " << hex(ink);
    }

    // Picked on the wheel's ring at 240 degrees: blue.
    const double a = 240.0 * M_PI / 180.0;
    POINT ring{LONG(66 + 50 * std::cos(a)), LONG(66 - 50 * std::sin(a))};
    ClientToScreen(wheel, &ring);
    programX11::heldClickAt(ring.x, ring.y);
    uint32_t picked = 0;
    ASSERT_TRUE(programX11::settleProgramUntil(
        [&] {
            picked = swatchShows();
            return blue(picked) > 120 && blue(picked) > std::max(red(picked), green(picked)) + 60;
        },
        10.0))
        << "the swatch shows " << hex(swatchShows());
    stepDone("wheel");
    {
        const uint32_t ink = strokeColour(run, POINT{x0, rowOf(1)}, POINT{x1, rowOf(1)});
        EXPECT_TRUE(nearColour(ink, picked, 24))
            << "the wheel's colour " << hex(picked) << " gave a stroke of " << hex(ink);
    }
    ASSERT_TRUE(programX11::chooseMenuItemById(run.window(), u"&Window", kColorEditorItem));
    ASSERT_TRUE(programX11::settleProgramUntil([&] { return !IsWindowVisible(editor); }, 10.0));
    stepDone("colour editor closed");

    // The marker-colour library: a click on its most vivid swatch.
    ASSERT_TRUE(programX11::chooseMenuItemById(run.window(), u"&Window", kNuvexLibraryItem));
    HWND library = nullptr;
    ASSERT_TRUE(programX11::settleProgramUntil(
        [&] { return (library = shownWindowCalled(u"Nuvex Library")) != nullptr; }, 10.0))
        << "the marker-colour library did not show";
    ASSERT_TRUE(shownAsDrawn(library)) << "the marker-colour library does not show as drawn";
    stepDone("marker library");
    RECT libraryBox;
    GetWindowRect(library, &libraryBox);
    // The swatches: cells of about 30 pixels, larger than the banner's
    // markers; the most saturated pixel whose 15 x 15 block is one colour.
    const WindowPixels shown = programX11::screenPixelsOver(libraryBox);
    POINT vivid{-1, -1};
    int best = -1;
    for (int y = 8; y < shown.height - 8; ++y)
        for (int x = 8; x < shown.width - 8; ++x) {
            const uint32_t p = shown.at(x, y) & 0xFFFFFF;
            const int saturation = std::max({red(p), green(p), blue(p)}) -
                                   std::min({red(p), green(p), blue(p)});
            if (saturation <= best)
                continue;
            bool even = true;
            for (int dy = -7; dy <= 7 && even; ++dy)
                for (int dx = -7; dx <= 7 && even; ++dx)
                    even = (shown.at(x + dx, y + dy) & 0xFFFFFF) == p;
            if (even) {
                best = saturation;
                vivid = POINT{x, y};
            }
        }
    ASSERT_GT(best, 60) << "no coloured swatch in the library";
    const uint32_t marker = shown.at(vivid.x, vivid.y) & 0xFFFFFF;
    gTour.picture("marker-library", screenBox());
    programX11::heldClickAt(libraryBox.left + vivid.x, libraryBox.top + vivid.y);
    stepDone("marker picked");
    {
        const uint32_t ink = strokeColour(run, POINT{x0, rowOf(2)}, POINT{x1, rowOf(2)});
        EXPECT_TRUE(nearColour(ink, marker, 24))
            << "the marker's colour " << hex(marker) << " gave a stroke of " << hex(ink);
    }
    gTour.picture("colour-strokes", screenBox());
    run.stop();
}

// ---------------------------------------------------------------------------
// Case: saved as PSD, layered TIFF and KDM through the file chooser and
// reopened; then three runs that quit with the save question answered Yes,
// No and Cancel.

struct SaveQuestion {
    int asked = 0;
    int answer = 0;
    const char* picture = nullptr; // the tour's picture of the question
};
SaveQuestion gQuestion;

// File > Exit with the save question answered; whether the program ended.
bool exitAnswering(Run& run, int answer, bool asked = true, const char* picture = nullptr) {
    gQuestion = SaveQuestion{0, answer, picture};
    platSetDialogIdleHook([](HWND box, uint32_t id) {
        if (id != 0)
            return;
        ++gQuestion.asked;
        if (gQuestion.picture &&
            programX11::pumpDialogUntil(
                box, [&] { return programX11::shownWhereHeld(box) && notAsDrawn(box) == 0; }, 20.0))
            gTour.picture(gQuestion.picture, screenBox());
        EXPECT_TRUE(programX11::answerDialog(box, gQuestion.answer))
            << "the save question was not answered";
    });
    EXPECT_TRUE(programX11::chooseMenuItem(run.window(), u"&File", u"E&xit"));
    bool quit = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!quit && std::chrono::steady_clock::now() < deadline) {
        programX11::pumpProgram(&quit);
        if (!quit && gQuestion.asked > 0 && answer == IDCANCEL && platModalDialogDepth() == 0 &&
            platThreadIdle())
            break;
        if (!quit)
            platWaitForQueue(10);
    }
    platSetDialogIdleHook(nullptr);
    EXPECT_EQ(gQuestion.asked, asked ? 1 : 0) << "the save question was asked otherwise";
    return quit;
}

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// File > Open of the path through the chooser, at actual size: the
// picture's box shows what it showed when saved.
void reopen(const std::string& path, const WindowPixels& expected, const RECT& box) {
    ASSERT_TRUE(painterSession::throughChooser({VK_CONTROL, 'O'}, path));
    programX11::pressChord({VK_CONTROL, VK_MENU, '0'});
    int differ = -1;
    ASSERT_TRUE(programX11::settleProgramUntil(
        [&] {
            const WindowPixels now = programX11::screenPixelsOver(box);
            differ = programX11::changedWithin(expected, now, 0, 0, now.width, now.height);
            return differ == 0;
        },
        20.0))
        << path << " reopened shows " << differ << " pixels otherwise";
    stepDone("reopened");
}

void saveAndQuit(const Facts& f) {
    Run run;
    ASSERT_NO_FATAL_FAILURE(run.start(f, "save"));
    const std::string psd = f.folder + "/session.psd";
    const RECT client = run.client();
    if (f.run == "saved") {
        RECT picture{};
        ASSERT_NO_FATAL_FAILURE(newPicture(run, &picture));
        ASSERT_NO_FATAL_FAILURE(choosePaintBrush());
        (void)strokeColour(run, POINT{picture.left + 40, picture.top + 60},
                           POINT{picture.right - 40, picture.bottom - 60});
        programX11::pressChord({VK_CONTROL, 'L'});
        stepDone("new layer");
        (void)strokeColour(run, POINT{picture.left + 40, picture.bottom - 60},
                           POINT{picture.right - 40, picture.top + 60});
        programX11::pressChord({VK_CONTROL, VK_MENU, '0'});
        platX11FakeMotion(int(client.right) - 10, int(client.bottom) - 10);
        stepDone("actual size");
        const WindowPixels saved = programX11::screenPixelsOver(picture);
        struct Format {
            const char* file;
        };
        const Format formats[] = {{"session.psd"}, {"session.tif"}, {"session.kdm"}};
        for (const Format& format : formats) {
            SCOPED_TRACE(format.file);
            const std::string path = f.folder + "/" + format.file;
            ASSERT_TRUE(painterSession::throughChooser({VK_CONTROL, VK_SHIFT, 'S'}, path))
                << "the chooser never took the keyboard";
            ASSERT_TRUE(programX11::settleProgramUntil([&] { return fs::exists(path); }, 20.0))
                << "nothing was written";
            stepDone("saved");
        }
        // The layered files hold both layers.
        ktLayeredDocument fromPsd, fromTiff;
        ktString::CString error;
        ASSERT_TRUE(
            ktPsd::read(ktString::IString(psd.c_str(), ktString::UTF8), fromPsd, nullptr, error))
            << error.asChar();
        ASSERT_TRUE(ktLayeredTiff::read(
            ktString::IString((f.folder + "/session.tif").c_str(), ktString::UTF8), fromTiff,
            nullptr, error))
            << error.asChar();
        EXPECT_EQ(fromPsd.layers.size(), 2u);
        EXPECT_EQ(fromTiff.layers.size(), 2u);
        for (const Format& format : formats) {
            SCOPED_TRACE(format.file);
            programX11::pressChord({VK_CONTROL, 'N'});
            stepDone("new");
            ASSERT_NO_FATAL_FAILURE(reopen(f.folder + "/" + format.file, saved, picture));
        }
        gTour.picture("reopened", screenBox());
        // Nothing changed since the last open: no question.
        EXPECT_TRUE(exitAnswering(run, IDNO, false));
        platSetDialogIdleHook(nullptr);
        run.stop();
        return;
    }
    // The later runs: the PSD opened, a stroke, then File > Exit.
    const int answer = f.run == "yes" ? IDYES : f.run == "no" ? IDNO : IDCANCEL;
    const std::string before = bytesOf(psd);
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(painterSession::throughChooser({VK_CONTROL, 'O'}, psd));
    programX11::pressChord({VK_CONTROL, VK_MENU, '0'});
    stepDone("opened");
    const RECT picture = pictureBox(screenNow(), client);
    (void)strokeColour(run, POINT{picture.left + 40, (picture.top + picture.bottom) / 2},
                       POINT{picture.right - 40, (picture.top + picture.bottom) / 2});
    const bool quit = exitAnswering(run, answer, true, answer == IDYES ? "save-question" : nullptr);
    if (answer == IDCANCEL) {
        EXPECT_FALSE(quit) << "Cancel ended the program";
        EXPECT_TRUE(IsWindowVisible(run.window()));
        stepDone("cancelled");
        EXPECT_EQ(bytesOf(psd), before) << "Cancel wrote the file";
        run.stop();
        return;
    }
    EXPECT_TRUE(quit) << "the program did not end";
    run.stop();
    if (answer == IDYES) {
        EXPECT_NE(bytesOf(psd), before) << "Yes did not save the stroke";
        ktLayeredDocument again;
        ktString::CString error;
        EXPECT_TRUE(
            ktPsd::read(ktString::IString(psd.c_str(), ktString::UTF8), again, nullptr, error))
            << error.asChar();
    } else {
        EXPECT_EQ(bytesOf(psd), before) << "No wrote the file";
    }
}

// ---------------------------------------------------------------------------
// Case: a session recorded through the Recording menu, played headless to
// the same picture.

// The pixels of a PNG as 0xAARRGGBB, top row first; empty when unreadable.
std::vector<uint32_t> pngPixels(const std::string& path, int& width, int& height) {
    std::vector<uint32_t> out;
    const std::u16string wide = fs::path(path).u16string();
    Gdiplus::Bitmap picture(wide.c_str());
    if (picture.GetLastStatus() != Gdiplus::Ok)
        return out;
    width = int(picture.GetWidth());
    height = int(picture.GetHeight());
    Gdiplus::BitmapData data;
    Gdiplus::Rect all(0, 0, width, height);
    if (picture.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) !=
        Gdiplus::Ok)
        return out;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(data.Scan0) + y * data.Stride);
        out.insert(out.end(), row, row + width);
    }
    picture.UnlockBits(&data);
    return out;
}

// The program run headless on the recording, as a user runs it from a
// shell, in a home of its own; its exit status (-1 when it did not exit).
int playHeadless(const std::string& folder, const std::string& recording,
                 const std::string& picture, int width, int height, const RECT& window) {
    const fs::path home = fs::path(folder) / "playback";
    for (const char* sub : {"config", "data", "runtime", "tmp"})
        fs::create_directories(home / sub);
    fs::permissions(home / "runtime", fs::perms::owner_all);
    std::vector<std::string> env = {
        "HOME=" + home.string(),
        "XDG_CONFIG_HOME=" + (home / "config").string(),
        "XDG_DATA_HOME=" + (home / "data").string(),
        "XDG_RUNTIME_DIR=" + (home / "runtime").string(),
        "TMPDIR=" + (home / "tmp").string(),
        "PLAT_BACKEND=headless",
    };
    for (const char* keep : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* value = std::getenv(keep))
            env.push_back(std::string(keep) + "=" + value);
    std::vector<std::string> args = {KT_PROGRAM_PATH,
                                     "/TESTRECORDING=" + recording,
                                     "/TESTSAVEIMAGE=" + picture,
                                     "/CANVASX=" + std::to_string(width),
                                     "/CANVASY=" + std::to_string(height),
                                     "/AppWidth=" + std::to_string(window.right - window.left),
                                     "/AppHeight=" + std::to_string(window.bottom - window.top),
                                     "/Speed=100"};
    std::vector<char*> envp, argv;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string log = (home / "playback.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every message box that opens is answered with its OK button.
void answerBoxesWithOk() {
    platSetDialogIdleHook([](HWND box, uint32_t id) {
        if (id != 0)
            return;
        EXPECT_TRUE(programX11::answerDialog(box, IDOK)) << "the message was not answered";
    });
}

void recording(const Facts& f) {
    // The Recording menu shows for a user who asks for it.
    setenv("KLV_ACTION", "1", 1);
    Run run;
    ASSERT_NO_FATAL_FAILURE(run.start(f, "recording"));
    RECT picture{};
    ASSERT_NO_FATAL_FAILURE(newPicture(run, &picture));
    ASSERT_TRUE(programX11::chooseMenuItem(run.window(), u"&Recording", u"&Record"));
    stepDone("record");
    ASSERT_NO_FATAL_FAILURE(choosePaintBrush());
    const int x0 = int(picture.left) + 40, x1 = int(picture.right) - 40;
    (void)strokeColour(run, POINT{x0, picture.top + 50}, POINT{x1, picture.top + 90});
    (void)strokeColour(run, POINT{x0, picture.top + 140}, POINT{x1, picture.top + 100});
    programX11::pressChord({VK_CONTROL, 'L'});
    stepDone("new layer");
    (void)strokeColour(run, POINT{(x0 + x1) / 2, picture.top + 30},
                       POINT{(x0 + x1) / 2 + 30, picture.bottom - 30});
    ASSERT_TRUE(programX11::chooseMenuItem(run.window(), u"&Recording", u"&Stop"));
    stepDone("stop");

    const std::string recorded = f.folder + "/session.xml";
    ASSERT_TRUE(programX11::chooseMenuItem(run.window(), u"&Recording", u"Sa&ve Recording..."));
    ASSERT_TRUE(painterSession::throughChooser({}, recorded))
        << "the chooser never took the keyboard";
    ASSERT_TRUE(programX11::settleProgramUntil([&] { return fs::exists(recorded); }, 20.0))
        << "the recording was not saved";
    stepDone("recording saved");

    // The picture as the painter saves it: a PNG, the warning that the
    // layers are flattened answered.
    const std::string live = f.folder + "/live.png";
    answerBoxesWithOk();
    const bool typed = painterSession::throughChooser({VK_CONTROL, VK_SHIFT, 'S'}, live);
    const bool saved = programX11::settleProgramUntil([&] { return fs::exists(live); }, 20.0);
    platSetDialogIdleHook(nullptr);
    ASSERT_TRUE(typed && saved) << "the picture was not saved";
    stepDone("picture saved");
    // The recording holds the strokes where they were on the canvas's view:
    // it plays back in a window of the size it was made in.
    RECT window{};
    ASSERT_TRUE(GetClientRect(run.window(), &window));
    run.stop();

    int lw = 0, lh = 0, pw = 0, ph = 0;
    const std::vector<uint32_t> a = pngPixels(live, lw, lh);
    ASSERT_FALSE(a.empty());
    const std::string played = f.folder + "/played.png";
    ASSERT_EQ(playHeadless(f.folder, recorded, played, lw, lh, window), 0)
        << "see " << f.folder << "/playback/playback.log";
    const std::vector<uint32_t> b = pngPixels(played, pw, ph);
    ASSERT_EQ(pw, lw);
    ASSERT_EQ(ph, lh);
    int painted = 0, differing = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        painted += (a[i] >> 24) != 0 && (a[i] & 0xFFFFFF) != 0xFFFFFF;
        differing += a[i] != b[i];
    }
    EXPECT_GT(painted, 2000) << "the session painted";
    EXPECT_EQ(differing, 0) << "the playback differs from the session in " << differing
                            << " pixels";
    // The same bytes: both pictures went through the program's one PNG
    // writer.
    EXPECT_TRUE(bytesOf(played) == bytesOf(live))
        << "the played picture's file (" << bytesOf(played).size() << " bytes) is not the "
        << "session's (" << bytesOf(live).size() << " bytes)";
}

// ---------------------------------------------------------------------------
// Case: one change on every page of Preferences, read back at the next
// start.

constexpr UINT kPreferencesItem = 33023;
constexpr UINT kTabItemRect = 0x130A;
constexpr int kLagoonTab = 4;

HWND sheetPage(HWND sheet) {
    return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

int sheetTab(HWND sheet) {
    HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    return int(SendMessageW(tab, TCM_GETCURSEL, 0, 0));
}

// A click on the sheet's tab of that position, then its loop until the
// page shows.
bool clickSheetTab(HWND sheet, int index) {
    HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    RECT r{};
    if (!SendMessageW(tab, kTabItemRect, WPARAM(index), reinterpret_cast<LPARAM>(&r)))
        return false;
    POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(tab, &centre);
    programX11::heldClickInDialogAt(sheet, centre);
    return programX11::pumpDialogUntil(sheet, [&] { return sheetTab(sheet) == index; }, 10.0);
}

// The box or dot a check box or radio button draws at its left, as the
// control drew it.
std::vector<uint32_t> markOf(HWND button) {
    std::vector<uint32_t> pixels, mark;
    int w = 0, h = 0;
    if (!platSnapshotWindow(button, &pixels, &w, &h))
        return mark;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < std::min(14, w); ++x)
            mark.push_back(pixels[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF);
    return mark;
}

// A control's whole picture, as it drew it.
std::vector<uint32_t> pictureOf(HWND window) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!platSnapshotWindow(window, &pixels, &w, &h))
        pixels.clear();
    for (uint32_t& p : pixels)
        p &= 0xFFFFFF;
    return pixels;
}

void writeMark(const std::string& path, const std::vector<uint32_t>& mark) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(mark.data()), std::streamsize(mark.size() * 4));
}

std::vector<uint32_t> readMark(const std::string& path) {
    const std::string bytes = bytesOf(path);
    std::vector<uint32_t> mark(bytes.size() / 4);
    std::memcpy(mark.data(), bytes.data(), mark.size() * 4);
    return mark;
}

// A button of each page the session changes, read back at the next start.
// The System page's file types can be changed only where the desktop
// already knows them (see knownToTheDesktop). The Lagoon page's change is
// made in its preview (driveSheet); the Factory Defaults page holds only
// resets, which keep nothing of their own: its reset is seen undoing a
// change at once.
struct PageChange {
    int tab;
    int button;
    const char* what;
};
constexpr int kGeneralTab = 0, kFactoryDefaultsTab = 6;
constexpr int kTransparentBackground = 1078, kResetPreferences = 1089;
constexpr PageChange kPageChanges[] = {
    {kGeneralTab, kTransparentBackground, "General: transparent background"},
    {1, 1020, "Brush: no cross-hair"},
    {2, 1024, "Canvas: the window's width and height"},
    {3, 1014, "System: PNG files open with the program"},
    {5, 1096, "Verniq Vault: cloud storage"},
};

// The desktop of a painter who has the program installed and another
// program already opening PNG files: the file type and the program's own
// name for it are known, so the System page can give the type to it.
void knownToTheDesktop() {
    for (const char16_t* key :
         {u"Software\\Classes\\.png", u"Software\\Classes\\Quillmere2.Image.PNG"}) {
        HKEY opened = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &opened, nullptr),
                  ERROR_SUCCESS);
        const std::u16string value =
            std::u16string(key).find(u".png") != std::u16string::npos ? u"pngfile" : u"PNG picture";
        EXPECT_EQ(RegSetValueExW(opened, nullptr, 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(value.c_str()),
                                 DWORD((value.size() + 1) * 2)),
                  ERROR_SUCCESS);
        RegCloseKey(opened);
    }
}

// Whom the desktop gives PNG files to.
std::u16string pngOpener() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, u".png", 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return u"";
    char16_t value[64] = {};
    DWORD size = sizeof value - 2, type = 0;
    const LSTATUS read =
        RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS && type == REG_SZ ? std::u16string(value) : u"";
}

struct SheetRun {
    std::string folder;
    bool first = true;
    bool seen = false;
    std::vector<std::string> failures;
};
SheetRun gSheet;

// The Lagoon page's preview: the child of the page 240 x 200 pixels.
HWND lagoonPreview(HWND page) {
    for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        GetWindowRect(child, &r);
        if (r.right - r.left == 240 && r.bottom - r.top == 200)
            return child;
    }
    return nullptr;
}

// The warning a reset asks first, read and answered OK.
struct ResetWarning {
    int asked = 0;
    std::u16string text;
};
ResetWarning gResetWarning;

// Factory Defaults: General's transparent background turned on, then Reset
// Preference Settings, its warning answered OK: the General page shows the
// box as before.
void resetUndoesAChange(HWND sheet) {
    if (!clickSheetTab(sheet, kGeneralTab)) {
        gSheet.failures.push_back("General: the tab did not open");
        return;
    }
    HWND box = GetDlgItem(sheetPage(sheet), kTransparentBackground);
    const std::vector<uint32_t> before = markOf(box);
    programX11::heldClickInDialog(sheet, box);
    if (!programX11::pumpDialogUntil(
            sheet, [&] { return markOf(box) != before; }, 10.0)) {
        gSheet.failures.push_back("General: the click changed no mark");
        return;
    }
    if (!clickSheetTab(sheet, kFactoryDefaultsTab)) {
        gSheet.failures.push_back("Factory Defaults: the tab did not open");
        return;
    }
    gResetWarning = ResetWarning{};
    platSetDialogIdleHook([](HWND warning, uint32_t id) {
        if (id != 0)
            return;
        ++gResetWarning.asked;
        for (HWND child = GetWindow(warning, GW_CHILD); child;
             child = GetWindow(child, GW_HWNDNEXT)) {
            char16_t text[512] = {};
            GetWindowTextW(child, text, 512);
            gResetWarning.text += text;
            gResetWarning.text += u" ";
        }
        gTour.picture("preferences-reset", screenBox());
        EXPECT_TRUE(programX11::answerDialog(warning, IDOK)) << "the warning was not answered";
    });
    programX11::heldClickInDialog(sheet, GetDlgItem(sheetPage(sheet), kResetPreferences));
    programX11::pumpDialogUntil(
        sheet, [] { return gResetWarning.asked > 0 && platModalDialogDepth() == 1; }, 20.0);
    platSetDialogIdleHook(nullptr);
    if (gResetWarning.asked != 1 ||
        gResetWarning.text.find(u"All preference settings will be reset") == std::u16string::npos)
        gSheet.failures.push_back("Factory Defaults: the reset's warning was not asked once (" +
                                  std::to_string(gResetWarning.asked) + ")");
    if (!clickSheetTab(sheet, kGeneralTab)) {
        gSheet.failures.push_back("General: the tab did not open again");
        return;
    }
    box = GetDlgItem(sheetPage(sheet), kTransparentBackground);
    if (!programX11::pumpDialogUntil(
            sheet, [&] { return markOf(box) == before; }, 10.0))
        gSheet.failures.push_back("Factory Defaults: the reset left General's change");
}

void driveSheet(HWND sheet) {
    platSetDialogIdleHook(nullptr);
    gSheet.seen = true;
    if (gSheet.first) {
        gTour.picture("preferences", screenBox());
        resetUndoesAChange(sheet);
    }
    for (const PageChange& c : kPageChanges) {
        if (!clickSheetTab(sheet, c.tab)) {
            gSheet.failures.push_back(std::string(c.what) + ": the tab did not open");
            continue;
        }
        HWND button = GetDlgItem(sheetPage(sheet), c.button);
        const std::string kept = gSheet.folder + "/mark-" + std::to_string(c.button);
        if (gSheet.first) {
            const std::vector<uint32_t> before = markOf(button);
            programX11::heldClickInDialog(sheet, button);
            std::vector<uint32_t> after;
            programX11::pumpDialogUntil(
                sheet, [&] { return (after = markOf(button)) != before; }, 10.0);
            if (after == before)
                gSheet.failures.push_back(std::string(c.what) + ": the click changed no mark");
            writeMark(kept + ".before", before);
            writeMark(kept + ".after", after);
        } else {
            const std::vector<uint32_t> shown = markOf(button);
            if (shown != readMark(kept + ".after") || shown == readMark(kept + ".before"))
                gSheet.failures.push_back(std::string(c.what) + ": not as set before");
        }
    }
    if (!gSheet.first) {
        // The Lagoon page's preview, spot 2 chosen again, shows it with the
        // icon given.
        if (clickSheetTab(sheet, kLagoonTab)) {
            HWND preview = nullptr;
            programX11::pumpDialogUntil(
                sheet, [&] { return (preview = lagoonPreview(sheetPage(sheet))) != nullptr; },
                10.0);
            const std::vector<uint32_t> given = readMark(gSheet.folder + "/lagoon-preview");
            if (preview) {
                RECT client{};
                GetClientRect(preview, &client);
                POINT spot{131, client.bottom - 1 - 87};
                ClientToScreen(preview, &spot);
                programX11::heldClickInDialogAt(sheet, spot);
                programX11::pumpDialogUntil(
                    sheet, [&] { return pictureOf(preview) == given; }, 10.0);
            }
            if (!preview || pictureOf(preview) != given)
                gSheet.failures.push_back("Lagoon: the preview does not show the icon given");
        } else {
            gSheet.failures.push_back("Lagoon: the tab did not open");
        }
    }
    if (gSheet.first) {
        // The Lagoon page: spot 2 chosen in the preview, the first custom
        // icon given to it.
        if (clickSheetTab(sheet, kLagoonTab)) {
            HWND page = sheetPage(sheet);
            HWND preview = nullptr;
            programX11::pumpDialogUntil(
                sheet, [&] { return (preview = lagoonPreview(page)) != nullptr; }, 10.0);
            RECT iconFrame{};
            GetWindowRect(GetDlgItem(page, 1051), &iconFrame);
            HWND icon = nullptr;
            for (HWND child = GetWindow(page, GW_CHILD); child;
                 child = GetWindow(child, GW_HWNDNEXT)) {
                RECT r{};
                GetWindowRect(child, &r);
                if (r.left == iconFrame.left + 1 && r.top == iconFrame.top + 1)
                    icon = child;
            }
            if (preview && icon) {
                RECT client{};
                GetClientRect(preview, &client);
                POINT spot{131, client.bottom - 1 - 87};
                ClientToScreen(preview, &spot);
                const std::vector<uint32_t> was = pictureOf(preview);
                programX11::heldClickInDialogAt(sheet, spot);
                programX11::pumpDialogUntil(
                    sheet, [&] { return pictureOf(preview) != was; }, 10.0);
                const std::vector<uint32_t> chosen = pictureOf(preview);
                if (chosen == was)
                    gSheet.failures.push_back("Lagoon: the click chose no spot");
                programX11::heldClickInDialog(sheet, icon);
                programX11::pumpDialogUntil(
                    sheet, [&] { return pictureOf(preview) != chosen; }, 10.0);
                const std::vector<uint32_t> given = pictureOf(preview);
                if (given == chosen)
                    gSheet.failures.push_back("Lagoon: the icon was not given");
                // The preview's left columns show spot 2 (at x 131).
                writeMark(gSheet.folder + "/lagoon-preview", given);
            } else {
                gSheet.failures.push_back("Lagoon: no preview or custom icon");
            }
        } else {
            gSheet.failures.push_back("Lagoon: the tab did not open");
        }
    }
    if (!programX11::answerDialog(sheet, gSheet.first ? IDOK : IDCANCEL))
        gSheet.failures.push_back("the sheet did not close");
}

void preferences(const Facts& f) {
    Run run;
    const bool first = f.run == "first";
    ASSERT_NO_FATAL_FAILURE(run.start(f, "preferences", [first] {
        if (first)
            knownToTheDesktop();
    }));
    // What the first run's System page set, the desktop keeps.
    if (!first) {
        EXPECT_EQ(narrow(pngOpener()), "Quillmere2.Image.PNG") << "PNG files are not the program's";
    }
    gSheet = SheetRun{f.folder, first, false, {}};
    platSetDialogIdleHook([](HWND sheet, uint32_t) { driveSheet(sheet); });
    ASSERT_TRUE(programX11::chooseMenuItemById(run.window(), u"&Edit", kPreferencesItem));
    programX11::settleProgramUntil([] { return gSheet.seen && platModalDialogDepth() == 0; },
                                   30.0);
    platSetDialogIdleHook(nullptr);
    ASSERT_TRUE(gSheet.seen) << "the sheet never opened";
    for (const std::string& failure : gSheet.failures)
        ADD_FAILURE() << failure;
    stepDone("preferences");
    run.stop();
}

// ---------------------------------------------------------------------------
// Case: a pen-ink document opened with symmetry on, a broken one, and the
// gallery opened and closed by keys.

constexpr UINT kSymmetryXItem = 33044;

// The ink of a pen-ink document: one diagonal stroke from the page's top
// left to its bottom right, at full pressure.
constexpr char kPenInk[] =
    "<ink><tracegroup id='layer0'><trace contextRef='#c'>"
    "0 0 0 1023,50 25 0 1023,100 50 0 1023,150 75 0 1023,200 100 0 1023"
    "</trace></tracegroup></ink>";

bool inkPixel(uint32_t p) {
    return programX11::brightnessOf(p) < 3 * 255 - 200;
}

struct BoxSeen {
    int asked = 0;
    std::u16string text;
};
BoxSeen gBox;

// Every message box is read (its texts joined) and answered with OK.
void readAndAnswerBoxes() {
    gBox = BoxSeen{};
    platSetDialogIdleHook([](HWND box, uint32_t id) {
        if (id != 0)
            return;
        ++gBox.asked;
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            char16_t text[512] = {};
            GetWindowTextW(child, text, 512);
            gBox.text += text;
            gBox.text += u" ";
        }
        gTour.picture("broken-pen-ink", screenBox());
        EXPECT_TRUE(programX11::answerDialog(box, IDOK)) << "the message was not answered";
    });
}

HWND galleryShown() {
    TpPane* pane = getPaneManager()->paneAt(TpPaneMgr::GalleryWindow);
    HWND window = paneWindowOf(pane);
    return window && IsWindowVisible(window) ? window : nullptr;
}

// What the timer saw and did while the gallery ran.
struct GallerySeen {
    int ticks = 0;
    bool shown = false;
    int differ = -1;
    int striped = 0; // pixels of the vault's striped work that show
    bool escaped = false;
    bool endedByTimer = false;
};
GallerySeen gGallery;

// Each tick inside the gallery's loop: once it shows as it drew itself with
// the vault's work in it (its thumbnail comes in its own time), its picture
// goes in the tour and Escape is pressed. A gallery that never gets there is
// ended after 20 seconds, so the session fails instead of hanging.
void onGalleryTimer(HWND, UINT, UINT_PTR, DWORD) {
    ++gGallery.ticks;
    HWND gallery = galleryShown();
    if (!gallery || gGallery.escaped)
        return;
    gGallery.shown = true;
    if (gGallery.ticks > 500) {
        gGallery.endedByTimer = gGallery.escaped = true;
        TpGalleryWindowController::instance()->endModal(0);
        return;
    }
    if ((gGallery.differ = notAsDrawn(gallery)) != 0)
        return;
    const WindowPixels shown = programX11::screenPixelsOverWindow(gallery);
    gGallery.striped = programX11::countWithin(shown, 0, 0, shown.width, shown.height, &reddish) +
                       programX11::countWithin(shown, 0, 0, shown.width, shown.height, &bluish);
    if (gGallery.striped < 400)
        return;
    gTour.picture("gallery", screenBox());
    gGallery.escaped = true;
    programX11::tapKey(VK_ESCAPE);
}

void penInkAndGallery(const Facts& f) {
    if (f.run == "gallery") {
        // A cloud folder of the user's (the gallery shows what it holds).
        const std::string vault = f.folder + "/vault";
        fs::create_directories(vault);
        ASSERT_TRUE(writeStripes(vault + "/stripes.png", 300, 300));
        setenv("KLV_TEST_GALLERY_FOLDER", vault.c_str(), 1);
    }
    Run run;
    ASSERT_NO_FATAL_FAILURE(run.start(f, "pen-ink"));
    RECT picture{};
    ASSERT_NO_FATAL_FAILURE(newPicture(run, &picture));
    const RECT client = run.client();
    if (f.run == "gallery") {
        const WindowPixels before = programX11::screenPixelsOver(picture);
        // The gallery runs modally inside the key's handling: what the
        // painter sees of it is read, and Escape pressed, from a timer
        // that runs in its loop.
        gGallery = GallerySeen();
        const UINT_PTR timer = SetTimer(nullptr, 0, 40, &onGalleryTimer);
        programX11::pressChord({VK_CONTROL, 'O'});
        const bool closed = programX11::settleProgramUntil(
            [] { return gGallery.escaped && galleryShown() == nullptr; }, 30.0);
        KillTimer(nullptr, timer);
        EXPECT_TRUE(gGallery.shown) << "Ctrl+O did not show the gallery";
        EXPECT_EQ(gGallery.differ, 0) << "the gallery shows pixels unlike its drawing";
        EXPECT_GE(gGallery.striped, 400) << "the gallery does not show the vault's work";
        ASSERT_TRUE(closed && !gGallery.endedByTimer) << "Escape did not close the gallery";
        stepDone("gallery closed");
        EXPECT_TRUE(programX11::settleProgramUntil(
            [&] { return programX11::sameRgb(before, programX11::screenPixelsOver(picture)); },
            10.0))
            << "closing the gallery changed the picture";
        run.stop();
        return;
    }

    // Symmetry X on: its axis shows down the picture's middle.
    const WindowPixels blank = programX11::screenPixelsOver(picture);
    ASSERT_TRUE(programX11::chooseMenuItemById(run.window(), u"&View", kSymmetryXItem));
    platX11FakeMotion(int(client.right) - 10, int(client.bottom) - 10);
    ASSERT_TRUE(programX11::settleProgramUntil(
        [&] {
            return !programX11::sameRgb(blank, programX11::screenPixelsOver(picture));
        },
        10.0))
        << "no symmetry axis";
    stepDone("symmetry");

    // The new picture was sized: the save question comes first, answered
    // No.
    const std::string ink = f.folder + "/diagonal.wac";
    std::ofstream(ink) << kPenInk;
    gQuestion = SaveQuestion{0, IDNO};
    platSetDialogIdleHook([](HWND box, uint32_t id) {
        if (id != 0)
            return;
        ++gQuestion.asked;
        EXPECT_TRUE(programX11::answerDialog(box, gQuestion.answer))
            << "the save question was not answered";
    });
    const bool inkTyped = painterSession::throughChooser({VK_CONTROL, 'O'}, ink);
    platSetDialogIdleHook(nullptr);
    ASSERT_TRUE(inkTyped);
    EXPECT_EQ(gQuestion.asked, 1) << "the sized picture's save question";
    programX11::pressChord({VK_CONTROL, VK_MENU, '0'});
    platX11FakeMotion(int(client.right) - 10, int(client.bottom) - 10);
    RECT opened{};
    int inked = 0;
    ASSERT_TRUE(programX11::settleProgramUntil(
        [&] {
            const WindowPixels s = screenNow();
            opened = pictureBox(s, client);
            inked = programX11::countWithin(s, int(opened.left), int(opened.top),
                                            int(opened.right), int(opened.bottom), &inkPixel);
            return inked > 300;
        },
        20.0))
        << "the pen-ink document shows no ink";
    stepDone("pen ink opened");
    // The opened picture has a canvas view of its own, and the symmetry's
    // close handle came with it: the brush puck still shows at its place.
    {
        int amiss = -1;
        EXPECT_TRUE(
            programX11::settleProgramUntil([&] { return (amiss = brushPuckAmiss()) == 0; }, 10.0))
            << "the brush puck shows " << amiss << " pixels otherwise at its place";
    }
    gTour.picture("pen-ink-symmetry", screenBox());
    // The stroke is drawn once, as the file holds it: no ink pixel away
    // from the axis has ink at its mirror image across the axis (the
    // diagonal's mirror would cross it everywhere but at the middle).
    const WindowPixels s = screenNow();
    const int middle = int(opened.left + opened.right) / 2;
    int mirrored = 0, away = 0;
    for (int y = int(opened.top); y < int(opened.bottom); ++y)
        for (int x = middle + 20; x < int(opened.right); ++x) {
            const bool here = inkPixel(s.at(x, y)), there = inkPixel(s.at(2 * middle - x, y));
            away += here || there;
            mirrored += here && there;
        }
    EXPECT_GT(away, 200) << "the stroke shows away from the axis";
    EXPECT_EQ(mirrored, 0) << "the stroke shows mirrored";

    // A broken pen-ink document: a message, and the picture stays.
    const WindowPixels kept = programX11::screenPixelsOver(opened);
    const std::string broken = f.folder + "/broken.wac";
    std::ofstream(broken) << "<notink/>";
    readAndAnswerBoxes();
    const bool typed = painterSession::throughChooser({VK_CONTROL, 'O'}, broken);
    programX11::settleProgramUntil([] { return gBox.asked > 0 && platModalDialogDepth() == 0; },
                                   20.0);
    platSetDialogIdleHook(nullptr);
    ASSERT_TRUE(typed);
    EXPECT_EQ(gBox.asked, 1) << "no message for the broken document";
    EXPECT_GT(gBox.text.size(), 10u) << "the message says nothing";
    stepDone("broken pen ink");
    EXPECT_TRUE(programX11::settleProgramUntil(
        [&] { return programX11::sameRgb(kept, programX11::screenPixelsOver(opened)); }, 10.0))
        << "the picture was not kept";
    run.stop();
}

// ---------------------------------------------------------------------------
// Case: guides, a lasso selection transformed, Warp Layer on a picture
// whose sides are not multiples of 128, flood fill, each colour adjustment
// with its preview, Canvas Size and Image Size.

constexpr int kToolsW = 600, kToolsH = 420;
constexpr UINT kSymmetryYItem = 33045;

// White, with red and blue stripes in the upper left and a black frame in
// the lower right whose inside is white.
bool writeToolsPicture(const std::string& path) {
    std::vector<uint32_t> argb(size_t(kToolsW) * size_t(kToolsH), 0xFFFFFFFFu);
    for (int y = 0; y < kToolsH; ++y)
        for (int x = 0; x < kToolsW; ++x) {
            uint32_t& p = argb[size_t(y) * size_t(kToolsW) + size_t(x)];
            if (x >= 40 && x < 280 && y >= 40 && y < 200)
                p = (x / kStripe) % 2 ? kStripeBlue : kStripeRed;
            const bool inFrame = x >= 350 && x < 550 && y >= 250 && y < 390;
            const bool inInside = x >= 356 && x < 544 && y >= 256 && y < 384;
            if (inFrame && !inInside)
                p = 0xFF000000u;
        }
    return painterSession::savePng(path, argb, kToolsW, kToolsH);
}

void canvasTools(const Facts& f) {
    Run run;
    ASSERT_NO_FATAL_FAILURE(run.start(f, "canvas-tools"));
    const std::string file = f.folder + "/tools.png";
    ASSERT_TRUE(writeToolsPicture(file));
    ASSERT_TRUE(painterSession::throughChooser({VK_CONTROL, 'O'}, file));
    RECT picture{};
    ASSERT_NO_FATAL_FAILURE(showAtActualSize(run, kToolsW, kToolsH, &picture));
    const RECT client = run.client();
    const POINT rest{int(client.right) - 10, int(client.bottom) - 10};
    stepDone("opened");
    auto at = [&](int x, int y) { return POINT{picture.left + x, picture.top + y}; };
    auto shownNow = [&] { return programX11::screenPixelsOver(picture); };

    // The guides: each key shows its guide over the picture, and again
    // hides it; Symmetry Y shows its axis and hides it.
    {
        const WindowPixels bare = shownNow();
        struct Guide {
            const char* name;
            UINT key;
            UINT item;
        };
        const Guide guides[] = {{"ruler", 'R', 0},
                                {"ellipse", 'E', 0},
                                {"french-curve", 'F', 0},
                                {"symmetry", 0, kSymmetryYItem}};
        for (const Guide& g : guides) {
            SCOPED_TRACE(g.name);
            auto toggle = [&] {
                if (g.key)
                    programX11::pressChord({g.key});
                else
                    EXPECT_TRUE(programX11::chooseMenuItemById(run.window(), u"&View", g.item));
                platX11FakeMotion(rest.x, rest.y);
            };
            toggle();
            ASSERT_TRUE(programX11::settleProgramUntil(
                [&] { return !programX11::sameRgb(bare, shownNow()); }, 10.0))
                << "the guide does not show";
            stepDone("guide shown");
            gTour.picture(g.name, screenBox());
            toggle();
            int left = -1;
            ASSERT_TRUE(programX11::settleProgramUntil(
                [&] {
                    const WindowPixels now = shownNow();
                    left = programX11::changedWithin(bare, now, 0, 0, now.width, now.height);
                    return left == 0;
                },
                10.0))
                << "the guide leaves " << left << " pixels behind";
            stepDone("guide hidden");
        }
    }

    // The lasso (L): a loop around the stripes lifts them; the puck that
    // follows the pen scales them from its middle; Escape commits.
    {
        const WindowPixels before = shownNow();
        programX11::pressChord({'L'});
        TpSketchToolManager& tools = TpSketchToolManager::instance();
        ASSERT_TRUE(
            programX11::settleProgramUntil([&] { return tools.isCurrentTool(TpLassoSelect::kId); }));
        stepDone("lasso");
        auto* lasso = dynamic_cast<TpSelect*>(tools.findTool(TpLassoSelect::kId));
        ASSERT_NE(lasso, nullptr);
        // Drawn as a hand draws it: each step of the pen reaches the
        // outline before the next (the outline follows the pen through a
        // smoother that moves a part of the way at each point it takes, so
        // steps run together cut its corners short).
        {
            const std::vector<POINT> loop = {at(30, 30), at(290, 30), at(290, 210), at(30, 210),
                                             at(30, 32)};
            platX11FakeMotion(loop.front().x, loop.front().y);
            programX11::settleProgram(2);
            platX11FakeButton(1, true);
            (void)programX11::pressArrives();
            for (size_t i = 1; i < loop.size(); ++i) {
                const POINT a = loop[i - 1], b = loop[i];
                const int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)) / 6 + 1;
                for (int k = 1; k <= steps; ++k) {
                    const int32_t had = lasso->pointCount();
                    platX11FakeMotion(a.x + (b.x - a.x) * k / steps, a.y + (b.y - a.y) * k / steps);
                    EXPECT_TRUE(programX11::settleProgramUntil(
                        [&] { return lasso->pointCount() > had; }, 5.0))
                        << "the outline did not take the pen's step";
                }
            }
            platX11FakeButton(1, false);
            programX11::settleProgram(2);
        }
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return lasso->isFloating(); }, 10.0))
            << "the loop lifted nothing";
        stepDone("lifted", AtRest::kSelectionMarches);
        const TpPuck& puck = *lasso->transformPuck();
        const POINT over = at(160, 120);
        platX11FakeMotion(over.x, over.y);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return puck.isShown(); }, 10.0));
        stepDone("puck", AtRest::kSelectionMarches);
        gTour.picture("lasso-puck", screenBox());
        const POINT middle{over.x + (puck.centreX() - puck.penX()),
                           over.y - (puck.centreY() - puck.penY())};
        dragThrough({middle, POINT{middle.x + 40, middle.y}});
        platX11FakeMotion(rest.x, rest.y);
        programX11::settleProgram(4);
        programX11::pressChord({VK_ESCAPE});
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return !lasso->isFloating(); }, 10.0))
            << "Escape did not commit";
        stepDone("committed");
        // Larger by 1.005^40 (1.22) about the loop's middle: stripes now
        // reach past where they ended, and the layer still ends at the
        // picture's edges (the warp below puts its grips on the layer's).
        const WindowPixels after = shownNow();
        int grown = 0;
        for (int y = 205; y < 235; ++y)
            for (int x = 60; x < 260; ++x)
                grown += reddish(after.at(x, y)) || bluish(after.at(x, y));
        EXPECT_GT(grown, 500) << "the lifted stripes were not scaled";
        EXPECT_GT(programX11::changedWithin(before, after, 0, 0, after.width, after.height), 2000);
    }

    // Image > Warp Layer: grips on the picture's four corners.
    {
        ASSERT_NO_FATAL_FAILURE(choosePaintBrush());
        platX11FakeMotion(rest.x, rest.y);
        stepDone("brush");
        const WindowPixels before = screenNow();
        ASSERT_TRUE(programX11::chooseMenuItem(run.window(), u"&Image", u"War&p Layer"));
        platX11FakeMotion(rest.x, rest.y);
        struct Corner {
            const char* name;
            POINT p;
        };
        const Corner corners[] = {{"top left", at(0, 0)},
                                  {"top right", at(kToolsW, 0)},
                                  {"bottom left", at(0, kToolsH)},
                                  {"bottom right", at(kToolsW, kToolsH)}};
        for (const Corner& c : corners) {
            SCOPED_TRACE(c.name);
            const RECT box{c.p.x - 6, c.p.y - 6, c.p.x + 7, c.p.y + 7};
            int changed = 0;
            EXPECT_TRUE(programX11::settleProgramUntil(
                [&] {
                    const WindowPixels now = programX11::screenPixelsOver(box);
                    const WindowPixels was = [&] {
                        WindowPixels w;
                        w.width = now.width;
                        w.height = now.height;
                        for (int y = 0; y < now.height; ++y)
                            for (int x = 0; x < now.width; ++x)
                                w.pixels.push_back(before.at(box.left + x, box.top + y));
                        return w;
                    }();
                    changed = programX11::changedWithin(was, now, 0, 0, now.width, now.height);
                    return changed > 20;
                },
                10.0))
                << "no grip on the corner";
        }
        stepDone("warp");
        gTour.picture("warp", screenBox());
        // The top right grip pulled in; leaving the tool keeps the warp.
        // The picture is white about that corner, as is the paper the warp
        // uncovers there: the stripes, which the pull carries along, show
        // it.
        const WindowPixels open = shownNow();
        dragThrough({at(kToolsW, 0), at(kToolsW - 80, 60)});
        platX11FakeMotion(rest.x, rest.y);
        ASSERT_NO_FATAL_FAILURE(choosePaintBrush());
        platX11FakeMotion(rest.x, rest.y);
        stepDone("warped");
        const WindowPixels warped = shownNow();
        EXPECT_GT(programX11::changedWithin(open, warped, 0, 0, 340, 240), 2000)
            << "the warp did not move the corner";
    }

    // Tools > Flood Fill, a click inside the frame: its inside takes the
    // colour.
    {
        ASSERT_TRUE(programX11::chooseMenuItem(run.window(), u"&Tools", u"Flood Fill"));
        stepDone("flood fill tool");
        const POINT inside = at(450, 320);
        programX11::heldClickAt(inside.x, inside.y);
        platX11FakeMotion(rest.x, rest.y);
        int filled = 0;
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] {
                const WindowPixels now = shownNow();
                filled = programX11::countWithin(now, 370, 270, 530, 370, &inkPixel);
                return filled > 160 * 100 * 9 / 10;
            },
            10.0))
            << "the frame's inside was not filled (" << filled << " pixels)";
        stepDone("filled");
        gTour.picture("flood-fill", screenBox());
        ASSERT_NO_FATAL_FAILURE(choosePaintBrush());
    }

    // Each colour adjustment: the slider dragged in its dialog changes the
    // dialog's preview; OK changes the stripes.
    {
        struct Adjustment {
            const char* name;
            const char16_t* item;
            int slider;
        };
        const Adjustment adjustments[] = {
            {"brightness-contrast", u"&Brightness/Contrast...", 7704},
            {"hue-saturation", u"&Hue/Saturation...", 7710},
            {"colour-balance", u"Color &Balance...", 7734},
        };
        for (const Adjustment& a : adjustments) {
            SCOPED_TRACE(a.name);
            const WindowPixels before = shownNow();
            static bool previewChanged, found;
            static const char* name;
            previewChanged = found = false;
            name = a.name;
            const int slider = a.slider;
            ASSERT_TRUE(throughDialog(run.window(), u"&Image", a.item, [slider](HWND dialog) {
                HWND track = nullptr, preview = nullptr;
                programX11::pumpDialogUntil(
                    dialog,
                    [&] {
                        track = GetDlgItem(dialog, slider);
                        if (!track) {
                            for (HWND c = GetWindow(dialog, GW_CHILD); c && !track;
                                 c = GetWindow(c, GW_HWNDNEXT))
                                track = GetDlgItem(c, slider);
                        }
                        preview = GetDlgItem(dialog, 7743);
                        return track && preview && IsWindowVisible(track);
                    },
                    5.0);
                found = track && preview;
                if (!found) {
                    programX11::answerDialog(dialog, IDCANCEL);
                    return;
                }
                std::vector<uint32_t> was, now;
                int w = 0, h = 0;
                platSnapshotWindow(preview, &was, &w, &h);
                RECT r;
                GetWindowRect(track, &r);
                const int row = (r.top + r.bottom) / 2, mid = (r.left + r.right) / 2;
                dragInDialog(dialog, POINT{mid, row}, POINT{mid + (r.right - r.left) / 3, row});
                previewChanged = programX11::pumpDialogUntil(
                    dialog,
                    [&] {
                        platSnapshotWindow(preview, &now, &w, &h);
                        return now != was;
                    },
                    10.0);
                gTour.picture(name, screenBox());
                programX11::answerDialog(dialog, IDOK);
            })) << "the dialog did not open and close";
            EXPECT_TRUE(found) << "no slider or preview";
            EXPECT_TRUE(previewChanged) << "the preview did not follow the slider";
            platX11FakeMotion(rest.x, rest.y);
            EXPECT_TRUE(programX11::settleProgramUntil(
                [&] {
                    const WindowPixels now = shownNow();
                    return programX11::changedWithin(before, now, 40, 40, 280, 200) > 1000;
                },
                10.0))
                << "OK did not change the stripes";
            stepDone("adjusted");
        }
        // Grayscale and Invert act at once.
        for (const char16_t* item : {u"&Grayscale", u"In&vert"}) {
            const WindowPixels before = shownNow();
            ASSERT_TRUE(programX11::chooseMenuItem(run.window(), u"&Image", item));
            platX11FakeMotion(rest.x, rest.y);
            EXPECT_TRUE(programX11::settleProgramUntil(
                [&] {
                    const WindowPixels now = shownNow();
                    return programX11::changedWithin(before, now, 40, 40, 280, 200) > 1000;
                },
                10.0))
                << "the picture did not change";
            stepDone("grayscale or invert");
        }
    }

    // Canvas Size to 700 x 500, then Image Size to 350 wide (the height
    // follows): at actual size the picture shows so.
    {
        ASSERT_TRUE(throughDialog(run.window(), u"&Image", u"Canvas Si&ze...", [](HWND dialog) {
            typeIntoField(dialog, GetDlgItem(dialog, 1003), 700);
            typeIntoField(dialog, GetDlgItem(dialog, 1005), 500);
            gTour.picture("canvas-size", screenBox());
            programX11::answerDialog(dialog, IDOK);
        }));
        programX11::pressChord({VK_CONTROL, VK_MENU, '0'});
        platX11FakeMotion(rest.x, rest.y);
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] {
                picture = pictureBox(screenNow(), client);
                return picture.right - picture.left == 700 && picture.bottom - picture.top == 500;
            },
            10.0))
            << "after Canvas Size the picture shows " << describe(picture);
        stepDone("canvas size");
        ASSERT_TRUE(throughDialog(run.window(), u"&Image", u"Image S&ize...", [](HWND dialog) {
            typeIntoField(dialog, GetDlgItem(dialog, 1001), 350);
            programX11::answerDialog(dialog, IDOK);
        }));
        programX11::pressChord({VK_CONTROL, VK_MENU, '0'});
        platX11FakeMotion(rest.x, rest.y);
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] {
                picture = pictureBox(screenNow(), client);
                return picture.right - picture.left == 350 && picture.bottom - picture.top == 250;
            },
            10.0))
            << "after Image Size the picture shows " << describe(picture);
        stepDone("image size");
        gTour.picture("sized", screenBox());
    }
    run.stop();
}

// ---------------------------------------------------------------------------
// A marking menu worked from inside its own loop, as a hand works it once a
// press has opened it: the loop runs inside the press's handling, so what
// the hand does next is given from the menu's turns.

struct MenuHand {
    enum Kind {
        kFlick,       // the move made at once, before the items show
        kPick,        // the items waited for, then the move onto one
        kDoubleClick, // the rest of a double click: release, press, release
    };
    Kind kind = kFlick;
    POINT press{};
    POINT to{};
    int button = 1;
    bool opened = false, moved = false, released = false;
};
MenuHand gHand;

void menuTurn(HWND popup) {
    MenuHand& h = gHand;
    h.opened = true;
    if (h.released)
        return;
    if (h.kind == MenuHand::kDoubleClick) {
        platX11FakeButton(h.button, false);
        platX11FakeButton(h.button, true);
        platX11FakeButton(h.button, false);
        platSyncDisplay();
        h.released = true;
        return;
    }
    if (h.moved) {
        // Let go once the menu has taken the moves from its queue.
        platSyncDisplay();
        if (HIWORD(GetQueueStatus(QS_MOUSEMOVE)) & QS_MOUSEMOVE)
            return;
        platX11FakeButton(h.button, false);
        h.released = true;
        return;
    }
    // The items show once the menu's own loop is at rest (its marking
    // timer has run out).
    if (h.kind == MenuHand::kPick && (!IsWindowVisible(popup) || !platThreadIdle(100, popup)))
        return;
    platX11FakeMotion((h.press.x + h.to.x) / 2, (h.press.y + h.to.y) / 2);
    platX11FakeMotion(h.to.x, h.to.y);
    h.moved = true;
}

// The press opens a marking menu that the hand works; true once the menu
// showed, was let go and is gone, and `done` holds.
bool throughMarkingMenu(const MenuHand& hand, programX11::Condition done) {
    gHand = hand;
    ktWinMarkPopup::setTurnHook(&menuTurn);
    platX11FakeMotion(hand.press.x, hand.press.y);
    programX11::settleProgram(2);
    platX11FakeButton(hand.button, true);
    const bool finished = programX11::settleProgramUntil(
        [&] { return gHand.released && ktWinMarkPopup::currentWindow() == nullptr && done(); },
        20.0);
    ktWinMarkPopup::setTurnHook(nullptr);
    if (!gHand.released)
        platX11FakeButton(hand.button, false);
    if (!finished || !gHand.opened)
        ADD_FAILURE() << "the menu " << (gHand.opened ? "opened" : "did not open")
                      << (gHand.moved ? ", the hand moved" : "")
                      << (gHand.released ? ", the hand let go" : "")
                      << (ktWinMarkPopup::currentWindow() ? ", the menu still runs" : "");
    return finished && gHand.opened;
}

// Pixels of two pictures of one box whose colours are more than
// `tolerance` apart in some channel, inside [top, bottom) of its rows.
int apart(const WindowPixels& a, const WindowPixels& b, int tolerance, int top = 0,
          int bottom = 1 << 30) {
    if (a.width != b.width || a.height != b.height)
        return -1;
    int n = 0;
    for (int y = std::max(0, top); y < std::min(a.height, bottom); ++y)
        for (int x = 0; x < a.width; ++x) {
            const uint32_t p = a.at(x, y), q = b.at(x, y);
            n += std::abs(red(p) - red(q)) > tolerance || std::abs(green(p) - green(q)) > tolerance ||
                 std::abs(blue(p) - blue(q)) > tolerance;
        }
    return n;
}

// The screen box until it shows the picture (colours within `tolerance`);
// the pixels still apart otherwise.
int untilShows(const RECT& box, const WindowPixels& expected, int tolerance = 2,
               double seconds = 10.0) {
    int off = -1;
    programX11::settleProgramUntil(
        [&] { return (off = apart(programX11::screenPixelsOver(box), expected, tolerance)) == 0; },
        seconds);
    return off;
}

// ---------------------------------------------------------------------------
// Case: layers from the layer pane.

constexpr int kBandW = 480, kBandH = 320;
constexpr int kBandTop = 30, kBandBottom = 80;
constexpr uint32_t kBandRed = 0xFFE02020u;

// White with a red band across its upper part: opened, an opaque layer.
bool writeBandPicture(const std::string& path) {
    std::vector<uint32_t> argb(size_t(kBandW) * size_t(kBandH), 0xFFFFFFFFu);
    for (int y = kBandTop; y < kBandBottom; ++y)
        for (int x = 0; x < kBandW; ++x)
            argb[size_t(y) * size_t(kBandW) + size_t(x)] = kBandRed;
    return painterSession::savePng(path, argb, kBandW, kBandH);
}

// Letters on white: dark pixels of `now` that are light in `before`, with
// their box in the picture's pixels.
struct InkBox {
    int count = 0;
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
InkBox newInk(const WindowPixels& before, const WindowPixels& now) {
    InkBox box;
    for (int y = 0; y < std::min(before.height, now.height); ++y)
        for (int x = 0; x < std::min(before.width, now.width); ++x)
            if (programX11::brightnessOf(now.at(x, y)) < 300 &&
                programX11::brightnessOf(before.at(x, y)) > 700) {
                ++box.count;
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

constexpr int kTextEditItem = 1018;

// The text dialog: its text replaced by the typed one, then OK; false
// when the text box did not show it.
bool gTextShown = false;
std::u16string gTextTyped, gTextRead;
const char* gTextPicture = nullptr; // the tour's picture of the typed dialog
void typeTextAndAccept(HWND dialog) {
    HWND edit = GetDlgItem(dialog, kTextEditItem);
    programX11::heldClickInDialog(dialog, edit);
    programX11::pumpDialogUntil(dialog, [&] { return GetFocus() == edit; }, 5.0);
    programX11::pressChord({VK_CONTROL, 'A'});
    for (char16_t c : gTextTyped) {
        if (c >= u'A' && c <= u'Z')
            programX11::pressChord({VK_SHIFT, UINT(c)});
        else
            programX11::tapKey(UINT(c - u'a' + u'A'));
    }
    gTextShown = programX11::pumpDialogUntil(
        dialog,
        [&] {
            char16_t text[64] = {};
            GetWindowTextW(edit, text, 64);
            return std::u16string(text) == gTextTyped;
        },
        5.0);
    if (gTextPicture &&
        programX11::pumpDialogUntil(
            dialog, [&] { return programX11::shownWhereHeld(dialog) && notAsDrawn(dialog) == 0; },
            20.0))
        gTour.picture(gTextPicture, screenBox());
    programX11::answerDialog(dialog, IDOK);
}

void readTextAndCancel(HWND dialog) {
    char16_t text[64] = {};
    GetWindowTextW(GetDlgItem(dialog, kTextEditItem), text, 64);
    gTextRead = text;
    programX11::answerDialog(dialog, IDCANCEL);
}

// What the session keeps of each step, to walk back and forth through by
// Undo and Redo: the picture as shown, the rows of the pane and the top
// row's name.
struct Stop {
    std::string name;
    WindowPixels shown;
    int rows = 0;
    std::string topName;
};

void layers(const Facts& f) {
    Run run;
    // The painter keeps the layer pane open.
    ASSERT_NO_FATAL_FAILURE(run.start(f, "layers", [] {
        TpModelessDialogManager::instance().setLayersEditorVisible(true);
        TpModelessDialogManager::instance().setLayersEditorPosition(32767, 32767);
    }));
    const std::string file = f.folder + "/band.png";
    ASSERT_TRUE(writeBandPicture(file));
    ASSERT_TRUE(painterSession::throughChooser({VK_CONTROL, 'O'}, file));
    RECT picture{};
    ASSERT_NO_FATAL_FAILURE(showAtActualSize(run, kBandW, kBandH, &picture));
    const RECT client = run.client();
    const POINT rest{int(client.right) - 10, int(client.bottom) - 10};
    stepDone("opened");
    auto at = [&](int x, int y) { return POINT{picture.left + x, picture.top + y}; };
    auto shownNow = [&] {
        platX11FakeMotion(rest.x, rest.y);
        programX11::settleProgram(2);
        return programX11::screenPixelsOver(picture);
    };
    TpLayerPaneController* layers = existingLayerPaneController();
    ASSERT_NE(layers, nullptr) << "no layer pane";
    TpLayerPane* pane = layers->pane();
    HWND paneWindow = paneWindowOf(pane);
    ASSERT_NE(paneWindow, nullptr);
    ASSERT_TRUE(shownAsDrawn(paneWindow)) << "the layer pane does not show as drawn";
    {
        RECT paneBox{};
        GetWindowRect(paneWindow, &paneBox);
        const bool overlap = paneBox.left < picture.right && picture.left < paneBox.right &&
                             paneBox.top < picture.bottom && picture.top < paneBox.bottom;
        ASSERT_FALSE(overlap)
            << "the pane " << describe(paneBox) << " covers the picture " << describe(picture);
    }
    PaintManager& paint = thePaintManager();
    auto rows = [&] {
        int n = 0;
        while (pane->layerList()->rowFor(n + 1))
            ++n;
        return n;
    };
    auto topName = [&] {
        const char* name = paint.getLayerName(paint.getLayerCount(PaintManager::kCurrent),
                                              PaintManager::kCurrent);
        return std::string(name ? name : "");
    };
    std::vector<Stop> stops;
    auto keep = [&](const char* name) {
        stops.push_back(Stop{name, shownNow(), rows(), topName()});
    };
    auto rowBox = [&](int32_t position) {
        RECT r{};
        EXPECT_TRUE(itemOnScreen(pane, pane->layerList()->rowFor(position), &r)) << position;
        return r;
    };
    keep("opened");
    const WindowPixels opened = stops.back().shown;

    // The pane's add button: a second row.
    {
        RECT add{};
        ASSERT_TRUE(itemOnScreen(pane, pane->footer()->addLayerButton(), &add));
        heldClickCentre(add);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return rows() == 2; }, 10.0))
            << "the add button made no row";
        stepDone("layer added");
        EXPECT_EQ(untilShows(picture, opened, 0), 0) << "an empty layer changed the picture";
        keep("added");
    }

    // A stroke down across the band on the new layer.
    ASSERT_NO_FATAL_FAILURE(choosePaintBrush());
    const uint32_t ink = strokeColour(run, at(240, 10), at(240, 300));
    keep("stroke");
    const WindowPixels normal = stops.back().shown;
    const int strokePixels = apart(normal, opened, 40, kBandBottom + 10, kBandH);
    ASSERT_GT(strokePixels, 200) << "the stroke shows below the band";

    // Renamed by a double click on its row: the edit box over the name,
    // "Sky" typed and Enter.
    {
        const RECT row = rowBox(2);
        const int rowHeight = int(row.bottom - row.top);
        ilImageRef sky = layers->editor()->renderCaption(2, "Sky");
        ASSERT_TRUE(sky);
        const std::vector<POINT> skyInk = programX11::captionInk(sky.get(), rowHeight);
        ASSERT_GT(skyInk.size(), 8u);
        MenuHand hand;
        hand.kind = MenuHand::kDoubleClick;
        hand.press = POINT{row.left + 70, row.top + 33};
        ASSERT_TRUE(throughMarkingMenu(hand, [&] { return pane->nameEdit()->isEditing(); }))
            << "the double click opened no edit box";
        programX11::pressChord({VK_SHIFT, 'S'});
        programX11::tapKey('K');
        programX11::tapKey('Y');
        programX11::tapKey(VK_RETURN);
        int dark = 0;
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] {
                if (pane->nameEdit()->isEditing())
                    return false;
                const WindowPixels shown = programX11::screenPixelsOver(row);
                dark = 0;
                for (const POINT& p : skyInk)
                    dark += programX11::brightnessOf(shown.at(p.x, p.y)) < 300;
                return dark == int(skyInk.size());
            },
            10.0))
            << "the row shows " << dark << " of the name's " << skyInk.size() << " ink pixels";
        stepDone("renamed");
        EXPECT_EQ(topName(), "Sky");
        gTour.picture("layer-renamed", screenBox());
        keep("renamed");
    }

    // The blend arrows: Screen, under which a dark stroke leaves white as
    // it was and the band nearly so; then Multiply, under which it shows
    // over white as under Normal.
    TpLayerBlendControl* blend = pane->footer()->blendControl();
    RECT previous{};
    ASSERT_TRUE(itemOnScreen(pane, blend->previousButton(), &previous));
    {
        heldClickCentre(previous);
        const int inkReach = std::max({red(ink), green(ink), blue(ink)}) + 3;
        int off = -1;
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] {
                const WindowPixels now = shownNow();
                off = apart(now, opened, 2, 0, kBandTop) +
                      apart(now, opened, 2, kBandBottom, kBandH) +
                      apart(now, opened, inkReach, kBandTop, kBandBottom);
                return off == 0;
            },
            10.0))
            << "under Screen " << off << " pixels show otherwise than below the stroke";
        stepDone("screen");
        keep("screen");
        heldClickCentre(previous);
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] {
                const WindowPixels now = shownNow();
                off = apart(now, normal, 3, kBandBottom, kBandH) + apart(now, normal, 3, 0, kBandTop);
                return off == 0;
            },
            10.0))
            << "under Multiply " << off << " pixels over white show otherwise than under Normal";
        stepDone("multiply");
        keep("multiply");
    }

    // The row's opacity slider from its top to its middle: over white
    // every pixel of the stroke shows half way to white.
    const WindowPixels multiplied = stops.back().shown;
    auto halfWay = [&](const WindowPixels& now) {
        int off = 0;
        for (int y = kBandBottom + 10; y < kBandH; ++y)
            for (int x = 0; x < kBandW; ++x) {
                const uint32_t full = multiplied.at(x, y), paper = opened.at(x, y),
                               shown = now.at(x, y);
                if (full == paper)
                    continue;
                for (int shift : {0, 8, 16}) {
                    const int want = (int((full >> shift) & 0xFF) + int((paper >> shift) & 0xFF)) / 2;
                    if (std::abs(int((shown >> shift) & 0xFF) - want) > 12) {
                        ++off;
                        break;
                    }
                }
            }
        return off;
    };
    {
        RECT slider{};
        ASSERT_TRUE(itemOnScreen(pane, pane->layerList()->rowFor(2)->opacitySlider(), &slider));
        const int x = (slider.left + slider.right) / 2, middle = (slider.top + slider.bottom) / 2;
        platX11FakeMotion(x, slider.top + 2);
        programX11::settleProgram(4);
        platX11FakeButton(1, true);
        (void)programX11::pressArrives();
        for (int y = slider.top + 2; y <= middle; y += 4) {
            platX11FakeMotion(x, y);
            programX11::settleProgram(1);
        }
        platX11FakeMotion(x, middle);
        // The pane takes motion in batches from a timer: the hand lets go
        // once the picture has followed it.
        int off = -1;
        const bool followed = programX11::settleProgramUntil(
            [&] { return (off = halfWay(programX11::screenPixelsOver(picture))) == 0; }, 10.0);
        platX11FakeButton(1, false);
        ASSERT_TRUE(followed) << off << " pixels of the stroke do not show half way to white";
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return halfWay(shownNow()) == 0; }, 10.0));
        stepDone("half opacity");
        keep("half");
    }
    const WindowPixels half = stops.back().shown;

    // The row's eye: the layer hidden, the picture as before the stroke;
    // again, and it shows again.
    {
        RECT eye{};
        ASSERT_TRUE(itemOnScreen(pane, pane->layerList()->rowFor(2)->eye(), &eye));
        heldClickCentre(eye);
        EXPECT_EQ(untilShows(picture, opened, 0), 0) << "the hidden layer still shows";
        stepDone("hidden");
        keep("hidden");
        heldClickCentre(eye);
        EXPECT_EQ(untilShows(picture, half, 0), 0) << "the shown layer is not as before";
        stepDone("shown");
        keep("shown");
    }

    // The stroke's row dragged by its handle below the picture's: the
    // opaque picture now covers the stroke.
    {
        POINT handle{};
        ASSERT_TRUE(programX11::layerMoveHandleOnScreen(pane, 2, &handle));
        platX11FakeMotion(handle.x, handle.y);
        programX11::settleProgram(2);
        platX11FakeButton(1, true);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return pane->isRowDragging(); }, 10.0))
            << "the handle took no drag";
        const int step = TpLayerPane::rowHeight() + 2;
        for (int dy = 6; dy <= step + step / 2; dy += 6) {
            platX11FakeMotion(handle.x, handle.y + dy);
            programX11::settleProgram(1);
        }
        EXPECT_TRUE(programX11::settleProgramUntil([] { return TpLayerPane::dropTarget() == 1; },
                                                   10.0))
            << "the drop marker is at " << TpLayerPane::dropTarget();
        platX11FakeButton(1, false);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return !pane->isRowDragging(); }, 10.0));
        EXPECT_EQ(untilShows(picture, opened, 0), 0) << "the stroke still shows over the picture";
        stepDone("reordered");
        keep("reordered");
    }

    // The picture's row made current by a click (the row's menu opens at
    // the press and goes with the release), then merged down (Ctrl+E): one
    // row, the picture unchanged.
    {
        const RECT row = rowBox(2);
        MenuHand hand;
        hand.kind = MenuHand::kFlick;
        hand.press = hand.to = POINT{row.left + 70, row.top + 33};
        ASSERT_TRUE(throughMarkingMenu(hand, [&] {
            return paint.getCurrentLayerIndex(PaintManager::kCurrent) == 2;
        })) << "the click did not make the picture's row current";
        stepDone("picture's row current");
        // Choosing a layer is a step of its own in the undo history.
        keep("picture current");
        programX11::pressChord({VK_CONTROL, 'E'});
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return rows() == 1; }, 10.0))
            << "Ctrl+E merged nothing";
        stepDone("merged");
        EXPECT_EQ(untilShows(picture, opened, 0), 0) << "the merge changed the picture";
        keep("merged");
    }

    // A text layer from the pane's text button: "Hi" typed.
    TpSketchToolManager& tools = TpSketchToolManager::instance();
    auto* transform = dynamic_cast<TpTransformLayerTool*>(tools.findTool(4));
    ASSERT_NE(transform, nullptr);
    // A new or edited text layer comes with the transform tool; its close
    // button, 45 pixels right of and above the puck's centre, gives the
    // canvas back to the brush.
    auto closeTransform = [&] {
        if (!tools.isCurrentTool(4))
            return;
        platX11FakeMotion(rest.x - 200, rest.y - 200);
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return transform->puck() && transform->puck()->isShown(); }, 10.0));
        const TpPuck& puck = *transform->puck();
        const int closeX = rest.x - 200 + (puck.centreX() - puck.penX()) + 45;
        const int closeY = rest.y - 200 - (puck.centreY() - puck.penY()) - 45;
        platX11FakeMotion(closeX, closeY);
        programX11::settleProgram(4);
        programX11::heldClickAt(closeX, closeY);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return tools.isCurrentTool(0); }, 10.0))
            << "the puck's close button left the transform tool on";
    };
    InkBox letters;
    {
        RECT text{};
        ASSERT_TRUE(itemOnScreen(pane, pane->footer()->textButton(), &text));
        gTextTyped = u"Hi";
        gTextShown = false;
        gTextPicture = "text-layer-dialog";
        gDriven = false;
        platSetDialogIdleHook([](HWND dialog, uint32_t) {
            platSetDialogIdleHook(nullptr);
            gDriven = true;
            typeTextAndAccept(dialog);
        });
        // The button acts on the press, inside which the dialog runs: the
        // release follows at once.
        platX11FakeMotion((text.left + text.right) / 2, (text.top + text.bottom) / 2);
        programX11::settleProgram(2);
        platX11FakeButton(1, true);
        platX11FakeButton(1, false);
        programX11::settleProgramUntil([&] { return gDriven && platModalDialogDepth() == 0; },
                                       30.0);
        platSetDialogIdleHook(nullptr);
        gTextPicture = nullptr;
        ASSERT_TRUE(gDriven) << "the text button opened no dialog";
        EXPECT_TRUE(gTextShown) << "the text box did not show what was typed";
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return rows() == 2; }, 10.0));
        ASSERT_NO_FATAL_FAILURE(closeTransform());
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return (letters = newInk(opened, shownNow())).count > 50; }, 10.0))
            << "the letters do not show";
        stepDone("text added");
        keep("text");
    }

    // Edited to "Hello": more letters.
    {
        gTextTyped = u"Hello";
        gTextShown = false;
        ASSERT_TRUE(throughDialog(run.window(), u"&Image", u"&Edit Text Layer...",
                                  [](HWND dialog) { typeTextAndAccept(dialog); }));
        EXPECT_TRUE(gTextShown);
        ASSERT_NO_FATAL_FAILURE(closeTransform());
        InkBox edited;
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] {
                edited = newInk(opened, shownNow());
                return edited.count > letters.count * 3 / 2 &&
                       edited.right - edited.left > (letters.right - letters.left) * 3 / 2;
            },
            10.0))
            << "the edited text shows " << edited.count << " ink pixels, " << letters.count
            << " before";
        letters = edited;
        stepDone("text edited");
        keep("edited");
    }

    // V held over the letters lends the transform tool: a drag from the
    // puck's outer ring moves them, one from its middle ring's lower half
    // turns them.
    auto withV = [&](int radius, int dx, programX11::Condition done) {
        const POINT over = at((letters.left + letters.right) / 2, (letters.top + letters.bottom) / 2);
        platX11FakeMotion(over.x, over.y);
        programX11::settleProgram(4);
        platX11FakeKey('V', true);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return tools.isTemporaryTool(4); }, 10.0));
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return transform->puck() && transform->puck()->isShown(); }, 10.0));
        const TpPuck& puck = *transform->puck();
        const POINT centre{over.x + (puck.centreX() - puck.penX()),
                           over.y - (puck.centreY() - puck.penY())};
        // The outer ring to the right; the middle ring below.
        const POINT grip = radius > 47 ? POINT{centre.x + radius, centre.y}
                                       : POINT{centre.x, centre.y + radius};
        platX11FakeMotion(grip.x, grip.y);
        const int region = radius > 47 ? 3 : 2;
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return puck.region() == region; }, 10.0))
            << "the puck's region under the pointer is " << puck.region();
        dragThrough({grip, POINT{grip.x + dx, grip.y}});
        // V is let go once the letters have followed the drag.
        (void)programX11::settleProgramUntil(done, 10.0);
        platX11FakeKey('V', false);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return tools.isCurrentTool(0); }, 10.0));
    };
    {
        InkBox moved;
        auto followed = [&] {
            moved = newInk(opened, shownNow());
            return std::abs(moved.left - (letters.left + 100)) <= 3 &&
                   std::abs(moved.right - (letters.right + 100)) <= 3 &&
                   std::abs(moved.top - letters.top) <= 3;
        };
        ASSERT_NO_FATAL_FAILURE(withV(55, 100, followed));

        ASSERT_TRUE(programX11::settleProgramUntil(followed, 10.0))
            << "the letters lie from " << moved.left << " to " << moved.right << ", before "
            << letters.left << " to " << letters.right;
        EXPECT_NEAR(moved.count, letters.count, letters.count / 10) << "the same letters";
        letters = moved;
        stepDone("text moved");
        keep("moved");
    }
    {
        InkBox turned;
        auto followed = [&] {
            turned = newInk(opened, shownNow());
            return turned.bottom - turned.top > (letters.bottom - letters.top) * 3 / 2;
        };
        ASSERT_NO_FATAL_FAILURE(withV(35, 60, followed));
        ASSERT_TRUE(programX11::settleProgramUntil(followed, 10.0))
            << "the letters stand " << turned.bottom - turned.top << " high, before "
            << letters.bottom - letters.top;
        EXPECT_NEAR(turned.count, letters.count, letters.count / 4) << "the same letters";
        stepDone("text turned");
        gTour.picture("text-turned", screenBox());
        keep("turned");
    }
    // Still a text layer: its dialog shows the text.
    {
        gTextRead.clear();
        ASSERT_TRUE(throughDialog(run.window(), u"&Image", u"&Edit Text Layer...",
                                  [](HWND dialog) { readTextAndCancel(dialog); }));
        EXPECT_EQ(std::string(gTextRead.begin(), gTextRead.end()), "Hello");
        ASSERT_NO_FATAL_FAILURE(closeTransform());
        EXPECT_EQ(untilShows(picture, stops.back().shown), 0) << "the dialog's Cancel changed the picture";
        stepDone("text still editable");
    }

    // Undo back to the opened picture, each stop as it was; Redo forward to
    // the last.
    auto expectStop = [&](const Stop& s, const char* how) {
        int off = -1;
        const bool same = programX11::settleProgramUntil(
            [&] {
                off = apart(shownNow(), s.shown, 2);
                return off == 0 && rows() == s.rows && topName() == s.topName;
            },
            10.0);
        EXPECT_TRUE(same) << how << " to \"" << s.name << "\": " << off
                          << " pixels otherwise, rows " << rows() << " of " << s.rows
                          << ", top row \"" << topName() << "\" for \"" << s.topName << "\"";
        return same;
    };
    for (size_t i = stops.size() - 1; i > 0; --i) {
        SCOPED_TRACE("undo from " + stops[i].name);
        programX11::pressChord({VK_CONTROL, 'Z'});
        if (!expectStop(stops[i - 1], "Undo"))
            break;
        stepDone("undo");
    }
    if (!::testing::Test::HasFailure()) {
        for (size_t i = 1; i < stops.size(); ++i) {
            SCOPED_TRACE("redo to " + stops[i].name);
            programX11::pressChord({VK_CONTROL, 'Y'});
            if (!expectStop(stops[i], "Redo"))
                break;
            stepDone("redo");
        }
    }
    gTour.picture("layers-redone", screenBox());
    run.stop();
}

// ---------------------------------------------------------------------------
// Case: the canvas's marking menu.

// The right button on the canvas opens the marking menu of tools and
// views: a flick east turns on the ruler; a hold until the items show and
// a move onto the one south-west turns on symmetry across. Each time the
// effect shows on the picture and the menu is gone: with the guide turned
// off again the picture shows as it was.
void markingMenu(const Facts& f) {
    Run run;
    ASSERT_NO_FATAL_FAILURE(run.start(f, "marking-menu"));
    RECT picture{};
    ASSERT_NO_FATAL_FAILURE(newPicture(run, &picture));
    const RECT client = run.client();
    const POINT rest{int(client.right) - 10, int(client.bottom) - 10};
    auto shownNow = [&] {
        platX11FakeMotion(rest.x, rest.y);
        programX11::settleProgram(2);
        return programX11::screenPixelsOver(picture);
    };
    // A mark to see the guides over.
    ASSERT_NO_FATAL_FAILURE(choosePaintBrush());
    (void)strokeColour(run, POINT{picture.left + 60, picture.top + 60},
                       POINT{picture.right - 60, picture.bottom - 60});
    const WindowPixels bare = shownNow();
    const POINT centre{(picture.left + picture.right) / 2 + 150,
                       (picture.top + picture.bottom) / 2 - 100};
    struct Choice {
        const char* name;
        MenuHand::Kind kind;
        POINT to;
        std::function<void()> off;
    };
    const Choice choices[] = {
        {"ruler by a flick east", MenuHand::kFlick, POINT{centre.x + 70, centre.y},
         [] { programX11::pressChord({'R'}); }},
        {"symmetry across by a pick south-west", MenuHand::kPick,
         POINT{centre.x - 60, centre.y + 60},
         [&] {
             EXPECT_TRUE(programX11::chooseMenuItemById(run.window(), u"&View", kSymmetryXItem));
         }},
    };
    for (const Choice& c : choices) {
        SCOPED_TRACE(c.name);
        MenuHand hand;
        hand.kind = c.kind;
        hand.button = 2;
        hand.press = centre;
        hand.to = c.to;
        ASSERT_TRUE(throughMarkingMenu(hand, [] { return true; })) << "the menu did not open and end";
        int changed = 0;
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] {
                const WindowPixels now = shownNow();
                changed = apart(now, bare, 2);
                return changed > 300;
            },
            10.0))
            << "the choice shows nothing on the picture (" << changed << " pixels)";
        stepDone("chosen");
        gTour.picture(c.kind == MenuHand::kFlick ? "marking-menu-flick" : "marking-menu-pick",
                      screenBox());
        EXPECT_EQ(shownWindowCalled(u"Marking Menu"), nullptr) << "the menu still shows";
        c.off();
        EXPECT_EQ(untilShows(picture, bare), 0) << "the picture keeps pixels of the menu or guide";
        stepDone("turned off");
    }
    run.stop();
}

// ---------------------------------------------------------------------------
// Tips: a tooltip window with its text on it, readable.

// The text drawn dark on white in the font, as brightness values (0 to 765,
// rows top down) of the box DrawTextW measures for it.
struct DrawnText {
    int width = 0, height = 0;
    std::vector<int> brightness;
};
DrawnText drawnText(const std::u16string& text, HFONT font) {
    DrawnText out;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HGDIOBJ oldFont = SelectObject(dc, font);
    RECT r{0, 0, 10000, 0};
    DrawTextW(dc, text.c_str(), int(text.size()), &r, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
    out.width = int(r.right);
    out.height = int(r.bottom);
    if (out.width > 0 && out.height > 0) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = out.width;
        info.bmiHeader.biHeight = -out.height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap && bits) {
            HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
            FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(0, 0, 0));
            DrawTextW(dc, text.c_str(), int(text.size()), &r, DT_NOPREFIX | DT_SINGLELINE);
            const auto* p = static_cast<const uint32_t*>(bits);
            for (int i = 0; i < out.width * out.height; ++i)
                out.brightness.push_back(programX11::brightnessOf(p[i]));
            SelectObject(dc, oldBitmap);
        }
        if (bitmap)
            DeleteObject(bitmap);
    }
    SelectObject(dc, oldFont);
    DeleteDC(dc);
    return out;
}

// Whether the tip window reads as the text: it holds the text, the display
// shows it as the tip drew itself, and its dark ink is the text as the same
// font draws it, letter for letter (every pixel clearly dark in one clearly
// light in the other counts against it). `why` says what is amiss.
bool tipReads(HWND tip, const std::u16string& text, std::string* why) {
    char16_t held[128] = {};
    GetWindowTextW(tip, held, 128);
    if (text != held) {
        *why = "the tip holds \"" + narrow(held) + "\"";
        return false;
    }
    if (const int amiss = notAsDrawn(tip); amiss != 0) {
        *why = "the display shows " + std::to_string(amiss) + " pixels of the tip otherwise";
        return false;
    }
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(tip, WM_GETFONT, 0, 0));
    if (!font)
        font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    const DrawnText want = drawnText(text, font);
    const WindowPixels shown = programX11::screenPixelsOverWindow(tip);
    // The ink inside the tip's frame, and the drawn text's, by their boxes.
    auto inkBox = [](int w, int h, int inset, const std::function<int(int, int)>& at) {
        RECT box{1 << 20, 1 << 20, -1, -1};
        for (int y = inset; y < h - inset; ++y)
            for (int x = inset; x < w - inset; ++x)
                if (at(x, y) < 300) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box;
    };
    const auto shownAt = [&](int x, int y) { return programX11::brightnessOf(shown.at(x, y)); };
    const auto wantAt = [&](int x, int y) {
        return want.brightness[size_t(y) * size_t(want.width) + size_t(x)];
    };
    const RECT s = inkBox(shown.width, shown.height, 2, shownAt);
    const RECT t = inkBox(want.width, want.height, 0, wantAt);
    if (s.right < 0 || t.right < 0) {
        *why = "no ink in the tip";
        return false;
    }
    if (s.right - s.left != t.right - t.left || s.bottom - s.top != t.bottom - t.top) {
        *why = "the tip's ink is " + std::to_string(s.right - s.left) + " x " +
               std::to_string(s.bottom - s.top) + ", the text's " +
               std::to_string(t.right - t.left) + " x " + std::to_string(t.bottom - t.top);
        return false;
    }
    int ink = 0, unlike = 0;
    for (int y = 0; y < t.bottom - t.top; ++y)
        for (int x = 0; x < t.right - t.left; ++x) {
            const int a = shownAt(s.left + x, s.top + y), b = wantAt(t.left + x, t.top + y);
            ink += b < 300;
            unlike += (a < 300 && b > 600) || (a > 600 && b < 300);
        }
    if (unlike > 0) {
        *why = std::to_string(unlike) + " of the text's " + std::to_string(ink) +
               " ink pixels show otherwise";
        return false;
    }
    return true;
}

// A shown tooltip window holding the text, or null.
HWND shownTip(const std::u16string& text) {
    HWND tip = FindWindowW(TOOLTIPS_CLASSW, text.c_str());
    return tip && IsWindowVisible(tip) ? tip : nullptr;
}

// The texts of the tooltip windows that show, quoted: what shows instead.
BOOL addShownTip(HWND window, LPARAM data) {
    char16_t kind[64] = {}, text[128] = {};
    GetClassNameW(window, kind, 64);
    if (std::u16string(kind) == TOOLTIPS_CLASSW && IsWindowVisible(window)) {
        GetWindowTextW(window, text, 128);
        *reinterpret_cast<std::string*>(data) += " \"" + narrow(text) + "\"";
    }
    return TRUE;
}
std::string shownTips() {
    std::string texts;
    EnumWindows(&addShownTip, reinterpret_cast<LPARAM>(&texts));
    return texts.empty() ? " none" : texts;
}

// ---------------------------------------------------------------------------
// Case: the lagoon's marking menus.

// A marking menu opened from a lagoon button and worked from inside its
// own loop: once its items show, the pointer goes onto one, the item's tip
// is read, and the button goes up.
struct LagoonHand {
    POINT press{};
    POINT to{};
    std::u16string itemTip;
    const char* picture = nullptr; // the tour's picture of the open menu
    std::chrono::steady_clock::time_point start;
    bool opened = false, moved = false, tipRead = false, released = false;
    std::string why;
};
LagoonHand gLagoonHand;

// The menu's loop turns only when its window gets something: a look that
// found nothing yet asks for another turn a moment later (a timer the menu
// ignores).
constexpr UINT_PTR kLookAgainTimer = 0x5158;

void lagoonMenuTurn(HWND popup) {
    LagoonHand& h = gLagoonHand;
    h.opened = true;
    KillTimer(popup, kLookAgainTimer);
    if (h.released)
        return;
    if (std::chrono::steady_clock::now() - h.start > std::chrono::seconds(15)) {
        platX11FakeButton(1, false);
        h.released = true;
        return;
    }
    if (!h.moved) {
        // The items show once the menu's own loop is at rest (its marking
        // timer has run out); its timers turn the loop until then.
        if (!IsWindowVisible(popup) || !platThreadIdle(100, popup))
            return;
        platX11FakeMotion((h.press.x + h.to.x) / 2, (h.press.y + h.to.y) / 2);
        platX11FakeMotion(h.to.x, h.to.y);
        h.moved = true;
        SetTimer(popup, kLookAgainTimer, 20, nullptr);
        return;
    }
    if (!h.tipRead) {
        HWND tip = shownTip(h.itemTip);
        if (!tip || !tipReads(tip, h.itemTip, &h.why)) {
            if (!tip)
                h.why = "the tips that show:" + shownTips();
            SetTimer(popup, kLookAgainTimer, 20, nullptr);
            return;
        }
        h.tipRead = true;
        if (h.picture)
            gTour.picture(h.picture, screenBox());
    }
    // Let go once the menu has taken the moves from its queue.
    platSyncDisplay();
    if (HIWORD(GetQueueStatus(QS_MOUSEMOVE)) & QS_MOUSEMOVE) {
        SetTimer(popup, kLookAgainTimer, 20, nullptr);
        return;
    }
    platX11FakeButton(1, false);
    h.released = true;
}

// A lagoon button's centre on the screen, from the layout of the hand the
// lagoon is laid out for.
POINT lagoonButton(const char16_t* name) {
    TpSketchLagoon* lagoon = programLagoon();
    std::u16string layout = lagoon && lagoon->isLeftHanded() ? TpSketchLagoon::kLeftHandedLayout
                                                             : TpSketchLagoon::kRightHandedLayout;
    for (char16_t& c : layout)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
    int32_t x = 0, y = 0, r = 0;
    EXPECT_TRUE(TpSketchLagoon::readHotSpot(ktString::IString(layout.c_str()),
                                            ktString::IString(name), x, y, r))
        << "no button";
    const RECT box = programX11::lagoonBoxOnScreen();
    return POINT{box.left + x, box.bottom - 1 - y};
}

// The compass points of a menu's items, a screen step of 55 pixels (an
// item's picture lies about 54 pixels from the menu's centre).
enum class Towards { N, NE, E, SE, S, SW, W, NW };
POINT stepTowards(POINT from, Towards d) {
    constexpr int kStraight = 55, kSlant = 39;
    switch (d) {
    case Towards::N:
        return POINT{from.x, from.y - kStraight};
    case Towards::NE:
        return POINT{from.x + kSlant, from.y - kSlant};
    case Towards::E:
        return POINT{from.x + kStraight, from.y};
    case Towards::SE:
        return POINT{from.x + kSlant, from.y + kSlant};
    case Towards::S:
        return POINT{from.x, from.y + kStraight};
    case Towards::SW:
        return POINT{from.x - kSlant, from.y + kSlant};
    case Towards::W:
        return POINT{from.x - kStraight, from.y};
    case Towards::NW:
        break;
    }
    return POINT{from.x - kSlant, from.y - kSlant};
}

struct LagoonPick {
    const char16_t* button; // the hot spot's name in the layout
    int32_t index;          // its hot spot
    const char16_t* title;  // its tip
    Towards towards;
    const char16_t* item; // the item's tip
    const char* tipPicture = nullptr;
    const char* menuPicture = nullptr;
};

// The pointer rests on the lagoon's button until its tip reads as the
// menu's title.
bool readLagoonTip(const LagoonPick& p) {
    TpSketchLagoon* lagoon = programLagoon();
    if (!lagoon) {
        ADD_FAILURE() << "no lagoon";
        return false;
    }
    const POINT at = lagoonButton(p.button);
    platX11FakeMotion(at.x, at.y);
    std::string why = "no tip shows";
    const bool tipShown = programX11::settleProgramUntil(
        [&] {
            if (lagoon->hoveredHotSpot() != p.index) {
                why = "the lagoon hovers over " + std::to_string(lagoon->hoveredHotSpot());
                return false;
            }
            HWND tip = shownTip(p.title);
            if (!tip)
                why = "the tips that show:" + shownTips();
            return tip && tipReads(tip, p.title, &why);
        },
        10.0);
    EXPECT_TRUE(tipShown) << "the button's tip does not read \"" << narrow(p.title)
                          << "\": " << why;
    if (tipShown && p.tipPicture)
        gTour.picture(p.tipPicture, screenBox());
    stepDone("lagoon tip");
    return tipShown;
}

// A press on the button opens its menu, the hand takes the item, and the
// menu goes. True once the menu has gone and `done` holds (the pick's
// effect).
bool pressLagoonMenu(const LagoonPick& p, programX11::Condition done) {
    const POINT at = lagoonButton(p.button);
    gLagoonHand = LagoonHand{};
    gLagoonHand.press = at;
    gLagoonHand.to = stepTowards(at, p.towards);
    gLagoonHand.itemTip = p.item;
    gLagoonHand.picture = p.menuPicture;
    gLagoonHand.start = std::chrono::steady_clock::now();
    ktWinMarkPopup::setTurnHook(&lagoonMenuTurn);
    platX11FakeMotion(at.x, at.y);
    programX11::settleProgram(2);
    platX11FakeButton(1, true);
    const bool finished = programX11::settleProgramUntil(
        [&] {
            return gLagoonHand.released && ktWinMarkPopup::currentWindow() == nullptr && done();
        },
        20.0);
    ktWinMarkPopup::setTurnHook(nullptr);
    if (!gLagoonHand.released)
        platX11FakeButton(1, false);
    const LagoonHand& h = gLagoonHand;
    EXPECT_TRUE(h.tipRead) << "the item's tip does not read \"" << narrow(p.item)
                           << "\": " << h.why;
    EXPECT_TRUE(finished) << "the menu " << (h.opened ? "opened" : "did not open")
                          << (h.moved ? ", the hand moved" : "")
                          << (h.released ? ", the hand let go" : "")
                          << (ktWinMarkPopup::currentWindow() ? ", the menu still runs" : "")
                          << (done() ? "" : ", the pick shows no effect");
    return finished && h.tipRead;
}

bool pickFromLagoon(const LagoonPick& p, programX11::Condition done) {
    return readLagoonTip(p) && pressLagoonMenu(p, done);
}

// The lagoon as the display shows it: the pixels of its composed picture
// that are opaque show its colour where they lie on the screen, away from
// the pucks (which lie over a corner of it); the count amiss, or -1 when it
// shows nowhere.
int lagoonAmiss() {
    TpSketchLagoon* lagoon = programLagoon();
    if (!lagoon)
        return -1;
    const ViewPlace place = canvasViewPlace();
    std::vector<RECT> pucks;
    for (TpPadView* pad : {static_cast<TpPadView*>(TpColorPad::existing()),
                           static_cast<TpPadView*>(TpBrushResizePad::existing())})
        if (pad && pad->isShown())
            pucks.push_back(place.box(pad->position().x - 2, pad->position().y - 2,
                                      pad->width() + 4, pad->height() + 4));
    return opaqueAmiss(lagoon->image(), programX11::lagoonBoxOnScreen(), pucks, 5000);
}

// Every message box is answered No and counted.
int gBoxesAnsweredNo = 0;
void answerBoxesNo() {
    gBoxesAnsweredNo = 0;
    platSetDialogIdleHook([](HWND box, uint32_t id) {
        if (id != 0)
            return;
        ++gBoxesAnsweredNo;
        EXPECT_TRUE(programX11::answerDialog(box, IDNO)) << "the question was not answered";
    });
}

// Each of the lagoon's marking menus, from its button under the pen: the
// button's tip reads as the menu's title, and one item is taken once the
// items show, its own tip read first. Colors gives red, Brushes the hard
// eraser, Edit clears the layer, Files opens a picture through the
// chooser, the right-handed nub moves the lagoon to the right-hand corner
// and the left-handed one brings it back, and Tools | Views shows the
// layer pane.
void lagoonMenus(const Facts& f) {
    Run run;
    ASSERT_NO_FATAL_FAILURE(run.start(f, "lagoon"));
    RECT picture{};
    ASSERT_NO_FATAL_FAILURE(newPicture(run, &picture));
    const RECT client = run.client();
    const POINT rest{int(client.right) - 10, int(client.bottom) - 10};
    auto shownNow = [&] {
        platX11FakeMotion(rest.x, rest.y);
        programX11::settleProgram(2);
        return programX11::screenPixelsOver(picture);
    };
    const WindowPixels blank = shownNow();
    TpSketchLagoon* lagoon = programLagoon();
    ASSERT_NE(lagoon, nullptr);

    // The brush puck starts over the Colors button, and a press there is
    // the puck's: resting there shows no tip of the lagoon's, whose button
    // does not roll over.
    {
        const POINT colours = lagoonButton(u"MM2");
        platX11FakeMotion(colours.x, colours.y);
        stepDone("over the brush puck");
        EXPECT_EQ(lagoon->hoveredHotSpot(), TpSketchLagoon::kNone)
            << "the lagoon took the hover from the puck over it";
        EXPECT_EQ(shownTip(u"Colors"), nullptr) << "the tip names a button under the puck";
    }
    // The painter drags the brush puck off the lagoon by its upper rim.
    {
        TpBrushResizePad* pad = TpBrushResizePad::existing();
        ASSERT_NE(pad, nullptr);
        const TpViewPosition was = pad->position();
        const ViewPlace place = canvasViewPlace();
        const POINT rim = place.screen(was.x + 46, was.y + 49 + 38);
        dragThrough({rim, POINT{rim.x, rim.y - 200}});
        platX11FakeMotion(rest.x, rest.y);
        ASSERT_TRUE(
            programX11::settleProgramUntil([&] { return pad->position().y == was.y + 200; }, 10.0))
            << "the puck lies at " << pad->position().y << ", was " << was.y;
        EXPECT_TRUE(programX11::sameRgb(shownNow(), blank)) << "the drag painted";
        stepDone("brush puck moved");
    }
    ASSERT_NO_FATAL_FAILURE(choosePaintBrush());
    const int x0 = int(picture.left) + 60, x1 = int(picture.right) - 60;
    const int row = int(picture.top) + 120;
    (void)strokeColour(run, POINT{x0, row + 60}, POINT{x1, row + 60});

    // Colors: Red, north-west; the next stroke is red.
    {
        const LagoonPick p{u"MM2", 2, u"Colors", Towards::NW, u"Red", "lagoon-tip", "lagoon-menu"};
        ASSERT_TRUE(pickFromLagoon(p, [] { return true; }));
        stepDone("red");
        const uint32_t ink = strokeColour(run, POINT{x0, row}, POINT{x1, row});
        EXPECT_TRUE(nearColour(ink, 0xFF0000u, 24)) << "the stroke after Red is " << hex(ink);
    }
    // Brushes: Hard Eraser, south-east; a stroke down across the two takes
    // them away where it goes.
    {
        const WindowPixels before = shownNow();
        const LagoonPick p{u"MM1", 1, u"Brushes", Towards::SE, u"Hard Eraser"};
        ASSERT_TRUE(pickFromLagoon(p, [] { return true; }));
        stepDone("eraser");
        const int x = (x0 + x1) / 2;
        platX11FakeMotion(rest.x, rest.y);
        painterSession::penStroke(run.pen(),
                                  painterSession::swell(POINT{x, row - 50}, POINT{x, row + 110}));
        int erased = 0;
        EXPECT_TRUE(programX11::settleProgramUntil(
            [&] {
                const WindowPixels now = shownNow();
                erased = 0;
                for (int y = 0; y < now.height; ++y)
                    for (int c = x - 4 - int(picture.left); c <= x + 4 - int(picture.left); ++c)
                        erased += programX11::brightnessOf(before.at(c, y)) < 600 &&
                                  (now.at(c, y) & 0xFFFFFF) == (blank.at(c, y) & 0xFFFFFF);
                return erased > 100;
            },
            10.0))
            << "the eraser took away " << erased << " pixels of the strokes";
        stepDone("erased");
        gTour.picture("lagoon-erased", screenBox());
    }
    // Edit: Clear, east; the layer is empty, the picture blank again.
    {
        const LagoonPick p{u"MM3", 3, u"Edit", Towards::E, u"Clear (Del)"};
        ASSERT_TRUE(pickFromLagoon(p, [&] { return programX11::sameRgb(shownNow(), blank); }))
            << "Clear left the picture otherwise";
        stepDone("cleared");
    }
    // Files: Open, north-west; the chooser opens the stripes (the cleared
    // picture's question answered No).
    {
        const std::string stripes = f.folder + "/stripes.png";
        ASSERT_TRUE(writeStripes(stripes, 480, 300));
        const LagoonPick p{u"MM4", 4, u"Files", Towards::NW, u"Open... (Ctrl+O)"};
        ASSERT_TRUE(readLagoonTip(p));
        answerBoxesNo();
        bool picked = false;
        const bool typed = painterSession::throughChooserOpenedBy(
            [&] { picked = pressLagoonMenu(p, [] { return true; }); }, stripes);
        platSetDialogIdleHook(nullptr);
        ASSERT_TRUE(picked);
        ASSERT_TRUE(typed) << "the chooser never took the keyboard";
        EXPECT_LE(gBoxesAnsweredNo, 1) << "more than the save question was asked";
        ASSERT_NO_FATAL_FAILURE(showAtActualSize(run, 480, 300, &picture));
        stepDone("opened");
        const WindowPixels opened = programX11::screenPixelsOver(picture);
        EXPECT_TRUE(reddish(opened.at(6, 150)) && bluish(opened.at(18, 150)))
            << "the picture is not the stripes";
    }
    // Interface Controls, the right hand's nub: Lagoon Right, east; the
    // lagoon shows in the lower right corner; the left hand's nub there:
    // Lagoon Left, west, back in the lower left.
    {
        platX11FakeMotion(rest.x, rest.y);
        int amiss = -1;
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return !shownTip(u"Files") && (amiss = lagoonAmiss()) == 0; }, 10.0))
            << "the lagoon shows " << amiss << " pixels otherwise";
        const WindowPixels leftCorner =
            programX11::screenPixelsOver(programX11::lagoonBoxOnScreen());
        const LagoonPick right{u"MM5", 5, u"Interface Controls", Towards::E, u"Lagoon Right"};
        ASSERT_TRUE(pickFromLagoon(right, [&] { return lagoon->isLeftHanded(); }));
        // Away from both corners, above the picture.
        platX11FakeMotion((client.left + client.right) / 2, client.top + 40);
        const RECT box = programX11::lagoonBoxOnScreen();
        EXPECT_GT(box.left, (client.left + client.right) / 2)
            << "the lagoon is not in the right-hand corner";
        EXPECT_TRUE(programX11::settleProgramUntil(
            [&] { return !shownTip(u"Interface Controls") && (amiss = lagoonAmiss()) == 0; }, 10.0))
            << "the lagoon on the right shows " << amiss << " pixels otherwise";
        stepDone("lagoon right");
        gTour.picture("lagoon-right", screenBox());

        const LagoonPick left{u"MM6", 6, u"Interface Controls", Towards::W, u"Lagoon Left"};
        ASSERT_TRUE(pickFromLagoon(left, [&] { return !lagoon->isLeftHanded(); }));
        platX11FakeMotion(rest.x, rest.y);
        EXPECT_TRUE(programX11::settleProgramUntil(
            [&] {
                return !shownTip(u"Interface Controls") &&
                       programX11::sameRgb(
                           programX11::screenPixelsOver(programX11::lagoonBoxOnScreen()),
                           leftCorner);
            },
            10.0))
            << "back on the left, the lagoon does not show as before";
        stepDone("lagoon left");
    }
    // Tools | Views: Layers, south; the layer pane shows as it drew itself.
    {
        const LagoonPick p{u"MM0", 0, u"Tools | Views", Towards::S, u"Layers"};
        auto paneShown = [] {
            TpLayerPaneController* layers = existingLayerPaneController();
            HWND pane = layers ? paneWindowOf(layers->pane()) : nullptr;
            return pane && IsWindowVisible(pane);
        };
        ASSERT_FALSE(paneShown());
        ASSERT_TRUE(pickFromLagoon(p, paneShown)) << "no layer pane";
        platX11FakeMotion(rest.x, rest.y);
        ASSERT_TRUE(shownAsDrawn(paneWindowOf(existingLayerPaneController()->pane())))
            << "the layer pane does not show as drawn";
        stepDone("layers");
        gTour.picture("lagoon-layers", screenBox());
    }
    run.stop();
}

// ---------------------------------------------------------------------------
// The cases, each the session of one process.

using CaseBody = void (*)(const Facts&);

struct Case {
    const char* name;
    CaseBody body;
};

void runCase(CaseBody body) {
    if (!std::getenv("WIDE_SESSION_PATH"))
        GTEST_SKIP() << "only as a case of the wide painter's session";
    body(facts());
}

// The parent: the case in a process of its own on this screen, for each
// run named; its standard output holds nothing but the test's report.
void expectCasePasses(const char* sessionTest, const char* path,
                      std::initializer_list<const char*> runs = {""}) {
    ASSERT_STREQ(platWindowBackendName(), "x11") << "this test needs an X display";
    std::string folder = "/tmp/qwide-XXXXXX";
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    for (const char* r : runs) {
        SCOPED_TRACE(std::string("run ") + r);
        PlatformTestSupport::HelperProcess session(
            std::string("PainterSessionWideX11Session.") + sessionTest,
            {std::string("WIDE_SESSION_PATH=") + path, "WIDE_SESSION_FOLDER=" + folder,
             std::string("WIDE_SESSION_RUN=") + r});
        ASSERT_TRUE(session.started());
        const bool ended = session.finish();
        const std::string out = session.output();
        EXPECT_TRUE(ended) << out;
        ASSERT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
        std::istringstream lines(out);
        // The program's own diagnostics, which it prints by design: the
        // text layer's dialog looks up the fonts, and the brush resize tool
        // names the brush's type as it starts.
        const char* const diagnostics[] = {"Enumerating fonts"};
        const char* const diagnosticStarts[] = {"brush type "};
        for (std::string line; std::getline(lines, line);)
            EXPECT_TRUE(line.empty() || line[0] == '[' || line.rfind("Note: ", 0) == 0 ||
                        line.rfind("Running main()", 0) == 0 ||
                        std::find(std::begin(diagnostics), std::end(diagnostics), line) !=
                            std::end(diagnostics) ||
                        std::any_of(std::begin(diagnosticStarts), std::end(diagnosticStarts),
                                    [&](const char* start) { return line.rfind(start, 0) == 0; }))
                << "the program wrote on its standard output: " << line;
    }
    if (!::testing::Test::HasFailure())
        fs::remove_all(folder);
}

} // namespace wideSession

TEST(PainterSessionWideX11Session, FirstStart) {
    wideSession::runCase(&wideSession::firstStart);
}
TEST(PainterSessionWideX11Session, FactoryGroups) {
    wideSession::runCase(&wideSession::factoryGroups);
}
TEST(PainterSessionWideX11Session, Colours) {
    wideSession::runCase(&wideSession::colours);
}
TEST(PainterSessionWideX11Session, SaveAndQuit) {
    wideSession::runCase(&wideSession::saveAndQuit);
}
TEST(PainterSessionWideX11Session, Preferences) {
    wideSession::runCase(&wideSession::preferences);
}
TEST(PainterSessionWideX11Session, PenInkAndGallery) {
    wideSession::runCase(&wideSession::penInkAndGallery);
}
TEST(PainterSessionWideX11Session, CanvasTools) {
    wideSession::runCase(&wideSession::canvasTools);
}
TEST(PainterSessionWideX11Session, Recording) {
    wideSession::runCase(&wideSession::recording);
}
TEST(PainterSessionWideX11Session, Layers) {
    wideSession::runCase(&wideSession::layers);
}
TEST(PainterSessionWideX11Session, MarkingMenu) {
    wideSession::runCase(&wideSession::markingMenu);
}
TEST(PainterSessionWideX11Session, LagoonMenus) {
    wideSession::runCase(&wideSession::lagoonMenus);
}

class PainterSessionWideX11 : public ::testing::TestWithParam<const char*> {};

TEST_P(PainterSessionWideX11, FirstStartShowsEveryWindowDrawn) {
    wideSession::expectCasePasses("FirstStart", GetParam());
}
TEST_P(PainterSessionWideX11, EveryFactoryGroupLeavesItsOwnMark) {
    wideSession::expectCasePasses("FactoryGroups", GetParam());
}
TEST_P(PainterSessionWideX11, TypedPickedAndLibraryColoursPaintTheNextStroke) {
    wideSession::expectCasePasses("Colours", GetParam());
}
TEST_P(PainterSessionWideX11, SavedFilesReopenAndTheSaveQuestionIsAnsweredEachWay) {
    wideSession::expectCasePasses("SaveAndQuit", GetParam(), {"saved", "yes", "no", "cancel"});
}
TEST_P(PainterSessionWideX11, OneChangeOnEveryPreferencesPageIsReadBackAtTheNextStart) {
    wideSession::expectCasePasses("Preferences", GetParam(), {"first", "second"});
}
TEST_P(PainterSessionWideX11, PenInkOpensOnceWithSymmetryABrokenOneIsRefusedAndTheGalleryAnswersKeys) {
    wideSession::expectCasePasses("PenInkAndGallery", GetParam(), {"ink", "gallery"});
}
TEST_P(PainterSessionWideX11, GuidesLassoWarpFillAdjustmentsAndSizesShowOnThePicture) {
    wideSession::expectCasePasses("CanvasTools", GetParam());
}
TEST_P(PainterSessionWideX11, TheRecordedSessionPlaysBackHeadlessToTheSamePicture) {
    wideSession::expectCasePasses("Recording", GetParam());
}
TEST_P(PainterSessionWideX11, LayersFromThePaneUndoAndRedoStopByStop) {
    wideSession::expectCasePasses("Layers", GetParam());
}
TEST_P(PainterSessionWideX11, TheCanvasMarkingMenuTakesAFlickAndAPickAndGoes) {
    wideSession::expectCasePasses("MarkingMenu", GetParam());
}
TEST_P(PainterSessionWideX11, EveryLagoonMenuShowsItsTipAndRunsAPickedCommand) {
    wideSession::expectCasePasses("LagoonMenus", GetParam());
}

INSTANTIATE_TEST_SUITE_P(Wide, PainterSessionWideX11, ::testing::Values("opengl", "dib"),
                         [](const ::testing::TestParamInfo<const char*>& path) {
                             return std::string(path.param);
                         });
