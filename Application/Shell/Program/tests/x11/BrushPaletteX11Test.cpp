// The floating brush palette of the palette interface over the running
// program on a real X server: the brushes' "DisplayEditors" command shows
// it, the screen over it shows the palette as it composed itself (tablets
// with their brush icons); a click with real input on a brush makes it the
// current brush, shows it pressed, and the next stroke paints with it; a
// drag with real input moves a brush into another set; a click on a set's
// arrow folds it; and a set exported and imported again through the file
// choosers comes back as one more tablet.
#include "Application/Actions/TpDisplayEditorsAction.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Editors/TpBrushPaletteImage.h"
#include "Application/Editors/Win32/TpWin32BrushPaletteDialog.h"
#include "Application/Editors/Win32/TpWin32BrushesDibWindow.h"
#include "Application/Editors/Win32/TpWinBrushPaletteController.h"
#include "Application/Presets/TpBrushPresetLibrary.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Components/Base/Values/ktUserPreference.h"

#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Application/Overlays/Lagoon/TpStateIcons.h"
#include "Components/Platform/Imaging/Gdiplus.h"

#include "Components/Platform/Dialogs/FileDialogs.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

void settlePalette() {
    programX11::settleProgram(8);
}

TpWin32BrushesDibWindow* paletteWindow() {
    auto* palette = dynamic_cast<TpWinBrushPaletteController*>(getBrushPaletteController());
    return palette && palette->dialog() ? palette->dialog()->child() : nullptr;
}

/// The screen point of a palette point (the palette counts rows upward).
POINT brushPaletteScreenPointOf(TpWin32BrushesDibWindow* window, int32_t x, int32_t y) {
    RECT box;
    GetWindowRect(window->getHwnd(), &box);
    return POINT{box.left + x, box.top + (window->image()->pixelHeight() - y)};
}

/// The screen point at the centre of the brush's icon.
POINT iconCentre(TpWin32BrushesDibWindow* window, int32_t id) {
    TpStateIcons* icon = window->image()->iconById(id);
    EXPECT_NE(icon, nullptr) << id;
    if (!icon)
        return POINT{0, 0};
    return brushPaletteScreenPointOf(window, icon->x() + 20, icon->y() + 20);
}

/// Pixels that differ between two pictures of one window, over its first
/// `rows` rows (all when negative).
int brushPaletteDifferingPixels(const programX11::WindowPixels& a,
                                const programX11::WindowPixels& b, int rows = -1) {
    int differing = 0;
    const int height =
        rows < 0 ? std::min(a.height, b.height) : std::min({a.height, b.height, rows});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < std::min(a.width, b.width); ++x)
            if ((a.at(x, y) & 0xFFFFFFu) != (b.at(x, y) & 0xFFFFFFu))
                ++differing;
    return differing;
}

/// The part of the palette window its dialog shows on the screen: the
/// palette of the factory sets is taller than the work area, and the dialog
/// shows as much of it as fits, the rest scrolled out of view (the window
/// keeps only the part inside its dialog).
RECT paletteSeen(TpWin32BrushesDibWindow* window) {
    RECT box, client;
    GetWindowRect(window->getHwnd(), &box);
    HWND dialog = GetParent(window->getHwnd());
    GetClientRect(dialog, &client);
    POINT origin{0, 0};
    ClientToScreen(dialog, &origin);
    return RECT{std::max(box.left, origin.x), std::max(box.top, origin.y),
                std::min(box.right, origin.x + client.right),
                std::min(box.bottom, origin.y + client.bottom)};
}

/// Pixels where the screen differs from what the palette composed; -1 when
/// the two do not line up.
int paletteDifferences(TpWin32BrushesDibWindow* window) {
    RECT box;
    GetWindowRect(window->getHwnd(), &box);
    const RECT seen = paletteSeen(window);
    const programX11::WindowPixels drawn = programX11::storedPixelsOf(window->getHwnd());
    const programX11::WindowPixels shown = programX11::screenPixelsOver(seen);
    const int dy = drawn.height == box.bottom - box.top ? int(seen.top - box.top) : 0;
    if (shown.width != drawn.width || drawn.height < dy + shown.height)
        return -1;
    int differing = 0;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x)
            differing += (drawn.at(x, dy + y) & 0xFFFFFFu) != (shown.at(x, y) & 0xFFFFFFu);
    return differing;
}

