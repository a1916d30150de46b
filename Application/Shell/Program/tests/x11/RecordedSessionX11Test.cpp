// A painter's session recorded in the running program on a real X server
// through the Recording menu (shown when "KLV_ACTION" is set): strokes of
// the mouse and of the pen, a layer added from the layer pane, its blend
// mode stepped to Multiply and its opacity halved there, a stroke on it.
// The recording is saved through Recording > "Save Recording...", the
// picture through File > Save As; the program then plays the recording
// headless with the test-playback switches and saves a picture of the same
// pixels.
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Panes/TpPanLayoutItem.h"
#include "Application/PaneViews/LayerPane/TpLayerBlendControl.h"
#include "Application/PaneViews/LayerPane/TpLayerLayout.h"
#include "Application/PaneViews/LayerPane/TpLayerPane.h"
#include "Application/PaneViews/LayerPane/TpLayerPaneController.h"
#include "Application/PaneViews/LayerPane/TpLayersLayout.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"
#include "Application/Shell/TpModelessDialogManager.h"

#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/Platform/Dialogs/AutoAnswers.h"
#include "Components/Platform/Dialogs/FileDialogs.h"
#include "Components/Platform/Imaging/Gdiplus.h"
#include "Components/Platform/Input/PenTestHooks.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/UI/Win32/ktUIWinPanelWindow.h"
#include "Components/UI/ktUIRectangle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

void recordedSessionSettle() {
    programX11::settleProgram(10);
}

RECT recordedSessionItemOnScreen(TpLayerPane* pane, ktUI::WindowLayoutItem* item) {
    RECT placed{};
    if (auto* native = dynamic_cast<ktUI::WinPanelWindow*>(pane->implementation()))
        GetWindowRect(native->hwnd(), &placed);
    ktUI::Rectangle r;
    EXPECT_TRUE(findItemRect(pane, item, r));
    ktUI::Rectangle frame;
    pane->frame(frame);
    const int top = int(frame.height() - (r.y() + r.height()));
    return RECT{placed.left + int(r.x()), placed.top + top, placed.left + int(r.x() + r.width()),
                placed.top + top + int(r.height())};
}

