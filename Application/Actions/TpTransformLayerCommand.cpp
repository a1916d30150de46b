/*
 * Keeps the data of one layer transform and leaves the work to two hooks, one for redo and one for
 * undo. The hooks receive the command itself and read the values back through its accessors.
 */
#include "Application/Actions/TpTransformLayerCommand.h"

#include "Application/Actions/TpActionHooks.h"

#include "Components/PaintCore/Manager/PaintManager.h"

namespace {

void markTransformedDocumentModified() {
    if (actionHooks().setDocumentModified)
        actionHooks().setDocumentModified(true);
}

// Read once, while the command is being built, so a later change of current layer does not alter
// the stored position.
int32_t currentLayerPosition() {
    return thePaintManager().getCurrentLayerIndex(PaintManager::kCurrent);
}

} // namespace

TpTransformLayerCommand::TpTransformLayerCommand(ktUndo::Group* group, const char* name,
                                                 const TpAffineMatrix& oldMatrix, float a, float b,
                                                 const TpAffineMatrix& newMatrix, float c, float d)
    : ktUndo::Command(group, name), layerPosition_(currentLayerPosition()),
      oldMatrix_(oldMatrix), oldPair_{a, b}, newMatrix_(newMatrix), newPair_{c, d},
      imageMode_(false), extra_{0.0f, 0.0f} {
    markTransformedDocumentModified();
}

// The matrix is the same before and after, so imageMode_ is what tells the tool to treat this step
// differently. The image is not a parameter here; setImage supplies it separately.
TpTransformLayerCommand::TpTransformLayerCommand(ktUndo::Group* group, const char* name,
                                                 const TpAffineMatrix& matrix, float a, float b,
                                                 float e, float f)
    : ktUndo::Command(group, name), layerPosition_(currentLayerPosition()),
      oldMatrix_(matrix), oldPair_{a, b}, newMatrix_(matrix), newPair_{a, a},
      imageMode_(true), extra_{e, f} {
    markTransformedDocumentModified();
}

TpTransformLayerCommand::~TpTransformLayerCommand() = default;

// A later call replaces the held image and its place; after a null image getImage returns false.
void TpTransformLayerCommand::setImage(ilImage* image, float x, float y) {
    image_ = ilImageRef(image);
    imageX_ = x;
    imageY_ = y;
}

bool TpTransformLayerCommand::getImage(ilImageRef& image, float& x, float& y) const {
    if (!image_)
        return false;
    image = image_;
    x = imageX_;
    y = imageY_;
    return true;
}

// The hook's result is dropped on purpose of the cast, so the step reports success even if the
// hook is unset or returns false.
bool TpTransformLayerCommand::step(bool (*tool)(TpTransformLayerCommand&)) {
    if (tool)
        (void)tool(*this);
    markTransformedDocumentModified();
    return true;
}

bool TpTransformLayerCommand::doIt() {
    return step(actionHooks().redoLayerTransform);
}

bool TpTransformLayerCommand::undoIt() {
    return step(actionHooks().undoLayerTransform);
}
