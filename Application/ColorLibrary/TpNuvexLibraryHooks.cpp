/*
 * Keeps the one shared hook table, created with empty entries on first call.
 */
#include "Application/ColorLibrary/TpNuvexLibraryHooks.h"

TpNuvexLibraryHooks& nuvexLibraryHooks() {
    static TpNuvexLibraryHooks hooks;
    return hooks;
}
