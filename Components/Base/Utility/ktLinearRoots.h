#pragma once

#include "Components/Base/Utility/ktLinearLine.h"

/// Closed-form root finding of the linear maths: a quadratic solver careful
/// about vanishing coefficients and cancellation, the meeting of a line with
/// a circle, and the function-object interface handed to numerical solvers.
/// The library has no iterative solver.
/// Threads: pure functions; any thread.
namespace ktLinear {

/// The interface of a function handed to a numerical solver. Nothing in the
/// framework derives from it yet.
class evalFunction {
public:
    virtual ~evalFunction() = default;
    /// The value of the function at x.
    virtual double evaluate(double x) const = 0;
};

/// The real roots of a t^2 + b t + c = 0 written to roots: answers 0, 1 or 2.
/// Two roots come in ascending order; a double root is written twice (count
/// 2). |a| below `distanceTolerance` solves the linear equation (one root,
/// or none when b vanishes too). The smaller root in magnitude is formed as
/// c / (a r) from the larger one r, so no precision is lost to cancellation.
int solveQuadratic(double a, double b, double c, double roots[2]);

/// Where the line meets the circle of radius r centred at the plane's origin
/// in that plane, as line parameters written ascending to params; answers 0,
/// 1 (tangent: roots closer than `distanceTolerance`) or 2. Only the
/// components across the circle's axis count, so these are the parameters
/// where the line meets the cylinder of radius r about the axis; a line
/// parallel to the axis answers 0.
int intersectLineCircle(const Line3d& line, const Plane3d& circle, double r, double params[2]);

} // namespace ktLinear
