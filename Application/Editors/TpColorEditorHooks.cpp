/*
 * Holds the one hook table, built on the first call.
 */
#include "Application/Editors/TpColorEditorHooks.h"

TpColorEditorHooks& colorEditorHooks() {
    static TpColorEditorHooks hooks;
    return hooks;
}