/// The screen over the palette window shows exactly what it composed where
/// it shows, once the display shows its dialog (a manager maps it in its own
/// time).
void expectScreenShowsPalette(TpWin32BrushesDibWindow* window) {
    HWND top = GetAncestor(window->getHwnd(), GA_ROOT);
    programX11::settleProgramUntil(
        [&] { return programX11::shownWhereHeld(top) && paletteDifferences(window) == 0; },
        20.0);
    RECT box;
    GetWindowRect(window->getHwnd(), &box);
    const RECT seen = paletteSeen(window);
    ASSERT_GT(seen.bottom - seen.top, 300);
    const programX11::WindowPixels drawn = programX11::storedPixelsOf(window->getHwnd());
    ASSERT_EQ(drawn.width, window->image()->pixelWidth());
    ASSERT_EQ(box.bottom - box.top, window->image()->pixelHeight());
    ASSERT_EQ(seen.right - seen.left, drawn.width);
    EXPECT_EQ(paletteDifferences(window), 0) << "the screen shows the palette as composed";
}

/// The share of the picture's opaque pixels that the X cursor shows within
/// 3 levels; 0 when the cursor is not of the picture's size.
double cursorShowsPicture(Gdiplus::Bitmap* picture) {
    std::vector<uint32_t> argb;
    int w = 0, h = 0, hotX = 0, hotY = 0;
    if (!platX11CursorImage(&argb, &w, &h, &hotX, &hotY) || w != int(picture->GetWidth()) ||
        h != int(picture->GetHeight()))
        return 0.0;
    int opaque = 0, same = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Gdiplus::Color want;
            picture->GetPixel(x, y, &want);
            if (want.GetA() != 255)
                continue;
            ++opaque;
            const uint32_t got = argb[size_t(y) * size_t(w) + size_t(x)];
            same += std::abs(int(got >> 16 & 0xFF) - int(want.GetR())) <= 3 &&
                    std::abs(int(got >> 8 & 0xFF) - int(want.GetG())) <= 3 &&
                    std::abs(int(got & 0xFF) - int(want.GetB())) <= 3;
        }
    return opaque ? double(same) / opaque : 0.0;
}

} // namespace

