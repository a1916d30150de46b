/*
 * Checks with real pointer input that two slider dialogs store their preferences and that a
 * restarted program reads them back. A launcher test makes one temporary profile folder and starts
 * the session test twice, one after the other, as a helper process. The session skips itself
 * unless the launcher's environment variables are set. The stored values travel in a loop: the
 * first session prints them, the launcher parses them from its output, and the second session
 * receives them as environment variables to compare with what it loaded.
 */
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Dialogs/TpPenPressureController.h"
#include "Application/Dialogs/TpSteadyStrokeController.h"
#include "Application/Dialogs/Win32/TpWin32PenPressureDialog.h"
#include "Application/Dialogs/Win32/TpWin32SteadyStrokeDialog.h"
#include "Application/Dialogs/Win32/TpWinPenPressureController.h"
#include "Application/Dialogs/Win32/TpWinSteadyStrokeController.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/Base/Values/TpBrushParameters.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/Platform/tests/HelperProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Pictures are only compared with each other, so the top byte of each pixel is cleared and just
// the colour counts.
std::vector<uint32_t> windowPicture(HWND window) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    (void)platSnapshotWindow(window, &pixels, &w, &h);
    for (uint32_t& p : pixels)
        p &= 0xFFFFFF;
    return pixels;
}

// Null while there is no controller, the controller is of another type or it has no dialog yet, so
// callers can poll this until the dialog opens.
HWND penPressureWindow() {
    auto* controller = dynamic_cast<TpWinPenPressureController*>(currentPenPressureController());
    return controller && controller->dialog() ? controller->dialog()->getHwnd() : nullptr;
}

HWND steadyStrokeWindow() {
    auto* controller = dynamic_cast<TpWinSteadyStrokeController*>(currentSteadyStrokeController());
    return controller && controller->dialog() ? controller->dialog()->getHwnd() : nullptr;
}

// The slider's thumb pressed and dragged by dx pixels along the track.
void dragThumb(HWND slider, int dx) {
    // The thumb's rectangle comes in the slider's client coordinates, while the pointer moves in
    // screen coordinates, hence the conversion of its midpoint: edges 10 and 20 give 15.
    RECT thumb{};
    SendMessageW(slider, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    POINT from{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
    ClientToScreen(slider, &from);
    programX11::pressAt(from);
    programX11::moveTo(from, POINT{from.x + dx, from.y});
    // The release ends the drag, and settling lets the program handle it before the caller reads
    // the slider's position.
    platX11FakeButton(1, false);
    programX11::settleProgram(6);
}

} // namespace

// Two runs of the program on one profile. The first opens Edit > "Stylus
// Responsiveness...": the slider starts at its right end (multiplier 1);
// an XTest drag to the left moves its thumb on the screen and stores the
// multiplier of the position at once. A brush without pressure then greys
// the slider and its labels. Edit > "Steady Stroke..." opens at 20; a drag
// to the right stores the smoothness. Both close by their close box. The
// second run finds both values again, read from the preference file.
TEST(PenDialogsX11Session, SlidersStoreThePreferencesAcrossARestart) {
    const char* folder = std::getenv("PEN_DIALOGS_FOLDER");
    const char* run = std::getenv("PEN_DIALOGS_RUN");
    if (!folder || !run)
        GTEST_SKIP() << "only as a session of the pen dialogs test";
    const bool first = std::string(run) == "first";
    // Held as references, so the checks further down see what the program loads and what the
    // dialogs write. The second argument is the default, which the first run expects to find.
    float& multiplier = userPreferenceFloat(u"Pen Pressure Multiplier", 1.0f);
    float& smoothness = userPreferenceFloat(u"Steady Stroke Smoothness", 0.2f);
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepareIn(folder));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        programX11::settleProgram(8);
        programX11::pressChord({VK_CONTROL, 'N'});
        programX11::settleProgram(8);
        ASSERT_NE(controller.document(), nullptr);
        if (!first) {
            // The expected values are the ones printed by the first run.
            EXPECT_FLOAT_EQ(multiplier, std::stof(std::getenv("PEN_DIALOGS_MULTIPLIER")));
            EXPECT_FLOAT_EQ(smoothness, std::stof(std::getenv("PEN_DIALOGS_SMOOTHNESS")));
        } else {
            // The first run needs an untouched profile, since the slider positions expected below
            // follow from the defaults.
            ASSERT_FLOAT_EQ(multiplier, 1.0f);
            // Radii that differ make this a pressure-sensitive brush, which keeps the slider
            // enabled for the drag.
            TpBrushParameters brush = currentBrushParameters();
            brush.minRadius = 2.0f;
            brush.maxRadius = 12.0f;
            setCurrentBrushParameters(brush);

            ASSERT_TRUE(programX11::chooseMenuItem(window, u"&Edit", u"Stylus &Responsiveness..."));
            ASSERT_TRUE(programX11::settleProgramUntil(
                [] { return penPressureWindow() && IsWindowVisible(penPressureWindow()); }));
            HWND dialog = penPressureWindow();
            HWND slider = GetDlgItem(dialog, TpWin32StylusSliderDialog::kSlider);
            HWND less = GetDlgItem(dialog, TpWin32StylusSliderDialog::kLess);
            EXPECT_EQ(SendMessageW(slider, TBM_GETPOS, 0, 0), 100);
            // Taken before the drag, as the later check needs the old picture to show that the
            // thumb moved.
            const std::vector<uint32_t> sliderBefore = windowPicture(slider);
            dragThumb(slider, -40);
            const auto position = int(SendMessageW(slider, TBM_GETPOS, 0, 0));
            EXPECT_LT(position, 100);
            // The scale runs backwards: position 100 gives 2 - 1 = 1, and position 60 gives 2 -
            // 0.6 = 1.4, so dragging left raises the multiplier.
            EXPECT_FLOAT_EQ(multiplier, 2.0f - float(position) * 0.01f);
            EXPECT_GT(multiplier, 1.0f);
            // The result of this wait is ignored because the expectation after it reports a
            // picture that never changed.
            programX11::settleProgramUntil([&] { return windowPicture(slider) != sliderBefore; });
            EXPECT_NE(windowPicture(slider), sliderBefore) << "the thumb did not move";

            // A brush of one size and opacity: the slider and its labels
            // grey, the text says a pressure-sensitive brush is needed.
            const std::vector<uint32_t> lessBefore = windowPicture(less);
            // Both pairs must be equal, since a range in either size or opacity would still let
            // pressure matter.
            brush.minRadius = brush.maxRadius = 6.0f;
            brush.minOpacity = brush.maxOpacity = 1.0f;
            setCurrentBrushParameters(brush);
            refreshPenPressureDialog();
            programX11::settleProgramUntil([&] { return windowPicture(less) != lessBefore; });
            EXPECT_FALSE(IsWindowEnabled(slider));
            EXPECT_NE(windowPicture(less), lessBefore) << "the label did not grey";
            char16_t text[256] = {};
            GetDlgItemTextW(dialog, TpWin32StylusSliderDialog::kSecondText, text, 256);
            // Searching backwards from position 0 can match only at the very start, so this tests
            // for a prefix.
            EXPECT_EQ(std::u16string(text).rfind(u"You need a pressure-sensitive brush", 0), 0u);
            SendMessageW(dialog, WM_CLOSE, 0, 0);
            EXPECT_TRUE(
                programX11::settleProgramUntil([] { return !currentPenPressureController(); }));

            ASSERT_TRUE(programX11::chooseMenuItem(window, u"&Edit", u"Steady &Stroke..."));
            ASSERT_TRUE(programX11::settleProgramUntil(
                [] { return steadyStrokeWindow() && IsWindowVisible(steadyStrokeWindow()); }));
            HWND steady = GetDlgItem(steadyStrokeWindow(), TpWin32StylusSliderDialog::kSlider);
            // The default smoothness of 0.2 is shown in hundredths, as position 20.
            EXPECT_EQ(SendMessageW(steady, TBM_GETPOS, 0, 0), 20);
            dragThumb(steady, 40);
            const auto steadyPosition = int(SendMessageW(steady, TBM_GETPOS, 0, 0));
            EXPECT_GT(steadyPosition, 20);
            // This scale runs forwards: position 60 stores 0.6.
            EXPECT_FLOAT_EQ(smoothness, float(steadyPosition) * 0.01f);
            SendMessageW(steadyStrokeWindow(), WM_CLOSE, 0, 0);
            EXPECT_TRUE(
                programX11::settleProgramUntil([] { return !currentSteadyStrokeController(); }));
            // Nine significant digits are enough to restore a float exactly. The launcher scans
            // for this very wording, so both formats must change together.
            std::printf("stored multiplier %.9g smoothness %.9g\n", double(multiplier),
                        double(smoothness));
        }
        programX11::keepSnapshotOnFailure(window, program.folder(), "pendialogs");
    }
    program.stop();
}

