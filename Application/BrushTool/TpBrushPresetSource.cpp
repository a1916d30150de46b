/*
 * Keeps one unowned global pointer; the source must stay alive until it is replaced or removed.
 */
#include "Application/BrushTool/TpBrushPresetSource.h"

namespace {

TpBrushPresetSource* gInstalledPresetSource = nullptr;

} // namespace

TpBrushPresetSource* brushPresetSource() {
    return gInstalledPresetSource;
}

void installBrushPresetSource(TpBrushPresetSource* source) {
    gInstalledPresetSource = source;
}