TEST(BrushPaletteX11Session, ShownByItsCommandAClickChoosesABrushADragMovesOne) {
    if (!std::getenv("BRUSH_PALETTE_SESSION"))
        GTEST_SKIP() << "only as the session of the brush palette test";
    setenv("KLV_SHOW_PALETTE_UI", "1", 1);
    setenv("KLV_HIDE_PANE_UI", "1", 1);
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qbrushpalette"));
    ASSERT_NO_FATAL_FAILURE(
        program.launch([] { TpModelessDialogManager::instance().setBrushPaletteVisible(false); }));
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        POINT centre{};
        RECT frame{};
        ASSERT_NO_FATAL_FAILURE(programX11::openNewPictureAtRest(program, &window, &centre, &frame,
                                                                 POINT{0, 0}, settlePalette));
        ASSERT_NE(controller.document(), nullptr);
        EXPECT_EQ(getBrushPaletteController(), nullptr) << "no palette before it is asked for";

        // A short palette: the sets after the second folded.
        TpBrushPresetLibrary& library = TpBrushPresetLibrary::instance();
        ASSERT_GE(library.groupCount(), 3);
        for (int32_t i = 2; i < library.groupCount(); ++i)
            ASSERT_TRUE(library.setCollapsed(i, true));

        // The brushes' "DisplayEditors" command shows the palette.
        ktActionManager::instance().perform(new TpDisplayEditorsAction(2), true);
        settlePalette();
        TpBrushPaletteController* palette = getBrushPaletteController();
        ASSERT_NE(palette, nullptr);
        ASSERT_TRUE(palette->isViewVisible());
        TpWin32BrushesDibWindow* brushes = paletteWindow();
        ASSERT_NE(brushes, nullptr);
        TpBrushPaletteImage* image = brushes->image();
        ASSERT_EQ(image->tabletCount(), library.groupCount()) << "one tablet per set";
        EXPECT_EQ(image->tabletAtIndex(1)->itemCount(), library.presetCount(1));
        EXPECT_FALSE(image->tabletAtIndex(2)->isExpanded());
        platX11FakeMotion(centre.x, centre.y + 100);
        settlePalette();
        ASSERT_NO_FATAL_FAILURE(expectScreenShowsPalette(brushes));
        // The icons are there: each cell of the second set shows its brush,
        // darker than the palette's light backdrop.
        RECT box;
        GetWindowRect(brushes->getHwnd(), &box);
        const programX11::WindowPixels shown = programX11::screenPixelsOver(box);
        for (int32_t pos = 0; pos < library.presetCount(1); ++pos) {
            SCOPED_TRACE(pos);
            const POINT p = iconCentre(brushes, library.cmdIdAt(1, pos));
            EXPECT_LT(programX11::darkestNear(shown, box, p, 12), 500);
        }
        programX11::keepSnapshotOnFailure(brushes->getHwnd(), program.folder(), "palette.png");

        // A first stroke with the brush the program started with.
        const int rowA = centre.y - 100, rowB = centre.y + 100;
        const int fromX = centre.x - 60, toX = centre.x + 160;
        platX11FakeMotion(centre.x, centre.y);
        settlePalette();
        const programX11::WindowPixels start = programX11::displayedPixelsOf(window);
        programX11::dragAlongRow(rowA, fromX, toX);
        platX11FakeMotion(centre.x, centre.y);
        settlePalette();
        const programX11::WindowPixels first = programX11::displayedPixelsOf(window);
        const int firstArea = programX11::changedPixels(
            start, first, frame, RECT{fromX, rowA - 30, toX, rowA + 31}, true);
        EXPECT_GT(firstArea, 0);

        // A click on another brush of the second set chooses it and shows
        // it pressed.
        const int32_t before = currentBrushId();
        int32_t chosen = -1;
        for (int32_t pos = 0; pos < library.presetCount(1) && chosen < 0; ++pos)
            if (library.cmdIdAt(1, pos) != before)
                chosen = library.cmdIdAt(1, pos);
        ASSERT_GE(chosen, 0);
        const POINT chosenAt = iconCentre(brushes, chosen);
        const programX11::WindowPixels unpressed = programX11::screenPixelsOver(box);
        programX11::clickScreenPoint(chosenAt.x, chosenAt.y);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return currentBrushId() == chosen; }))
            << "the click chose the brush under it";
        EXPECT_EQ(palette->currentBrushId(), chosen);
        EXPECT_EQ(image->iconById(chosen)->state(), 2) << "pressed";
        platX11FakeMotion(centre.x, centre.y);
        settlePalette();
        GetWindowRect(brushes->getHwnd(), &box);
        const programX11::WindowPixels pressed = programX11::screenPixelsOver(box);
        EXPECT_TRUE(programX11::changedNear(unpressed, pressed, box, chosenAt, 15))
            << "the chosen brush shows pressed";
        ASSERT_NO_FATAL_FAILURE(expectScreenShowsPalette(brushes));

        // The next stroke paints with it: a mark unlike the first brush's.
        const programX11::WindowPixels second = programX11::displayedPixelsOf(window);
        programX11::dragAlongRow(rowB, fromX, toX);
        platX11FakeMotion(centre.x, centre.y);
        settlePalette();
        const programX11::WindowPixels after = programX11::displayedPixelsOf(window);
        const int secondArea = programX11::changedPixels(
            second, after, frame, RECT{fromX, rowB - 30, toX, rowB + 31}, true);
        EXPECT_GT(secondArea, 0);
        EXPECT_NE(secondArea, firstArea) << "the two brushes leave different marks";

        // A drag of the chosen brush onto the first brush of the first set
        // moves it there.
        const int32_t target = library.cmdIdAt(0, 0);
        const int32_t countBefore = library.presetCount(0);
        ASSERT_LT(countBefore, library.maxCount(0)) << "the first set has room";
        const POINT from = iconCentre(brushes, chosen);
        const POINT to = iconCentre(brushes, target);
        const programX11::WindowPixels beforeDrag = programX11::screenPixelsOver(box);
        std::unique_ptr<Gdiplus::Bitmap> dragged(
            ilImageToGdiplusBitmap(image->iconById(chosen)->image(0), false));
        ASSERT_NE(dragged, nullptr);
        programX11::pressAt(from);
        programX11::moveTo(from, to);
        // While the brush is dragged the pointer shows its icon.
        programX11::settleProgram(4);
        const double duringDrag = cursorShowsPicture(dragged.get());
        platX11FakeButton(1, false);
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            return library.groupIndexOf(chosen) == 0;
        })) << "the dragged brush went into the first set";
        EXPECT_EQ(library.cmdIdAt(0, 0), chosen) << "in the place of the brush it was dropped on";
        EXPECT_EQ(library.presetCount(0), countBefore + 1);
        EXPECT_GT(duringDrag, 0.9) << "the drag cursor is not the brush's icon";
        programX11::settleProgram(4);
        EXPECT_LT(cursorShowsPicture(dragged.get()), 0.5) << "the release kept the drag cursor";
        platX11FakeMotion(centre.x, centre.y);
        settlePalette();
        ASSERT_NO_FATAL_FAILURE(expectScreenShowsPalette(brushes));
        GetWindowRect(brushes->getHwnd(), &box);
        const programX11::WindowPixels afterDrag = programX11::screenPixelsOver(box);
        EXPECT_GT(brushPaletteDifferingPixels(beforeDrag, afterDrag), 100)
            << "the sets show the move";
        programX11::keepSnapshotOnFailure(brushes->getHwnd(), program.folder(), "dragged.png");

        // With Shift held the pointer shows the copy plate (its blue plus
        // sign at the top right, the brush drawn smaller over the rest)
        // instead of the brush's icon; the flag only chooses the cursor, so
        // the release moves the brush into the other set as a plain drag
        // does.
        {
            const int32_t copyTarget = library.cmdIdAt(1, 0);
            const int32_t secondCount = library.presetCount(1);
            const int32_t brushCount = library.presetCount(0);
            ASSERT_LT(secondCount, library.maxCount(1)) << "the second set has room";
            const POINT copyFrom = iconCentre(brushes, chosen);
            const POINT copyTo = iconCentre(brushes, copyTarget);
            platX11FakeKey(VK_SHIFT, true);
            programX11::pumpProgram();
            programX11::pressAt(copyFrom);
            programX11::moveTo(copyFrom, copyTo);
            programX11::settleProgram(4);
            std::vector<uint32_t> argb;
            int w = 0, h = 0, hotX = 0, hotY = 0;
            const bool read = platX11CursorImage(&argb, &w, &h, &hotX, &hotY);
            const double copyShowsIcon = cursorShowsPicture(dragged.get());
            platX11FakeButton(1, false);
            programX11::pumpProgram();
            platX11FakeKey(VK_SHIFT, false);
            ASSERT_TRUE(programX11::settleProgramUntil([&] {
                return library.presetCount(1) == secondCount + 1;
            })) << "the drop put the brush into the second set";
            EXPECT_EQ(library.groupIndexOf(chosen), 1) << "moved, as every drop does";
            EXPECT_EQ(library.presetCount(0), brushCount - 1);
            ASSERT_TRUE(read);
            ASSERT_EQ(w, 40);
            ASSERT_EQ(h, 40);
            EXPECT_LT(copyShowsIcon, 0.9) << "not the move cursor";
            // The plus sign: blue where its two strokes cross.
            int blue = 0;
            for (int y = 7; y <= 12; ++y)
                for (int x = 26; x <= 31; ++x) {
                    const uint32_t p = argb[size_t(y) * size_t(w) + size_t(x)];
                    blue += (p >> 24) > 200 && (p & 0xFF) > 150 && ((p >> 16) & 0xFF) < 90;
                }
            EXPECT_GE(blue, 4) << "the copy plate's plus sign";
            // The brush over the plate's lower left: the icon's own pixels,
            // drawn at three quarters of its size.
            int iconLike = 0, compared = 0;
            for (int y = 10; y < 40; y += 2)
                for (int x = 0; x < 30; x += 2) {
                    Gdiplus::Color want;
                    dragged->GetPixel(x * 4 / 3, (y - 10) * 4 / 3, &want);
                    if (want.GetA() != 255)
                        continue;
                    ++compared;
                    const uint32_t got = argb[size_t(y) * size_t(w) + size_t(x)];
                    iconLike += std::abs(int(got >> 16 & 0xFF) - int(want.GetR())) <= 40 &&
                                std::abs(int(got >> 8 & 0xFF) - int(want.GetG())) <= 40 &&
                                std::abs(int(got & 0xFF) - int(want.GetB())) <= 40;
                }
            ASSERT_GT(compared, 20);
            EXPECT_GT(iconLike * 10, compared * 6) << iconLike << " of " << compared;
            programX11::settleProgram(4);
            EXPECT_LT(cursorShowsPicture(dragged.get()), 0.5) << "the release kept the drag cursor";
        }

        // A click on the second set's arrow folds it: the palette shrinks.
        const int32_t tallBefore = image->pixelHeight();
        TpStateIcons* arrow = image->tabletAtIndex(1)->headerIcon();
        ASSERT_NE(arrow, nullptr);
        const POINT arrowAt = brushPaletteScreenPointOf(brushes, arrow->x() + 7, arrow->y() + 7);
        programX11::clickScreenPoint(arrowAt.x, arrowAt.y);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return library.isCollapsed(1); }));
        settlePalette();
        EXPECT_LT(image->pixelHeight(), tallBefore);
        RECT dialogClient;
        GetClientRect(palette->isViewVisible() ? GetParent(brushes->getHwnd()) : nullptr,
                      &dialogClient);
        EXPECT_EQ(dialogClient.bottom - dialogClient.top, image->pixelHeight())
            << "the window fits the folded palette";
        ASSERT_NO_FATAL_FAILURE(expectScreenShowsPalette(brushes));

        // A set exported and imported again through the choosers comes back
        // once, as one more tablet.
        const std::string archive = program.folder() + "/Exported Set";
        ASSERT_TRUE(platSetFileDialogRulesText("savefile * \"" + archive + "\"\nopenfile * \"" +
                                               archive + ".zip\"\n"));
        palette->setCurrentSet(0);
        const int32_t sets = library.groupCount();
        EXPECT_TRUE(palette->runCommand(TpBrushPaletteController::kExportBrushSet));
        ASSERT_TRUE(std::filesystem::exists(archive + ".zip")) << "saved as an archive";
        EXPECT_TRUE(palette->runCommand(TpBrushPaletteController::kImportBrushSet));
        palette->refreshView(true);
        settlePalette();
        EXPECT_EQ(library.groupCount(), sets + 1);
        EXPECT_EQ(image->tabletCount(), sets + 1) << "the imported set shows as a tablet";
        ASSERT_NO_FATAL_FAILURE(expectScreenShowsPalette(brushes));

        // The command hides it again.
        ktActionManager::instance().perform(new TpDisplayEditorsAction(2), true);
        settlePalette();
        EXPECT_FALSE(palette->isViewVisible());
    }
    program.stop();
}

