#pragma once

#include "Application/Actions/TpWarpMesh.h"

#include "Components/Base/Utility/ktReferenceCount.h"
#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>

class TpWarpContext;

/// The warp tool's state at one step of a warp: the current layer, the box
/// and image being warped and the mesh. The steps before and after a warp
/// change are shared by the undo command and the warp tool.
/// Ownership: reference counted (every command and the tool that keep it
/// hold one reference). Threads: UI thread.
class TpWarpCommandState : public kt::ReferenceCount {
public:
    TpWarpCommandState();
    ~TpWarpCommandState() override;

    /// Takes the context's state and the current layer's position; false
    /// when the mesh could not be copied.
    bool capture(const TpWarpContext& context);
    /// Makes the layer current again and gives the context the state back.
    bool restore(TpWarpContext& context) const;

    int32_t layerPosition() const { return layerPosition_; }
    const ImageBox& box() const { return box_; }
    ilImage* image() const { return image_.get(); }
    const TpWarpMesh& mesh() const { return mesh_; }

private:
    int32_t layerPosition_ = 0;
    TpWarpMesh mesh_;
    ilImageRef image_;
    ImageBox box_;
};
