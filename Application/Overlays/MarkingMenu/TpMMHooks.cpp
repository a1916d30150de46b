/*
 * Keeps the single hook table, created with null entries on first use.
 */
#include "Application/Overlays/MarkingMenu/TpMMHooks.h"

TpMMHooks& markingMenuHooks() {
    static TpMMHooks hooks;
    return hooks;
}