TEST(BrushPaletteX11, ShownByItsCommandAClickChoosesABrushADragMovesOne) {
    programX11::expectSessionPasses(
        "BrushPaletteX11Session.ShownByItsCommandAClickChoosesABrushADragMovesOne",
        "BRUSH_PALETTE_SESSION");
}

// With "AutoCollapse" on (the Brush page's "Collapse the other brush sets
// when a set opens"), a click on a folded set's arrow opens that set and
// folds every other: the screen shows the opened set's rows of icons, and
// where the rows of the first set were it now shows something else.
TEST(BrushPaletteX11Session, OpeningOneSetFoldsTheOthers) {
    if (!std::getenv("BRUSH_PALETTE_SESSION"))
        GTEST_SKIP() << "only as the session of the brush palette test";
    setenv("KLV_SHOW_PALETTE_UI", "1", 1);
    setenv("KLV_HIDE_PANE_UI", "1", 1);
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qbrushfold"));
    ASSERT_NO_FATAL_FAILURE(
        program.launch([] { TpModelessDialogManager::instance().setBrushPaletteVisible(false); }));
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        settlePalette();
        programX11::pressChord({VK_CONTROL, 'N'});
        settlePalette();
        ASSERT_NE(controller.document(), nullptr);

        // The first set open, the rest folded.
        TpBrushPresetLibrary& library = TpBrushPresetLibrary::instance();
        ASSERT_GE(library.groupCount(), 3);
        ASSERT_GT(library.presetCount(0), 0);
        ASSERT_GT(library.presetCount(1), 0);
        for (int32_t i = 0; i < library.groupCount(); ++i)
            ASSERT_TRUE(library.setCollapsed(i, i >= 1) || library.isCollapsed(i) == (i >= 1));
        userPreferenceBool(u"AutoCollapse", false) = true;

        ktActionManager::instance().perform(new TpDisplayEditorsAction(2), true);
        settlePalette();
        TpBrushPaletteController* palette = getBrushPaletteController();
        ASSERT_NE(palette, nullptr);
        TpWin32BrushesDibWindow* brushes = paletteWindow();
        ASSERT_NE(brushes, nullptr);
        TpBrushPaletteImage* image = brushes->image();
        ASSERT_TRUE(image->tabletAtIndex(0)->isExpanded());
        ASSERT_FALSE(image->tabletAtIndex(1)->isExpanded());
        ASSERT_NO_FATAL_FAILURE(expectScreenShowsPalette(brushes));
        RECT box;
        GetWindowRect(brushes->getHwnd(), &box);
        const POINT firstSetIcon = iconCentre(brushes, library.cmdIdAt(0, 0));
        const programX11::WindowPixels before = programX11::screenPixelsOver(box);
        EXPECT_LT(programX11::darkestNear(before, box, firstSetIcon, 12), 500)
            << "the first set's icons show";

        TpStateIcons* arrow = image->tabletAtIndex(1)->headerIcon();
        ASSERT_NE(arrow, nullptr);
        const POINT arrowAt = brushPaletteScreenPointOf(brushes, arrow->x() + 7, arrow->y() + 7);
        programX11::clickScreenPoint(arrowAt.x, arrowAt.y);
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return !library.isCollapsed(1) && image->tabletAtIndex(1)->isExpanded(); }));
        settlePalette();
        for (int32_t i = 0; i < library.groupCount(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(library.isCollapsed(i), i != 1);
            EXPECT_EQ(image->tabletAtIndex(i)->isExpanded(), i == 1);
        }

        // Every icon of the opened set shows on the screen.
        RECT after;
        GetWindowRect(brushes->getHwnd(), &after);
        programX11::settleProgramUntil([&] {
            const programX11::WindowPixels shown = programX11::screenPixelsOver(after);
            const POINT p = iconCentre(brushes, library.cmdIdAt(1, 0));
            return programX11::darkestNear(shown, after, p, 12) < 500;
        });
        const programX11::WindowPixels shown = programX11::screenPixelsOver(after);
        for (int32_t pos = 0; pos < library.presetCount(1); ++pos) {
            SCOPED_TRACE(pos);
            const POINT p = iconCentre(brushes, library.cmdIdAt(1, pos));
            if (p.y >= after.bottom)
                break; // below what the dialog shows
            EXPECT_LT(programX11::darkestNear(shown, after, p, 12), 500);
        }
        // The first set's rows are gone from where they were.
        const programX11::WindowPixels sameRect = programX11::screenPixelsOver(box);
        EXPECT_TRUE(programX11::changedNear(before, sameRect, box, firstSetIcon, 12));
        ASSERT_NO_FATAL_FAILURE(expectScreenShowsPalette(brushes));
        programX11::keepSnapshotOnFailure(brushes->getHwnd(), program.folder(), "folded.png");
    }
    program.stop();
}

TEST(BrushPaletteX11, OpeningOneSetFoldsTheOthers) {
    programX11::expectSessionPasses("BrushPaletteX11Session.OpeningOneSetFoldsTheOthers",
                                    "BRUSH_PALETTE_SESSION");
}
