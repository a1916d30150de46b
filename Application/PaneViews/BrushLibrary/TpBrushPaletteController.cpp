/*
 * Carries out the brush palette's commands on the preset library and answers which of them are
 * available. The palette keeps its own marked brush and set, which drags and new brushes start
 * from, while deleting and copying act on the program's current brush; the two can differ. Making,
 * copying and deleting brushes change the library first, then perform a brush change, then rebuild
 * the view. Dialogs and other windows are reached through the hook table. runCommand does not ask
 * canRunCommand itself, so checking availability is up to its caller.
 */
#include "Application/PaneViews/BrushLibrary/TpBrushPaletteController.h"

#include "Application/Actions/TpChangeBrushAction.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLibraryHooks.h"
#include "Application/Presets/TpBrushPresetGroup.h"
#include "Application/Presets/TpBrushPresetLibrary.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Components/Base/OS/ktMessageBox.h"
#include "Components/Base/Values/ktUserPreference.h"

namespace {

/// Presets below this id are the program's own and cannot be deleted.
constexpr int32_t kFirstUserBrushId = 23;

TpBrushPresetLibrary& paletteLibrary() {
    return TpBrushPresetLibrary::instance();
}

void performBrushChange(int32_t id) {
    ktActionManager::instance().perform(new TpChangeBrushAction(static_cast<uint32_t>(id)), true);
}

// An empty hook counts as "not in use", so without marking menus nothing is held back from
// deletion on their account.
bool markingMenusUsePreset(int32_t id) {
    auto uses = brushLibraryHooks().markingMenusUse;
    return uses && uses(id);
}

bool askPaletteQuestion(const char16_t* question) {
    return showMessageBox(question, u"", ktMessageBox::IconInformation,
                          ktMessageBox::ButtonsOKCancel, ktMessageBox::ResultOK,
                          u"") == ktMessageBox::ResultOK;
}

void tellPalette(const char16_t* message, const char16_t* detail) {
    (void)showMessageBox(message, detail, ktMessageBox::IconInformation, ktMessageBox::ButtonsOK,
                         ktMessageBox::ResultOK, u"");
}

void tellImportFailed() {
    tellPalette(u"Custom brush imports failure.",
                u"Either the brush already exists in the palette or the file is not a valid "
                u"brush file.");
}

} // namespace

// columnCount_ holds an address, not a copy, so the value it points at must outlive the
// controller.
TpBrushPaletteController::TpBrushPaletteController()
    : columnCount_(&userPreferenceInt(u"Brush Palette Width", 3)) {
    addPreferenceResetHandler(this);
    currentBrushId_ = ::currentBrushId();
    currentSet_ = paletteLibrary().groupIndexOf(currentBrushId_);
}

TpBrushPaletteController::~TpBrushPaletteController() {
    // The handler list was given this object's address; left registered, it would be called after
    // the object is gone.
    removePreferenceResetHandler(this);
}

bool TpBrushPaletteController::canInteract() {
    return isBrushInputSuspended() == 0;
}

// The marks are taken over even when the library does not have the preset; only the actual brush
// change is skipped then. With select false, just the marks move.
void TpBrushPaletteController::setCurrentBrush(int32_t id, int32_t set, bool select) {
    if (select && paletteLibrary().hasPreset(id))
        selectBrush(id);
    currentBrushId_ = id;
    currentSet_ = set;
}

bool TpBrushPaletteController::isBrushMovable(int32_t id) {
    return paletteLibrary().hasPreset(id) && paletteLibrary().canDragOut(id);
}

bool TpBrushPaletteController::isCurrentBrushMovable() {
    return isBrushMovable(currentBrushId_);
}

void TpBrushPaletteController::selectBrush(int32_t id) {
    TpBrushPresetLibrary& library = paletteLibrary();
    const int tool = library.isFloodFill(id) ? 6 : library.isFloodFillAll(id) ? 7 : 0;
    TpSketchToolManager& tools = TpSketchToolManager::instance();
    // Pending edits are committed while the old brush and tool are still current; the brush
    // changes next and the tool last.
    tools.commitPendingEdits();
    performBrushChange(id);
    tools.setCurrentTool(tool);
}

