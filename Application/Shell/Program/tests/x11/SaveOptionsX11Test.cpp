#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/Platform/Dialogs/AutoAnswers.h"
#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Dialogs/FileDialogs.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The first entry of the file's first quantisation table (the luminance
// DC divisor, 16 in the base table before the quality scales it); -1
// without one.
int firstQuantiser(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t i = 0; i + 5 < bytes.size(); ++i)
        if (uint8_t(bytes[i]) == 0xFF && uint8_t(bytes[i + 1]) == 0xDB)
            return uint8_t(bytes[i + 5]);
    return -1;
}

// The base divisor 16 scaled for a quality as the JPEG library does.
int expectedQuantiser(int quality) {
    const int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
    const int value = (16 * scale + 50) / 100;
    return value < 1 ? 1 : value > 255 ? 255 : value;
}

struct SaveOptionsPicture {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
};

SaveOptionsPicture saveOptionsSnapshot(HWND window) {
    SaveOptionsPicture p;
    (void)platSnapshotWindow(window, &p.pixels, &p.width, &p.height);
    for (uint32_t& px : p.pixels)
        px &= 0xFFFFFF;
    return p;
}

// Whether any pixel in the columns from `from` to `to` (fractions of the
// width) differs between the two pictures.
bool changedInColumns(const SaveOptionsPicture& a, const SaveOptionsPicture& b, double from,
                      double to) {
    if (a.width != b.width || a.height != b.height)
        return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = int(from * a.width); x < int(to * a.width); ++x)
            if (a.pixels[size_t(y) * a.width + x] != b.pixels[size_t(y) * b.width + x])
                return true;
    return false;
}

} // namespace

// The running program saves a drawing as "x.jpg" through Save As: the
// JPEG options show over it, "Low" is picked from the level list with the
// keyboard, the slider's thumb moves from three quarters to one quarter
// of its track, OK, and the file is written at quality 25. A PNG saved
// after it asks nothing.
TEST(SaveOptionsX11Session, JpegSaveAsAsksTheQuality) {
    if (!std::getenv("SAVE_OPTIONS_SESSION"))
        GTEST_SKIP() << "only as the session of the save options test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qsaveopt"));
    ASSERT_NO_FATAL_FAILURE(program.launch([] {}));
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        programX11::settleProgram(8);
        programX11::pressChord({VK_CONTROL, 'N'});
        programX11::settleProgram(8);
        ASSERT_NE(controller.document(), nullptr);

        platSetAutoAnswerRulesText("messagebox \"*layers*\" ok\n");
        const std::string jpeg = program.folder() + "/x.jpg";
        platSetFileDialogRulesText("savefile * " + jpeg + "\n");

        static uint32_t seenTemplate = 0;
        static std::u16string caption;
        static std::u16string numberShown;
        static bool thumbLeftItsPlace = false;
        static bool thumbReachedAQuarter = false;
        static bool middleUntouched = false;
        static bool listRedrawn = false;
        platSetDialogIdleHook([](HWND dialog, uint32_t id) {
            seenTemplate = id;
            char16_t text[64] = {};
            GetWindowTextW(dialog, text, 64);
            caption = text;
            HWND list = GetDlgItem(dialog, 1001);
            HWND slider = GetDlgItem(dialog, 1002);
            const SaveOptionsPicture sliderBefore = saveOptionsSnapshot(slider);
            const SaveOptionsPicture listBefore = saveOptionsSnapshot(list);
            // "High" shows for 75: Home goes to "Least", one down to "Low".
            SetFocus(list);
            programX11::tapKey(VK_HOME);
            programX11::tapKey(VK_DOWN);
            programX11::pumpDialogUntil(dialog, [&] {
                GetDlgItemTextW(dialog, 1000, text, 64);
                return std::u16string(text) == u"25";
            });
            GetDlgItemTextW(dialog, 1000, text, 64);
            numberShown = text;
            // What shows follows once the controls have painted again.
            programX11::pumpDialogUntil(dialog, [&] {
                return saveOptionsSnapshot(slider).pixels != sliderBefore.pixels &&
                       saveOptionsSnapshot(list).pixels != listBefore.pixels;
            });
            const SaveOptionsPicture sliderAfter = saveOptionsSnapshot(slider);
            thumbLeftItsPlace = changedInColumns(sliderBefore, sliderAfter, 0.65, 0.85);
            thumbReachedAQuarter = changedInColumns(sliderBefore, sliderAfter, 0.15, 0.35);
            middleUntouched = !changedInColumns(sliderBefore, sliderAfter, 0.45, 0.55);
            const SaveOptionsPicture listAfter = saveOptionsSnapshot(list);
            listRedrawn = listAfter.pixels != listBefore.pixels;
            programX11::clickItemCentre(GetDlgItem(dialog, IDOK));
            platSyncDisplay();
        });
        programX11::pressChord({VK_CONTROL, VK_SHIFT, 'S'});
        programX11::settleProgramUntil([&] { return std::filesystem::exists(jpeg); }, 10.0);
        platSetDialogIdleHook(nullptr);
        EXPECT_EQ(seenTemplate, 2700u);
        EXPECT_EQ(caption, u"JPEG Options");
        EXPECT_EQ(numberShown, u"25");
        EXPECT_TRUE(thumbLeftItsPlace);
        EXPECT_TRUE(thumbReachedAQuarter);
        EXPECT_TRUE(middleUntouched);
        EXPECT_TRUE(listRedrawn);
        ASSERT_TRUE(std::filesystem::exists(jpeg));
        EXPECT_EQ(firstQuantiser(jpeg), expectedQuantiser(25));

        // A PNG has no options: no dialog, the file is written.
        const std::string png = program.folder() + "/x.png";
        platSetFileDialogRulesText("savefile * " + png + "\n");
        static uint32_t pngDialog = 0;
        platSetDialogIdleHook([](HWND dialog, uint32_t id) {
            pngDialog = id;
            EndDialog(dialog, IDCANCEL);
        });
        programX11::pressChord({VK_CONTROL, VK_SHIFT, 'S'});
        programX11::settleProgramUntil([&] { return std::filesystem::exists(png); }, 10.0);
        platSetDialogIdleHook(nullptr);
        EXPECT_EQ(pngDialog, 0u);
        EXPECT_TRUE(std::filesystem::exists(png));
        platSetFileDialogRulesText("");
        programX11::keepSnapshotOnFailure(window, program.folder(), "saveoptions");
    }
    program.stop();
}

TEST(SaveOptionsX11, JpegSaveAsAsksTheQuality) {
    programX11::expectSessionPasses("SaveOptionsX11Session.JpegSaveAsAsksTheQuality",
                                    "SAVE_OPTIONS_SESSION");
}
