#pragma once

#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"

// Helpers shared by the paint manager's source files.
namespace managerpriv {

/// Gives the layer copy-on-write copies of its images: a copy of the
/// stack (an undo record's) shares the image objects, so an edit that
/// turns or mirrors pixels in place must not reach the kept ones.
void detachLayerImages(Layer* layer);

/// Ends the stack's proxy mode when it is in one.
inline void endStackProxy(LayerStack* stack) {
    if (stack)
        stack->endRunningProxy();
}

/// Fills the shape records' table from the shape layers, answering
/// shape lookups from the manager; a manager that goes empties it again.
void installShapeRecordHooks(PaintManager* manager);
void uninstallShapeRecordHooks(PaintManager* manager);

} // namespace managerpriv

class PaintManager::ModeBracket {
public:
    explicit ModeBracket(PaintManager& manager)
        : manager_(manager), blur_(manager.blurMode), sharpen_(manager.sharpenMode) {
        if (manager_.blurMode)
            manager_.setBlurMode(false, true);
        if (manager_.sharpenMode)
            manager_.setSharpenMode(false, true);
    }
    ~ModeBracket() {
        manager_.setSharpenMode(sharpen_, true);
        manager_.setBlurMode(blur_, true);
    }
    ModeBracket(const ModeBracket&) = delete;
    ModeBracket& operator=(const ModeBracket&) = delete;

private:
    PaintManager& manager_;
    bool blur_;
    bool sharpen_;
};
