/*
 * Finds pairs of points, one on each of two analytic surfaces, joined by a line that is normal to
 * both; nearest and farthest points are of this kind. Curved surfaces are first reduced to a
 * skeleton: a sphere to its centre, a cylinder or cone to its axis, a torus to its centre circle.
 * The surface functions check lists and data, find the common normals of the skeletons, step along
 * them by the radii and append to both lists together, so equal positions belong together.
 * Surfaces count as unbounded. Many degenerate layouts, such as concentric spheres, return 0 with
 * status 0.
 */
#include "Components/Geometry/IntersectionCurves/agCritPoints.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agTrigPolyRoots.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"

#include <cmath>
#include <algorithm>
#include <initializer_list>

namespace {

double cpDot(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

bool cpFinite(const double* a, int n = 3) {
    for (int k = 0; k < n; ++k)
        if (!std::isfinite(a[k]))
            return false;
    return true;
}

// Fails for a zero or non-finite vector and then leaves out unwritten, so callers must test the
// result before using it.
bool cpUnit(const double* a, double* out) {
    if (!cpFinite(a))
        return false;
    const double n = std::sqrt(cpDot(a, a));
    if (!(n > 0.0))
        return false;
    for (int k = 0; k < 3; ++k)
        out[k] = a[k] / n;
    return true;
}

void cpAlong(const double* c, double s, const double* d, double* out) {
    for (int k = 0; k < 3; ++k)
        out[k] = c[k] + s * d[k];
}

// The list is changed only after the node exists, so running out of storage leaves this list as it
// was.
bool cpAppend(AG_CP_LIST* list, const double* P) {
    AG_CPOINT* nd = ag_cpoint_new(nullptr, list->cpn, 3);
    if (nd == nullptr)
        return false;
    for (int k = 0; k < 3; ++k)
        nd->P[k] = P[k];
    if (list->cp1 == nullptr)
        list->cp1 = nd;
    list->cpn = nd;
    list->n++;
    return true;
}

// Appends the pair (PA, PB); false (status raised) when storage ran out.
bool cpPair(AG_CP_LIST* la, AG_CP_LIST* lb, const double* PA, const double* PB, int* status) {
    if (cpAppend(la, PA) && cpAppend(lb, PB))
        return true;
    if (status != nullptr)
        *status = 1;
    return false;
}

// Callers ask for 1 plane, 2 cylinder, 3 cone, 4 sphere and 5 torus, and T must fit the code
// because the cast is unchecked. A surface of type 21 is accepted where a plane is asked for and
// read as plane data. A mismatch gives null, which the checks below refuse.
template <class T> const T* cpData(AG_SURFACE* srf, int type) {
    const int t = ag_srf_analytic_type(srf);
    if (t != type && !(type == 1 && t == 21))
        return nullptr;
    int st = 0;
    return static_cast<const T*>(ag_srf_analytic_data(srf, &st));
}

// The status is cleared even when the lists are then refused. Both must be three-dimensional
// because cpAppend writes three coordinates per point.
bool cpLists(AG_CP_LIST* la, AG_CP_LIST* lb, int* status) {
    if (status != nullptr)
        *status = 0;
    return la != nullptr && lb != nullptr && la->dim == 3 && lb->dim == 3;
}

bool cpSphereOk(const AG_SPHERE_DATA* s) {
    return s != nullptr && cpFinite(s->centre) && std::isfinite(s->radius) && s->radius > 0.0;
}

bool cpCylOk(const AG_CYLINDER_DATA* c, double* a) {
    return c != nullptr && cpFinite(c->C0) && cpUnit(c->axis, a) && std::isfinite(c->radius) &&
           c->radius > 0.0;
}

// The tube must be thinner than the centre circle, so a torus that meets itself is refused.
// Testing that major is finite covers minor too, since minor is smaller.
bool cpTorusOk(const AG_TORUS_DATA* t, double* a) {
    return t != nullptr && cpFinite(t->centre) && cpUnit(t->axis, a) && t->minor > 0.0 &&
           t->minor < t->major && std::isfinite(t->major);
}

bool cpPlaneOk(const AG_PLANE_DATA* p, double* n) {
    return p != nullptr && cpFinite(p->origin) && cpUnit(p->normal, n);
}

// The pairs (X + sA rA d, Y + sB rB d): with outerFirst the signs (sA, sB)
// run (+,+), (+,-), (-,+), (-,-), else (+,+), (-,+), (+,-), (-,-).
int cpFourPairs(const double* X, double rA, const double* Y, double rB, const double* d,
                bool outerFirst, AG_CP_LIST* la, AG_CP_LIST* lb, int* status) {
    static const int kOrderAB[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    static const int kOrderBA[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    // A count below four tells the caller that storage ran out; callers that loop over several
    // normals stop on it.
    int made = 0;
    for (const auto& s : outerFirst ? kOrderAB : kOrderBA) {
        double PA[3], PB[3];
        cpAlong(X, s[0] * rA, d, PA);
        cpAlong(Y, s[1] * rB, d, PB);
        if (!cpPair(la, lb, PA, PB, status))
            return made;
        ++made;
    }
    return made;
}

void cpSub(const double* a, const double* b, double* out) {
    for (int k = 0; k < 3; ++k)
        out[k] = a[k] - b[k];
}

void cpCross(const double* a, const double* b, double* out) {
    ag_v_cross(a, b, out);
}

double cpLen(const double* a) {
    return std::sqrt(cpDot(a, a));
}

// A cone seen from its apex p along the unit axis a towards the larger end,
// with its half-angle's sine, tangent and cotangent.
struct CpCone {
    double p[3];
    double a[3];
    // These come from the same right triangle of apex, large end centre and rim; secA is the slant
    // length over the axial length.
    double sinA, tanA, cotA, secA;
};

bool cpConeOk(const AG_CONE_DATA* k, CpCone* out) {
    if (k == nullptr || !cpFinite(k->C0) || !cpFinite(k->C1) || !std::isfinite(k->r0) ||
        !std::isfinite(k->r1) || !std::isfinite(k->height) || !(k->height > 0.0) || k->r0 < 0.0)
        return false;
    // The ends are swapped if needed so that the axis runs from the small end to the large one,
    // whichever way the record stores them.
    const bool flip = k->r0 > k->r1;
    const double* c0 = flip ? k->C1 : k->C0;
    const double* c1 = flip ? k->C0 : k->C1;
    const double r0 = flip ? k->r1 : k->r0, r1 = flip ? k->r0 : k->r1, h = k->height;
    double axis[3];
    cpSub(c1, c0, axis);
    // Radii that are nearly equal are refused, because the apex would move off towards infinity
    // and the division by r1 - r0 below would lose its meaning.
    if (!cpUnit(axis, out->a) || !(r1 - r0 > ag_eps * r1))
        return false;
    // D: apex to the large end's centre.
    const double D = r0 < ag_eps ? h : r1 * h / (r1 - r0);
    // A pointed small end is itself the apex. Otherwise similar triangles put the apex D behind
    // the large end: r0 = 1, r1 = 3 and h = 4 give D = 6, which is 2 behind the small end.
    if (r0 < ag_eps)
        ag_v_copy(c0, out->p, 3);
    else
        cpAlong(c1, -D, out->a, out->p);
    // With D = 4 and r1 = 3 the slant is 5, so sinA = 0.6, tanA = 0.75, cotA = 4/3 and secA =
    // 1.25.
    const double slant = std::sqrt(D * D + r1 * r1);
    out->sinA = r1 / slant;
    out->tanA = r1 / D;
    out->cotA = D / r1;
    out->secA = slant / D;
    return std::isfinite(out->cotA) && std::isfinite(out->tanA);
}

// Whether the line from X to Y runs along the unit direction t. The axis
// points and the common normal directions are found separately, and every
// combination of them is tried; a combination whose points happen to lie
// on both surfaces but are not joined along t is no stationary pair.
bool cpJoinedAlong(const double* X, const double* Y, const double* t) {
    double xy[3], x[3];
    cpSub(Y, X, xy);
    cpCross(xy, t, x);
    // The cross product measures how far Y lies off the line through X, and the limit grows with
    // the distance between them. Coinciding points give zero and so pass with any direction.
    return cpLen(x) <= 1e-7 * (1.0 + cpLen(xy));
}

// Cone frame (e1, e2, a) at the apex: world from local and back.
struct CpFrame {
    // The axis is stored in e3, so a local z is the height above the apex and local x and y
    // measure the offset from the axis.
    double o[3], e1[3], e2[3], e3[3];
};

bool cpFrameOf(const double* origin, const double* axis, CpFrame* f) {
    if (ag_v_frame3(axis, f->e3, f->e1, f->e2) == nullptr)
        return false;
    ag_v_copy(origin, f->o, 3);
    return true;
}

// Dividing by scale lets a caller work in units of a radius; cpToWorld takes the same scale to
// undo it. Directions use the variants without origin or scale.
void cpToLocal(const CpFrame& f, const double* X, double* out, double scale = 1.0) {
    double d[3];
    cpSub(X, f.o, d);
    const double x = cpDot(d, f.e1) / scale, y = cpDot(d, f.e2) / scale, z = cpDot(d, f.e3) / scale;
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

void cpDirToLocal(const CpFrame& f, const double* V, double* out) {
    const double x = cpDot(V, f.e1), y = cpDot(V, f.e2), z = cpDot(V, f.e3);
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// Each output component reads the whole of L, so out must not be the same array as L.
void cpToWorld(const CpFrame& f, const double* L, double* out, double scale = 1.0) {
    for (int k = 0; k < 3; ++k)
        out[k] = f.o[k] + scale * (L[0] * f.e1[k] + L[1] * f.e2[k] + L[2] * f.e3[k]);
}

void cpDirToWorld(const CpFrame& f, const double* L, double* out) {
    for (int k = 0; k < 3; ++k)
        out[k] = L[0] * f.e1[k] + L[1] * f.e2[k] + L[2] * f.e3[k];
}

// Clears tiny components left by the change of frame, so that a coefficient that should vanish
// does not enter the polynomials as noise.
void cpSnap(double* a) {
    ag_v_flush_zero(a, a, 3);
}

// P(cos t) + sin t Q(cos t), coefficients ascending; degree -1 for zero.
struct CpTrig {
    // Thirteen entries hold degrees up to 12. The largest expression built here, in
    // ag_crit_circle_pair, reaches degree 6 in P and 5 in Q. Degrees are nominal: leading
    // coefficients that happen to be zero are not trimmed.
    double P[13] = {};
    int dP = -1;
    double Q[13] = {};
    int dQ = -1;
};

// a0 + a1 cos t + b0 sin t.
CpTrig cpTrig(double a0, double a1, double b0) {
    CpTrig t;
    t.P[0] = a0;
    t.P[1] = a1;
    t.dP = 1;
    t.Q[0] = b0;
    t.dQ = 0;
    return t;
}

// A degree of -1 counts as the zero polynomial and adds nothing. Entries of out above the
// resulting degree are not written.
void cpPolyAdd(const double* A, int dA, double sa, const double* B, int dB, double sb, double* out,
               int* dOut) {
    const int d = std::max(dA, dB);
    for (int i = 0; i <= d; ++i)
        out[i] = (i <= dA ? sa * A[i] : 0.0) + (i <= dB ? sb * B[i] : 0.0);
    *dOut = d;
}

// The output is cleared before the inputs are read, so it must be a different array from both of
// them.
void cpPolyMul(const double* A, int dA, const double* B, int dB, double* out, int* dOut) {
    if (dA < 0 || dB < 0) {
        *dOut = -1;
        return;
    }
    for (int i = 0; i <= dA + dB; ++i)
        out[i] = 0.0;
    for (int i = 0; i <= dA; ++i)
        for (int j = 0; j <= dB; ++j)
            out[i + j] += A[i] * B[j];
    *dOut = dA + dB;
}

CpTrig cpTrigAdd(const CpTrig& x, const CpTrig& y, double sy = 1.0) {
    CpTrig r;
    cpPolyAdd(x.P, x.dP, 1.0, y.P, y.dP, sy, r.P, &r.dP);
    cpPolyAdd(x.Q, x.dQ, 1.0, y.Q, y.dQ, sy, r.Q, &r.dQ);
    return r;
}

// (P1 + s Q1)(P2 + s Q2) = P1 P2 + (1 - c^2) Q1 Q2 + s (P1 Q2 + Q1 P2).
CpTrig cpTrigMul(const CpTrig& x, const CpTrig& y) {
    // Replacing sin^2 by 1 - cos^2 keeps the product in the same form, with sin to the first power
    // at most. The result is built in a separate record, so squaring by passing the same argument
    // twice works.
    CpTrig r;
    double a[13], b[13], e[13];
    int da, db, de;
    cpPolyMul(x.P, x.dP, y.P, y.dP, a, &da);
    cpPolyMul(x.Q, x.dQ, y.Q, y.dQ, b, &db);
    const double oneMinus[3] = {1.0, 0.0, -1.0};
    cpPolyMul(oneMinus, 2, b, db, e, &de);
    cpPolyAdd(a, da, 1.0, e, de, 1.0, r.P, &r.dP);
    cpPolyMul(x.P, x.dP, y.Q, y.dQ, a, &da);
    cpPolyMul(x.Q, x.dQ, y.P, y.dP, b, &db);
    cpPolyAdd(a, da, 1.0, b, db, 1.0, r.Q, &r.dQ);
    return r;
}

int cpTrigRoots(const CpTrig& t, double* angles) {
    return ag_trig_poly_roots(t.P, t.dP, t.Q, t.dQ, angles);
}

// Roots of a x^2 + b x + c with the discriminant compared against tol:
// below -tol none, within tol the double root.
int cpQuadratic(double a, double b, double c, double tol, double* x) {
    // Without a quadratic term the equation is solved as linear. If the linear term vanishes too,
    // no root is reported, even when c is zero and any x would do.
    if (std::fabs(a) < ag_eps10) {
        if (std::fabs(b) < ag_eps10)
            return 0;
        x[0] = -c / b;
        return 1;
    }
    // The tolerance is absolute, so it suits coefficients of moderate size. For x^2 - 3x + 2 the
    // discriminant is 1 and the roots come out as 2, then 1.
    const double disc = b * b - 4 * a * c;
    if (disc < -tol)
        return 0;
    if (disc <= tol) {
        x[0] = -b / (2 * a);
        return 1;
    }
    const double r = std::sqrt(disc);
    x[0] = (-b + r) / (2 * a);
    x[1] = (-b - r) / (2 * a);
    return 2;
}

} // namespace

// Finds the feet of the common perpendicular of two lines with unit directions. For the x axis and
// the line through (2, 3, 5) along y, du = -2, dv = -3 and c = 0, which gives P = (2, 0, 0) and Q
// = (2, 0, 5).
int ag_crit_line_pair(const double* p, const double* u, const double* q, const double* v, double* P,
                      double* Q) {
    const double c = cpDot(u, v);
    // This is the squared sine of the angle between the lines. Near-parallel lines are refused
    // because they have no single common perpendicular and the division below would blow up.
    const double den = 1 - c * c;
    if (den < 1e-10)
        return 0;
    const double w[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
    const double du = cpDot(u, w), dv = cpDot(v, w);
    cpAlong(p, (c * dv - du) / den, u, P);
    cpAlong(q, (dv - c * du) / den, v, Q);
    // The joining vector is tested against both directions, so a result spoiled by cancellation at
    // small angles is dropped.
    const double j[3] = {Q[0] - P[0], Q[1] - P[1], Q[2] - P[2]};
    return std::fabs(cpDot(j, u)) < 1e-7 && std::fabs(cpDot(j, v)) < 1e-7 ? 1 : 0;
}

// The line through the centre along the plane's normal meets the sphere twice, and both points
// pair with the same foot f. Radius 2 about the origin and the plane z = 5 give (0, 0, 2) and (0,
// 0, -2), both paired with (0, 0, 5).
int ag_crit_sphere_plane(AG_SURFACE* sphere, AG_SURFACE* plane, AG_CP_LIST* listA,
                         AG_CP_LIST* listB, int* status) {
    if (!cpLists(listA, listB, status))
        return 0;
    const auto* s = cpData<AG_SPHERE_DATA>(sphere, 4);
    const auto* p = cpData<AG_PLANE_DATA>(plane, 1);
    double n[3];
    if (!cpSphereOk(s) || !cpPlaneOk(p, n))
        return 0;
    const double co[3] = {p->origin[0] - s->centre[0], p->origin[1] - s->centre[1],
                          p->origin[2] - s->centre[2]};
    double f[3], PA[3];
    cpAlong(s->centre, cpDot(co, n), n, f);
    int made = 0;
    for (double sign : {1.0, -1.0}) {
        cpAlong(s->centre, sign * s->radius, n, PA);
        if (!cpPair(listA, listB, PA, f, status))
            break;
        ++made;
    }
    return made;
}

int ag_crit_sphere_sphere(AG_SURFACE* A, AG_SURFACE* B, AG_CP_LIST* listA, AG_CP_LIST* listB,
                          int* status) {
    if (!cpLists(listA, listB, status))
        return 0;
    const auto* a = cpData<AG_SPHERE_DATA>(A, 4);
    const auto* b = cpData<AG_SPHERE_DATA>(B, 4);
    if (!cpSphereOk(a) || !cpSphereOk(b))
        return 0;
    const double ab[3] = {a->centre[0] - b->centre[0], a->centre[1] - b->centre[1],
                          a->centre[2] - b->centre[2]};
    double d[3];
    // Concentric spheres share a normal in every direction, so no isolated pair exists and none is
    // reported.
    if (std::sqrt(cpDot(ab, ab)) < ag_tol_point || !cpUnit(ab, d))
        return 0;
    // Centres at x = 10 and x = 0 with radii 1 and 2 give the x pairs (11, 2), (9, 2), (11, -2)
    // and (9, -2), in that order.
    return cpFourPairs(a->centre, a->radius, b->centre, b->radius, d, false, listA, listB, status);
}

int ag_crit_sphere_cylinder(AG_SURFACE* sphere, AG_SURFACE* cyl, AG_CP_LIST* listA,
                            AG_CP_LIST* listB, int* status) {
    if (!cpLists(listA, listB, status))
        return 0;
    const auto* s = cpData<AG_SPHERE_DATA>(sphere, 4);
    const auto* c = cpData<AG_CYLINDER_DATA>(cyl, 2);
    double a[3];
    if (!cpSphereOk(s) || !cpCylOk(c, a))
        return 0;
    const double w[3] = {s->centre[0] - c->C0[0], s->centre[1] - c->C0[1], s->centre[2] - c->C0[2]};
    double f[3];
    // The foot of the sphere's centre on the cylinder's axis takes the place of a second centre,
    // and the rest runs as for two spheres.
    cpAlong(c->C0, cpDot(w, a), a, f);
    const double cf[3] = {s->centre[0] - f[0], s->centre[1] - f[1], s->centre[2] - f[2]};
    double d[3];
    // A centre on the axis leaves the radial direction undefined, as the whole ring of directions
    // would serve.
    if (std::sqrt(cpDot(cf, cf)) < ag_tol_point || !cpUnit(cf, d))
        return 0;
    return cpFourPairs(s->centre, s->radius, f, c->radius, d, false, listA, listB, status);
}

int ag_crit_cylinder_cylinder(AG_SURFACE* A, AG_SURFACE* B, AG_CP_LIST* listA, AG_CP_LIST* listB,
                              int* status) {
    if (!cpLists(listA, listB, status))
        return 0;
    const auto* ca = cpData<AG_CYLINDER_DATA>(A, 2);
    const auto* cb = cpData<AG_CYLINDER_DATA>(B, 2);
    double aA[3], aB[3];
    if (!cpCylOk(ca, aA) || !cpCylOk(cb, aB))
        return 0;
    double P[3], Q[3];
    // Parallel axes fail here and end with no pairs, since their common normals form a continuous
    // family.
    if (ag_crit_line_pair(ca->C0, aA, cb->C0, aB, P, Q) == 0)
        return 0;
    // The normal comes from the cross product of the axes and not from Q - P, which vanishes when
    // the axes intersect.
    const double x[3] = {aA[1] * aB[2] - aA[2] * aB[1], aA[2] * aB[0] - aA[0] * aB[2],
                         aA[0] * aB[1] - aA[1] * aB[0]};
    double n[3];
    if (!cpUnit(x, n))
        return 0;
    return cpFourPairs(P, ca->radius, Q, cb->radius, n, true, listA, listB, status);
}

int ag_crit_torus_plane(AG_SURFACE* torus, AG_SURFACE* plane, AG_CP_LIST* listA, AG_CP_LIST* listB,
                        int* status) {
    if (!cpLists(listA, listB, status))
        return 0;
    const auto* t = cpData<AG_TORUS_DATA>(torus, 5);
    const auto* p = cpData<AG_PLANE_DATA>(plane, 1);
    double a[3], n[3];
    if (!cpTorusOk(t, a) || !cpPlaneOk(p, n))
        return 0;
    double m[3];
    // m is the part of the plane's normal that is square to the torus axis. It points to the two
    // places on the centre circle whose tangent is square to the plane's normal.
    cpAlong(n, -cpDot(n, a), a, m);
    const double ml = std::sqrt(cpDot(m, m));
    // With the plane square to the torus axis the stationary points fill whole circles, so nothing
    // is listed.
    if (ml < 1e-12)
        return 0;
    int made = 0;
    for (double side : {1.0, -1.0}) {
        double X[3], f[3];
        // For major 5, minor 1, axis z, centre at the origin and the plane x = 10, X is (5, 0, 0),
        // then (-5, 0, 0). The torus points have x = 6, 4, -4 and -6, and each pairs with (10, 0,
        // 0).
        cpAlong(t->centre, side * t->major / ml, m, X);
        const double xo[3] = {p->origin[0] - X[0], p->origin[1] - X[1], p->origin[2] - X[2]};
        cpAlong(X, cpDot(xo, n), n, f);
        for (double sign : {1.0, -1.0}) {
            double PA[3];
            cpAlong(X, sign * t->minor, n, PA);
            if (!cpPair(listA, listB, PA, f, status))
                return made;
            ++made;
        }
    }
    return made;
}

int ag_crit_torus_sphere(AG_SURFACE* torus, AG_SURFACE* sphere, AG_CP_LIST* listA,
                         AG_CP_LIST* listB, int* status) {
    if (!cpLists(listA, listB, status))
        return 0;
    const auto* t = cpData<AG_TORUS_DATA>(torus, 5);
    const auto* s = cpData<AG_SPHERE_DATA>(sphere, 4);
    double a[3];
    if (!cpTorusOk(t, a) || !cpSphereOk(s))
        return 0;
    const double cs[3] = {s->centre[0] - t->centre[0], s->centre[1] - t->centre[1],
                          s->centre[2] - t->centre[2]};
    double m[3];
    // Projecting the sphere's centre into the plane of the centre circle shows where the circle is
    // nearest to it and farthest from it. A centre on the torus axis makes ml vanish and has no
    // such pair of places.
    cpAlong(cs, -cpDot(cs, a), a, m);
    const double ml = std::sqrt(cpDot(m, m));
    if (ml < 1e-12)
        return 0;
    int made = 0;
    for (double side : {1.0, -1.0}) {
        double X[3], d[3];
        cpAlong(t->centre, side * t->major / ml, m, X);
        const double xs[3] = {X[0] - s->centre[0], X[1] - s->centre[1], X[2] - s->centre[2]};
        // A sphere centre lying on the centre circle itself gives no direction at this X, so this
        // side is skipped while the opposite one may still give four pairs.
        if (!cpUnit(xs, d))
            continue;
        const int got =
            cpFourPairs(X, t->minor, s->centre, s->radius, d, true, listA, listB, status);
        made += got;
        if (got < 4)
            return made;
    }
    return made;
}

int ag_crit_sphere_cone(AG_SURFACE* sphere, AG_SURFACE* cone, AG_CP_LIST* listA, AG_CP_LIST* listB,
                        int* status) {
    if (!cpLists(listA, listB, status))
        return 0;
    const auto* sp = cpData<AG_SPHERE_DATA>(sphere, 4);
    CpCone k;
    if (!cpSphereOk(sp) || !cpConeOk(cpData<AG_CONE_DATA>(cone, 3), &k))
        return 0;
    const double* c = sp->centre;
    double cp[3], f[3], cf[3];
    cpSub(c, k.p, cp);
    // z is the height of the sphere's centre along the cone's axis and e below is its distance
    // from that axis. Together they reduce the problem to a flat one in the plane through the axis
    // and the centre.
    const double z = cpDot(cp, k.a);
    cpAlong(k.p, z, k.a, f);
    cpSub(c, f, cf);
    const double e = cpLen(cf);
    if (e < ag_tol_point)
        return 0;
    // The two normal lines of the cone through c meet the axis at z1, z2.
    int made = 0;
    for (int which = 0; which < 2; ++which) {
        // A normal of the cone leans by the half-angle, so it moves e * tanA along the axis while
        // covering the distance e. With tanA = 0.75, z = 4 and e = 4 the two axis points lie at 7
        // and 1.
        const double zk = which == 0 ? z + e * k.tanA : z - e * k.tanA;
        double Y[3], cy[3], d[3], K[3];
        cpAlong(k.p, zk, k.a, Y);
        cpSub(c, Y, cy);
        if (!cpUnit(cy, d))
            continue;
        // The distance from an axis point at height zk to a generator is zk * sinA. The sign is
        // turned for the second line because it meets the generator on the other side of the axis,
        // and a negative zk carries on to the opposite nappe.
        cpAlong(Y, which == 0 ? zk * k.sinA : -zk * k.sinA, d, K);
        for (double sign : {1.0, -1.0}) {
            double PA[3];
            cpAlong(c, sign * sp->radius, d, PA);
            if (!cpPair(listA, listB, PA, K, status))
                return made;
            ++made;
        }
    }
    return made;
}

// Finds directions square to the cylinder's axis V whose component along the cone's axis is plus
// or minus sinA, as a cone normal has. V is given in the cone's frame, where that axis is z. For V
// = (1, 0, 0) and sinA = 0.6 they are (0, +-0.8, +-0.6).
int ag_crit_cyl_cone_normals(const double* V, double sinA, double* dirs) {
    double g0[3], g1[3], g2[3];
    if (ag_v_frame3(V, g0, g1, g2) == nullptr)
        return 0;
    const double b1 = g1[2], b2 = g2[2];
    const double c2 = b1 * b1 + b2 * b2;
    // c2 is the squared sine of the angle between the two axes. Near-parallel axes return 0, and
    // the negated test refuses a NaN too.
    if (!(c2 >= ag_eps10))
        return 0;
    const double e = std::sqrt(std::fabs(c2 - sinA * sinA));
    int n = 0;
    for (double sa : {sinA, -sinA})
        for (double se : {e, -e}) {
            // (x, y) with x b1 + y b2 = sa and x^2 + y^2 = 1 (when c2 is at
            // least sin^2).
            const double x = (sa * b1 - se * b2) / c2, y = (sa * b2 + se * b1) / c2;
            for (int k = 0; k < 3; ++k)
                dirs[3 * n + k] = x * g1[k] + y * g2[k];
            ++n;
        }
    return n;
}

// Looks for the points X = B + lambda V from which a cone normal leaves square to V. The condition
// is cot2 (V . X)^2 = V[2]^2 |X|^2, with dot product and length taken in x and y; squaring joins
// both lean directions in one quadratic. V = (1, 0, 0) and B = (2, 3, 0) give lambda = -2 as a
// double root.
int ag_crit_cyl_cone_axis_params(const double* V, const double* B, double cot2, double* lambda) {
    const double m = V[0] * V[0] + V[1] * V[1];
    const double l = V[0] * B[0] + V[1] * B[1];
    const double t = V[2] * V[2];
    const double gm = cot2 * m - t;
    return cpQuadratic(m * gm, 2 * l * gm, cot2 * l * l - t * (B[0] * B[0] + B[1] * B[1]), 1e-8,
                       lambda);
}

int ag_crit_cylinder_cone(AG_SURFACE* cyl, AG_SURFACE* cone, AG_CP_LIST* listA, AG_CP_LIST* listB,
                          int* status) {
    if (!cpLists(listA, listB, status))
        return 0;
    const auto* cy = cpData<AG_CYLINDER_DATA>(cyl, 2);
    double axis[3];
    CpCone k;
    CpFrame f;
    if (!cpCylOk(cy, axis) || !cpConeOk(cpData<AG_CONE_DATA>(cone, 3), &k) ||
        !cpFrameOf(k.p, k.a, &f))
        return 0;
    const double rc = cy->radius;
    double V[3], B[3];
    cpDirToLocal(f, axis, V);
    // The axis point is measured in cylinder radii, which keeps the quadratic's absolute tolerance
    // independent of the model's size. XL is multiplied by rc before it returns to world space.
    cpToLocal(f, cy->C0, B, rc);
    double dirs[12];
    if (ag_crit_cyl_cone_normals(V, k.sinA, dirs) != 4)
        return 0;
    double t[4][3];
    for (int i = 0; i < 4; ++i)
        cpDirToWorld(f, dirs + 3 * i, t[i]);
    double lambda[2];
    const int nl = ag_crit_cyl_cone_axis_params(V, B, k.cotA * k.cotA, lambda);
    int made = 0;
    for (int i = 0; i < nl; ++i) {
        double XL[3], X[3];
        cpAlong(B, lambda[i], V, XL);
        for (double& x : XL)
            x *= rc;
        cpToWorld(f, XL, X);
        const double H = std::sqrt(XL[0] * XL[0] + XL[1] * XL[1]);
        for (int which = 0; which < 2; ++which) {
            // As X lies H from the cone's axis, the two cone normals through it meet that axis H *
            // tanA above and below X's own height.
            const double z = which == 0 ? XL[2] + H * k.tanA : XL[2] - H * k.tanA;
            double Y[3];
            cpAlong(k.p, z, k.a, Y);
            const double dk = (which == 0 ? 1.0 : -1.0) * std::fabs(z) * k.sinA;
            for (double side : {-1.0, 1.0})
                for (const auto& dir : t) {
                    // The directions and the axis points were solved for separately, so most
                    // combinations need not belong together. This test keeps those where the
                    // direction really runs from X to Y.
                    if (!cpJoinedAlong(X, Y, dir))
                        continue;
                    double PA[3], PB[3];
                    cpAlong(X, side * rc, dir, PA);
                    cpAlong(Y, dk, dir, PB);
                    if (!cpPair(listA, listB, PA, PB, status))
                        return made;
                    ++made;
                }
        }
    }
    return made;
}

// Finds unit directions with component plus or minus sinA along cone A's axis (local z) and minus
// sinB along cone B's axis K. N is a unit vector square to K minus tanB K, so its length is secB;
// requiring N[2] = +-sinA * secB gives the two values tried. At most four directions result, which
// is what the callers' arrays hold.
int ag_crit_cone_cone_normals(const double* K, double sinA, double tanB, double secB,
                              double* dirs) {
    double g0[3], g1[3], g2[3];
    if (ag_v_frame3(K, g0, g1, g2) == nullptr)
        return 0;
    const double c1 = g1[2], c2 = g2[2];
    const double g = c1 * c1 + c2 * c2;
    if (g < ag_eps10)
        return 0;
    int n = 0;
    for (double value : {sinA * secB + tanB * K[2], tanB * K[2] - sinA * secB}) {
        // A negative value means that no direction meets both angles. Values just below zero are
        // clamped, and the two signs of e then yield the same direction twice.
        const double disc = g - value * value;
        if (!(disc > -ag_eps10))
            continue;
        const double e = std::sqrt(std::max(0.0, disc));
        for (double se : {e, -e}) {
            const double x = (value * c1 - se * c2) / g, y = (value * c2 + se * c1) / g;
            double N[3];
            for (int k = 0; k < 3; ++k)
                N[k] = x * g1[k] + y * g2[k] - tanB * g0[k];
            if (cpUnit(N, dirs + 3 * n))
                ++n;
        }
    }
    return n;
}

int ag_crit_cone_cone_axis_params(const double* K, const double* J, double cot2A, double cot2B,
                                  int sigma, double* lambda) {
    // Since cot^2 + 1 = 1 / sin^2, e equals sinB / sinA; for equal cones it is 1.
    const double e = std::sqrt((cot2A + 1) / (cot2B + 1));
    // A point U on B's axis qualifies when cot2A (K . U)^2 = E |U|^2, with products taken in x and
    // y. This says that A's normal through U also makes B's normal angle with B's axis. sigma
    // picks the relative sign of the two angles, so the caller runs both.
    const double E = (e * sigma + K[2]) * (e * sigma + K[2]);
    const double m = K[0] * K[0] + K[1] * K[1];
    const double w = K[0] * J[0] + K[1] * J[1];
    return cpQuadratic(m * (E - m * cot2A), 2 * w * E - 2 * m * w * cot2A,
                       E * (J[0] * J[0] + J[1] * J[1]) - w * w * cot2A, 1e-10, lambda);
}

int ag_crit_cone_cone(AG_SURFACE* A, AG_SURFACE* B, AG_CP_LIST* listA, AG_CP_LIST* listB,
                      int* status) {
    if (!cpLists(listA, listB, status))
        return 0;
    CpCone ka, kb;
    CpFrame f;
    if (!cpConeOk(cpData<AG_CONE_DATA>(A, 3), &ka) || !cpConeOk(cpData<AG_CONE_DATA>(B, 3), &kb) ||
        !cpFrameOf(ka.p, ka.a, &f))
        return 0;
    // Here B is described in A's frame: K is its axis direction and J its apex. Lengths are not
    // scaled, so lambda is a true distance along B's axis.
    double K[3], J[3];
    cpDirToLocal(f, kb.a, K);
    cpToLocal(f, kb.p, J);
    cpSnap(K);
    cpSnap(J);
    const double cot2A = ka.cotA * ka.cotA, cot2B = kb.cotA * kb.cotA;
    int made = 0;
    // Negating tanB negates the resulting directions, so between them the two passes offer both
    // senses of the same normal lines.
    for (double tanB : {kb.tanA, -kb.tanA}) {
        double dirs[12];
        const int nd = ag_crit_cone_cone_normals(K, ka.sinA, tanB, kb.secA, dirs);
        double t[4][3];
        for (int i = 0; i < nd; ++i)
            cpDirToWorld(f, dirs + 3 * i, t[i]);
        for (int sigma : {1, -1}) {
            double lambda[2];
            const int nl = ag_crit_cone_cone_axis_params(K, J, cot2A, cot2B, sigma, lambda);
            for (int i = 0; i < nl; ++i) {
                double UL[3], U[3], pu[3];
                cpAlong(J, lambda[i], K, UL);
                cpSnap(UL);
                cpToWorld(f, UL, U);
                const double H = std::sqrt(UL[0] * UL[0] + UL[1] * UL[1]);
                double S1[3], S2[3], ps[3];
                // S1 and S2 are the points on A's axis where A's two normals through U arrive, one
                // above and one below U's height.
                cpAlong(ka.p, UL[2] + H * ka.tanA, ka.a, S1);
                cpAlong(ka.p, UL[2] - H * ka.tanA, ka.a, S2);
                cpSub(S1, ka.p, ps);
                // The distance from an axis point to the generators is its distance from the apex
                // times the sine of the half-angle; the same rule gives dB for the other cone.
                const double dA1 = cpLen(ps) * ka.sinA;
                cpSub(S2, ka.p, ps);
                const double dA2 = cpLen(ps) * ka.sinA;
                cpSub(U, kb.p, pu);
                const double dB = cpLen(pu) * kb.sinA;
                for (int which = 0; which < 2; ++which)
                    for (int j = 0; j < nd; ++j) {
                        if (!cpJoinedAlong(which == 0 ? S1 : S2, U, t[j]))
                            continue;
                        double PA[3], PB[3];
                        if (which == 0)
                            cpAlong(S1, -dA1, t[j], PA);
                        else
                            cpAlong(S2, dA2, t[j], PA);
                        // The step on cone B follows from both choices made so far: it is +dB when
                        // S1 goes with sigma 1 or S2 with sigma -1, and -dB otherwise.
                        const double sb = (which == 0) == (sigma == 1) ? dB : -dB;
                        cpAlong(U, sb, t[j], PB);
                        if (!cpPair(listA, listB, PA, PB, status))
                            return made;
                        ++made;
                    }
            }
        }
    }
    return made;
}

// Finds angles on the circle where the vector to the foot on the line is square to the circle's
// tangent. P and Q are that condition written as P(cos t) + sin t Q(cos t). A must be a unit
// vector and e1, e2 an orthonormal basis of the circle's plane. X and Y need room for 8 points, 24
// doubles each.
int ag_crit_circle_line(const double* c, const double* e1, const double* e2, double R,
                        const double* q, const double* A, double* X, double* Y) {
    const double a1 = cpDot(e1, A), a2 = cpDot(e2, A);
    double qc[3];
    cpSub(q, c, qc);
    const double gamma = cpDot(qc, A), d1 = cpDot(e1, qc), d2 = cpDot(e2, qc);
    const double P[3] = {a1 * a2 * R, gamma * a2 - d2, -2 * a1 * a2 * R};
    const double Q[2] = {d1 - gamma * a1, (a1 * a1 - a2 * a2) * R};
    double angles[ag_trig_poly_roots_max(2, 1)];
    const int na = ag_trig_poly_roots(P, 2, Q, 1, angles);
    int n = 0;
    for (int i = 0; i < na && n < 8; ++i) {
        const double ct = std::cos(angles[i]), st = std::sin(angles[i]);
        double x[3], y[3], tan[3], xy[3];
        for (int k = 0; k < 3; ++k) {
            x[k] = c[k] + R * (ct * e1[k] + st * e2[k]);
            tan[k] = -st * e1[k] + ct * e2[k];
        }
        cpAlong(q, a1 * R * ct + a2 * R * st - gamma, A, y);
        cpSub(x, y, xy);
        // Roots are checked against the geometry itself, so an angle that solves the polynomial
        // only roughly is dropped.
        if (std::fabs(cpDot(xy, tan)) >= 1e-7 || std::fabs(cpDot(xy, A)) >= 1e-7)
            continue;
        ag_v_copy(x, X + 3 * n, 3);
        ag_v_copy(y, Y + 3 * n, 3);
        ++n;
    }
    return n;
}

int ag_crit_torus_cylinder(AG_SURFACE* torus, AG_SURFACE* cyl, AG_CP_LIST* listA, AG_CP_LIST* listB,
                           int* status) {
    if (!cpLists(listA, listB, status))
        return 0;
    const auto* t = cpData<AG_TORUS_DATA>(torus, 5);
    const auto* cy = cpData<AG_CYLINDER_DATA>(cyl, 2);
    double a[3], A[3], e0[3], e1[3], e2[3];
    if (!cpTorusOk(t, a) || !cpCylOk(cy, A) || ag_v_frame3(a, e0, e1, e2) == nullptr)
        return 0;
    double X[24], Y[24];
    // A normal of the torus passes through its centre circle and a normal of the cylinder through
    // its axis, so the stationary pairs between circle and line supply the common normals.
    const int n = ag_crit_circle_line(t->centre, e1, e2, t->major, cy->C0, A, X, Y);
    int made = 0;
    for (int i = 0; i < n; ++i) {
        const double* x = X + 3 * i;
        const double* y = Y + 3 * i;
        double d[3], xy[3];
        cpSub(x, y, xy);
        // When the circle meets the cylinder's axis, x and y coincide and give no direction. The
        // direction from the torus axis out to x is used instead.
        if (cpLen(xy) > ag_tol_point) {
            cpUnit(xy, d);
        } else {
            double xc[3], radial[3];
            cpSub(x, t->centre, xc);
            cpAlong(xc, -cpDot(xc, a), a, radial);
            if (!cpUnit(radial, d))
                continue;
        }
        const int got = cpFourPairs(x, t->minor, y, cy->radius, d, true, listA, listB, status);
        made += got;
        if (got < 4)
            return made;
    }
    return made;
}

// Circle B is run through by its angle t, and for each Q(t) the matching point P on circle A lies
// towards Q's projection into A's plane, or opposite to it. Asking that P - Q be square to B's
// tangent gives one equation in t. Squaring removes the root in the distance and merges both
// cases, so its solutions are sorted out afterwards.
int ag_crit_circle_pair(const double* cA, const double* nA, double RA, const double* cB,
                        const double* nB, double RB, double* PA, double* PB) {
    double n[3], u[3], vA[3], vB[3];
    cpCross(nA, nB, n);
    // u runs along the line where the two planes meet and so lies in both; vA and vB complete it
    // in each plane. Parallel planes have no such line, and one basis then serves both circles.
    if (cpLen(n) > 1e-7) {
        double w[3];
        cpUnit(n, u);
        cpCross(nA, u, w);
        if (!cpUnit(w, vA))
            return 0;
        cpCross(nB, u, w);
        if (!cpUnit(w, vB))
            return 0;
    } else {
        double e0[3];
        if (ag_v_frame3(nA, e0, u, vA) == nullptr)
            return 0;
        ag_v_copy(vA, vB, 3);
    }
    double D[3];
    cpSub(cB, cA, D);
    const double Du = cpDot(D, u), DvA = cpDot(D, vA), DvB = cpDot(D, vB), g = cpDot(vA, vB);
    // Divided by RB^2: [(Q - cA) . Q']^2 (X^2 + W^2) - RA^2 [(X u + W vA) . Q']^2.
    const CpTrig X = cpTrig(Du, RB, 0.0);
    const CpTrig W = cpTrig(DvA, 0.0, RB * g);
    // T1 is (Q - cA) . Q' divided by RB. The RB terms cancel because a radius of circle B is
    // square to its tangent.
    const CpTrig T1 = cpTrig(0.0, DvB, -Du);
    const CpTrig sinT = cpTrig(0.0, 0.0, 1.0), cosT = cpTrig(0.0, 1.0, 0.0);
    CpTrig T2 = cpTrigAdd(cpTrigMul(cpTrigMul(W, cosT), cpTrig(g, 0, 0)), cpTrigMul(X, sinT), -1.0);
    const CpTrig E =
        cpTrigAdd(cpTrigMul(cpTrigMul(T1, T1), cpTrigAdd(cpTrigMul(X, X), cpTrigMul(W, W))),
                  cpTrigMul(T2, T2), -RA * RA);
    double angles[ag_trig_poly_roots_max(8, 8)];
    const int na = cpTrigRoots(E, angles);
    // The pair for angle t of circle B and the chosen signs of circle A's
    // in-plane coordinates; false when Q(t) lies on A's axis.
    auto pairAt = [&](double t, double sx, double sw, double* P, double* Q, double* tB, double* x,
                      double* w) {
        const double ct = std::cos(t), st = std::sin(t);
        for (int k = 0; k < 3; ++k) {
            Q[k] = cB[k] + RB * (ct * u[k] + st * vB[k]);
            tB[k] = -st * u[k] + ct * vB[k];
        }
        double qc[3];
        cpSub(Q, cA, qc);
        *x = cpDot(qc, u);
        *w = cpDot(qc, vA);
        const double r = std::sqrt(*x * *x + *w * *w);
        if (!(r > 0.0))
            return false;
        for (int k = 0; k < 3; ++k)
            P[k] = cA[k] + RA * (sx * *x * u[k] + sw * *w * vA[k]) / r;
        return true;
    };
    // Measures how far the joining vector is from being square to circle B's unit tangent; a zero
    // marks a stationary pair for the chosen signs.
    auto gap = [&](double t, double sx, double sw, double* value) {
        double P[3], Q[3], tB[3], x, w, pq[3];
        if (!pairAt(t, sx, sw, P, Q, tB, &x, &w))
            return false;
        cpSub(Q, P, pq);
        *value = cpDot(pq, tB);
        return true;
    };
    int n2 = 0;
    for (int i = 0; i < na; ++i) {
        double P0[3], Q0[3], tB0[3], x, w;
        if (!pairAt(angles[i], 1, 1, P0, Q0, tB0, &x, &w))
            continue;
        const double signs[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
        for (int j = 0; j < 4; ++j) {
            // When one in-plane coordinate is practically zero, flipping its sign gives the same P
            // as the first sign pair, so that repeat is left out.
            if ((j == 1 && !(std::fabs(w) > 1e-7)) || (j == 2 && !(std::fabs(x) > 1e-7)))
                continue;
            const double sx = signs[j][0], sw = signs[j][1];
            // Where the two circles' common perpendicular is a double root
            // of the squared equation (coplanar circles), its angle carries
            // only half the digits: Newton on this pair's own condition
            // gives them back.
            double t = angles[i], gv = 0;
            if (gap(t, sx, sw, &gv))
                for (int step = 0; step < 6 && gv != 0.0; ++step) {
                    const double hstep = 1e-7;
                    double gp, gm, gn;
                    if (!gap(t + hstep, sx, sw, &gp) || !gap(t - hstep, sx, sw, &gm))
                        break;
                    const double dg = (gp - gm) / (2 * hstep);
                    if (dg == 0.0)
                        break;
                    // A step is taken only if it moves t by less than 1e-4 and shrinks the
                    // residual. The refinement therefore stays at its root and stops at the first
                    // step that does not help.
                    const double next = t - gv / dg;
                    if (!(std::fabs(next - t) < 1e-4) || !gap(next, sx, sw, &gn) ||
                        !(std::fabs(gn) < std::fabs(gv)))
                        break;
                    t = next;
                    gv = gn;
                }
            double P[3], Q[3], tB[3], xx, ww, tA[3], pc[3], pq[3], tAu[3];
            if (!pairAt(t, sx, sw, P, Q, tB, &xx, &ww))
                continue;
            cpSub(P, cA, pc);
            cpCross(nA, pc, tA);
            if (!cpUnit(tA, tAu))
                continue;
            cpSub(P, Q, pq);
            // The pair must be square to both tangents. This removes the false solutions brought
            // in by squaring and by the sign choices.
            if (std::fabs(cpDot(pq, tAu)) >= 1e-7 || std::fabs(cpDot(pq, tB)) >= 1e-7)
                continue;
            // 64 pairs fill the 192 doubles that ag_crit_torus_torus provides in PA and PB, so
            // both sizes must change together.
            if (n2 >= 64)
                return n2;
            ag_v_copy(P, PA + 3 * n2, 3);
            ag_v_copy(Q, PB + 3 * n2, 3);
            ++n2;
        }
    }
    return n2;
}

int ag_crit_torus_torus(AG_SURFACE* A, AG_SURFACE* B, AG_CP_LIST* listA, AG_CP_LIST* listB,
                        int* status) {
    if (!cpLists(listA, listB, status))
        return 0;
    const auto* ta = cpData<AG_TORUS_DATA>(A, 5);
    const auto* tb = cpData<AG_TORUS_DATA>(B, 5);
    double nA[3], nB[3];
    if (!cpTorusOk(ta, nA) || !cpTorusOk(tb, nB))
        return 0;
    double PA[192], PB[192];
    // Normals of a torus pass through its centre circle, so the problem becomes one of two
    // circles, followed by a step of one tube radius on either side.
    const int n = ag_crit_circle_pair(ta->centre, nA, ta->major, tb->centre, nB, tb->major, PA, PB);
    int made = 0;
    for (int i = 0; i < n; ++i) {
        const double* pa = PA + 3 * i;
        const double* pb = PB + 3 * i;
        double d[3], ab[3];
        cpSub(pa, pb, ab);
        if (cpLen(ab) > ag_tol_point) {
            cpUnit(ab, d);
        } else {
            // The circles meet: the direction normal to both tangents.
            double ca[3], cb[3], ta3[3], tb3[3], x[3];
            cpSub(ta->centre, pa, ca);
            cpSub(tb->centre, pb, cb);
            cpCross(ca, nA, ta3);
            cpCross(cb, nB, tb3);
            cpCross(ta3, tb3, x);
            // Circles that touch with parallel tangents have no unique direction square to both,
            // so the meeting point is skipped.
            if (!(cpLen(x) > ag_tol_point) || !cpUnit(x, d))
                continue;
        }
        const int got = cpFourPairs(pa, ta->minor, pb, tb->minor, d, true, listA, listB, status);
        made += got;
        if (got < 4)
            return made;
    }
    return made;
}

// Works in the cone's frame, with the apex at the origin and the axis along z. The circle is c +
// cos t f1 + sin t f2, and the wanted angles are those where a cone normal through the circle's
// point is square to its derivative.
int ag_crit_circle_cone_angles(const double* c, const double* f1, const double* f2, double tanA,
                               double* angles) {
    const double cot2 = 1.0 / (tanA * tanA);
    const CpTrig Xx = cpTrig(c[0], f1[0], f2[0]), Xy = cpTrig(c[1], f1[1], f2[1]);
    const CpTrig Dx = cpTrig(0.0, f2[0], -f1[0]), Dy = cpTrig(0.0, f2[1], -f1[1]),
                 Dz = cpTrig(0.0, f2[2], -f1[2]);
    // (Xx^2 + Xy^2) X'z^2 - cot^2 (Xx X'x + Xy X'y)^2.
    const CpTrig H2 = cpTrigAdd(cpTrigMul(Xx, Xx), cpTrigMul(Xy, Xy));
    const CpTrig G = cpTrigAdd(cpTrigMul(Xx, Dx), cpTrigMul(Xy, Dy));
    const CpTrig E = cpTrigAdd(cpTrigMul(H2, cpTrigMul(Dz, Dz)), cpTrigMul(G, G), -cot2);
    double cand[ag_trig_poly_roots_max(8, 8)];
    const int nc = cpTrigRoots(E, cand);
    int n = 0;
    for (int i = 0; i < nc && n < 16; ++i) {
        const double ct = std::cos(cand[i]), st = std::sin(cand[i]);
        double X[3], D[3];
        for (int k = 0; k < 3; ++k) {
            X[k] = c[k] + ct * f1[k] + st * f2[k];
            D[k] = -st * f1[k] + ct * f2[k];
        }
        const double H = std::sqrt(X[0] * X[0] + X[1] * X[1]);
        bool kept = false;
        // The squared equation does not tell which of the two cone normals fits, so an angle is
        // kept when at least one of them passes. At most 16 are returned, the size of the caller's
        // array.
        for (double z : {X[2] + H * tanA, X[2] - H * tanA}) {
            const double v = X[0] * D[0] + X[1] * D[1] + (X[2] - z) * D[2];
            kept = kept || std::fabs(v) < 1e-6;
        }
        if (kept)
            angles[n++] = cand[i];
    }
    return n;
}

int ag_crit_torus_cone(AG_SURFACE* torus, AG_SURFACE* cone, AG_CP_LIST* listA, AG_CP_LIST* listB,
                       int* status) {
    if (!cpLists(listA, listB, status))
        return 0;
    const auto* t = cpData<AG_TORUS_DATA>(torus, 5);
    double ta[3], g0[3], g1[3], g2[3];
    CpCone k;
    CpFrame f;
    if (!cpTorusOk(t, ta) || !cpConeOk(cpData<AG_CONE_DATA>(cone, 3), &k) ||
        !cpFrameOf(k.p, k.a, &f) || ag_v_frame3(ta, g0, g1, g2) == nullptr)
        return 0;
    const double R = t->major, r = t->minor;
    double c[3], f1[3], f2[3];
    // The circle is scaled to radius 1 by measuring its centre in units of R, so f1 and f2 stay
    // unit vectors and the residual limit does not depend on size. XL is multiplied by R again
    // below.
    cpToLocal(f, t->centre, c, R);
    cpDirToLocal(f, g1, f1);
    cpDirToLocal(f, g2, f2);
    cpSnap(c);
    cpSnap(f1);
    cpSnap(f2);
    double angles[16];
    const int na = ag_crit_circle_cone_angles(c, f1, f2, k.tanA, angles);
    int made = 0;
    auto pair = [&](const double* X, double sx, const double* d, const double* Y, double dc) {
        double PA[3], PB[3];
        cpAlong(X, sx * r, d, PA);
        cpAlong(Y, dc, d, PB);
        if (!cpPair(listA, listB, PA, PB, status))
            return false;
        ++made;
        return true;
    };
    for (int i = 0; i < na; ++i) {
        const double ct = std::cos(angles[i]), st = std::sin(angles[i]);
        double XL[3], X[3];
        for (int j = 0; j < 3; ++j)
            XL[j] = R * (c[j] + ct * f1[j] + st * f2[j]);
        cpSnap(XL);
        cpToWorld(f, XL, X);
        const double H = std::sqrt(XL[0] * XL[0] + XL[1] * XL[1]);
        for (int which = 0; which < 2; ++which) {
            const double z = which == 0 ? XL[2] + H * k.tanA : XL[2] - H * k.tanA;
            double Y[3], xy[3];
            cpAlong(k.p, z, k.a, Y);
            // |z| * sinA is the distance from the axis point Y to the cone's generators, and the
            // sign follows which of the two normals was taken.
            const double dc = (which == 0 ? 1.0 : -1.0) * std::fabs(z) * k.sinA;
            cpSub(X, Y, xy);
            if (cpLen(xy) >= ag_tol_point) {
                double d[3];
                cpUnit(xy, d);
                if (!pair(X, -1.0, d, Y, dc) || !pair(X, 1.0, d, Y, dc))
                    return made;
                continue;
            }
            // X on the cone's axis: the normal lines from there fan out.
            double xc[3], m1[3], m2[3], d0[3];
            cpSub(X, t->centre, xc);
            // m1 runs along the circle's tangent at X, and m2 is square to both that tangent and
            // the cone's axis. If those two are parallel m2 vanishes and the point is skipped.
            cpCross(xc, ta, m1);
            cpCross(m1, k.a, m2);
            if (!(cpLen(m2) >= ag_tol_point) || !cpUnit(m2, d0))
                continue;
            for (double sign : {1.0, -1.0}) {
                double dd[3], d[3];
                cpAlong(d0, sign * k.tanA, ta, dd);
                if (!cpUnit(dd, d))
                    continue;
                if (!pair(X, -1.0, d, Y, dc) || !pair(X, 1.0, d, Y, dc) ||
                    !pair(X, -1.0, d, Y, -dc) || !pair(X, 1.0, d, Y, -dc))
                    return made;
            }
        }
    }
    return made;
}
