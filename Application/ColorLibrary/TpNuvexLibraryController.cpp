/*
 * Keeps the library panel's current pick and turns swatch picks, drops and colour changes from
 * elsewhere into library edits and application actions. The pick is held in three places: the
 * library's current entry, currentItem_ with currentTablet_, and two preferences that carry it to
 * the next run. pickColor() is the central path and applies the colour through applyColor();
 * dropColor() edits the custom colours and moves the pick along with them. One shared controller
 * is made on the first call of getNuvexLibraryController().
 */
#include "Application/ColorLibrary/TpNuvexLibraryController.h"

#include "Application/ColorLibrary/NuvexColorEntry.h"
#include "Application/ColorLibrary/NuvexColorLibrary.h"
#include "Application/ColorLibrary/TpNuvexLibraryHooks.h"

#include "Application/Actions/TpChangeColorAction.h"
#include "Application/Actions/TpDisplayEditorsAction.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Shell/TpModelessDialogManager.h"

#include "Components/Base/Values/ktUserPreference.h"

#include <memory>

using ktString::IString;

namespace {

const char16_t* const kStandardCollapsed = u"NuvexStandardGroupCollapsed";
const char16_t* const kCustomCollapsed = u"NuvexCustomGroupCollapsed";
// The pick remembered for the next run (item and view).
const char16_t* const kInitialItem = u"InitialNuvexID";
const char16_t* const kInitialTablet = u"InitialNuvexGroupID";
// The "DisplayEditors" kind of the marker-colour library.
constexpr int32_t kNuvexLibraryEditor = 5;
constexpr int32_t kBrushTool = 0;
constexpr int32_t kFloodFillTool = 6;
constexpr int32_t kFillAllTool = 7;
// The reset kind that empties the custom colours.
constexpr int32_t kResetCustomColors = 2;

// gNuvexController is a plain pointer without ownership; the static holder in
// getNuvexLibraryController() owns the object.
TpNuvexLibraryController* (*gNuvexControllerFactory)() = nullptr;
TpNuvexLibraryController* gNuvexController = nullptr;

} // namespace

// Keeps the addresses of the two collapsed preferences, not copies of their values. The remembered
// pick is only marked as current here: no colour action is performed, which is left to
// reapplyCurrentColor().
TpNuvexLibraryController::TpNuvexLibraryController(NuvexColorLibrary& library) : library_(library) {
    standardCollapsed_ = &userPreferenceBool(kStandardCollapsed, false);
    customCollapsed_ = &userPreferenceBool(kCustomCollapsed, false);
    addPreferenceResetHandler(this);
    currentItem_ = userPreferenceInt(kInitialItem, -1);
    // The stored index is looked up first because the library may no longer hold that colour; in
    // that case no entry is made current.
    if (NuvexColorEntry* entry = library_.findEntryByIndex(currentItem_, true)) {
        library_.setCurrentEntry(entry);
        currentTablet_ = userPreferenceInt(kInitialTablet, -1);
    } else {
        library_.setCurrentEntry(nullptr);
    }
}

TpNuvexLibraryController::~TpNuvexLibraryController() {
    removePreferenceResetHandler(this);
    // Cleared only when it points here, so that destroying another instance does not hide the
    // shared one.
    if (gNuvexController == this)
        gNuvexController = nullptr;
}

void TpNuvexLibraryController::show() {
    TpModelessDialogManager::instance().setNuvexLibraryVisible(true);
}

void TpNuvexLibraryController::hide() {
    TpModelessDialogManager::instance().setNuvexLibraryVisible(false);
}

