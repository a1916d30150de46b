// The commands of the Image menu that change the picture, in the running
// program on a real X server, judged by the picture itself: the canvas's
// sides, the current layer's pixels over the whole canvas and the bytes of
// the picture saved as a layered file. A dialog's Cancel, after a value was
// typed, leaves the picture as it was and saves to the same bytes; OK
// changes it, and Ctrl+Z gives back the very picture of before, which saves
// to the bytes of before. A command without a dialog changes the picture
// and Ctrl+Z gives it back.
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpSketchMenuIds.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Shell/Program/tests/DocumentPixels.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace picturecommands {

namespace Menu = TpSketchMenuIds;

// The picture as the document holds it: its sides and the current layer's
// pixels over the whole canvas.
struct Picture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    bool operator==(const Picture&) const = default;
};

// The bytes of the document saved as a copy in a layered file (every
// layer with its name, opacity, mode and text, the resolution, the
// composite); empty when the save failed.
std::vector<uint8_t> savedBytes(TpWinSketchWindowController& controller,
                                const std::string& folder) {
    const std::string path = folder + "/copy.psd";
    std::remove(path.c_str());
    if (!controller.document() ||
        !controller.document()->saveCopyAs(ktString::IString(path.c_str(), ktString::UTF8)))
        return {};
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return bytes;
}

Picture pictureOf(TpWinSketchWindowController& controller) {
    Picture p;
    if (!controller.document())
        return p;
    p.width = controller.document()->canvasWidth();
    p.height = controller.document()->canvasHeight();
    ilImage* layer = thePaintManager().getCurrentLayerImage(PaintManager::kCurrent);
    if (!layer || p.width <= 0 || p.height <= 0)
        return p;
    p.pixels.assign(size_t(p.width) * size_t(p.height) * 4, 0);
    layer->readRegion(0, 0, 0, p.width, p.height, 1, p.pixels.data(), 0, 0, 0, p.width, p.height, 1,
                      nullptr);
    return p;
}

// A command of the Image menu; with a dialog, the field typed into and what
// is typed there.
struct Command {
    const char* name;
    UINT item;     // 0: the item of that label
    int field = 0; // 0: no dialog
    const char* typed = "";
    const char16_t* label = nullptr;
    // A text layer added first and kept, for a command that edits one.
    bool onATextLayer = false;
};

bool choose(HWND window, const Command& c) {
    return c.item ? programX11::chooseMenuItemById(window, u"&Image", c.item)
                  : programX11::chooseMenuItem(window, u"&Image", c.label);
}

// At rest: the server has answered everything asked of it and no message
// waits in the queue.
bool atRest() {
    platSyncDisplay();
    MSG msg;
    return !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
}

// What the dialog's run saw, for the test to report after its loop ended.
struct DialogRun {
    bool opened = false;
    bool typed = false;
    bool confirm = false;
    const Command* command = nullptr;
};
DialogRun gRun;

// Inside the dialog's loop: the field emptied and the value typed, then OK
// or Cancel clicked.
void answerDialog(HWND dialog, uint32_t) {
    if (gRun.opened)
        return;
    gRun.opened = true;
    gRun.typed = programX11::retypeDialogField(dialog, gRun.command->field, gRun.command->typed) &&
                 programX11::pumpDialogUntil(
                     dialog, [] { return atRest(); }, 20.0);
    programX11::clickItemCentre(GetDlgItem(dialog, gRun.confirm ? IDOK : IDCANCEL));
    if (!programX11::pumpDialogUntil(
            dialog, [&] { return platDialogEnded(dialog); }, 20.0))
        EndDialog(dialog, IDCANCEL);
}

// Runs the dialog of the command once, answered with OK or Cancel; true
// once it has closed and the program rests.
bool runDialog(HWND window, const Command& c, bool confirm) {
    gRun = DialogRun();
    gRun.command = &c;
    gRun.confirm = confirm;
    platSetDialogIdleHook(answerDialog);
    const bool chosen = choose(window, c);
    const bool closed =
        chosen && programX11::settleProgramUntil(
                      [] { return gRun.opened && platModalDialogDepth() == 0 && atRest(); }, 60.0);
    platSetDialogIdleHook(nullptr);
    EXPECT_TRUE(chosen) << "the menu item was not found";
    EXPECT_TRUE(gRun.opened) << "the dialog did not open";
    EXPECT_TRUE(gRun.typed) << "the field did not take \"" << c.typed << "\"";
    return closed;
}