// Looks at the program's current brush, not the palette's mark. Falling back to preset 0 goes
// through selectBrush, so the tool is set again along with the brush.
void TpBrushPaletteController::leaveFloodFill() {
    const int32_t id = ::currentBrushId();
    if (paletteLibrary().isFloodFill(id) || paletteLibrary().isFloodFillAll(id))
        selectBrush(0);
}

// The index is both wish and answer. A set with room is kept as it is; otherwise a new set is
// inserted after the marked one and index moves to it: marked set 2 gives 3, no marked set gives
// -1 and then 0. When the insertion fails, index no longer holds the caller's value.
bool TpBrushPaletteController::ensureEditableSet(int32_t& index) {
    TpBrushPresetLibrary& library = paletteLibrary();
    if (library.isGroupIndex(index) && !library.isFull(index))
        return true;
    index = currentSet_ < 0 ? -1 : currentSet_;
    if (!library.insertGroup(u"", index, false))
        return false;
    ++index;
    return true;
}

bool TpBrushPaletteController::collapseOtherSets(int32_t index) {
    if (!userPreferenceBool(u"AutoCollapse", false))
        return false;
    TpBrushPresetLibrary& library = paletteLibrary();
    bool changed = false;
    for (int32_t i = 0; i < library.groupCount(); ++i)
        if (i != index && !library.isCollapsed(i))
            changed = library.setCollapsed(i, true) || changed;
    return changed;
}

void TpBrushPaletteController::toggleBrushViews() {
    if (auto toggle = brushLibraryHooks().toggleBrushViews)
        toggle();
}

// The brush being dragged is the marked one, so setCurrentBrush has to have marked it before the
// drop. A drop within its own set passes -1 as the set to movePreset, and a drop onto itself does
// nothing.
void TpBrushPaletteController::dropBrush(int32_t targetId, int32_t targetSet) {
    TpBrushPresetLibrary& library = paletteLibrary();
    int32_t toSet = targetSet;
    if (targetSet == currentSet_) {
        if (targetId == currentBrushId_)
            return;
        toSet = -1;
    }
    if (!isCurrentBrushMovable() || !library.movePreset(currentBrushId_, toSet, targetId))
        return;
    // Worked out before the marks are overwritten with the drop target. If the move has left the
    // library without the dragged id, the program's current brush is performed instead.
    const int32_t reselect =
        library.hasPreset(currentBrushId_) ? currentBrushId_ : ::currentBrushId();
    currentBrushId_ = targetId;
    currentSet_ = targetSet;
    refreshView(true);
    performBrushChange(reselect);
}

// False comes back only when no set with room could be found or made. A cancelled dialog, a failed
// import and a finished brush all answer true, so the result does not tell whether a brush was
// made.
bool TpBrushPaletteController::newBrush() {
    auto dialog = brushLibraryHooks().runNewBrushDialog;
    bool basedOnCurrent = true;
    int32_t kind = -1;
    ktString::IString file;
    if (!dialog || !dialog(basedOnCurrent, kind, file))
        return true;
    TpBrushPresetLibrary& library = paletteLibrary();
    int32_t made = 0;
    bool madeOne = false;
    // Stays -1 for an import, which then leaves the marked set as it was.
    int32_t newSet = -1;
    if (file.isEmpty()) {
        int32_t target = currentSet_;
        if (!ensureEditableSet(target))
            return false;
        if (basedOnCurrent) {
            const int32_t source =
                library.hasPreset(currentBrushId_) ? currentBrushId_ : ::currentBrushId();
            madeOne = library.copyPresetTo(source, made, target, -1, false, false);
        } else {
            madeOne = library.addDiyPreset(target, kind, made);
        }
        newSet = target;
    } else {
        const int32_t set = currentSet_ < 0 ? -1 : currentSet_;
        madeOne = library.importIntoGroup(file, set);
        if (!madeOne)
            tellImportFailed();
    }
    if (!madeOne)
        return true;
    currentBrushId_ = made;
    performBrushChange(made);
    if (newSet >= 0)
        currentSet_ = newSet;
    (void)library.setCollapsed(currentSet_, false);
    (void)collapseOtherSets(currentSet_);
    refreshView(true);
    return true;
}

