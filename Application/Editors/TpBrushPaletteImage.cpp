/*
 * Builds the floating brush palette's picture from the preset library and hands its button and
 * menu actions on to the controller and the library hooks. rebuild() drives it: when settings are
 * reloaded it first renews the column count, pictures and marking menu, then in either case it
 * replaces the tablets with new ones. Tablets are added in group order, one per group, so a
 * tablet's index is also its group number in the library. The resize pad and brush editor are
 * reached through optional hooks, each tested before it is called.
 */
#include "Application/Editors/TpBrushPaletteImage.h"

#include "Application/Overlays/MarkingMenu/TpMarkingMenu.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLibraryHooks.h"
#include "Application/PaneViews/BrushLibrary/TpBrushPaletteController.h"
#include "Application/Presets/TpBrushPresetLibrary.h"
#include "Components/Base/OS/ktResourceManager.h"

namespace {

using Palette = TpBrushPaletteController;

// Without a resource manager the English text itself is the label.
ktString::IString paletteText(const char16_t* text) {
    ktResourceManager* resources = ktResourceManager::instance();
    return resources ? resources->localizedString(ktString::IString(text))
                     : ktString::IString(text);
}

} // namespace

TpBrushPaletteImage* createBrushPaletteImage(TpBrushPaletteController* controller, int32_t scale) {
    return new TpBrushPaletteImage(controller, scale);
}

TpBrushPaletteImage::TpBrushPaletteImage(TpBrushPaletteController* controller, int32_t scale)
    : TpPaletteImage(1), brushController_(controller) {
    setController(controller);
    setScale(scale);
    // Called from a constructor, this runs the reset() of this class. It may read
    // brushController_, which the initialiser list has already set.
    reset();
}

TpBrushPaletteImage::~TpBrushPaletteImage() = default;

void TpBrushPaletteImage::reset() {
    // The base goes first, so the controller's column count is what remains in columns_.
    TpPaletteImage::reset();
    if (brushController_)
        columns_ = brushController_->columnCount();
}

bool TpBrushPaletteImage::rebuild(bool reloadSettings) {
    if (reloadSettings) {
        // Another column count needs the edit button's pictures or not.
        if (brushController_ && columns_ != brushController_->columnCount()) {
            columns_ = brushController_->columnCount();
            // Has to precede loadPaletteImages(), since the zero marks the pictures loaded so far
            // as out of date.
            cachedScale_ = 0;
        }
        loadPaletteImages();
        createMarkingMenu();
    }
    // With reloadSettings false this is the whole rebuild: new tablets, but the same pictures,
    // menu and column count.
    buildTablets();
    return true;
}

void TpBrushPaletteImage::buildTablets() {
    (void)removeAllTablets();
    const ktString::IString hideText = paletteText(u"Hide Brush Set");
    const ktString::IString showText = paletteText(u"Show Brush Set");
    TpBrushPresetLibrary& library = TpBrushPresetLibrary::instance();
    for (int32_t i = 0; i < library.groupCount(); ++i) {
        const bool first = i == 0;
        auto* tablet = new TpBrushTablet(i, cellSize_, cellSize_, library.maxCount(i), columns_,
                                         first ? 1 : 3, first ? kCentredArrow : kTitledArrow);
        tablet->setBackgroundImageName(first ? kFirstSetStrip : kSetStrip);
        tablet->setActiveBackgroundImageName(kActiveSetStrip);
        tablet->setHeaderTooltips(hideText, showText);
        tablet->setScale(scale_);
        tablet->setTitle(library.groupName(i));
        (void)addTablet(tablet);
        // A folded set still gets its tablet and title, which keeps tablet and group numbers in
        // step, but its icon names are not read.
        if (library.isCollapsed(i)) {
            tablet->setExpanded(false);
            continue;
        }
        tablet->setExpanded(true);
        for (int32_t pos = 0; pos < library.presetCount(i); ++pos) {
            ktString::IString normal;
            ktString::IString over;
            ktString::IString pressed;
            library.iconNamesAt(i, pos, normal, over, pressed);
            (void)tablet->addIcon(library.cmdIdAt(i, pos), normal, over, pressed);
        }
    }
}

// Clears the mark on the other tablets and sets it on the given one if the library takes drops
// there. With three sets and index 2, tablets 0 and 1 are cleared and 2 is asked about; an index
// no tablet has, such as -1, clears them all.
bool TpBrushPaletteImage::setDropTarget(int32_t index) {
    TpBrushPresetLibrary& library = TpBrushPresetLibrary::instance();
    for (int32_t i = 0; i < tabletCount(); ++i) {
        TpBrushTablet* tablet = tabletAtIndex(i);
        if (i != index)
            tablet->setSelected(false);
        else if (library.acceptsDrop(i))
            tablet->setSelected(true);
    }
    return true;
}

void TpBrushPaletteImage::onResizeButton() {
    if (auto toggle = brushLibraryHooks().toggleBrushResizePad)
        toggle();
    updateHotRegions(controller_);
}

void TpBrushPaletteImage::onEditButton(bool toggle) {
    const TpBrushLibraryHooks& hooks = brushLibraryHooks();
    // Without a state hook the editor counts as hidden, so a toggle then asks to show it. With
    // toggle false the request is to show, whatever the state.
    const bool shown = hooks.isBrushEditorShown && hooks.isBrushEditorShown();
    if (hooks.showBrushEditor)
        hooks.showBrushEditor(toggle ? !shown : true);
    updateHotRegions(controller_);
}

ktString::IString TpBrushPaletteImage::resizeButtonTooltip() {
    auto shown = brushLibraryHooks().isBrushResizePadShown;
    return paletteText(shown && shown() ? u"Hide Brush Resize" : u"Show Brush Resize");
}

ktString::IString TpBrushPaletteImage::editButtonTooltip() {
    auto shown = brushLibraryHooks().isBrushEditorShown;
    return paletteText(shown && shown() ? u"Hide Brush Properties" : u"Show Brush Properties");
}

void TpBrushPaletteImage::performMenuCommand(TpToolTipController* controller, int32_t command) {
    auto* palette = dynamic_cast<TpBrushPaletteController*>(controller);
    // A controller of another type gives a null cast, and a command without a place on the menu
    // ring gives a negative position; both are ignored.
    if (palette && Palette::menuRingPosition(command) >= 0)
        (void)palette->runCommand(command);
}

void TpBrushPaletteImage::updateMenuItems(TpToolTipController* controller) {
    auto* palette = dynamic_cast<TpBrushPaletteController*>(controller);
    if (!palette || !menu_)
        return;
    for (int32_t command : Palette::kMenuCommands)
        menu_->setItemEnabled(Palette::menuRingPosition(command), palette->canRunCommand(command));
}
