#include "Application/Actions/TpActionHooks.h"

TpActionHooks& actionHooks() {
    static TpActionHooks hooks;
    return hooks;
}
