#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

#include <cmath>

// Small helpers over the node grid of an AG_SURFACE shared by the surface
// algorithms. Not for use outside this library.

namespace agalg {

/// Values per control point: dim, plus the weight when rational.
inline int srfWidth(const AG_SURFACE* s) {
    return s->dim + (s->ratu != 0 || s->ratv != 0 ? 1 : 0);
}

inline bool srfRational(const AG_SURFACE* s) {
    return s->ratu != 0 || s->ratv != 0;
}

/// Coordinates stored multiplied by the weight.
inline bool srfHomogeneous(const AG_SURFACE* s) {
    return s->ratu == AG_RAT_HOMOGENEOUS || s->ratv == AG_RAT_HOMOGENEOUS;
}

/// A surface record that the algorithms can walk: the class id, positive
/// sizes and both end nodes with their knots.
inline bool srfUsable(const AG_SURFACE* s) {
    return s != nullptr && s->id == AG_SURFACE_ID && s->dim >= 1 && s->mu >= 1 && s->mv >= 1 &&
           s->nu >= 1 && s->nv >= 1 && s->node0 != nullptr && s->noden != nullptr &&
           s->node0->u != nullptr && s->node0->v != nullptr && s->noden->u != nullptr &&
           s->noden->v != nullptr;
}

inline AG_SNODE* stepU(AG_SNODE* nd, int count) {
    for (; count > 0 && nd != nullptr; --count)
        nd = nd->unext;
    for (; count < 0 && nd != nullptr; ++count)
        nd = nd->uprev;
    return nd;
}

inline AG_SNODE* stepV(AG_SNODE* nd, int count) {
    for (; count > 0 && nd != nullptr; --count)
        nd = nd->vnext;
    for (; count < 0 && nd != nullptr; ++count)
        nd = nd->vprev;
    return nd;
}

/// The grid's corner node (first column, first row).
inline AG_SNODE* srfCorner(const AG_SURFACE* s) {
    AG_SNODE* nd = s->node0;
    while (nd != nullptr && nd->uprev != nullptr)
        nd = nd->uprev;
    while (nd != nullptr && nd->vprev != nullptr)
        nd = nd->vprev;
    return nd;
}

/// The first node of the top row of control points (column of node0).
inline AG_SNODE* srfTopLeft(const AG_SURFACE* s) {
    AG_SNODE* nd = s->node0;
    while (nd != nullptr && nd->vnext != nullptr)
        nd = nd->vnext;
    return nd;
}

/// The last node of node0's row.
inline AG_SNODE* srfBottomRight(const AG_SURFACE* s) {
    AG_SNODE* nd = s->node0;
    while (nd != nullptr && nd->unext != nullptr)
        nd = nd->unext;
    return nd;
}

inline bool finite2(double u, double v) {
    return std::isfinite(u) && std::isfinite(v);
}

/// The Euclidean point of a stored control point into out (dim values).
inline void srfEuclid(const AG_SURFACE* s, const double* Pw, double* out) {
    const int dim = s->dim;
    if (srfHomogeneous(s) && Pw[dim] != 0.0) {
        for (int k = 0; k < dim; ++k)
            out[k] = Pw[k] / Pw[dim];
    } else {
        for (int k = 0; k < dim; ++k)
            out[k] = Pw[k];
    }
}

} // namespace agalg

namespace agalg {

/// One parameter direction of a surface seen generically: U true for u
/// (lines of the direction are rows walked along unext, knots in ->u),
/// false for v.
template <bool U> struct SrfDir {
    static AG_SNODE*& next(AG_SNODE* n) { return U ? n->unext : n->vnext; }
    static AG_SNODE*& prev(AG_SNODE* n) { return U ? n->uprev : n->vprev; }
    /// Across the direction: to the next line.
    static AG_SNODE*& across(AG_SNODE* n) { return U ? n->vnext : n->unext; }
    static AG_SNODE*& acrossPrev(AG_SNODE* n) { return U ? n->vprev : n->uprev; }
    static double*& knot(AG_SNODE* n) { return U ? n->u : n->v; }
    static int& deg(AG_SURFACE* s) { return U ? s->mu : s->mv; }
    static int& spans(AG_SURFACE* s) { return U ? s->nu : s->nv; }
    static int& rat(AG_SURFACE* s) { return U ? s->ratu : s->ratv; }
    static int& form(AG_SURFACE* s) { return U ? s->formu : s->formv; }
    static int& pole(AG_SURFACE* s) { return U ? s->poleu : s->polev; }
    static double lo(const AG_SURFACE* s) { return U ? *s->node0->u : *s->node0->v; }
    static double hi(const AG_SURFACE* s) { return U ? *s->noden->u : *s->noden->v; }
};

/// Rational storage kind of a surface: 0 polynomial, 1 plain coordinates
/// with a weight, -1 homogeneous.
inline int srfRatKind(const AG_SURFACE* s) {
    return srfHomogeneous(s) ? -1 : (srfRational(s) ? 1 : 0);
}

/// a = (1 - alpha) a + alpha b over a control point; plain rational points
/// are blended in homogeneous space (weights first), homogeneous ones
/// weight included.
inline void srfBlend(double* a, const double* b, double alpha, int dim, int kind) {
    if (kind == 1) {
        const double wa = a[dim], wb = b[dim];
        const double w = (1.0 - alpha) * wa + alpha * wb;
        const double al = w != 0.0 ? alpha * wb / w : alpha;
        for (int g = 0; g < dim; ++g)
            a[g] = (1.0 - al) * a[g] + al * b[g];
        a[dim] = w;
        return;
    }
    const int n = kind == -1 ? dim + 1 : dim;
    for (int g = 0; g < n; ++g)
        a[g] = (1.0 - alpha) * a[g] + alpha * b[g];
}

} // namespace agalg
