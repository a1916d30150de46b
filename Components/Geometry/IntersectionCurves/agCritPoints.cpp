#include "Components/Geometry/IntersectionCurves/agCritPoints.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"

#include <cmath>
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

template <class T> const T* cpData(AG_SURFACE* srf, int type) {
    const int t = ag_srf_analytic_type(srf);
    if (t != type && !(type == 1 && t == 21))
        return nullptr;
    int st = 0;
    return static_cast<const T*>(ag_srf_analytic_data(srf, &st));
}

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

} // namespace

int ag_crit_line_pair(const double* p, const double* u, const double* q, const double* v, double* P,
                      double* Q) {
    const double c = cpDot(u, v);
    const double den = 1 - c * c;
    if (den < 1e-10)
        return 0;
    const double w[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
    const double du = cpDot(u, w), dv = cpDot(v, w);
    cpAlong(p, (c * dv - du) / den, u, P);
    cpAlong(q, (dv - c * du) / den, v, Q);
    const double j[3] = {Q[0] - P[0], Q[1] - P[1], Q[2] - P[2]};
    return std::fabs(cpDot(j, u)) < 1e-7 && std::fabs(cpDot(j, v)) < 1e-7 ? 1 : 0;
}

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
    if (std::sqrt(cpDot(ab, ab)) < ag_tol_point || !cpUnit(ab, d))
        return 0;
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
    cpAlong(c->C0, cpDot(w, a), a, f);
    const double cf[3] = {s->centre[0] - f[0], s->centre[1] - f[1], s->centre[2] - f[2]};
    double d[3];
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
    if (ag_crit_line_pair(ca->C0, aA, cb->C0, aB, P, Q) == 0)
        return 0;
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
    cpAlong(n, -cpDot(n, a), a, m);
    const double ml = std::sqrt(cpDot(m, m));
    if (ml < 1e-12)
        return 0;
    int made = 0;
    for (double side : {1.0, -1.0}) {
        double X[3], f[3];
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
    cpAlong(cs, -cpDot(cs, a), a, m);
    const double ml = std::sqrt(cpDot(m, m));
    if (ml < 1e-12)
        return 0;
    int made = 0;
    for (double side : {1.0, -1.0}) {
        double X[3], d[3];
        cpAlong(t->centre, side * t->major / ml, m, X);
        const double xs[3] = {X[0] - s->centre[0], X[1] - s->centre[1], X[2] - s->centre[2]};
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