void TpNuvexLibraryController::applyColor(const NuvexColorEntry& entry) {
    ktActionManager::instance().perform(new TpChangeColorAction(entry.color(), this), true);
    // A pick leaves the user painting with the colour: with the fill tools
    // when a fill pseudo-brush is the current preset.
    const TpNuvexLibraryHooks& hooks = nuvexLibraryHooks();
    int32_t tool = kBrushTool;
    // A hook may be unset, so each is tested before its call. The flood-fill check comes first and
    // wins if both would answer true; with neither, the brush tool is chosen.
    if (hooks.isFloodFillBrush && hooks.isFloodFillBrush())
        tool = kFloodFillTool;
    else if (hooks.isFloodFillAllBrush && hooks.isFloodFillAllBrush())
        tool = kFillAllTool;
    if (hooks.setCurrentTool)
        hooks.setCurrentTool(tool);
}

// Returns true only when the colour was really applied. The comparison uses the toRGBA32() words;
// if the brush colour cannot be obtained, the entry is applied regardless.
bool TpNuvexLibraryController::reapplyCurrentColor() {
    NuvexColorEntry* entry = library_.currentEntry();
    if (!entry)
        return false;
    const TpNuvexLibraryHooks& hooks = nuvexLibraryHooks();
    ktColor brush;
    if (hooks.brushColor && hooks.brushColor(brush) &&
        brush.toRGBA32() == entry->color().toRGBA32())
        return false;
    applyColor(*entry);
    return true;
}

// Picking the entry that is already current neither performs the colour action again nor rewrites
// the preferences, but the view is still updated at the end. The pair (-1, -1) is the request for
// no pick and also erases the remembered one.
void TpNuvexLibraryController::pickColor(int32_t item, int32_t tablet) {
    NuvexColorEntry* current = library_.currentEntry();
    if (!current || current->index() != item) {
        if (NuvexColorEntry* entry = library_.findEntryByIndex(item, true)) {
            applyColor(*entry);
            library_.setCurrentEntry(entry);
            userPreferenceInt(kInitialItem, -1) = item;
            userPreferenceInt(kInitialTablet, -1) = tablet;
        } else if (item == -1 && tablet == -1) {
            library_.setCurrentEntry(nullptr);
            userPreferenceInt(kInitialItem, -1) = -1;
            userPreferenceInt(kInitialTablet, -1) = -1;
        }
    }
    currentItem_ = item;
    currentTablet_ = tablet;
}

void TpNuvexLibraryController::clearSelection() {
    // With nothing picked there is nothing to undo, so repeated colour changes from elsewhere do
    // not refresh the panel each time.
    if (currentItem_ == -1 || currentTablet_ == -1)
        return;
    pickColor(-1, -1);
    library_.setCurrentEntry(nullptr);
    refresh(true);
}

bool TpNuvexLibraryController::isColorIndex(int32_t index) const {
    return index > 0 && library_.findEntryByIndex(index, true) != nullptr;
}

bool TpNuvexLibraryController::isCustomColorIndex(int32_t index) const {
    NuvexColorEntry* entry = library_.findEntryByIndex(index, true);
    return entry && entry->group() == IString(u"Custom");
}

bool TpNuvexLibraryController::isCustomColor(int32_t index) const {
    return isCustomColorIndex(index);
}

bool TpNuvexLibraryController::isPressedItemColor() const {
    return isColorIndex(pressedItem_);
}

// applyColor() passes this controller as the source of its action. A change reported with that
// source must keep the pick; one from any other source means the pick no longer describes the
// colour in use.
void TpNuvexLibraryController::onColorChangedBy(const void* source) {
    if (source != this)
        clearSelection();
}

void TpNuvexLibraryController::setColorlessBlender(bool on) {
    if (on == colorlessBlender_)
        return;
    colorlessBlender_ = on;
    refresh(false);
}

void TpNuvexLibraryController::requestClose() {
    ktActionManager::instance().perform(new TpDisplayEditorsAction(kNuvexLibraryEditor), true);
}

