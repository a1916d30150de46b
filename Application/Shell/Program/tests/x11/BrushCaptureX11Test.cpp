// The brush editor's capture and its colourless-blender picture over the
// running program on a real X server: a do-it-yourself brush's Capture box
// clicked with the mouse, then a click on a painted part of the canvas,
// turns that part into the brush's texture, whose icon (made from the
// texture in the brush colour) the editor then shows; the picture beside
// "Colorless Blender mode" shows for a marker nib and goes for other
// brushes.
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Editors/TpBrushEditorController.h"
#include "Application/Editors/Win32/TpWin32BrushEditorDialog.h"
#include "Application/Editors/Win32/TpWinBrushEditorController.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLibraryHooks.h"
#include "Application/Presets/TpBrushPreset.h"
#include "Application/Presets/TpBrushPresetLibrary.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"
#include "Application/Shell/TpBrushPresetIconManager.h"
#include "Application/Shell/TpCustomBrushManager.h"
#include "Application/Shell/Win32/TpWinBrushPresetIconManager.h"
#include "Components/Base/OS/ktOSFileUtilities.h"

#include "Components/Platform/Imaging/Gdiplus.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using ktString::IString;

namespace {

TpWin32BrushEditorDialog* captureEditorDialog() {
    auto* editor = dynamic_cast<TpWinBrushEditorController*>(existingBrushEditorController());
    return editor ? editor->dialog() : nullptr;
}

// The share of the picture's opaque pixels that the screen shows over the
// item (the picture centred in it) within 3 levels; -1 when the picture
// cannot be read.
double pictureMatch(HWND item, const IString& picture) {
    std::unique_ptr<Gdiplus::Bitmap> icon(
        TpWinBrushPresetIconManager::instance()->loadIconPicture(picture));
    if (!icon)
        return -1;
    const programX11::WindowPixels shown = programX11::screenPixelsOverWindow(item);
    const int w = int(icon->GetWidth()), h = int(icon->GetHeight());
    const int left = (shown.width - w) / 2, top = (shown.height - h) / 2;
    int opaque = 0, same = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int sx = left + x, sy = top + y;
            if (sx < 0 || sy < 0 || sx >= shown.width || sy >= shown.height)
                continue;
            Gdiplus::Color c;
            icon->GetPixel(x, y, &c);
            if (c.GetA() != 255)
                continue;
            ++opaque;
            const uint32_t s = shown.at(sx, sy);
            same += std::abs(int(s >> 16 & 255) - int(c.GetR())) <= 3 &&
                    std::abs(int(s >> 8 & 255) - int(c.GetG())) <= 3 &&
                    std::abs(int(s & 255) - int(c.GetB())) <= 3;
        }
    return opaque ? double(same) / opaque : 0.0;
}

bool fileIn(const IString& folder, const IString& name) {
    return !folder.isEmpty() &&
           std::filesystem::exists(std::filesystem::path(folder.asUTF8()) / name.asUTF8());
}

} // namespace