void runCommands(const std::vector<Command>& commands) {
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qpicturecmd"));
    ASSERT_NO_FATAL_FAILURE(program.launch([] {}));
    TpWinSketchWindowController& controller = program.controller();
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
    programX11::settleProgram(8);
    programX11::pressChord({VK_CONTROL, 'N'});
    programX11::settleProgramUntil([&] { return controller.document() != nullptr; });
    ASSERT_NE(controller.document(), nullptr);

    // A red stroke in the canvas's upper left: no mirror, flip or turn
    // leaves it where it was, and every colour change shows on it.
    TpBrushParameters brush = currentBrushParameters();
    brush.minRadius = brush.maxRadius = 10.0f;
    brush.minOpacity = brush.maxOpacity = 1.0f;
    setCurrentBrushParameters(brush);
    setCurrentPaintColor(ktColor(0.8f, 0.15f, 0.1f, 1.0f));
    const Picture blank = pictureOf(controller);
    const POINT centre = programX11::clientCentreOnScreen(window);
    programX11::dragAlongRow(centre.y - 50, centre.x - 140, centre.x - 30);
    ASSERT_TRUE(programX11::settleProgramUntil(
        [&] { return pictureOf(controller) != blank && atRest(); }, 20.0))
        << "the stroke left nothing";
    programX11::settleProgram(4);

    const std::string& folder = program.folder();
    for (const Command& c : commands) {
        SCOPED_TRACE(c.name);
        if (c.onATextLayer) {
            const Command add{"Add Text Layer", 0, 1018, "ab", u"Add &Text Layer..."};
            const int32_t layers = thePaintManager().getLayerCount(PaintManager::kCurrent);
            ASSERT_TRUE(runDialog(window, add, true)) << "OK did not close Add Text Layer";
            ASSERT_TRUE(programX11::settleProgramUntil(
                [&] {
                    return thePaintManager().getLayerCount(PaintManager::kCurrent) == layers + 1 &&
                           atRest();
                },
                30.0))
                << "no text layer was added";
        }
        const Picture before = pictureOf(controller);
        const std::vector<uint8_t> savedBefore = savedBytes(controller, folder);
        ASSERT_FALSE(savedBefore.empty()) << "the picture was not saved";
        if (c.field) {
            ASSERT_TRUE(runDialog(window, c, false)) << "Cancel did not close the dialog";
            programX11::settleProgram(2);
            EXPECT_TRUE(pictureOf(controller) == before) << "Cancel changed the picture";
            EXPECT_TRUE(savedBytes(controller, folder) == savedBefore)
                << "after Cancel the picture saves to other bytes";
            ASSERT_TRUE(runDialog(window, c, true)) << "OK did not close the dialog";
        } else {
            ASSERT_TRUE(choose(window, c));
        }
        EXPECT_TRUE(programX11::settleProgramUntil(
            [&] { return pictureOf(controller) != before && atRest(); }, 30.0))
            << "the command left the picture as it was";
        EXPECT_TRUE(savedBytes(controller, folder) != savedBefore)
            << "the changed picture saves to the bytes of before";
        programX11::pressChord({VK_CONTROL, 'Z'});
        EXPECT_TRUE(programX11::settleProgramUntil(
            [&] { return pictureOf(controller) == before && atRest(); }, 30.0))
            << "undo did not give the picture of before back";
        const std::vector<uint8_t> savedUndone = savedBytes(controller, folder);
        EXPECT_TRUE(savedUndone == savedBefore)
            << "after undo the picture saves to other bytes (" << savedUndone.size() << " bytes, "
            << savedBefore.size() << " before)";
    }
    programX11::keepSnapshotOnFailure(window, program.folder(), "picturecommands");
    program.stop();
}

const std::vector<Command>& imageMenuCommands() {
    static const std::vector<Command> commands = {
        {"Brightness/Contrast", Menu::kBrightnessContrast, 7705, "60"},
        {"Hue/Saturation", Menu::kHueSaturation, 7711, "90"},
        {"Color Balance", Menu::kColorBalance, 7739, "-70"},
        {"Canvas Size", Menu::kCanvasSize, 1003, "777"},
        {"Image Size", Menu::kImageSize, 1001, "333"},
        {"Grayscale", Menu::kGrayscale},
        {"Invert", Menu::kInvert},
        {"Rotate counter-clockwise", Menu::kRotateCCW},
        {"Rotate clockwise", Menu::kRotateCW},
        {"Mirror canvas", Menu::kMirrorCanvas},
        {"Flip canvas vertically", Menu::kFlipCanvasVertically},
        {"Mirror layer", Menu::kMirrorLayer},
        {"Flip layer vertically", Menu::kFlipLayerVertically},
        {"Add Text Layer", 0, 1018, "ab", u"Add &Text Layer..."},
        {"Edit Text Layer", UINT(Menu::kEditTextLayer), 1018, "cd", nullptr, true},
    };
    return commands;
}

} // namespace picturecommands

TEST(PictureCommandsX11Session, TheImageMenusCommandsChangeThePictureAndUndoGivesItBack) {
    if (!std::getenv("PICTURE_COMMANDS_SESSION"))
        GTEST_SKIP() << "only as the session of the picture commands test";
    picturecommands::runCommands(picturecommands::imageMenuCommands());
}

TEST(PictureCommandsX11, TheImageMenusCommandsChangeThePictureAndUndoGivesItBack) {
    programX11::expectSessionPasses(
        "PictureCommandsX11Session.TheImageMenusCommandsChangeThePictureAndUndoGivesItBack",
        "PICTURE_COMMANDS_SESSION");
}
