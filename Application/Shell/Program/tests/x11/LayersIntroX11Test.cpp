// The layers introduction over the running program on a real X server: the
// first opening of the layer pane shows it 260 pixels in from the main
// window's client edge, its picture drawn from the program's own art; a
// real click on Close hides it, and opening the pane again in the same run
// does not bring it back. The preference turned off and on again in the
// preferences sheet (real clicks on its box and OK) re-arms it: the next
// opening of the pane shows the picture again.
#include "Application/Dialogs/TpPreferencesController.h"
#include "Application/Dialogs/Win32/TpWin32LayersIntroDialog.h"
#include "Application/Dialogs/Win32/TpWinLayersIntroController.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/PaneViews/LayerPane/TpLayerPaneController.h"
#include "Application/PaneViews/ToolPane/TpToolPane.h"
#include "Application/PaneViews/ToolPane/TpToolPaneController.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"
#include "Application/Shell/TpModelessDialogManager.h"

#include "Components/Base/OS/Win32/ktWinResourceManager.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Dialogs/PropertySheets.h"
#include "Components/Platform/Imaging/Gdiplus.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/UI/Win32/ktUIWinPanelWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace {

TpWin32LayersIntroDialog* introDialog() {
    auto* intro = dynamic_cast<TpWinLayersIntroController*>(&TpLayersIntroController::instance());
    return intro ? intro->dialog() : nullptr;
}

bool introShown() {
    TpWin32LayersIntroDialog* dialog = introDialog();
    return dialog && dialog->getHwnd() && IsWindowVisible(dialog->getHwnd());
}

constexpr UINT kLayersIntroPreferencesItem = 33023;
constexpr int kIntroductionBox = 1007;

// Compares the picture item's screen pixels with the art, every third
// pixel each way: the wrong ones, and how many were compared.
int wrongPicturePixels(HWND dialog, int& compared) {
    compared = 0;
    auto* resources = static_cast<ktWinResourceManager*>(ktResourceManager::instance());
    Gdiplus::Bitmap* art = resources->loadDataImage(u"Layers_Intro.jpg");
    if (!art)
        return -1;
    const int aw = int(art->GetWidth()), ah = int(art->GetHeight());
    std::vector<uint32_t> shown;
    int w = 0, h = 0;
    int wrong = 0;
    if (platSnapshotWindow(GetDlgItem(dialog, TpWin32LayersIntroDialog::kPicture), &shown, &w,
                           &h) &&
        w == aw && h == ah) {
        for (int y = 0; y < h; y += 3)
            for (int x = 0; x < w; x += 3) {
                Gdiplus::Color c;
                art->GetPixel(x, y, &c);
                const uint32_t want =
                    (uint32_t(c.GetR()) << 16) | (uint32_t(c.GetG()) << 8) | c.GetB();
                ++compared;
                wrong += (shown[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFFu) != want;
            }
    } else {
        wrong = -1;
    }
    delete art;
    return wrong;
}

// Opens the preferences sheet from the Edit menu, clicks the General
// page's introduction box and OK; false when the sheet never came.
bool flipIntroductionInPreferences(HWND window) {
    static bool seen = false;
    seen = false;
    platSetDialogIdleHook([](HWND sheet, uint32_t) {
        platSetDialogIdleHook(nullptr);
        seen = true;
        HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        programX11::clickItemCentre(GetDlgItem(page, kIntroductionBox));
        programX11::pumpDialogUntil(
            sheet, [] { return false; }, 0.3);
        programX11::clickItemCentre(GetDlgItem(sheet, IDOK));
        programX11::pumpDialogUntil(
            sheet, [sheet] { return platDialogEnded(sheet); }, 5.0);
    });
    const bool chosen =
        programX11::chooseMenuItemById(window, u"&Edit", kLayersIntroPreferencesItem);
    programX11::settleProgramUntil([] { return seen && !TpPreferencesController::current(); },
                                   20.0);
    platSetDialogIdleHook(nullptr);
    programX11::settleProgram(8);
    return chosen && seen;
}

} // namespace

