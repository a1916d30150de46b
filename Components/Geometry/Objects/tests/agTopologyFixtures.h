#pragma once

#include "Components/Geometry/Kernel/agKernel.h"

#include <array>

/// Small boundary representations for the topology tests: unit squares of
/// the plane z = 0 as faces on bilinear surfaces, their four straight
/// trimming edges counter-clockwise (bottom, right, top, left), each with
/// its own 3-D line on [0, 1]; two such faces side by side can share their
/// common edge as twins.

namespace agobjtest {

struct SquareFace {
    AG_FACE* face;
    std::array<AG_TEDGE*, 4> edges; // bottom, right, top, left
};

/// The face over [x0, x0 + 1] x [0, 1] of z = 0; its parameters run over
/// [0, 1] x [0, 1]. clockwise reverses the loop.
SquareFace squareFace(double x0, bool clockwise = false);

/// Makes b's left edge the twin of a's right edge: the left edge gives up
/// its own 3-D curve and runs against a's, on the parameter domain [-1, 0].
void shareEdge(SquareFace& a, SquareFace& b);

/// A shell of the given faces (in order), owning them.
AG_SHELL* shellOf(std::initializer_list<AG_FACE*> faces);

} // namespace agobjtest
