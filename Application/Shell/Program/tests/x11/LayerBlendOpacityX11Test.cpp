// A layer's blend mode and opacity set from the layer pane's own controls in
// the running program on a real X server, as a painter sets them: the pane's
// add button makes a layer, a stroke goes on it across the stroke below, the
// blend arrows step the mode ("Screen" makes a dark stroke vanish over white,
// "Multiply" shows it again) and a drag on the row's opacity slider halves
// it (the stroke shows half as dark). Saved as PSD and as layered TIFF, both
// files hold the mode and the opacity, and their composites agree.
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/FileIO/ktLayeredDocument.h"
#include "Application/FileIO/ktLayeredTiff.h"
#include "Application/FileIO/ktPsdFormat.h"
#include "Application/Panes/TpPanLayoutItem.h"
#include "Application/PaneViews/LayerPane/TpLayerBlendControl.h"
#include "Application/PaneViews/LayerPane/TpLayerLayout.h"
#include "Application/PaneViews/LayerPane/TpLayerPane.h"
#include "Application/PaneViews/LayerPane/TpLayerPaneController.h"
#include "Application/PaneViews/LayerPane/TpLayersLayout.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"
#include "Application/Shell/TpModelessDialogManager.h"

#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/Platform/Dialogs/AutoAnswers.h"
#include "Components/Platform/Dialogs/FileDialogs.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/UI/Win32/ktUIWinPanelWindow.h"
#include "Components/UI/ktUIRectangle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void layerBlendSettle() {
    programX11::settleProgram(10);
}

RECT layerBlendPaneRect(TpLayerPane* pane) {
    RECT r{};
    if (auto* native = dynamic_cast<ktUI::WinPanelWindow*>(pane->implementation()))
        GetWindowRect(native->hwnd(), &r);
    return r;
}

// The item's rectangle on the screen (the toolkit's rows grow upward).
RECT layerBlendItemOnScreen(TpLayerPane* pane, ktUI::WindowLayoutItem* item) {
    ktUI::Rectangle r;
    EXPECT_TRUE(findItemRect(pane, item, r));
    ktUI::Rectangle frame;
    pane->frame(frame);
    const RECT placed = layerBlendPaneRect(pane);
    const int top = int(frame.height() - (r.y() + r.height()));
    return RECT{placed.left + int(r.x()), placed.top + top, placed.left + int(r.x() + r.width()),
                placed.top + top + int(r.height())};
}

void layerBlendClick(TpLayerPane* pane, ktUI::WindowLayoutItem* item) {
    const RECT r = layerBlendItemOnScreen(pane, item);
    programX11::clickCentreOf(r);
}

// The mean brightness (sum of the channels) along the middle of a vertical
// stroke, over rows where nothing else was painted.
int layerBlendStrokeBrightness(const programX11::WindowPixels& p, const RECT& frame, int x,
                               int fromY, int toY) {
    int sum = 0, n = 0;
    for (int y = fromY; y <= toY; y += 3) {
        int darkest = 3 * 255;
        for (int dx = -3; dx <= 3; ++dx)
            darkest = std::min(darkest,
                               programX11::brightnessOf(p.at(x + dx - frame.left, y - frame.top)));
        sum += darkest;
        ++n;
    }
    return n ? sum / n : 0;
}

} // namespace

