/*
 * Fills the action registry from one fixed table that pairs a name with a factory function.
 * registerCommandCatalogue walks the table once and registers each pair, so an action can then be
 * made from its name, without the caller knowing its class. Adding an action takes its header
 * above and one row in the table.
 */
#include "Application/Actions/TpCommandCatalogue.h"

#include "Application/Actions/TpActionCatalogue.h"
#include "Application/Actions/TpActualSizeAction.h"
#include "Application/Actions/TpBrushResizeAction.h"
#include "Application/Actions/TpCanvasFrameAction.h"
#include "Application/Actions/TpCanvasSizeAction.h"
#include "Application/Actions/TpChangeBrushAction.h"
#include "Application/Actions/TpChangeColorAction.h"
#include "Application/Actions/TpClearAction.h"
#include "Application/Actions/TpCopyAction.h"
#include "Application/Actions/TpCropAction.h"
#include "Application/Actions/TpCutAction.h"
#include "Application/Actions/TpDisplayEditorsAction.h"
#include "Application/Actions/TpEditTextLayerAction.h"
#include "Application/Actions/TpFlipAction.h"
#include "Application/Actions/TpFlipBrushAction.h"
#include "Application/Actions/TpFloodFillAction.h"
#include "Application/Actions/TpGrowCanvasAction.h"
#include "Application/Actions/TpImageColorAction.h"
#include "Application/Actions/TpImageSizeAction.h"
#include "Application/Actions/TpLassoAction.h"
#include "Application/Actions/TpLastBrushAction.h"
#include "Application/Actions/TpLayerKeyActions.h"
#include "Application/Actions/TpLayerTransparencyAction.h"
#include "Application/Actions/TpNubAction.h"
#include "Application/Actions/TpPanZoomAction.h"
#include "Application/Actions/TpRenameLayerAction.h"
#include "Application/Actions/TpRotateAction.h"
#include "Application/Actions/TpScrollAction.h"
#include "Application/Actions/TpSelectAction.h"
#include "Application/Actions/TpTransformLayerAction.h"
#include "Application/Actions/TpWarpAction.h"
#include "Application/Actions/TpZoomToFitAction.h"

void registerCommandCatalogue(ktActionRegistry& registry) {
    // A plain pair of pointers: the names are string literals, which live as long as the program,
    // so an entry owns nothing and needs no clean-up.
    struct Entry {
        const char* name;
        ktActionFactory factory;
    };
    // The name is the key the factory is filed under, so changing it changes what the action is
    // found by; CanvasSize, Copy and Crop, for instance, match their class's getName. A key need
    // not follow the class name: TpFlipAction is filed as FlipCanvas, TpRotateAction as
    // RotateCanvas, while TpWarpAction keeps its prefix. makeCatalogueAction is instantiated for
    // each class and its address serves as the factory, so no action object is built while the
    // table is set up.
    static const Entry entries[] = {
        {"ActualSize", &makeCatalogueAction<TpActualSizeAction>},
        {"ZoomToFit", &makeCatalogueAction<TpZoomToFitAction>},
        {"Nub", &makeCatalogueAction<TpNubAction>},
        {"DisplayEditors", &makeCatalogueAction<TpDisplayEditorsAction>},
        {"CanvasSize", &makeCatalogueAction<TpCanvasSizeAction>},
        {"CanvasFrame", &makeCatalogueAction<TpCanvasFrameAction>},
        {"ImageSize", &makeCatalogueAction<TpImageSizeAction>},
        {"GrowCanvas", &makeCatalogueAction<TpGrowCanvasAction>},
        {"FlipCanvas", &makeCatalogueAction<TpFlipAction>},
        {"RotateCanvas", &makeCatalogueAction<TpRotateAction>},
        {"ImageColor", &makeCatalogueAction<TpImageColorAction>},
        {"LayerTransparency", &makeCatalogueAction<TpLayerTransparencyAction>},
        {"NewLayer", &makeCatalogueAction<TpNewLayerAction>},
        {"MergeLayerDown", &makeCatalogueAction<TpMergeLayerDownAction>},
        {"RenameLayer", &makeCatalogueAction<TpRenameLayerAction>},
        {"EditTextLayer", &makeCatalogueAction<TpEditTextLayerAction>},
        {"ChangeBrush", &makeCatalogueAction<TpChangeBrushAction>},
        {"LastBrush", &makeCatalogueAction<TpLastBrushAction>},
        {"FlipBrush", &makeCatalogueAction<TpFlipBrushAction>},
        {"ChangeColor", &makeCatalogueAction<TpChangeColorAction>},
        {"Copy", &makeCatalogueAction<TpCopyAction>},
        {"Cut", &makeCatalogueAction<TpCutAction>},
        {"Clear", &makeCatalogueAction<TpClearAction>},
        {"FloodFill", &makeCatalogueAction<TpFloodFillAction>},
        {"BrushResize", &makeCatalogueAction<TpBrushResizeAction>},
        {"PanZoom", &makeCatalogueAction<TpPanZoomAction>},
        {"TransformLayer", &makeCatalogueAction<TpTransformLayerAction>},
        {"TpWarpAction", &makeCatalogueAction<TpWarpAction>},
        {"Select", &makeCatalogueAction<TpSelectAction>},
        {"Lasso", &makeCatalogueAction<TpLassoAction>},
        {"Crop", &makeCatalogueAction<TpCropAction>},
        {"Scroll", &makeCatalogueAction<TpScrollAction>},
    };
    // Rows are registered in table order. The result is dropped, so a refused entry does not keep
    // the later ones from being registered.
    for (const Entry& entry : entries)
        (void)registry.registerFactory(entry.name, entry.factory);
}
