#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/FileIO/ktGdiplusFileIO.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/Base/Utility/ktUtilTaskProgressTestHooks.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/Platform/Dialogs/AutoAnswers.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Dialogs/FileDialogs.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The colour of the large picture, 0xRRGGBB.
constexpr uint32_t kPictureColour = 0x3070C0;

// A side x side picture of one opaque colour, as a PNG.
bool writeLargePicture(const std::string& path, int32_t side) {
    auto* image =
        new ilDKMemoryImg(ilSize(side, side, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    ilImageRef ref(image);
    if (image->validate() != 0 || !image->getBuffer())
        return false;
    auto* pixels = static_cast<uint8_t*>(image->getBuffer());
    const size_t count = size_t(side) * size_t(side);
    // The top third is grain about the colour: a flat picture saves in a
    // blink now (equal strips are written once), and the cancelled save is
    // to stop in real work. The middle, which the test reads, stays flat.
    const size_t grainy = size_t(side / 3) * size_t(side);
    uint32_t seed = 12345;
    for (size_t i = 0; i < count; ++i) {
        uint8_t grain = 0;
        if (i < grainy) {
            seed = seed * 1664525u + 1013904223u;
            grain = uint8_t(seed >> 27);
        }
        pixels[i * 4 + 0] = uint8_t((kPictureColour & 0xFF) ^ grain);
        pixels[i * 4 + 1] = (kPictureColour >> 8) & 0xFF;
        pixels[i * 4 + 2] = (kPictureColour >> 16) & 0xFF;
        pixels[i * 4 + 3] = 0xFF;
    }
    ktGdiplusFileIO writer;
    return writer.writeImage(image, ktString::IString(path.c_str(), ktString::UTF8),
                             ktString::CString("PNG"), false, 0);
}

std::string threadedJobsSlurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The window's pixels as 0xRRGGBB.
std::vector<uint32_t> snapshotOf(HWND window, int* width = nullptr) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!platSnapshotWindow(window, &pixels, &w, &h))
        return {};
    for (uint32_t& p : pixels)
        p &= 0xFFFFFF;
    if (width)
        *width = w;
    return pixels;
}

// Pixels of a button darker than grey text: the caption of an enabled
// button, none once it is greyed.
int threadedJobsDarkPixelsOf(HWND item) {
    int dark = 0;
    for (uint32_t p : snapshotOf(item))
        dark += programX11::brightnessOf(p) < 150;
    return dark;
}

// Pixels of the bar in the progress colour: neither the face nor the
// frame, which are greys.
int filledPixelsOf(HWND bar) {
    int filled = 0;
    for (uint32_t p : snapshotOf(bar)) {
        const int r = int(p >> 16) & 0xFF, g = int(p >> 8) & 0xFF, b = int(p) & 0xFF;
        filled += std::max({r, g, b}) - std::min({r, g, b}) > 40;
    }
    return filled;
}

// What the progress dialog showed while a job ran.
struct SeenDialog {
    uint32_t templateId = 0;
    std::u16string title;
    std::u16string label;
    int labelDark = -1;
    int cancelDark = -1;
    int barPixels = 0;
    int filled = -1;
    bool barShown = false;
    bool closed = false;
};

SeenDialog gSeen;

// The job held where it has set its extent (and so asked for the progress
// dialog) until the test has seen the dialog and done what it tests with
// it: a window manager maps the dialog in its own time, and a job that
// ended first would take its dialog down before anyone saw it. A cancel
// lets the job go on too, so that it meets the cancel in its work; a test
// that failed to open the gate lets it go after a minute.
struct JobGate {
    std::mutex lock;
    std::condition_variable changed;
    bool open = true;
    std::thread::id uiThread;
};
JobGate gGate;

void holdTheJobAtItsExtent(ktUtil::TaskProgress& progress) {
    if (std::this_thread::get_id() == gGate.uiThread)
        return;
    std::unique_lock<std::mutex> lock(gGate.lock);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!gGate.open && !progress.isCancelled() && std::chrono::steady_clock::now() < until)
        gGate.changed.wait_for(lock, std::chrono::milliseconds(10));
}

void closeTheGate() {
    std::lock_guard<std::mutex> lock(gGate.lock);
    gGate.open = false;
    gGate.uiThread = std::this_thread::get_id();
    ktUtil::setTaskRangeHook(&holdTheJobAtItsExtent);
}

void openTheGate() {
    {
        std::lock_guard<std::mutex> lock(gGate.lock);
        gGate.open = true;
    }
    gGate.changed.notify_all();
}

std::u16string titleOf(HWND window) {
    char16_t text[128] = {};
    GetWindowTextW(window, text, 127);
    return text;
}

} // namespace