TEST(LayerBlendOpacityX11Session, ThePaneSetsBlendModeAndOpacityAndTheFilesKeepThem) {
    if (!std::getenv("LAYER_BLEND_SESSION"))
        GTEST_SKIP() << "only as the session of the layer blend and opacity test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qlayerblend"));
    const std::string& folder = program.folder();
    ASSERT_NO_FATAL_FAILURE(program.launch([] {
        TpModelessDialogManager::instance().setLayersEditorVisible(true);
        TpModelessDialogManager::instance().setLayersEditorPosition(32767, 32767);
    }));
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        layerBlendSettle();
        RECT frame;
        GetWindowRect(window, &frame);
        const POINT centre = programX11::clientCentreOnScreen(window);
        const POINT rest{centre.x - 200, centre.y + 150};
        platX11FakeMotion(rest.x, rest.y);
        programX11::pressChord({VK_CONTROL, 'N'});
        layerBlendSettle();
        ASSERT_NE(controller.document(), nullptr);
        TpLayerPaneController* layers = existingLayerPaneController();
        ASSERT_NE(layers, nullptr);
        ASSERT_TRUE(layers->isVisible());
        TpLayerPane* pane = layers->pane();
        PaintManager& paint = thePaintManager();

        // A stroke across on the first layer.
        const int row = centre.y - 40, fromX = centre.x - 260, toX = centre.x - 40;
        programX11::dragAlongRow(row, fromX, toX);
        layerBlendSettle();

        // The pane's add button: a second layer, current.
        layerBlendClick(pane, pane->footer()->addLayerButton());
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return paint.getLayerCount(PaintManager::kCurrent) == 2; }, 8.0));
        EXPECT_EQ(paint.getCurrentLayerIndex(PaintManager::kCurrent), 2);

        // A stroke down on it, crossing the first.
        const int column = centre.x - 150, top = centre.y - 140, bottom = centre.y + 60;
        // The press reaches the program before the moves: a window manager
        // that watches the button lets it through a moment later.
        programX11::pressAt(POINT{column, top});
        for (int y = top; y <= bottom; y += 8) {
            platX11FakeMotion(column, y);
            programX11::pumpProgram();
        }
        platX11FakeButton(1, false);
        programX11::settleProgramUntil([] { return GetAsyncKeyState(VK_LBUTTON) >= 0; });
        platX11FakeMotion(rest.x, rest.y);
        layerBlendSettle();
        // The rows of the stroke away from the one below and from its ends.
        const int clearFrom = top + 20, clearTo = row - 25;
        const programX11::WindowPixels normal = programX11::displayedPixelsOf(window);
        const int normalDark =
            layerBlendStrokeBrightness(normal, frame, column, clearFrom, clearTo);
        ASSERT_LT(normalDark, 200) << "the stroke on the new layer shows dark";

        // "Previous" once: from Normal to Screen, under which a dark stroke
        // over white leaves white.
        TpLayerBlendControl* blend = pane->footer()->blendControl();
        layerBlendClick(pane, blend->previousButton());
        platX11FakeMotion(rest.x, rest.y);
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] {
                return layerBlendStrokeBrightness(programX11::displayedPixelsOf(window), frame,
                                                  column, clearFrom, clearTo) > 3 * 250;
            },
            8.0))
            << "under Screen the stroke still shows over white";
        EXPECT_EQ(paint.getLayerBlendMode(paint.getLayerHandle(2, PaintManager::kCurrent),
                                          PaintManager::kCurrent),
                  3);
        // The crossing stroke below shows through untouched.
        const programX11::WindowPixels screened = programX11::displayedPixelsOf(window);
        EXPECT_EQ(programX11::darkestAlongRow(screened, frame, row, column - 30, column - 10),
                  programX11::darkestAlongRow(normal, frame, row, column - 30, column - 10));
        programX11::keepSnapshotOnFailure(window, folder, "screen.png");

        // "Previous" again: Multiply, the dark stroke shows again.
        layerBlendClick(pane, blend->previousButton());
        platX11FakeMotion(rest.x, rest.y);
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] {
                return std::abs(layerBlendStrokeBrightness(programX11::displayedPixelsOf(window),
                                                           frame, column, clearFrom, clearTo) -
                                normalDark) <= 6;
            },
            8.0))
            << "under Multiply the stroke does not show as under Normal";
        EXPECT_EQ(paint.getLayerBlendMode(paint.getLayerHandle(2, PaintManager::kCurrent),
                                          PaintManager::kCurrent),
                  1);

        // The row's opacity slider dragged from its top to its middle: half
        // the opacity, the stroke half as dark over white.
        TpLayerLayout* current = pane->layerList()->rowFor(2);
        ASSERT_NE(current, nullptr);
        const RECT slider = layerBlendItemOnScreen(pane, current->opacitySlider());
        const int sliderX = (slider.left + slider.right) / 2;
        platX11FakeMotion(sliderX, slider.top + 2);
        programX11::settleProgram(4);
        programX11::pressAt(POINT{sliderX, slider.top + 2});
        const int middle = (slider.top + slider.bottom) / 2;
        for (int y = slider.top + 2; y <= middle; y += 4) {
            platX11FakeMotion(sliderX, y);
            programX11::settleProgram(1);
        }
        platX11FakeMotion(sliderX, middle);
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
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] {
                return std::abs(paint.getLayerOpacity(2, PaintManager::kCurrent) - 0.5f) < 0.05f;
            },
            8.0))
            << "the opacity is " << paint.getLayerOpacity(2, PaintManager::kCurrent);
        const int white = 3 * 255;
        const int halfDark = normalDark + (white - normalDark) / 2;
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] {
                return std::abs(layerBlendStrokeBrightness(programX11::displayedPixelsOf(window),
                                                           frame, column, clearFrom, clearTo) -
                                halfDark) <= 3 * 12;
            },
            8.0))
            << "at half opacity the stroke shows "
            << layerBlendStrokeBrightness(programX11::displayedPixelsOf(window), frame, column,
                                          clearFrom, clearTo)
            << ", not about " << halfDark;
        programX11::keepSnapshotOnFailure(window, folder, "half.png");

        // Saved as PSD and as layered TIFF through the Save As dialog.
        platSetAutoAnswerRulesText("messagebox \"*\" default\n");
        ktLayeredDocument fromPsd, fromTiff;
        const std::string psd = folder + "/blend.psd", tiff = folder + "/blend.tif";
        for (const std::string& path : {psd, tiff}) {
            platSetFileDialogRulesText("savefile * " + path + "\n");
            programX11::pressChord({VK_CONTROL, VK_SHIFT, 'S'});
            ASSERT_TRUE(
                programX11::settleProgramUntil([&] { return std::filesystem::exists(path); }, 20.0))
                << path << " was not written";
        }
        ktString::CString error;
        ASSERT_TRUE(
            ktPsd::read(ktString::IString(psd.c_str(), ktString::UTF8), fromPsd, nullptr, error))
            << error.asChar();
        ASSERT_TRUE(ktLayeredTiff::read(ktString::IString(tiff.c_str(), ktString::UTF8), fromTiff,
                                        nullptr, error))
            << error.asChar();
        for (const ktLayeredDocument* d : {&fromPsd, &fromTiff}) {
            SCOPED_TRACE(d == &fromPsd ? "PSD" : "TIFF");
            ASSERT_EQ(d->layers.size(), 2u);
            EXPECT_EQ(d->layers[0].blendMode, kBlendNormal);
            EXPECT_NEAR(d->layers[0].opacity, 1.0f, 0.01f);
            EXPECT_EQ(d->layers[1].blendMode, kBlendMultiply);
            EXPECT_NEAR(d->layers[1].opacity, 0.5f, 0.05f);
        }
        const ktDocumentImage a = fromPsd.flatten().toFourChannels();
        const ktDocumentImage b = fromTiff.flatten().toFourChannels();
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.height, b.height);
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        int apart = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i)
            apart += std::abs(int(a.pixels[i]) - int(b.pixels[i])) > 1;
        EXPECT_EQ(apart, 0) << "the PSD's and the TIFF's composites differ";
    }
    program.stop();
}