TEST(LayersIntroX11Session, TheFirstPaneOpeningShowsTheIntroductionOnce) {
    if (!std::getenv("LAYERS_INTRO_SESSION"))
        GTEST_SKIP() << "only as the session of the layers introduction test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qintro"));
    ASSERT_NO_FATAL_FAILURE(program.launch([] {
        userPreferenceBool(u"Display Layers Introduction", true) = true;
        TpModelessDialogManager::instance().setLayersEditorVisible(true);
        TpModelessDialogManager::instance().setLayersEditorPosition(32767, 32767);
    }));
    {
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        programX11::settleProgram(10);
        ASSERT_TRUE(programX11::settleProgramUntil(&introShown, 5.0))
            << "the pane opened at start-up and the introduction with it";
        HWND dialog = introDialog()->getHwnd();

        // 260 pixels in from the client's left edge, 24 below its top.
        RECT client{}, placed{};
        GetClientRect(window, &client);
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        GetWindowRect(dialog, &placed);
        EXPECT_EQ(placed.left, origin.x + 260);
        EXPECT_EQ(placed.top, origin.y + 24);

        // The picture item shows the art's picture pixel for pixel.
        auto* resources = static_cast<ktWinResourceManager*>(ktResourceManager::instance());
        Gdiplus::Bitmap* art = resources->loadDataImage(u"Layers_Intro.jpg");
        ASSERT_NE(art, nullptr);
        const int aw = int(art->GetWidth()), ah = int(art->GetHeight());
        delete art;
        EXPECT_EQ(aw, 440);
        int compared = 0;
        EXPECT_EQ(wrongPicturePixels(dialog, compared), 0);
        EXPECT_GT(compared, 10000);
        // Close sits below the picture's right end.
        RECT closeRect{};
        GetWindowRect(GetDlgItem(dialog, TpWin32LayersIntroDialog::kClose), &closeRect);
        EXPECT_GT(closeRect.top, placed.top + ah);
        EXPECT_LT(closeRect.right, placed.left + aw + 8);
        // Words under the picture say what it shows: dark letters in the
        // band between the picture and the buttons.
        RECT inside{};
        GetClientRect(dialog, &inside);
        POINT topLeft{0, 0};
        ClientToScreen(dialog, &topLeft);
        const programX11::WindowPixels band = programX11::screenPixelsOver(
            RECT{topLeft.x, topLeft.y + ah, topLeft.x + inside.right, closeRect.top});
        int letters = 0;
        for (uint32_t px : band.pixels)
            letters += programX11::brightnessOf(px) < 200;
        EXPECT_GT(letters, 300) << "the introduction has no words";
        programX11::keepSnapshotOnFailure(dialog, program.folder(), "intro.png");

        // A real click on Close, the box left unchecked: hidden, still on.
        programX11::clickItemCentre(GetDlgItem(dialog, TpWin32LayersIntroDialog::kClose));
        EXPECT_TRUE(programX11::settleProgramUntil([] { return !introShown(); }, 5.0));
        EXPECT_TRUE(userPreferenceBool(u"Display Layers Introduction", true));

        // The pane closed and opened again: no introduction this time.
        TpLayerPaneController* layers = existingLayerPaneController();
        ASSERT_NE(layers, nullptr);
        layers->hide();
        programX11::settleProgram(6);
        (void)layers->show();
        programX11::settleProgram(10);
        EXPECT_TRUE(layers->isVisible());
        EXPECT_FALSE(introShown());

        // Off in the preferences: the next opening shows nothing.
        ASSERT_TRUE(flipIntroductionInPreferences(window));
        EXPECT_FALSE(userPreferenceBool(u"Display Layers Introduction", true));
        layers->hide();
        programX11::settleProgram(6);
        (void)layers->show();
        programX11::settleProgram(10);
        EXPECT_FALSE(introShown());

        // On again: re-armed, the next opening shows the picture again.
        ASSERT_TRUE(flipIntroductionInPreferences(window));
        EXPECT_TRUE(userPreferenceBool(u"Display Layers Introduction", true));
        layers->hide();
        programX11::settleProgram(6);
        (void)layers->show();
        ASSERT_TRUE(programX11::settleProgramUntil(&introShown, 5.0)) << "re-armed";
        programX11::settleProgram(6);
        EXPECT_EQ(wrongPicturePixels(introDialog()->getHwnd(), compared), 0);
        EXPECT_GT(compared, 10000);
        programX11::keepSnapshotOnFailure(introDialog()->getHwnd(), program.folder(),
                                          "intro-again.png");
    }
    program.stop();
}

