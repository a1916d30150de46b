#pragma once

#include "Components/PaintCore/Memory/ktQuad.h"

/// Answers, for a point inside a four-corner quad, where it lies in the unit
/// square the quad is an image of: c0 stands for (0, 0), c1 for (0, 1), c2
/// for (1, 1) and c3 for (1, 0). The first coordinate runs from the edge
/// c0-c1 to the edge c3-c2, the second from c0-c3 to c1-c2. With corners in
/// the order of ktQuad::boundingQuad (top-left, bottom-left, bottom-right,
/// top-right, y growing downward) these are the horizontal and vertical
/// fractions.
///
/// Two models: CornerWarpSolver inverts the bilinear (corner-pin) map,
/// PerspectiveWarpSolver the projective map. Both carry the image size as
/// scale factors and an exponent per axis for mapScaled.
/// Threads: a value after construction; map is const.
class QuadSolver {
public:
    QuadSolver(float imageW, float imageH, double exponentX, double exponentY, const ktQuad& quad);
    virtual ~QuadSolver();

    /// Replaces (x, y) by its unit-square position; false, leaving them as
    /// they were, when the point has no solution.
    virtual bool map(float& x, float& y) const = 0;

    /// The source point in pixels of an output point: the unit-square
    /// position, each coordinate raised to its exponent (when not 1) and
    /// multiplied by the image size. False when the point lies outside the
    /// quad (no solution, or a position outside the unit square).
    bool mapScaled(float& x, float& y) const;

    ktQuad corners;
    float scaleX;
    float scaleY;
    double exponentX;
    double exponentY;
};

/// Corner-pin model: solves P = (1-p)(1-q) c0 + (1-p) q c1 + p q c2 + p (1-q)
/// c3 for (p, q), in single precision.
class CornerWarpSolver : public QuadSolver {
public:
    CornerWarpSolver(float imageW, float imageH, double exponentX, double exponentY,
                     const ktQuad& quad);
    bool map(float& x, float& y) const override;
};

/// Projective model: the inverse of the square-to-quad map that takes (0, 0),
/// (1, 0), (1, 1), (0, 1) of (s, t) to c0, c1, c2, c3, kept as nine
/// coefficients. Its map always answers true: a point on the line where the
/// projective denominator vanishes is held at a denominator of +-0.0001, and
/// a coordinate beyond the scale, or below minus half of it, comes out as
/// the scale + 1.
class PerspectiveWarpSolver : public QuadSolver {
public:
    PerspectiveWarpSolver(float imageW, float imageH, double exponentX, double exponentY,
                          const ktQuad& quad);
    bool map(float& x, float& y) const override;
    /// Computes m from the corners; the constructor runs it.
    void computeCoefficients();

    float m[9] = {};
};