TEST(LayerBlendOpacityX11, ThePaneSetsBlendModeAndOpacityAndTheFilesKeepThem) {
    programX11::expectSessionPasses(
        "LayerBlendOpacityX11Session.ThePaneSetsBlendModeAndOpacityAndTheFilesKeepThem",
        "LAYER_BLEND_SESSION");
}

namespace {

// The canvas's colour at a screen point as the window shows it (0xRRGGBB).
uint32_t layerBlendShownAt(HWND window, POINT p) {
    RECT frame;
    GetWindowRect(window, &frame);
    return programX11::pixelAt(programX11::displayedPixelsOf(window), frame, p) & 0xFFFFFFu;
}

int layerBlendChannel(uint32_t rgb, int c) {
    return int((rgb >> (16 - 8 * c)) & 0xFFu);
}

// The flood fill tapped at the point in the colour (channels 0..255).
void layerBlendFillAt(HWND window, POINT p, int r, int g, int b) {
    setCurrentPaintColor(ktColor(float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 1.0f));
    ASSERT_TRUE(programX11::chooseMenuItemById(window, u"&Tools", 522)) << "Tools > Flood Fill";
    layerBlendSettle();
    programX11::clickScreenPoint(p.x, p.y);
    layerBlendSettle();
}

} // namespace