TEST(LayersIntroX11, TheFirstPaneOpeningShowsTheIntroductionOnce) {
    programX11::expectSessionPasses(
        "LayersIntroX11Session.TheFirstPaneOpeningShowsTheIntroductionOnce",
        "LAYERS_INTRO_SESSION");
}

// With the tool pane shown along the top of the canvas, the introduction
// opens below it: the screen over the tool pane shows the pane as it drew
// itself, nothing of the introduction over it, and the introduction shows
// its Close button and its box whole inside its window.
TEST(LayersIntroX11Session, TheIntroductionLeavesTheToolPaneInSight) {
    if (!std::getenv("LAYERS_INTRO_TOOLS_SESSION"))
        GTEST_SKIP() << "only as the session of the layers introduction placing test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qintrotools"));
    ASSERT_NO_FATAL_FAILURE(program.launch([] {
        userPreferenceBool(u"Display Layers Introduction", true) = true;
        TpModelessDialogManager::instance().setToolPaletteVisible(true);
        TpModelessDialogManager::instance().setLayersEditorVisible(true);
        TpModelessDialogManager::instance().setLayersEditorPosition(32767, 32767);
    }));
    {
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        HWND tools = nullptr;
        ASSERT_TRUE(programX11::settleProgramUntil([&tools] {
            TpToolPaneController* controller = getToolPaneController();
            auto* native =
                controller && controller->pane()
                    ? dynamic_cast<ktUI::WinPanelWindow*>(controller->pane()->implementation())
                    : nullptr;
            tools = native ? native->hwnd() : nullptr;
            return tools && IsWindowVisible(tools) && introShown();
        })) << "the tool pane and the introduction came up";
        HWND dialog = introDialog()->getHwnd();
        RECT pane{}, intro{};
        const bool below = programX11::settleProgramUntil([&] {
            GetWindowRect(tools, &pane);
            GetWindowRect(dialog, &intro);
            return intro.top >= pane.bottom;
        });
        EXPECT_TRUE(below) << "the introduction opens below the tool pane, not at " << intro.top;
        // What the screen shows over the tool pane is the pane's own
        // picture: nothing lies over it.
        const bool inSight = programX11::settleProgramUntil([tools, &pane] {
            const programX11::WindowPixels drawn = programX11::storedPixelsOf(tools);
            const programX11::WindowPixels shown = programX11::screenPixelsOver(pane);
            if (drawn.width != shown.width || drawn.height != shown.height)
                return false;
            for (size_t i = 0; i < drawn.pixels.size(); ++i)
                if ((drawn.pixels[i] >> 24) == 0xFFu &&
                    (drawn.pixels[i] & 0xFFFFFFu) != (shown.pixels[i] & 0xFFFFFFu))
                    return false;
            return true;
        });
        EXPECT_TRUE(inSight) << "the screen shows the tool pane whole";
        // The buttons under the words lie inside the window's client area.
        RECT client{};
        GetClientRect(dialog, &client);
        POINT origin{0, 0};
        ClientToScreen(dialog, &origin);
        for (int id : {TpWin32LayersIntroDialog::kClose, TpWin32LayersIntroDialog::kDontShow}) {
            SCOPED_TRACE(id);
            RECT item{};
            GetWindowRect(GetDlgItem(dialog, id), &item);
            EXPECT_GE(item.left, origin.x);
            EXPECT_GE(item.top, origin.y);
            EXPECT_LE(item.right, origin.x + client.right);
            EXPECT_LE(item.bottom, origin.y + client.bottom) << "cut at the window's foot";
        }
        programX11::keepSnapshotOnFailure(window, program.folder(), "intro-tools.png");
    }
    program.stop();
}

TEST(LayersIntroX11, TheIntroductionLeavesTheToolPaneInSight) {
    programX11::expectSessionPasses("LayersIntroX11Session.TheIntroductionLeavesTheToolPaneInSight",
                                    "LAYERS_INTRO_TOOLS_SESSION");
}