TEST(PenDialogsX11, SlidersStoreThePreferencesAcrossARestart) {
    ASSERT_STREQ(platWindowBackendName(), "x11") << "this test needs an X display";
    std::string folder = "/tmp/qpendialogs-XXXXXX";
    // mkdtemp writes the generated name over the X's in place, so the string must be writable.
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    std::string multiplier, smoothness;
    // The order matters: the first pass fills the two strings, which are still empty in its own
    // environment, and the second pass hands them on.
    for (const char* run : {"first", "second"}) {
        SCOPED_TRACE(run);
        std::vector<std::string> env = {
            "PEN_DIALOGS_FOLDER=" + folder, std::string("PEN_DIALOGS_RUN=") + run,
            "PEN_DIALOGS_MULTIPLIER=" + multiplier, "PEN_DIALOGS_SMOOTHNESS=" + smoothness};
        PlatformTestSupport::HelperProcess session(
            "PenDialogsX11Session.SlidersStoreThePreferencesAcrossARestart", env);
        ASSERT_TRUE(session.started());
        EXPECT_TRUE(session.finish()) << session.output();
        // A skipped session also finishes without failure, so the output must show that one test
        // really passed.
        EXPECT_NE(session.output().find("[  PASSED  ] 1 test"), std::string::npos)
            << session.output();
        const std::string& out = session.output();
        const size_t at = out.find("stored multiplier ");
        if (std::string(run) == "first") {
            ASSERT_NE(at, std::string::npos) << out;
            // The scan width of 31 leaves room for the terminator.
            char m[32] = {}, s[32] = {};
            ASSERT_EQ(std::sscanf(out.c_str() + at, "stored multiplier %31s smoothness %31s", m, s),
                      2);
            multiplier = m;
            smoothness = s;
        }
    }
    // After a failure the folder stays, with its profile, for inspection.
    if (!HasFailure())
        std::filesystem::remove_all(folder);
}