// The dragged colour is the current pick, so it must have been picked before the drop. A negative
// target means no swatch was hit, and a negative tablet with it means the drop fell outside the
// panel. For example, colour 57 picked in view 1 and dropped on free space in view 3 arrives as
// (-1, 3): it is added to the custom colours, and the new entry becomes the pick in view 3.
void TpNuvexLibraryController::dropColor(int32_t target, int32_t tablet) {
    const int32_t cur = currentItem_;
    if (target == cur)
        return;
    const bool sameView = tablet == currentTablet_;
    const bool onItem = target >= 0;
    const bool curIsColor = cur >= 0 && isColorIndex(cur);
    bool changed = false;
    if (sameView) {
        // Within one view a drop trades places, and only when the target is a custom colour;
        // standard colours keep their order.
        if (curIsColor && onItem) {
            changed = true;
            if (isCustomColorIndex(target)) {
                NuvexColorEntry* entry = library_.findEntryByIndex(cur, true);
                library_.swapColors(entry->group(), cur, target);
                pickColor(cur, currentTablet_);
            }
        }
    } else if (curIsColor) {
        if (!onItem && tablet < 0) {
            // Dragged out of the panel: only a custom colour goes, and not
            // when it was dragged from the current-colour view.
            if (isCustomColor(cur) && currentTablet_ != 2) {
                NuvexColorEntry* entry = library_.findEntryByIndex(cur, true);
                library_.removeCustomColor(entry->group(), cur);
                // The library must not go on treating the removed entry as its current one.
                library_.setCurrentEntry(nullptr);
                changed = true;
            }
        } else if (!onItem) {
            NuvexColorEntry* added = library_.addCustomColor(cur);
            library_.setCurrentEntry(added);
            currentItem_ = added->index();
            changed = true;
        } else if (isCustomColorIndex(target)) {
            // Dropping on a custom swatch from another view inserts there. If the library returns
            // null, the pick stays and no refresh follows.
            if (NuvexColorEntry* placed = library_.insertCustomColor(target, cur)) {
                library_.setCurrentEntry(placed);
                currentItem_ = placed->index();
                changed = true;
            }
        }
    }
    if (!changed)
        return;
    // A drop outside the panel has no view to move to, so the old one is kept.
    if (tablet > 0)
        currentTablet_ = tablet;
    refresh(true);
}

void TpNuvexLibraryController::onPreferencesReset(int32_t kinds) {
    // The kinds are tested as bits: 3 contains the custom-colour bit and goes on, 1 does not and
    // returns.
    if (!(kinds & kResetCustomColors))
        return;
    NuvexColorEntry* current = library_.currentEntry();
    // The index is taken before clearing because the entry itself may be removed. A current
    // standard colour is still found afterwards and stays picked; a custom one is gone, so the
    // pick is reset.
    const int32_t index = current ? current->index() : -1;
    library_.clearCustomColors();
    if (!library_.findEntryByIndex(index, true)) {
        currentItem_ = -1;
        currentTablet_ = -1;
    }
    resetUserPreference(kStandardCollapsed);
    resetUserPreference(kCustomCollapsed);
}

TpNuvexLibraryController* getNuvexLibraryController() {
    // The holder is made after the library, the preferences and the reset
    // list that the controller uses, so it goes before them at exit.
    static std::unique_ptr<TpNuvexLibraryController> controller([] {
        TpNuvexLibraryController* made =
            gNuvexControllerFactory ? gNuvexControllerFactory()
                                    : new TpNuvexLibraryController(NuvexColorLibrary::instance());
        // Lets existingNuvexLibraryController() find the controller without creating it.
        gNuvexController = made;
        return made;
    }());
    return controller.get();
}

// Null until the first getNuvexLibraryController() call and again after the controller is
// destroyed, so callers have to check.
TpNuvexLibraryController* existingNuvexLibraryController() {
    return gNuvexController;
}

// Has to be called before the first getNuvexLibraryController(); the static holder is filled once,
// and a factory set later is not used.
void setNuvexLibraryControllerFactory(TpNuvexLibraryController* (*factory)()) {
    gNuvexControllerFactory = factory;
}