bool TpBrushPaletteController::renameBrushSet() {
    TpBrushPresetLibrary& library = paletteLibrary();
    if (!library.isGroupIndex(currentSet_))
        return true;
    int32_t x = 0;
    int32_t y = 0;
    menuAnchor(x, y);
    ktString::IString name = library.groupName(currentSet_);
    auto edit = brushLibraryHooks().editBrushSetName;
    // Asks until the trimmed name is not empty, so a name of blanks alone is asked for again. The
    // name is passed back in each round, starting with the set's present one; cancelling or an
    // empty hook ends the command.
    for (;;) {
        if (!edit || !edit(*this, name, x, y))
            return false;
        name.trimLeft();
        name.trimRight();
        if (!name.isEmpty())
            break;
        tellPalette(u"The brush set name is already used or empty. Please rename it.", u"");
    }
    if (!library.renameGroup(currentSet_, name))
        return false;
    refreshView(true);
    return true;
}

bool TpBrushPaletteController::deleteBrush() {
    if (!askPaletteQuestion(u"Are you sure you want to delete this brush?"))
        return false;
    TpBrushPresetLibrary& library = paletteLibrary();
    const int32_t id = ::currentBrushId();
    // Asked for before the deletion, because nextSelection is given the id that the library is
    // about to lose.
    const int32_t next = library.nextSelection(id, -1);
    if (!library.deletePreset(id))
        return true;
    currentSet_ = library.groupIndexOf(next);
    performBrushChange(next);
    refreshView(true);
    return true;
}

// Copies the program's current brush into the marked set, or into a new set after it when that one
// is full or none is marked. A refused copy still answers true but changes neither the current
// brush nor the view.
bool TpBrushPaletteController::copyBrush() {
    int32_t target = currentSet_;
    if (!ensureEditableSet(target))
        return false;
    int32_t copy = 0;
    if (!paletteLibrary().copyPresetTo(::currentBrushId(), copy, target, -1, true, false))
        return true;
    performBrushChange(copy);
    refreshView(true);
    return true;
}

bool TpBrushPaletteController::newBrushSet() {
    const int32_t index = currentSet_ < 0 ? -1 : currentSet_;
    if (paletteLibrary().insertGroup(u"", index, false))
        refreshView(true);
    return true;
}

bool TpBrushPaletteController::deleteBrushSet() {
    if (!askPaletteQuestion(u"Are you sure you want to delete this brush set?"))
        return false;
    TpBrushPresetLibrary& library = paletteLibrary();
    if (!library.isGroupIndex(currentSet_))
        return false;
    const int32_t next = library.nextSelection(::currentBrushId(), currentSet_);
    if (!library.deleteGroup(currentSet_))
        return false;
    // Looked up after the deletion, since later sets move down: if set 1 goes and the next brush
    // was in set 2, its set is now 1.
    currentSet_ = library.groupIndexOf(next);
    performBrushChange(next);
    refreshView(true);
    return true;
}

bool TpBrushPaletteController::importBrushSet() {
    ktString::IString path;
    if (!chooseImportFile(path, kBrushSetArchive))
        return false;
    const int32_t index = currentSet_ < 0 ? -1 : currentSet_;
    if (!paletteLibrary().importGroupsAfter(path, index)) {
        tellImportFailed();
        return false;
    }
    // The imported sets follow the marked one, so the first of them gets the mark: marked set 2
    // gives 3, none gives 0.
    currentSet_ = index + 1;
    return true;
}

bool TpBrushPaletteController::exportBrushSet() {
    TpBrushPresetLibrary& library = paletteLibrary();
    // The index is tested first, so presetCount is not asked about a set that does not exist.
    // canExportBrushSet lets an empty set through, which is why emptiness is caught here.
    if (!library.isGroupIndex(currentSet_) || library.presetCount(currentSet_) == 0) {
        tellPalette(u"This brush set is empty. No brushes are exported.", u"");
        return false;
    }
    ktString::IString path;
    if (!chooseExportFile(path, kBrushSetArchive))
        return false;
    return library.exportGroupTo(currentSet_, path);
}

// True does not promise a change: deleteBrush answers it when the library refuses, newBrush when
// its dialog is cancelled. An unknown command answers false.
bool TpBrushPaletteController::runCommand(int32_t command) {
    switch (command) {
    case kNewBrush:
        return newBrush();
    case kRenameBrushSet:
        return renameBrushSet();
    case kDeleteBrush:
        return deleteBrush();
    case kCopyBrush:
        return copyBrush();
    case kNewBrushSet:
        return newBrushSet();
    case kDeleteBrushSet:
        return deleteBrushSet();
    case kImportBrushSet:
        return importBrushSet();
    case kExportBrushSet:
        return exportBrushSet();
    default:
        return false;
    }
}

