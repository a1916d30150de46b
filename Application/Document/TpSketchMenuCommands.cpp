/*
 * Turns menu commands into work along two routes. Commands that change the picture mostly fill a
 * parameter dictionary, create a registered action by its name and hand it to the action manager.
 * Commands that need a tool or a dialog call through the shared hook table and test each entry
 * first, because it may be empty. Several commands begin by committing the tools' pending edits,
 * so that what follows works on the finished state.
 */
#include "Application/Document/TpSketchMenuCommands.h"

#include "Application/Actions/TpActionParameters.h"
#include "Application/Actions/TpFileActions.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Shell/Win32/TpWinDesignerLauncher.h"
#include "Application/Tools/TpSketchToolManager.h"

#include "Components/Base/Values/ktActionRegistry.h"
#include "Components/Base/Values/ktDictionary.h"
#include "Components/Base/Values/ktPreferenceResetEventHandler.h"
#include "Components/PaintCore/PaintOps/PaintManagerQueries.h"

using ktString::CString;
using TpActionParameters::writeBool;
using TpActionParameters::writeInt;

namespace {

constexpr int32_t kResetInterface = 16;

// The image colour kinds that need no dialog.
constexpr int32_t kGrayscale = 3;
constexpr int32_t kInvert = 4;

void commitPendingEdits() {
    TpSketchToolManager::instance().commitPendingEdits(true);
}

// Performs the registered action of that name with the parameters the
// filler writes; nothing when no such action is registered.
template <class Fill> void performNamed(const char* name, Fill fill) {
    auto* parameters = new ktDictionary;
    // This reference keeps the dictionary alive while the filler and the registry use it. It is
    // given up before the null test below, so the dictionary is released whether or not an action
    // was created.
    parameters->ref();
    fill(*parameters);
    ktDynArrayOf<ktActionEvent*> none;
    ktAction* action = ktActionRegistry::instance().create(CString(name), parameters, none);
    parameters->unref();
    if (action)
        ktActionManager::instance().perform(action, true);
}

// For actions without parameters: they still receive a dictionary, an empty one.
void performNamed(const char* name) {
    performNamed(name, [](ktDictionary&) {});
}

} // namespace

TpMenuCommandHooks& TpSketchMenuCommands::hooks() {
    // Built on the first call with null entries. Callers get the live table, so an entry assigned
    // later counts from the next command on.
    static TpMenuCommandHooks table;
    return table;
}

void TpSketchMenuCommands::newDocument() {
    // Open tool edits have to land before the new-document action runs.
    commitPendingEdits();
    ktActionManager::instance().perform(new TpFileNewAction, true);
}

void TpSketchMenuCommands::broadcastInterfaceReset() {
    notifyPreferenceReset(kResetInterface);
}

void TpSketchMenuCommands::clearExchangeFolder() {
    (void)::clearExchangeFolder();
}

void TpSketchMenuCommands::selectAll() {
    // The shape is ended before the selection hook, which may switch to the select tool and would
    // otherwise do so with the shape still open.
    if (hooks().endActiveShape)
        hooks().endActiveShape();
    if (hooks().selectAll)
        hooks().selectAll();
}

void TpSketchMenuCommands::deselect() {
    commitPendingEdits();
}

void TpSketchMenuCommands::clear() {
    performNamed("Clear");
}

// Copy and copyMerged run the same action; only copyShallow tells them apart, true here and false
// there.
void TpSketchMenuCommands::copy() {
    performNamed("Copy", [](ktDictionary& p) { writeBool(p, u"copyShallow", true); });
}

void TpSketchMenuCommands::copyMerged() {
    performNamed("Copy", [](ktDictionary& p) { writeBool(p, u"copyShallow", false); });
}

void TpSketchMenuCommands::paste() {
    // An empty entry counts as not editable, so paste does nothing until the table is filled. The
    // test comes before the shape is ended, so a refused paste leaves the shape as it was.
    if (!hooks().isCurrentLayerEditable || !hooks().isCurrentLayerEditable())
        return;
    if (hooks().endActiveShape)
        hooks().endActiveShape();
    if (hooks().requestPaste)
        hooks().requestPaste();
}

