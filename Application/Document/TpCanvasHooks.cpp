#include "Application/Document/TpCanvasHooks.h"

TpPenReceivers& penReceivers() {
    static TpPenReceivers receivers;
    return receivers;
}

TpCanvasHooks& canvasHooks() {
    static TpCanvasHooks hooks;
    return hooks;
}
