#pragma once

#include "Components/Base/Utility/ktDynArray.h"

/// The mesh of a warp in progress as a warp step keeps it: the four mesh
/// arrays, the one more array and the settings record of the warp tool's
/// context, as flat lists of floats whose layout the warp tool defines.
/// A plain value.
struct TpWarpMesh {
    ktDynArrayOf<float> meshes[4];
    ktDynArrayOf<float> extra;
    ktDynArrayOf<float> settings;
};