// The pixels of a PNG as 0xAARRGGBB, top row first; empty when it cannot
// be read.
std::vector<uint32_t> recordedSessionPng(const std::string& path, int& width, int& height) {
    std::vector<uint32_t> out;
    const std::u16string wide = std::filesystem::path(path).u16string();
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

// The program run headless on the recording, in a home folder of its own;
// its exit status (-1 when it did not exit).
int recordedSessionPlay(const std::string& folder, const std::string& recording,
                        const std::string& picture) {
    namespace fs = std::filesystem;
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
                                     "/CANVASX=400",
                                     "/CANVASY=300",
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

} // namespace

TEST(RecordedSessionX11Session, TheRecordedSessionPlaysBackHeadlessToTheSamePicture) {
    if (!std::getenv("RECORDED_SESSION"))
        GTEST_SKIP() << "only as the session of the recorded session test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qrecorded"));
    const std::string& folder = program.folder();
    setenv("KLV_ACTION", "1", 1);
    ASSERT_NO_FATAL_FAILURE(program.launch([] {
        TpModelessDialogManager::instance().setLayersEditorVisible(true);
        TpModelessDialogManager::instance().setLayersEditorPosition(32767, 32767);
    }));
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        recordedSessionSettle();
        const POINT c = programX11::clientCentreOnScreen(window);
        const POINT rest{c.x + 150, c.y + 170};
        platX11FakeMotion(rest.x, rest.y);
        // A 400 x 300 canvas, the size the playback makes.
        TpSketchDocument::Preferences& p = TpSketchDocument::preferences();
        p.newCanvasSizeFromWindow = false;
        p.newCanvasWidth = 400;
        p.newCanvasWidthUnit = u"pixels";
        p.newCanvasHeight = 300;
        p.newCanvasHeightUnit = u"pixels";
        programX11::pressChord({VK_CONTROL, 'N'});
        recordedSessionSettle();
        ASSERT_NE(controller.document(), nullptr);
        ASSERT_EQ(controller.document()->canvasWidth(), 400);
        TpLayerPaneController* layers = existingLayerPaneController();
        ASSERT_NE(layers, nullptr);
        TpLayerPane* pane = layers->pane();

        ASSERT_TRUE(programX11::chooseMenuItem(window, u"&Recording", u"&Record"));
        recordedSessionSettle();

        // Two mouse strokes, and one of the pen swelling and tilting.
        programX11::dragAlongRow(c.y - 80, c.x - 150, c.x + 120);
        recordedSessionSettle();
        programX11::dragAlongRow(c.y - 50, c.x - 120, c.x + 150);
        recordedSessionSettle();
        PlatPenDeviceSpec spec;
        spec.name = "Recorded pen";
        spec.pressureMax = 1023;
        const int pen = platDeclarePenDevice(spec);
        ASSERT_GT(pen, 0);
        platInjectPenProximity(pen, true, c.x - 140, c.y);
        recordedSessionSettle();
        for (int i = 0; i <= 60; ++i) {
            const double t = i / 60.0, rise = std::sin(t * M_PI);
            platInjectPen(pen, c.x - 140 + 280 * t, c.y - 20 + 60 * t, int(100 + 900 * rise),
                          int(30 * rise), int(-20 * rise), kPlatPenTip, false);
            programX11::pumpProgram();
        }
        platInjectPen(pen, c.x + 140, c.y + 40, 0, 0, 0, 0, false);
        recordedSessionSettle();
        platInjectPenProximity(pen, false, c.x + 140, c.y + 40);
        platX11FakeMotion(rest.x, rest.y);
        recordedSessionSettle();

        // A layer from the pane's add button, Multiply from its arrows, half
        // opacity from its slider, and a stroke on it.
        programX11::clickCentreOf(
            recordedSessionItemOnScreen(pane, pane->footer()->addLayerButton()));
        PaintManager& paint = thePaintManager();
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return paint.getLayerCount(PaintManager::kCurrent) == 2; }, 8.0));
        for (int i = 0; i < 2; ++i) {
            programX11::clickCentreOf(recordedSessionItemOnScreen(
                pane, pane->footer()->blendControl()->previousButton()));
            recordedSessionSettle();
        }
        TpLayerLayout* row = pane->layerList()->rowFor(2);
        ASSERT_NE(row, nullptr);
        const RECT slider = recordedSessionItemOnScreen(pane, row->opacitySlider());
        const int sliderX = (slider.left + slider.right) / 2;
        const int half = (slider.top + slider.bottom) / 2;
        platX11FakeMotion(sliderX, slider.top + 2);
        programX11::settleProgram(4);
        // The press reaches the program before the moves: a window manager
        // that watches the button lets it through a moment later.
        programX11::pressAt(POINT{sliderX, slider.top + 2});
        for (int y = slider.top + 2; y <= half; y += 4) {
            platX11FakeMotion(sliderX, y);
            programX11::settleProgram(1);
        }
        platX11FakeMotion(sliderX, half);
        // The pane takes motion in batches from a timer, and a release
        // overtakes what is still queued: the slider keeps the value it
        // took last. A hand lets go after the slider has followed it.
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] {
                return std::abs(paint.getLayerOpacity(2, PaintManager::kCurrent) - 0.5f) < 0.05f;
            },
            8.0))
            << "while dragged the opacity is " << paint.getLayerOpacity(2, PaintManager::kCurrent);
        platX11FakeButton(1, false);
        platX11FakeMotion(rest.x, rest.y);
        recordedSessionSettle();
        ASSERT_EQ(paint.getLayerBlendMode(paint.getLayerHandle(2, PaintManager::kCurrent),
                                          PaintManager::kCurrent),
                  1);
        ASSERT_NEAR(paint.getLayerOpacity(2, PaintManager::kCurrent), 0.5f, 0.05f);
        programX11::pressAt(POINT{c.x - 60, c.y - 110});
        for (int y = c.y - 110; y <= c.y + 90; y += 6) {
            platX11FakeMotion(c.x - 60 + (y - c.y) / 4, y);
            programX11::pumpProgram();
        }
        platX11FakeButton(1, false);
        programX11::settleProgramUntil([] { return GetAsyncKeyState(VK_LBUTTON) >= 0; });
        platX11FakeMotion(rest.x, rest.y);
        recordedSessionSettle();

        ASSERT_TRUE(programX11::chooseMenuItem(window, u"&Recording", u"&Stop"));
        recordedSessionSettle();
        const std::string recording = folder + "/painter_session.xml";
        platSetFileDialogRulesText("savefile * " + recording + "\n");
        ASSERT_TRUE(programX11::chooseMenuItem(window, u"&Recording", u"Sa&ve Recording..."));
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return std::filesystem::exists(recording); }, 10.0))
            << "the recording was not saved";
        if (const char* out = std::getenv("RECORDED_SESSION_OUT"))
            std::filesystem::copy_file(recording, out,
                                       std::filesystem::copy_options::overwrite_existing);

        // The picture the painter saves: File > Save As a PNG, the warning
        // that the layers are flattened answered.
        platSetAutoAnswerRulesText("messagebox \"*layers*\" ok\n");
        const std::string live = folder + "/live.png";
        platSetFileDialogRulesText("savefile * " + live + "\n");
        programX11::pressChord({VK_CONTROL, VK_SHIFT, 'S'});
        ASSERT_TRUE(
            programX11::settleProgramUntil([&] { return std::filesystem::exists(live); }, 20.0))
            << "the picture was not saved";
        programX11::keepSnapshotOnFailure(window, folder, "recorded.png");

        // Played headless: the same picture.
        const std::string played = folder + "/played.png";
        ASSERT_EQ(recordedSessionPlay(folder, recording, played), 0)
            << "see " << folder << "/playback/playback.log";
        int lw = 0, lh = 0, pw = 0, ph = 0;
        const std::vector<uint32_t> a = recordedSessionPng(live, lw, lh);
        const std::vector<uint32_t> b = recordedSessionPng(played, pw, ph);
        ASSERT_EQ(lw, 400);
        ASSERT_EQ(lh, 300);
        ASSERT_EQ(pw, lw);
        ASSERT_EQ(ph, lh);
        ASSERT_EQ(a.size(), b.size());
        int painted = 0, differing = 0, worst = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            painted += (a[i] >> 24) != 0;
            if (a[i] == b[i])
                continue;
            ++differing;
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(
                    worst, std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)));
        }
        EXPECT_GT(painted, 2000) << "the session painted";
        // The mouse's strokes, the pen's, the layer, its blend mode and its
        // opacity play back to the same bytes.
        EXPECT_EQ(differing, 0) << "the playback differs in " << differing
                                << " pixels, by up to " << worst << " levels";
        if (const char* out = std::getenv("RECORDED_SESSION_PICTURE_OUT"))
            std::filesystem::copy_file(played, out,
                                       std::filesystem::copy_options::overwrite_existing);
    }
    program.stop();
}

TEST(RecordedSessionX11, TheRecordedSessionPlaysBackHeadlessToTheSamePicture) {
    programX11::expectSessionPasses(
        "RecordedSessionX11Session.TheRecordedSessionPlaysBackHeadlessToTheSamePicture",
        "RECORDED_SESSION");
}