// The running program: a 6000 x 6000 picture opened through File > Open
// shows the progress dialog (its bar fills while the file is read) and then
// the picture; saved with Ctrl+Shift+S over an earlier file, the dialog's
// Cancel clicked with the mouse ends the save as cancelled, with the
// earlier file byte for byte and no temporary file in the folder.
TEST(ThreadedJobsX11Session, LargeOpenShowsProgressAndCancelledSaveKeepsTheFile) {
    if (!std::getenv("THREADED_JOBS_SESSION"))
        GTEST_SKIP() << "only as the session of the threaded jobs test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qjobs"));
    const std::string pictures = program.folder() + "/pictures";
    fs::create_directories(pictures);
    const std::string large = pictures + "/large.png";
    ASSERT_TRUE(writeLargePicture(large, 6000));
    const std::string earlier = pictures + "/earlier.tif";
    std::ofstream(earlier, std::ios::binary) << "an earlier file of the name";
    ASSERT_NO_FATAL_FAILURE(program.launch([] {}));
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        programX11::settleProgram(8);

        // File > Open... of the large picture.
        gSeen = SeenDialog();
        platSetDialogIdleHook([](HWND dialog, uint32_t id) {
            if (!programX11::dialogShownBeforeItEnds(dialog))
                return;
            gSeen.templateId = id;
            gSeen.title = titleOf(dialog);
            // What is being done shows inside the dialog too: without a
            // window manager no title bar is drawn.
            gSeen.label = titleOf(GetDlgItem(dialog, 5911));
            gSeen.labelDark = threadedJobsDarkPixelsOf(GetDlgItem(dialog, 5911));
            gSeen.cancelDark = threadedJobsDarkPixelsOf(GetDlgItem(dialog, IDCANCEL));
            openTheGate();
            // The decoded picture is half the work: the bar is filled about
            // half way at the next tick.
            HWND bar = GetDlgItem(dialog, 5910);
            RECT box{};
            GetClientRect(bar, &box);
            gSeen.barPixels = (box.right - box.left) * (box.bottom - box.top);
            gSeen.barShown = programX11::pumpDialogUntil(
                dialog, [&] { return filledPixelsOf(bar) > gSeen.barPixels / 4; }, 60.0);
            gSeen.filled = filledPixelsOf(bar);
        });
        closeTheGate();
        platSetFileDialogRulesText("openfile * " + large + "\n");
        ASSERT_TRUE(programX11::chooseMenuItem(window, u"&File", u"&Open...\tCtrl+O"));
        programX11::settleProgramUntil(
            [&] { return controller.document() && controller.document()->canvasWidth() == 6000; },
            120.0);
        openTheGate();
        ktUtil::setTaskRangeHook(nullptr);
        platSetDialogIdleHook(nullptr);
        EXPECT_EQ(gSeen.templateId, 5900u);
        EXPECT_EQ(gSeen.title, u"Opening...");
        EXPECT_EQ(gSeen.label, u"Opening...");
        EXPECT_GT(gSeen.labelDark, 10) << "the dialog shows no words inside";
        EXPECT_GT(gSeen.cancelDark, 10) << "Cancel is offered while the file is read";
        EXPECT_TRUE(gSeen.barShown);
        EXPECT_GT(gSeen.filled, gSeen.barPixels * 3 / 10);
        EXPECT_LT(gSeen.filled, gSeen.barPixels * 7 / 10);
        ASSERT_NE(controller.document(), nullptr);
        EXPECT_EQ(controller.document()->canvasHeight(), 6000);

        // The picture is shown: the middle of the canvas is its colour.
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] {
                const programX11::WindowPixels shown = programX11::displayedPixelsOf(window);
                return !shown.pixels.empty() &&
                       (shown.at(shown.width / 2, shown.height / 2) & 0xFFFFFF) == kPictureColour;
            },
            20.0))
            << "the opened picture is not shown";

        // Ctrl+Shift+S over the earlier file, cancelled in the dialog.
        gSeen = SeenDialog();
        platSetAutoAnswerRulesText("messagebox * ok\n");
        platSetDialogIdleHook([](HWND dialog, uint32_t id) {
            if (!programX11::dialogShownBeforeItEnds(dialog))
                return;
            gSeen.templateId = id;
            gSeen.title = titleOf(dialog);
            HWND cancel = GetDlgItem(dialog, IDCANCEL);
            gSeen.cancelDark = threadedJobsDarkPixelsOf(cancel);
            // The job waits where it is until the click's cancel reaches
            // it. The dialog stays until the writer has stopped and the
            // temporary file is gone.
            programX11::clickItemCentre(cancel);
            gSeen.closed = programX11::pumpDialogUntil(
                dialog, [&] { return platDialogEnded(dialog); }, 60.0);
        });
        closeTheGate();
        platSetFileDialogRulesText("savefile * " + earlier + "\noverwrite * yes\n");
        programX11::pressChord({VK_CONTROL, VK_SHIFT, 'S'});
        programX11::settleProgramUntil([] { return gSeen.templateId != 0; }, 60.0);
        programX11::settleProgram(8);
        openTheGate();
        ktUtil::setTaskRangeHook(nullptr);
        platSetDialogIdleHook(nullptr);
        platSetAutoAnswerRulesText("");
        EXPECT_EQ(gSeen.templateId, 5900u);
        EXPECT_EQ(gSeen.title, u"Saving...");
        EXPECT_GT(gSeen.cancelDark, 10);
        EXPECT_TRUE(gSeen.closed);
        EXPECT_TRUE(controller.document()->lastSaveCancelled());
        EXPECT_EQ(threadedJobsSlurp(earlier), "an earlier file of the name");
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(pictures))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"earlier.tif", "large.png"}));
        programX11::keepSnapshotOnFailure(window, program.folder(), "jobs.png");
    }
    program.stop();
}

TEST(ThreadedJobsX11, LargeOpenShowsProgressAndCancelledSaveKeepsTheFile) {
    programX11::expectSessionPasses(
        "ThreadedJobsX11Session.LargeOpenShowsProgressAndCancelledSaveKeepsTheFile",
        "THREADED_JOBS_SESSION");
}
