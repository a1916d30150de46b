/*
 * Owns the one hook table, built on the first call, so filling and reading reach the same object.
 */
#include "Application/Shell/TpShellHooks.h"

TpShellHooks& shellHooks() {
    static TpShellHooks hooks;
    return hooks;
}