TEST(BrushCaptureX11Session, CaptureMakesTheCanvasTheBrushTextureAndItsIcon) {
    if (!std::getenv("BRUSH_CAPTURE_SESSION"))
        GTEST_SKIP() << "only as the session of the brush capture test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qbrushcapture"));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        programX11::settleProgram(8);
        programX11::pressChord({VK_CONTROL, 'N'});
        programX11::settleProgram(8);

        // A do-it-yourself brush that shows its texture as its icon.
        TpBrushPresetLibrary& library = TpBrushPresetLibrary::instance();
        ASSERT_TRUE(library.insertGroup(u"Mine", library.groupCount() - 1, false));
        int32_t diy = -1;
        ASSERT_TRUE(library.addDiyPreset(library.groupCount() - 1, 2, diy));
        TpBrushPreset* preset = library.presetById(diy);
        ASSERT_NE(preset, nullptr);
        TpBrushParameters record = preset->parameters;
        record.useTextureIcon = true;
        preset->setParameters(record);
        ASSERT_TRUE(brushLibraryHooks().selectBrushPreset);
        brushLibraryHooks().selectBrushPreset(diy);
        programX11::settleProgram(4);

        // Paint to capture: a stroke across the canvas's middle.
        const POINT centre = programX11::clientCentreOnScreen(window);
        programX11::dragAlongRow(centre.y, centre.x - 120, centre.x + 120);
        programX11::settleProgram(8);

        ASSERT_TRUE(programX11::chooseMenuItem(window, u"&Window", u"Brush &Properties"));
        ASSERT_TRUE(programX11::settleProgramUntil([] { return captureEditorDialog() != nullptr; }));
        TpWin32BrushEditorDialog* dialog = captureEditorDialog();
        TpBrushEditorController* editor = existingBrushEditorController();
        ASSERT_EQ(editor->currentBrushId(), diy);
        const IString textureBefore = editor->editedParameters().customBrushName;

        // "Brush Texture" opened, then Capture ticked, both with the mouse.
        TpWin32Dialog* custom = dialog->page(TpWin32BrushEditorDialog::CustomPage);
        TpWin32Dialog* texture = dialog->page(TpWin32BrushEditorDialog::TexturePage);
        ASSERT_TRUE(custom && texture);
        HWND captureBox = texture->getItem(1021);
        if (!IsWindowVisible(captureBox)) {
            programX11::clickItemCentre(custom->getItem(1039));
            ASSERT_TRUE(programX11::settleProgramUntil([&] { return IsWindowVisible(captureBox); }))
                << "the texture section did not open";
        }
        programX11::clickItemCentre(captureBox);
        ASSERT_TRUE(programX11::settleProgramUntil([] { return isBrushInputSuspended() != 0; }))
            << "the Capture box did not start capturing";

        // The canvas clicked where the stroke is.
        programX11::clickScreenPoint(centre.x, centre.y);
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            return isBrushInputSuspended() == 0 &&
                   editor->editedParameters().customBrushName != textureBefore;
        }, 15.0)) << "the click on the canvas captured nothing";
        const TpBrushParameters after = editor->editedParameters();
        EXPECT_FALSE(after.customBrushName.isEmpty());
        EXPECT_FALSE(texture->isChecked(1021)) << "Capture stays ticked";
        EXPECT_EQ(std::u16string(library.getParameters(diy).customBrushName.asWChar()),
                  std::u16string(after.customBrushName.asWChar()));

        // The texture and its icons are on disk.
        TpCustomBrushManager* textures = TpCustomBrushManager::instance();
        ASSERT_NE(textures, nullptr);
        EXPECT_TRUE(fileIn(textures->userTextureFolder(), after.customBrushName))
            << "no texture file " << after.customBrushName.asUTF8();
        IString normal, hover, pressed;
        TpBrushPresetIconManager::iconStateFileNamesForPath(after.customBrushName, normal, hover,
                                                           pressed);
        const IString iconFolder = TpBrushPresetIconManager::instance()->textureIconFolder();
        for (const IString& icon : {normal, hover, pressed})
            EXPECT_TRUE(fileIn(iconFolder, icon)) << "no icon " << icon.asUTF8();

        // The editor shows the texture's icon beside the brush's name.
        HWND iconItem = dialog->getItem(1172);
        EXPECT_TRUE(programX11::settleProgramUntil(
            [&] { return pictureMatch(iconItem, normal) > 0.9; }))
            << "the editor does not show the texture's icon (" << pictureMatch(iconItem, normal)
            << ")";
        programX11::keepSnapshotOnFailure(dialog->getHwnd(), program.folder(), "capture.png");

        // A marker nib shows the colourless blender's picture on the
        // parameter page; the do-it-yourself brush again takes it away.
        TpWin32Dialog* meta = dialog->page(TpWin32BrushEditorDialog::ParameterPage);
        ASSERT_NE(meta, nullptr);
        HWND blender = meta->getItem(1042);
        const IString blenderPicture(TpWin32BrushEditorDialog::kColorlessBlenderPicture);
        brushLibraryHooks().selectBrushPreset(14);
        EXPECT_TRUE(programX11::settleProgramUntil([&] {
            return IsWindowVisible(blender) && pictureMatch(blender, blenderPicture) > 0.9;
        })) << "the nib shows no colourless-blender picture (" << pictureMatch(blender, blenderPicture)
            << ")";
        programX11::keepSnapshotOnFailure(dialog->getHwnd(), program.folder(), "nib.png");
        RECT blenderBox{};
        GetWindowRect(blender, &blenderBox);
        brushLibraryHooks().selectBrushPreset(diy);
        EXPECT_TRUE(programX11::settleProgramUntil([&] {
            return !IsWindowVisible(blender) &&
                   pictureMatch(blender, blenderPicture) < 0.5;
        })) << "the picture stays for a brush that is no nib";
    }
    program.stop();
}

TEST(BrushCaptureX11, CaptureMakesTheCanvasTheBrushTextureAndItsIcon) {
    programX11::expectSessionPasses(
        "BrushCaptureX11Session.CaptureMakesTheCanvasTheBrushTextureAndItsIcon",
        "BRUSH_CAPTURE_SESSION");
}