// With -1, isFull is asked about room for another set rather than for brushes within one.
bool TpBrushPaletteController::canNewBrushSet() {
    return !paletteLibrary().isFull(-1);
}

bool TpBrushPaletteController::canImportBrushSet() {
    return !paletteLibrary().isFull(-1);
}

bool TpBrushPaletteController::canExportBrushSet() {
    return paletteLibrary().isGroupIndex(currentSet_);
}

bool TpBrushPaletteController::canRenameBrushSet() {
    return paletteLibrary().isGroupIndex(currentSet_);
}

// One protected brush protects its whole set: with ids 30 and 22, the 22 is below 23 and the
// answer is false. An empty set has nothing to object and can be deleted.
bool TpBrushPaletteController::canDeleteBrushSet() {
    TpBrushPresetLibrary& library = paletteLibrary();
    if (!library.isGroupIndex(currentSet_))
        return false;
    for (int32_t pos = 0; pos < library.presetCount(currentSet_); ++pos) {
        const int32_t id = library.cmdIdAt(currentSet_, pos);
        if (id < kFirstUserBrushId || markingMenusUsePreset(id))
            return false;
    }
    return true;
}

bool TpBrushPaletteController::canDeleteBrush() {
    const int32_t id = ::currentBrushId();
    return paletteLibrary().hasPreset(id) && id >= kFirstUserBrushId && !markingMenusUsePreset(id);
}

bool TpBrushPaletteController::canCopyBrush() {
    TpBrushPresetLibrary& library = paletteLibrary();
    const int32_t id = ::currentBrushId();
    if (library.isFloodFill(id) || library.isFloodFillAll(id) || library.isBlur(id) ||
        library.isSharpen(id))
        return false;
    // Mirrors ensureEditableSet: a copy needs room in the marked set or room for a new set to hold
    // it.
    return !library.isFull(currentSet_) || !library.isFull(-1);
}

// Relying on canCopyBrush also rules out a new brush while a flood fill, blur or sharpen preset is
// current.
bool TpBrushPaletteController::canNewBrush() {
    return !paletteLibrary().isCompletelyFull() && canCopyBrush();
}

int32_t TpBrushPaletteController::menuRingPosition(int32_t command) {
    // The ring positions of kMenuCommands, in its order.
    constexpr int32_t kRing[8] = {6, 4, 2, 8, 0, 10, 12, 14};
    // One index walks both arrays, so a command added to kMenuCommands needs a ring entry at the
    // same place and a higher bound. The command at index 3 gets position 8; an unlisted one gets
    // -1.
    for (int32_t i = 0; i < 8; ++i)
        if (kMenuCommands[i] == command)
            return kRing[i];
    return -1;
}

bool TpBrushPaletteController::canRunCommand(int32_t command) {
    switch (command) {
    case kNewBrush:
        return canNewBrush();
    case kDeleteBrush:
        return canDeleteBrush();
    case kCopyBrush:
        return canCopyBrush();
    case kNewBrushSet:
        return canNewBrushSet();
    case kDeleteBrushSet:
        return canDeleteBrushSet();
    case kRenameBrushSet:
        return canRenameBrushSet();
    case kImportBrushSet:
        return canImportBrushSet();
    case kExportBrushSet:
        return canExportBrushSet();
    default:
        return false;
    }
}

// kinds is a set of bits and only the lowest matters here: 3 goes on, 2 returns at once.
void TpBrushPaletteController::onPreferencesReset(int32_t kinds) {
    if ((kinds & 1) == 0)
        return;
    // The palette's width goes back with its brushes; the window is laid
    // out again in the second pass of the reset.
    resetUserPreference(u"Brush Palette Width");
    TpBrushPresetLibrary& library = paletteLibrary();
    library.resetToDefaults();
    // Must follow the library's reset, so that the menus read their brushes from the restored
    // presets.
    if (auto reload = brushLibraryHooks().reloadMarkingMenuBrushes)
        reload();
    const int32_t id = ::currentBrushId();
    // The current preset may have gone with the reset; preset 0 then takes its place. The change
    // is performed even when the id stays the same.
    performBrushChange(library.hasPreset(id) ? id : 0);
}
