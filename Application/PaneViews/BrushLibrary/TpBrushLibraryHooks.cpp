/*
 * Holds the one hook table, created empty on first use.
 */
#include "Application/PaneViews/BrushLibrary/TpBrushLibraryHooks.h"

TpBrushLibraryHooks& brushLibraryHooks() {
    static TpBrushLibraryHooks hooks;
    return hooks;
}
