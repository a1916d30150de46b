/*
 * Holds the layer pane's recordable steps: a command, a choice of the current layer and a move.
 * Each action keeps its arguments in plain fields, which getParameters writes to a dictionary and
 * setParameters reads back under the same keys. A replay therefore makes the action by its
 * registered name, fills it with setParameters and calls perform. A position or command of -1
 * means that nothing was given, and perform refuses it.
 */
#include "Application/PaneViews/LayerPane/TpLayersEditorOperationAction.h"

#include "Application/Actions/TpActionCatalogue.h"
#include "Application/Actions/TpActionParameters.h"
#include "Application/Actions/TpChangeLayerCommand.h"
#include "Application/Panes/TpPaneMgr.h"
#include "Application/PaneViews/LayerPane/TpLayerPaneController.h"
#include "Application/PaneViews/LayerPane/Win32/TpWinLayersEditorController.h"
#include "Components/Base/Values/ktActionRegistry.h"
#include "Components/PaintCore/Manager/PaintManager.h"

using namespace TpActionParameters;

TpLayersEditorOperationAction::TpLayersEditorOperationAction() = default;
TpLayersEditorOperationAction::TpLayersEditorOperationAction(int32_t op, int32_t index,
                                                             const ktString::IString& text)
    : operation(op), layerIndex(index), textRtf(text) {}
TpLayersEditorOperationAction::~TpLayersEditorOperationAction() = default;

bool TpLayersEditorOperationAction::perform() {
    // The pane performs the command, or without it the floating editor;
    // without either nothing does, and a replay must hear that it was not
    // done.
    if (operation == -1)
        return false;
    // Only one of the two carries out the command, and its own answer is returned, so a refusal
    // reaches the caller.
    if (isPaneUIEnabled())
        return getLayerPaneController()->performOperation(operation, layerIndex, textRtf.asUTF8());
    TpLayersEditorController* editor = getLayersEditorController();
    return editor && editor->performOperation(operation, layerIndex, textRtf.asUTF8());
}

ktDictionary* TpLayersEditorOperationAction::getParameters() {
    // The base class's parameters come first and this action's keys are added to them. The keys
    // must match those in setParameters, or a recording loses the value.
    ktDictionary* parameters = startDictionary(ktAction::getParameters());
    writeInt(*parameters, u"operation", operation);
    writeInt(*parameters, u"layerIndex", layerIndex);
    writeString(*parameters, u"textRtf", textRtf);
    return parameters;
}

void TpLayersEditorOperationAction::setParameters(ktDictionary* parameters) {
    // The results of the integer reads are ignored, so a missing key is not reported here; perform
    // tests the values instead.
    ktAction::setParameters(parameters);
    (void)readInt(*parameters, u"operation", operation);
    (void)readInt(*parameters, u"layerIndex", layerIndex);
    readString(*parameters, u"textRtf", textRtf);
}

TpChangeLayerAction::TpChangeLayerAction() = default;
TpChangeLayerAction::TpChangeLayerAction(bool make, int32_t index, int32_t old)
    : makeCurrent(make), layerIndex(index), oldLayerIndex(old) {}
TpChangeLayerAction::~TpChangeLayerAction() = default;

bool TpChangeLayerAction::perform() {
    if (layerIndex == -1)
        return false;
    // Without makeCurrent nothing is changed: the range check below is not reached and
    // oldLayerIndex keeps its value.
    if (!makeCurrent)
        return true;
    // Positions count from 1, so with three layers 1 to 3 are accepted and 0 and 4 are refused.
    PaintManager& paint = thePaintManager();
    // A replay onto a stack without that layer is refused rather than
    // leaving the current layer wherever the paint core would put it.
    if (layerIndex < 1 || layerIndex > paint.getLayerCount(PaintManager::kCurrent))
        return false;
    // Undo must return to the layer that is current now. A recording may
    // lack the old position or have been made on another current layer, so
    // the recorded value is replaced by what this stack has.
    oldLayerIndex = paint.getCurrentLayerIndex(PaintManager::kCurrent);
    (void)changeLayer(oldLayerIndex, layerIndex, nullptr);
    // The result of changeLayer is dropped, so true means that the position was valid and the
    // change was asked for.
    return true;
}

ktDictionary* TpChangeLayerAction::getParameters() {
    ktDictionary* parameters = startDictionary(ktAction::getParameters());
    writeBool(*parameters, u"makeCurrent", makeCurrent);
    writeInt(*parameters, u"layerIndex", layerIndex);
    writeInt(*parameters, u"oldLayerIndex", oldLayerIndex);
    return parameters;
}

void TpChangeLayerAction::setParameters(ktDictionary* parameters) {
    ktAction::setParameters(parameters);
    (void)readBool(*parameters, u"makeCurrent", makeCurrent);
    (void)readInt(*parameters, u"layerIndex", layerIndex);
    (void)readInt(*parameters, u"oldLayerIndex", oldLayerIndex);
}

TpReorderLayersAction::TpReorderLayersAction() = default;
TpReorderLayersAction::TpReorderLayersAction(int32_t source, int32_t destination)
    : sourceLayerIndex(source), destinationLayerIndex(destination) {}
TpReorderLayersAction::~TpReorderLayersAction() = default;

bool TpReorderLayersAction::perform() {
    if (sourceLayerIndex == -1)
        return false;
    // Only the source was tested above; the destination goes on as it is, and the pane or the
    // editor deals with it.
    if (isPaneUIEnabled())
        getLayerPaneController()->moveLayerNow(sourceLayerIndex, destinationLayerIndex);
    else if (TpLayersEditorController* editor = getLayersEditorController())
        editor->moveLayer(sourceLayerIndex, destinationLayerIndex);
    return true;
}

ktDictionary* TpReorderLayersAction::getParameters() {
    ktDictionary* parameters = startDictionary(ktAction::getParameters());
    writeInt(*parameters, u"sourceLayerIndex", sourceLayerIndex);
    writeInt(*parameters, u"destinationLayerIndex", destinationLayerIndex);
    return parameters;
}

void TpReorderLayersAction::setParameters(ktDictionary* parameters) {
    ktAction::setParameters(parameters);
    (void)readInt(*parameters, u"sourceLayerIndex", sourceLayerIndex);
    (void)readInt(*parameters, u"destinationLayerIndex", destinationLayerIndex);
}

void registerLayerPaneActions() {
    // The names must equal what each class returns from getName, because a recorded step is
    // matched to its factory by that text. Renaming one breaks recordings already made.
    ktActionRegistry& registry = ktActionRegistry::instance();
    (void)registry.registerFactory("LayersEditorOperation",
                                   &makeCatalogueAction<TpLayersEditorOperationAction>);
    (void)registry.registerFactory("ChangeLayer", &makeCatalogueAction<TpChangeLayerAction>);
    (void)registry.registerFactory("ReorderLayers", &makeCatalogueAction<TpReorderLayersAction>);
}