// Every layer blend mode the layer pane's blend arrows step through shows on
// the canvas the colour its formula gives for a layer of one colour over an
// opaque layer of another: Normal the upper colour, Multiply s x d, Add
// s + d (at most white), Screen s + d - s x d (channels as fractions of
// 255). Both layers are filled with the flood fill, as a painter fills
// them. (Overlay, which only a file brings, is held to its formula by the
// compositing tests.)
TEST(LayerBlendOpacityX11Session, EveryBlendModeShowsItsFormulasColour) {
    if (!std::getenv("LAYER_BLEND_FORMULA_SESSION"))
        GTEST_SKIP() << "only as the session of the blend mode formula test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qblendformula"));
    ASSERT_NO_FATAL_FAILURE(program.launch([] {
        TpModelessDialogManager::instance().setLayersEditorVisible(true);
        TpModelessDialogManager::instance().setLayersEditorPosition(32767, 32767);
    }));
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        layerBlendSettle();
        const POINT centre = programX11::clientCentreOnScreen(window);
        const POINT rest{centre.x - 200, centre.y + 150};
        platX11FakeMotion(rest.x, rest.y);
        programX11::pressChord({VK_CONTROL, 'N'});
        layerBlendSettle();
        ASSERT_NE(controller.document(), nullptr);
        TpLayerPaneController* layers = existingLayerPaneController();
        ASSERT_NE(layers, nullptr);
        TpLayerPane* pane = layers->pane();
        PaintManager& paint = thePaintManager();

        // Channels on both sides of the middle, and sums past white.
        const int below[3] = {224, 160, 48}, above[3] = {40, 80, 192};
        const POINT probe{centre.x - 100, centre.y - 60};
        ASSERT_NO_FATAL_FAILURE(layerBlendFillAt(window, probe, below[0], below[1], below[2]));
        const uint32_t belowRgb = uint32_t(below[0]) << 16 | uint32_t(below[1]) << 8 | below[2];
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return layerBlendShownAt(window, probe) == belowRgb; }, 10.0))
            << "the first layer shows " << std::hex << layerBlendShownAt(window, probe);
        layerBlendClick(pane, pane->footer()->addLayerButton());
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return paint.getLayerCount(PaintManager::kCurrent) == 2; }, 8.0));
        ASSERT_NO_FATAL_FAILURE(layerBlendFillAt(window, probe, above[0], above[1], above[2]));
        platX11FakeMotion(rest.x, rest.y);

        using Formula = double (*)(double s, double d);
        struct Mode {
            const char* name;
            Formula formula;
        };
        const Mode modes[] = {
            {"Normal", [](double s, double) { return s; }},
            {"Multiply", [](double s, double d) { return s * d; }},
            {"Add", [](double s, double d) { return std::min(1.0, s + d); }},
            {"Screen", [](double s, double d) { return s + d - s * d; }},
            {"Overlay",
             [](double s, double d) { return d < 0.5 ? 2 * s * d : 1 - 2 * (1 - s) * (1 - d); }},
        };
        const int32_t top = paint.getLayerHandle(2, PaintManager::kCurrent);
        auto wanted = [&](int32_t mode) {
            uint32_t rgb = 0;
            for (int c = 0; c < 3; ++c) {
                const double v = 255.0 * modes[mode].formula(above[c] / 255.0, below[c] / 255.0);
                rgb = rgb << 8 | uint32_t(std::lround(std::clamp(v, 0.0, 255.0)));
            }
            return rgb;
        };
        // The kernels round down in steps of 1/256: a few levels either way.
        auto near = [](uint32_t a, uint32_t b) {
            for (int c = 0; c < 3; ++c)
                if (std::abs(layerBlendChannel(a, c) - layerBlendChannel(b, c)) > 6)
                    return false;
            return true;
        };
        TpLayerBlendControl* blend = pane->footer()->blendControl();
        bool seen[5] = {};
        for (int step = 0; step < 5; ++step) {
            const int32_t mode = paint.getLayerBlendMode(top, PaintManager::kCurrent);
            ASSERT_GE(mode, 0);
            ASSERT_LT(mode, 5);
            if (seen[mode])
                break; // round the pane's modes once
            SCOPED_TRACE(modes[mode].name);
            seen[mode] = true;
            const uint32_t want = wanted(mode);
            EXPECT_TRUE(programX11::settleProgramUntil(
                [&] { return near(layerBlendShownAt(window, probe), want); }, 10.0))
                << "the canvas shows " << std::hex << layerBlendShownAt(window, probe)
                << " where the formula gives " << want;
            programX11::keepSnapshotOnFailure(window, program.folder(), modes[mode].name);
            layerBlendClick(pane, blend->nextButton());
            platX11FakeMotion(rest.x, rest.y);
            ASSERT_TRUE(programX11::settleProgramUntil(
                [&] { return paint.getLayerBlendMode(top, PaintManager::kCurrent) != mode; }, 8.0))
                << "the next arrow left the mode as it was";
        }
        // The pane offers four of the modes; Overlay comes only from files.
        for (int32_t mode = 0; mode < 4; ++mode)
            EXPECT_TRUE(seen[mode]) << modes[mode].name << " is not among the pane's modes";
    }
    program.stop();
}

TEST(LayerBlendOpacityX11, EveryBlendModeShowsItsFormulasColour) {
    programX11::expectSessionPasses(
        "LayerBlendOpacityX11Session.EveryBlendModeShowsItsFormulasColour",
        "LAYER_BLEND_FORMULA_SESSION");
}
