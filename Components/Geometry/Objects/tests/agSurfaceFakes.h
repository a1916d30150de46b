#pragma once

#include "Components/Geometry/Kernel/agKernel.h"

#include <vector>

/// Stand-ins for the surface algorithms' service entries, written from
/// their contracts for the tests of the surface classes: node and surface
/// allocation, copies, boxes of the control points, patch evaluation by a
/// plain tensor de Boor (with the rational quotient rule), rational
/// conversions, full knot insertion by Boehm's rule, trimming to a
/// parameter rectangle, Bezier patch extraction and a sampled point-on
/// solver. They work on a flat copy of the surface (full knot vectors and
/// the control net, u fastest) and rebuild the node grid.

namespace agobjtest {

/// A surface as plain arrays: full knot vectors of nu + 2 mu - 1 and
/// nv + 2 mv - 1 values and the (nu + mu) x (nv + mv) control net, u
/// fastest, width values per point (dim, plus the weight when rational).
struct FlatSurface {
    int dim = 3, mu = 1, mv = 1, nu = 1, nv = 1;
    int ratu = 0, ratv = 0, formu = 0, formv = 0, poleu = 0, polev = 0, stype = 0;
    std::vector<double> uk, vk, P;
    int width() const { return dim + (ratu != 0 || ratv != 0 ? 1 : 0); }
};

/// A new surface with its node grid: equal neighbouring knots share one
/// value, nodes before node0 carry knots only.
AG_SURFACE* buildSurface(const FlatSurface& f);
FlatSurface flatten(const AG_SURFACE* srf);

/// Installs the fakes into the service table.
void installSurfaceFakes();
/// What the environment installs: the fakes here; a build of these tests
/// against the real surface algorithms supplies its own definition.
void installTestServices();

/// The plain tensor de Boor of the tests: S and its partials to total
/// order k, ordered by total order then v-derivative count, at (u, v) in
/// the given patch (column and row of its lower-left node in the net).
std::vector<std::vector<double>> deBoor(const FlatSurface& f, double u, double v, int k,
                                        int uSpan = -1, int vSpan = -1);

} // namespace agobjtest
