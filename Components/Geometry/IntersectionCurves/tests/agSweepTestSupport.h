#pragma once

#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Objects/agObjectRecords.h"

#include <array>
#include <random>
#include <vector>

/// Analytic surfaces as exact B-splines placed by rigid motions, and the
/// checks of analytic intersection results: samples of every result
/// curve against both surfaces' closed forms, and a brute-force reference
/// (sign changes of one surface's implicit distance along iso lines of the
/// other, refined by bisection) that the result curves must cover.

namespace agsweeptest {

using Pt = std::array<double, 3>;

/// x -> R x + t.
struct Rigid {
    double R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double t[3] = {0, 0, 0};
};
Rigid randomRigid(std::mt19937& rng, double shift);
/// a then b.
Rigid compose(const Rigid& a, const Rigid& b);
/// Rotation taking z to the unit direction d, then a shift to p.
Rigid placeAxis(const Pt& d, const Pt& p);
Pt movePt(const Rigid& m, const Pt& p);
Pt moveDir(const Rigid& m, const Pt& d);
void transform(AG_SURFACE* srf, const Rigid& m);

/// Pieces about the z axis, moved by m: a cylinder of radius r from z0 to
/// z1, a cone with radius r0 at z0 and r1 at z1, a sphere of radius R at
/// the origin, a rectangle [x0, x1] x [y0, y1] at z = 0 (type 1), and a
/// planar quadrilateral of four corners (type 21).
AG_SURFACE* cylinder(double r, double z0, double z1, const Rigid& m);
AG_SURFACE* cone(double r0, double z0, double r1, double z1, const Rigid& m);
AG_SURFACE* sphere(double R, const Rigid& m);
AG_SURFACE* rectangle(double x0, double x1, double y0, double y1, const Rigid& m);
AG_SURFACE* quad(const Pt& p00, const Pt& p10, const Pt& p01, const Pt& p11, int stype);
/// A torus of major radius a and minor radius b about z, moved by m.
AG_SURFACE* torus(double a, double b, const Rigid& m);
void freeSrf(AG_SURFACE*& srf);

/// Distance of P from the (unbounded) analytic surface, by its analytic
/// description; NaN without one.
double implicitDist(AG_SURFACE* srf, const Pt& P);
/// P on the bounded surface piece within tol.
bool onPiece(AG_SURFACE* srf, const Pt& P, double tol);

/// count points along every B-spline of every curve of the list.
std::vector<Pt> curveSamples(AG_CRVS_LIST* list, int count);
/// Number of B-splines in the list's curves, and how many are straight
/// (degree 1, or every control point on the chord).
int splineCount(AG_CRVS_LIST* list);
int lineCount(AG_CRVS_LIST* list);
std::vector<Pt> points(void* cpList);
int curveCount(AG_CRVS_LIST* list);

/// Points on A (iso lines of A, n per direction) where B's implicit
/// distance changes sign, refined onto both and kept when on B's piece.
std::vector<Pt> bruteForce(AG_SURFACE* A, AG_SURFACE* B, int n);
/// Distance from each of Ps (in order) to the curves: the nearest of dense
/// samples of each curve, refined by a golden-section search. Each curve is
/// sampled once for all the points.
std::vector<double> distToCurves(const std::vector<Pt>& Ps, AG_CRVS_LIST* list);

/// A header over A and B with fitting tolerance ftol; freed with free.
AG_XSS_3D_HEADER* header(AG_SURFACE* A, AG_SURFACE* B, double ftol);
void freeHeader(AG_XSS_3D_HEADER*& h);
/// The header's three lists are empty.
bool untouched(AG_XSS_3D_HEADER* h);

} // namespace agsweeptest
