#pragma once

#include "Components/PaintCore/Memory/ImageBox.h"

struct TpWarpMesh;
class ilImage;

/// The working state of the warp tool that its undo steps capture and give
/// back: the box and image being warped and the mesh. The warp tool
/// implements it; the undo commands reach it through
/// `actionHooks().warpContext`.
/// Threads: UI thread.
class TpWarpContext {
public:
    virtual ImageBox box() const = 0;
    /// The image being warped (no reference for the caller), or null.
    virtual ilImage* image() const = 0;
    /// Copies the mesh into `out`; false when a copy could not be made.
    virtual bool copyMeshTo(TpWarpMesh& out) const = 0;
    /// Takes back a captured box, image and mesh.
    virtual void restore(const ImageBox& box, ilImage* image, const TpWarpMesh& mesh) = 0;

protected:
    ~TpWarpContext() = default;
};
