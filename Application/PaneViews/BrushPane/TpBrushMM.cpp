/*
 * Offers brush and brush-set commands on a radial menu and runs the chosen one through the palette
 * controller. A popup first sets each item's enabled state, then shows the menu, then performs the
 * command it answers. Deleting has a further rule here: quick-access brushes, and sets holding
 * one, are kept.
 */
#include "Application/PaneViews/BrushPane/TpBrushMM.h"

#include "Application/BrushTool/TpBrushPresetSource.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Overlays/MarkingMenu/TpMarkingMenu.h"
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkMenu.h"
#include "Application/PaneViews/BrushLibrary/TpBrushPaletteController.h"

namespace {

using Palette = TpBrushPaletteController;

// Searches the quick group from its start; without a preset source no brush counts as quick.
bool isQuickAccessBrush(int32_t id) {
    TpBrushPresetSource* presets = brushPresetSource();
    if (!presets)
        return false;
    for (int32_t pos = 0; pos < presets->quickGroupCount(); ++pos)
        if (presets->quickGroupAt(pos) == id)
            return true;
    return false;
}

// An index out of range, -1 included, answers false.
bool setHasQuickAccessBrush(int32_t set) {
    TpBrushPresetSource* presets = brushPresetSource();
    if (!presets || set < 0 || set >= presets->groupCount())
        return false;
    for (int32_t pos = 0; pos < presets->presetCount(set); ++pos)
        if (isQuickAccessBrush(presets->cmdIdAt(set, pos)))
            return true;
    return false;
}

} // namespace

TpBrushMM::TpBrushMM(void* owner) : owner_(owner) {
    createMenu();
}

TpBrushMM::~TpBrushMM() = default;

void TpBrushMM::createMenu() {
    if (menu_)
        return;
    const int32_t* c = Palette::kMenuCommands;
    menu_ = std::make_unique<TpMarkingMenu>(owner_, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
}

void TpBrushMM::destroyMenu() {
    menu_.reset();
}

int32_t TpBrushMM::ringPosition(int32_t command) {
    return Palette::menuRingPosition(command);
}

bool TpBrushMM::isCommandEnabled(TpBrushPaletteController& palette, int32_t command) {
    switch (command) {
    case Palette::kDeleteBrushSet:
        return palette.canDeleteBrushSet() && !setHasQuickAccessBrush(palette.currentSet());
    case Palette::kDeleteBrush:
        return palette.canDeleteBrush() && !isQuickAccessBrush(currentBrushId());
    default:
        // The ring test comes first, so an id that is not on the menu is refused without asking
        // the palette.
        return ringPosition(command) >= 0 && palette.canRunCommand(command);
    }
}

void TpBrushMM::updateItems(TpBrushPaletteController& palette) {
    if (!menu_)
        return;
    for (int32_t command : Palette::kMenuCommands)
        menu_->setItemEnabled(ringPosition(command), isCommandEnabled(palette, command));
}

void TpBrushMM::perform(TpBrushPaletteController& palette, int32_t command) {
    if (ringPosition(command) >= 0)
        (void)palette.runCommand(command);
}

int32_t TpBrushMM::popup(TpBrushPaletteController& palette, int32_t x, int32_t y) {
    if (!menu_ || !menu_->enabled)
        return -1;
    updateItems(palette);
    // The menu answers a command id, not a ring position, and -1 when nothing was chosen.
    const int32_t chosen = menu_->markMenu().popup(float(x), float(y), true);
    if (chosen != -1)
        perform(palette, chosen);
    return chosen;
}
