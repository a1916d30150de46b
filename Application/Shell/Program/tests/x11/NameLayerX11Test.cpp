// The Name Layer dialog over the running program on a real X server: the
// rename command of the layer pane opens it beside the current row with
// the layer's name selected, its name switch showing the "T" and its pad
// the layer's thumbnail; typed text and a click on OK rename the layer,
// and a click on the switch greys the name field.
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/PaneViews/LayerPane/TpLayerPaneController.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kNameSwitch = 1002;
constexpr int kNameEdit = 1003;

// Counts the pixels of the item's snapshot whose brightness is below 200. A failed snapshot gives
// -1, which can't pass for a count and falls short of the "more than 20" the test asks for.
int nameLayerDarkPixels(HWND item) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!platSnapshotWindow(item, &pixels, &w, &h))
        return -1;
    int dark = 0;
    for (uint32_t p : pixels)
        dark += programX11::brightnessOf(p) < 200;
    return dark;
}

// What the dialog showed and did, kept for checking after the rename command returns. The defaults
// all fail those checks, so a dialog that never opened can't pass.
struct NameSeen {
    uint32_t templateId = 0;
    std::u16string shownName;
    int switchInk = -1;
    bool greyed = false;
    bool typed = false;
};
// The idle hook's lambda captures nothing, so it hands its findings to the test through this
// object.
NameSeen nameSeen;

void driveNameDialog(HWND dialog) {
    using programX11::clickItemCentre;
    using programX11::pumpDialogUntil;
    using programX11::tapKey;
    HWND edit = GetDlgItem(dialog, kNameEdit);
    // The condition is never true, so this pumps for the full 0.3 and lets the dialog settle
    // before its text and pixels are read.
    pumpDialogUntil(
        dialog, [] { return false; }, 0.3);
    WCHAR text[64] = {};
    GetWindowTextW(edit, text, 64);
    nameSeen.shownName = text;
    nameSeen.switchInk = nameLayerDarkPixels(GetDlgItem(dialog, kNameSwitch));
    // The switch greys the field; a second click gives it back.
    clickItemCentre(GetDlgItem(dialog, kNameSwitch));
    nameSeen.greyed = pumpDialogUntil(dialog, [&] { return !IsWindowEnabled(edit); });
    clickItemCentre(GetDlgItem(dialog, kNameSwitch));
    // The field has to be enabled again before the click below, since a disabled window takes no
    // mouse input or focus.
    pumpDialogUntil(dialog, [&] { return IsWindowEnabled(edit) != FALSE; });
    clickItemCentre(edit);
    pumpDialogUntil(dialog, [&] { return GetFocus() == edit; });
    // The click into the field drops the opening selection, so Ctrl+A selects "Ground" again and
    // the first letter replaces it. Shift+S, K and Y then make "Sky".
    programX11::pressChord({VK_CONTROL, 'A'});
    programX11::pressChord({VK_SHIFT, 'S'});
    tapKey('K');
    tapKey('Y');
    nameSeen.typed = pumpDialogUntil(dialog, [&] {
        WCHAR now[64] = {};
        GetWindowTextW(edit, now, 64);
        return std::u16string(now) == u"Sky";
    });
    // The field's text and the focused control's id tell keys that went elsewhere from keys that
    // were lost.
    if (!nameSeen.typed) {
        WCHAR now[64] = {};
        GetWindowTextW(edit, now, 64);
        ADD_FAILURE() << "the field holds " << platToUtf8(now) << ", focus on "
                      << GetDlgCtrlID(GetFocus());
    }
    // OK is clicked even when the typing failed, so that the dialog can still close and the
    // command return.
    clickItemCentre(GetDlgItem(dialog, IDOK));
    platSyncDisplay();
}

} // namespace

TEST(NameLayerX11Session, RenameCommandOpensNameLayerAndOkRenames) {
    if (!std::getenv("NAME_LAYER_SESSION"))
        GTEST_SKIP() << "only as the session of the name layer test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qname"));
    {
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(programX11::openNewPictureBesideTheLayerPane(program, &window));
        TpLayerPaneController* layers = existingLayerPaneController();
        ASSERT_NE(layers, nullptr);
        PaintManager& paint = thePaintManager();
        // A known name on the current layer gives the dialog something definite to show.
        paint.setLayerName("Ground", 1, PaintManager::kCurrent);

        nameSeen = NameSeen();
        // The hook must be in place before the command runs, because the dialog is driven from
        // inside that call.
        platSetDialogIdleHook([](HWND dialog, uint32_t id) {
            nameSeen.templateId = id;
            driveNameDialog(dialog);
        });
        layers->executeOperation(591);
        platSetDialogIdleHook(nullptr);
        programX11::settleProgram(8);
        EXPECT_EQ(nameSeen.templateId, 2004u);
        EXPECT_EQ(nameSeen.shownName, u"Ground");
        EXPECT_GT(nameSeen.switchInk, 20) << "the T of the name switch";
        EXPECT_TRUE(nameSeen.greyed);
        EXPECT_TRUE(nameSeen.typed);
        // A null name is compared as an empty string and so fails against "Sky".
        const char* name = paint.getLayerName(1, PaintManager::kCurrent);
        EXPECT_STREQ(name ? name : "", "Sky");
    }
    program.stop();
}

// Names the session test in full, with the variable it looks for; renaming either there means
// changing it here too.
TEST(NameLayerX11, RenameCommandOpensNameLayerAndOkRenames) {
    programX11::expectSessionPasses("NameLayerX11Session.RenameCommandOpensNameLayerAndOkRenames",
                                    "NAME_LAYER_SESSION");
}