void TpSketchMenuCommands::cut() {
    performNamed("Cut");
}

void TpSketchMenuCommands::cropToSelection() {
    if (hooks().cropToSelection)
        hooks().cropToSelection();
}

void TpSketchMenuCommands::crop() {
    // The current tool and the guides are suspended before the commit, and the crop tool is chosen
    // last, so that it starts with no edits pending.
    if (hooks().suspendToolAndGuides)
        hooks().suspendToolAndGuides();
    commitPendingEdits();
    if (hooks().setCurrentTool)
        hooks().setCurrentTool(kCropTool);
}

void TpSketchMenuCommands::warpLayer() {
    // A selection or transform still open would otherwise be warped as it
    // shows rather than as it ends.
    commitPendingEdits();
    if (hooks().setCurrentTool)
        hooks().setCurrentTool(kWarpTool);
}

void TpSketchMenuCommands::addImage() {
    if (hooks().showAddImage)
        hooks().showAddImage();
}

void TpSketchMenuCommands::brightnessContrast() {
    if (hooks().showAdjustment)
        hooks().showAdjustment(0);
}

void TpSketchMenuCommands::hueSaturation() {
    if (hooks().showAdjustment)
        hooks().showAdjustment(1);
}

void TpSketchMenuCommands::colorBalance() {
    if (hooks().showAdjustment)
        hooks().showAdjustment(2);
}

void TpSketchMenuCommands::grayscale() {
    performNamed("ImageColor", [](ktDictionary& p) { writeInt(p, u"type", kGrayscale); });
}

void TpSketchMenuCommands::invert() {
    performNamed("ImageColor", [](ktDictionary& p) { writeInt(p, u"type", kInvert); });
}

void TpSketchMenuCommands::rotateCCW() {
    commitPendingEdits();
    performNamed("RotateCanvas", [](ktDictionary& p) { writeBool(p, u"rotateRight", false); });
}

void TpSketchMenuCommands::rotateCW() {
    commitPendingEdits();
    performNamed("RotateCanvas", [](ktDictionary& p) { writeBool(p, u"rotateRight", true); });
    // The symmetry axes follow the turned canvas.
    if (hooks().isSymmetryToolActive && hooks().isSymmetryToolActive() &&
        hooks().refreshSymmetryTool)
        hooks().refreshSymmetryTool();
}

// Shared by the four mirror and flip commands: mirrorCanvas passes (false, false),
// flipLayerVertically (true, true). The filler can capture the arguments by reference because
// performNamed runs it before returning.
void TpSketchMenuCommands::flip(bool vertical, bool layerOnly) {
    commitPendingEdits();
    performNamed("FlipCanvas", [&](ktDictionary& p) {
        writeBool(p, u"flipVertical", vertical);
        writeBool(p, u"flipLayerOnly", layerOnly);
    });
}

void TpSketchMenuCommands::mirrorCanvas() {
    flip(false, false);
}

void TpSketchMenuCommands::flipCanvasVertically() {
    flip(true, false);
}

void TpSketchMenuCommands::mirrorLayer() {
    flip(false, true);
}

void TpSketchMenuCommands::flipLayerVertically() {
    flip(true, true);
}

void TpSketchMenuCommands::toggleSymmetry(bool& flag) {
    commitPendingEdits();
    // The flag changes before the tool hears of it, so a refresh or an activation already finds
    // the new value. An empty isSymmetryToolActive entry counts as inactive and leads to the
    // activation. Switching a mirror off takes the same path as switching it on.
    flag = !flag;
    if (hooks().isSymmetryToolActive && hooks().isSymmetryToolActive()) {
        if (hooks().refreshSymmetryTool)
            hooks().refreshSymmetryTool();
    } else if (hooks().activateSymmetryTool) {
        hooks().activateSymmetryTool();
    }
}

void TpSketchMenuCommands::symmetryX() {
    toggleSymmetry(symmetryMirrorX);
}

void TpSketchMenuCommands::symmetryY() {
    toggleSymmetry(symmetryMirrorY);
}

bool TpSketchMenuCommands::isSymmetryXOn() {
    return symmetryMirrorX;
}

bool TpSketchMenuCommands::isSymmetryYOn() {
    return symmetryMirrorY;
}
