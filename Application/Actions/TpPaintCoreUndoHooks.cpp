#include "Application/Actions/TpPaintCoreUndoHooks.h"

TpPaintCoreUndoHooks& paintCoreUndoHooks() {
    static TpPaintCoreUndoHooks hooks;
    return hooks;
}
