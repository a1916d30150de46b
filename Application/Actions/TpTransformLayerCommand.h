#pragma once

#include "Application/Actions/TpAffineMatrix.h"

#include "Components/Base/Utility/ktUndoCommand.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>

/// One step of the layer-transform tool: the matrices and values the tool
/// needs to redo and undo it, kept for the current layer of the moment the
/// command is made. The tool reads them back when the command runs; without
/// the tool the command only marks the document modified. Building the
/// command marks the document modified too.
/// Ownership: the group it is built in; it keeps a reference to its image.
/// Threads: UI thread.
class TpTransformLayerCommand : public ktUndo::Command {
public:
    /// A transform step: the old matrix with its pair of values, the new
    /// one with its pair.
    TpTransformLayerCommand(ktUndo::Group* group, const char* name, const TpAffineMatrix& oldMatrix,
                            float a, float b, const TpAffineMatrix& newMatrix, float c, float d);
    /// An image-mode step: one matrix, kept as old and new; the old pair is
    /// (a, b), the new pair (a, a); (e, f) are kept as the two more values.
    TpTransformLayerCommand(ktUndo::Group* group, const char* name, const TpAffineMatrix& matrix,
                            float a, float b, float e, float f);
    ~TpTransformLayerCommand() override;

    bool doIt() override;
    bool undoIt() override;

    /// Holds the image (null: none) with its place.
    void setImage(ilImage* image, float x, float y);
    /// The image with its place; false (and the arguments untouched) when
    /// there is none.
    bool getImage(ilImageRef& image, float& x, float& y) const;

    int32_t layerPosition() const { return layerPosition_; }
    const TpAffineMatrix& oldMatrix() const { return oldMatrix_; }
    const TpAffineMatrix& newMatrix() const { return newMatrix_; }
    float oldPair(int i) const { return oldPair_[i]; }
    float newPair(int i) const { return newPair_[i]; }
    bool imageMode() const { return imageMode_; }
    float extra(int i) const { return extra_[i]; }

private:
    /// Lets the tool (when there is one) take the step.
    bool step(bool (*tool)(TpTransformLayerCommand&));

    int32_t layerPosition_;
    TpAffineMatrix oldMatrix_;
    float oldPair_[2];
    TpAffineMatrix newMatrix_;
    float newPair_[2];
    bool imageMode_;
    float extra_[2];
    ilImageRef image_;
    float imageX_ = 0.0f;
    float imageY_ = 0.0f;
};
