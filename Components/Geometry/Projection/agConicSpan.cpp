#include "Components/Geometry/Projection/agConicSpan.h"

#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agPowerForm.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <cmath>
#include <cstring>

namespace {

// Control point of a node into a slot of four doubles: plain coordinates
// (third 0 in 2-D) then the weight. False for non-finite data or a weight
// that is not positive.
bool conicReadPoint(const AG_SPLINE* bs, const AG_CNODE* node, double* slot) {
    const int dim = bs->dim;
    double w = 1.0;
    if (bs->rat != 0)
        w = node->Pw[dim];
    if (!std::isfinite(w) || !(w > 0.0))
        return false;
    slot[0] = slot[1] = slot[2] = 0.0;
    for (int i = 0; i < dim && i < 3; ++i) {
        double x = node->Pw[i];
        if (bs->rat == AG_RAT_HOMOGENEOUS)
            x /= w;
        if (!std::isfinite(x))
            return false;
        slot[i] = x;
    }
    slot[3] = w;
    return true;
}

// The span's three control points from node N on into slots of four
// doubles: plain coordinates (third 0 in 2-D) then the weight. False for
// non-finite data or a weight that is not positive (the slots are then
// partly written).
template <int Dim> bool conicReadPoints(const AG_SPLINE* bs, const AG_CNODE* N, double* d) {
    const AG_CNODE* nodes[3] = {N, N->next, N->next->next};
    const bool rational = bs->rat != 0, homogeneous = bs->rat == AG_RAT_HOMOGENEOUS;
    bool ok = true;
    for (int j = 0; j < 3; ++j) {
        const double* Pw = nodes[j]->Pw;
        double* slot = d + 4 * j;
        const double w = rational ? Pw[Dim] : 1.0;
        ok = ok && std::isfinite(w) && w > 0.0;
        for (int i = 0; i < Dim; ++i) {
            double x = Pw[i];
            if (homogeneous)
                x /= w;
            ok = ok && std::isfinite(x);
            slot[i] = x;
        }
        if (Dim == 2)
            slot[2] = 0.0;
        slot[3] = w;
    }
    return ok;
}

bool conicRecordValid(const AG_SPLINE* bs, const AG_CONIC_SPAN* rec) {
    return rec->type != 0 && rec->spline == bs && rec->node == bs->node;
}

// Classifies when the record is not valid for bs; the record's type after.
int conicEnsure(AG_SPLINE* bs, AG_CONIC_SPAN* rec) {
    if (bs == nullptr)
        return 0;
    if (!conicRecordValid(bs, rec))
        ag_spline_span_conic(bs, rec);
    return rec->type;
}

// The vector helpers of the describers, in place: each call is a few
// operations, and the describers are a chain of them. Each gives the bits
// of its library counterpart (ag_v_cross, ag_v_negate, ag_v_sub_scaled,
// ag_v_combine_add).
inline void conicCross(const double* a, const double* b, double* out) {
    const double x = a[1] * b[2] - a[2] * b[1];
    const double y = a[2] * b[0] - a[0] * b[2];
    const double z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

inline void conicNegate(double* a) {
    a[0] = -a[0];
    a[1] = -a[1];
    a[2] = -a[2];
}

inline void conicSubScaled(const double* a, double s, const double* b, double* out) {
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] - s * b[i];
}

inline void conicCombineAdd(double s, const double* a, double t, const double* b, const double* p,
                            double* out) {
    for (int i = 0; i < 3; ++i)
        out[i] = s * a[i] + t * b[i] + p[i];
}

// a as a unit vector, given its squared length q (ag_v_normalize's test and
// division); false, with a zeroed, when it is too short.
inline bool conicNormalize(double* a, double q) {
    if (!(q >= AG_EPS2)) {
        a[0] = a[1] = a[2] = 0.0;
        return false;
    }
    const double l = std::sqrt(q);
    for (int i = 0; i < 3; ++i)
        a[i] /= l;
    return true;
}

// The unit normal of the plane of a and b as the classifier takes it: the
// cross product, refused when shorter than machine epsilon.
inline bool conicUnitCross(const double* a, const double* b, double* out) {
    conicCross(a, b, out);
    const double q = ag_v_dot(out, out, 3);
    return std::sqrt(q) >= AG_EPS && conicNormalize(out, q);
}

// A record for a describer called without one: only its type is read
// before it is classified.
inline AG_CONIC_SPAN* conicRecordOr(AG_CONIC_SPAN* rec, AG_CONIC_SPAN& local) {
    if (rec != nullptr)
        return rec;
    local.type = 0;
    return &local;
}

// ag_conic_axis_dir, compiled into the describers.
inline int conicAxisDir(const AG_CONIC_SPAN* rec, double lambda, double* alpha, double* beta) {
    const double* d = rec->data;
    const double a = d[21], b = d[22], c = d[23], q = d[26], G = d[28];
    const double l = (2 * q - 1) * G;
    const double m = lambda * a - (G + l);
    const double h = lambda * c - (G + l);
    const double lp = l - b * lambda;
    double x, y;
    if (std::fabs(m) >= std::fabs(h)) {
        x = lp;
        y = m;
    } else {
        x = h;
        y = lp;
    }
    const double len2 = a * x * x + 2 * b * x * y + c * y * y;
    if (!(len2 > 0.0) || !std::isfinite(len2))
        return 0;
    const double len = std::sqrt(len2);
    *alpha = x / len;
    *beta = y / len;
    return 1;
}

// A described point in the span's dimension (2 or 3).
void conicCopyPoint(const double* src, double* out, int dim) {
    if (out == nullptr)
        return;
    out[0] = src[0];
    out[1] = src[1];
    if (dim == 3)
        out[2] = src[2];
}

void conicCopyNormal(const AG_CONIC_SPAN* rec, double* normal) {
    if (normal != nullptr)
        ag_v_copy(rec->normal, normal, 3);
}

void conicZeroStatus(int* status) {
    if (status != nullptr)
        *status = 0;
}

void conicDescHeader(AG_SPLINE* bs, const AG_CONIC_SPAN* rec, AG_CONIC_DESC* desc, int type) {
    desc->type = type;
    desc->dim = bs->dim;
    desc->spline = bs;
    desc->node = bs->node;
    ag_v_copy(rec->normal, desc->normal, 3);
}

} // namespace

int ag_spline_span_conic(AG_SPLINE* bs, AG_CONIC_SPAN* rec) {
    if (rec == nullptr)
        return 0;
    rec->type = 0;
    if (bs == nullptr || bs->node == nullptr)
        return 0;
    if (bs->m == 1) {
        rec->type = AG_CTYPE_LINE;
        return AG_CTYPE_LINE;
    }
    if (bs->m != 2 || bs->dim < 2 || bs->dim > 3)
        return 0;
    AG_SPLINE* span = bs;
    AG_SPLINE* copy = nullptr;
    if (bs->n != 1) {
        copy = ag_spline_span_bezier(bs, nullptr);
        if (copy == nullptr)
            return 0;
        span = copy;
    }
    AG_CNODE* N = span == bs ? bs->node : span->node0;
    int type = 0;
    double* d = rec->data;
    // A span read whole writes every term; a record of no type holds zeros.
    const bool read =
        N != nullptr && N->next != nullptr && N->next->next != nullptr && N->Pw != nullptr &&
        N->next->Pw != nullptr && N->next->next->Pw != nullptr &&
        (span->dim == 3 ? conicReadPoints<3>(span, N, d) : conicReadPoints<2>(span, N, d));
    if (!read)
        std::memset(d, 0, sizeof(rec->data));
    if (read) {
        d[31] = *N->t;
        d[32] = *N->next->t;
        rec->spline = bs;
        rec->node = bs->node;
        rec->dim = bs->dim;
        double* f = d + 12;
        double* g = d + 15;
        ag_v_sub(d, d + 4, f, 3);
        ag_v_sub(d + 8, d + 4, g, 3);
        d[18] = d[3];
        d[19] = d[7];
        d[20] = d[11];
        const double kappa = d[18] * d[20] / (d[19] * d[19]);
        d[21] = ag_v_dot(f, f, 3);
        d[22] = ag_v_dot(f, g, 3);
        d[23] = ag_v_dot(g, g, 3);
        d[24] = d[21] + d[23] - 2 * d[22];
        d[25] = d[24] + 4 * d[22];
        d[26] = kappa / 4;
        d[27] = 4 * d[26] - 1;
        d[28] = d[21] * d[23] - d[22] * d[22];
        d[29] = d[22] + d[26] * d[24];
        d[30] = d[27] * d[28];
        d[33] = -d[28];
        bool ok = std::isfinite(kappa) && std::fabs(d[28]) >= AG_EPS10 && std::isfinite(d[28]);
        if (ok) {
            double c[3];
            if (bs->dim == 3) {
                ok = conicUnitCross(g, f, c);
                if (ok)
                    ag_v_copy(c, rec->normal, 3);
            } else {
                rec->normal[0] = rec->normal[1] = 0.0;
                rec->normal[2] = ag_v2_cross(f, g) > 0 ? 1.0 : -1.0;
            }
        }
        if (ok) {
            const double e = AG_TOL_PT2;
            if (d[27] > e)
                type = std::fabs(1.0 - d[30] / (d[29] * d[29])) < AG_TOL_PT ? AG_CTYPE_CIRCLE
                                                                            : AG_CTYPE_ELLIPSE;
            else if (d[27] < -e)
                type = AG_CTYPE_HYPERBOLA;
            else
                type = AG_CTYPE_PARABOLA;
        }
    }
    if (copy != nullptr)
        ag_spline_free(&copy);
    rec->type = type;
    return type;
}

int ag_spline_span_conic_type(AG_SPLINE* bs) {
    AG_CONIC_SPAN rec;
    return ag_spline_span_conic(bs, &rec);
}

int ag_conic_axis_dir(const AG_CONIC_SPAN* rec, double lambda, double* alpha, double* beta) {
    return conicAxisDir(rec, lambda, alpha, beta);
}

int ag_spline_span_circle(AG_SPLINE* bs, AG_CONIC_SPAN* rec, double* centre, double* radius,
                          double* normal) {
    AG_CONIC_SPAN local;
    rec = conicRecordOr(rec, local);
    if (conicEnsure(bs, rec) != AG_CTYPE_CIRCLE)
        return 0;
    const double* d = rec->data;
    const double *f = d + 12, *g = d + 15;
    double u[3], chord[3];
    conicSubScaled(g, d[22] / d[21], f, u);
    if (!conicNormalize(u, ag_v_dot(u, u, 3)))
        return 0;
    ag_v_sub(d + 8, d, chord, 3);
    const double gu = ag_v_dot(g, u, 3);
    if (std::fabs(gu) < AG_EPS10)
        return 0;
    const double c = ag_v_dot(g, chord, 3) / gu;
    double C[3];
    ag_v_add_scaled(d, c, u, C, 3);
    conicCopyPoint(C, centre, bs->dim);
    if (radius != nullptr)
        *radius = std::fabs(c);
    conicCopyNormal(rec, normal);
    return 1;
}

int ag_spline_span_parabola(AG_SPLINE* bs, AG_CONIC_SPAN* rec, double* focus, double* vertex,
                            double* normal, int* status) {
    conicZeroStatus(status);
    AG_CONIC_SPAN local;
    rec = conicRecordOr(rec, local);
    if (conicEnsure(bs, rec) != AG_CTYPE_PARABOLA)
        return 0;
    const double* d = rec->data;
    const double *f = d + 12, *g = d + 15, *P1 = d + 4;
    const double e = d[25];
    if (!(e > AG_EPS10))
        return 0;
    const double s = (d[22] + d[23]) / e, t = (d[21] + d[22]) / e;
    double V[3], F[3];
    conicCombineAdd(s * s, f, t * t, g, P1, V);
    conicCombineAdd(d[23] / e, f, d[21] / e, g, P1, F);
    conicCopyPoint(V, vertex, bs->dim);
    conicCopyPoint(F, focus, bs->dim);
    conicCopyNormal(rec, normal);
    return 1;
}

int ag_spline_span_ellipse(AG_SPLINE* bs, AG_CONIC_SPAN* rec, double* centre, double* focus1,
                           double* focus2, double* vertex1, double* vertex2, double* a, double* b,
                           double* normal, int* status) {
    conicZeroStatus(status);
    AG_CONIC_SPAN local;
    rec = conicRecordOr(rec, local);
    if (conicEnsure(bs, rec) != AG_CTYPE_ELLIPSE)
        return 0;
    const double* d = rec->data;
    const double *f = d + 12, *g = d + 15, *P1 = d + 4, *P2 = d + 8;
    const double B = d[29], C = d[30], G = d[28];
    const double s = 2 * d[26] / d[27];
    double fg[3], O[3];
    ag_v_add(f, g, fg, 3);
    ag_v_add_scaled(P1, s, fg, O, 3);
    const double disc = B * B - C;
    if (!(disc >= 0.0) || !(B > 0.0))
        return 0;
    const double l1 = B + std::sqrt(disc);
    const double l2 = C / l1;
    if (!(l2 > 0.0))
        return 0;
    const double A = std::sqrt(s * G / l2), Bm = std::sqrt(s * G / l1);
    double al, be, h[3], k[3];
    if (conicAxisDir(rec, l2, &al, &be) == 0)
        return 0;
    ag_v_combine(al, f, be, g, h, 3);
    if (ag_v_dot(O, h, 3) >= ag_v_dot(P2, h, 3))
        conicNegate(h);
    if (conicAxisDir(rec, l1, &al, &be) == 0)
        return 0;
    ag_v_combine(al, f, be, g, k, 3);
    if (!std::isfinite(A) || !std::isfinite(Bm))
        return 0;
    double V1[3], V2[3], F1[3], F2[3];
    ag_v_add_scaled(O, A, h, V1, 3);
    ag_v_add_scaled(O, Bm, k, V2, 3);
    const double c2 = A * A - Bm * Bm;
    const double c = std::sqrt(c2 > 0.0 ? c2 : 0.0);
    ag_v_add_scaled(O, c, h, F1, 3);
    ag_v_add_scaled(O, -c, h, F2, 3);
    conicCopyPoint(O, centre, bs->dim);
    conicCopyPoint(F1, focus1, bs->dim);
    conicCopyPoint(F2, focus2, bs->dim);
    conicCopyPoint(V1, vertex1, bs->dim);
    conicCopyPoint(V2, vertex2, bs->dim);
    if (a != nullptr)
        *a = A;
    if (b != nullptr)
        *b = Bm;
    conicCopyNormal(rec, normal);
    return 1;
}

int ag_spline_span_hyperbola(AG_SPLINE* bs, AG_CONIC_SPAN* rec, double* centre, double* focus,
                             double* vertex, double* a, double* corner1, double* corner2,
                             double* normal, int* status) {
    conicZeroStatus(status);
    AG_CONIC_SPAN local;
    rec = conicRecordOr(rec, local);
    if (conicEnsure(bs, rec) != AG_CTYPE_HYPERBOLA)
        return 0;
    const double* d = rec->data;
    const double *f = d + 12, *g = d + 15, *P0 = d, *P1 = d + 4, *P2 = d + 8;
    const double B = d[29], C = d[30], G = d[28];
    const double kappa = 4 * d[26];
    const double s = kappa / (2 * (kappa - 1));
    double fg[3], O[3];
    ag_v_add(f, g, fg, 3);
    ag_v_add_scaled(P1, s, fg, O, 3);
    const double disc = B * B - C;
    if (!(disc >= 0.0))
        return 0;
    const double dr = B > 0 ? C / (B + std::sqrt(disc)) : B - std::sqrt(disc);
    if (!(dr < 0.0))
        return 0;
    const double A = std::sqrt(s * G / dr);
    double al, be, e[3];
    if (!std::isfinite(A) || conicAxisDir(rec, dr, &al, &be) == 0)
        return 0;
    ag_v_combine(al, f, be, g, e, 3);
    if (ag_v_dot(O, e, 3) >= ag_v_dot(P2, e, 3))
        conicNegate(e);
    double V[3], v[3];
    ag_v_add_scaled(O, A, e, V, 3);
    ag_v_sub(P2, V, v, 3);
    if (ag_v_len(v, 3) < AG_TOL_PT2)
        ag_v_sub(P0, V, v, 3);
    const double x = std::fabs(ag_v_dot(v, e, 3));
    const double y2 = ag_v_dot(v, v, 3) - x * x;
    const double den = x * (x + 2 * A);
    if (!(den > AG_EPS10))
        return 0;
    const double m = std::fmax(y2, 0.0) / den;
    const double b = A * std::sqrt(m);
    double F[3], p[3];
    ag_v_add_scaled(O, A * std::sqrt(m + 1), e, F, 3);
    if (bs->dim == 3) {
        double n[3];
        if (!conicUnitCross(f, g, n))
            return 0;
        conicCross(n, e, p);
    } else {
        p[0] = -e[1];
        p[1] = e[0];
        p[2] = 0.0;
    }
    double K1[3], K2[3];
    ag_v_add_scaled(V, b, p, K1, 3);
    ag_v_add_scaled(V, -b, p, K2, 3);
    conicCopyPoint(O, centre, bs->dim);
    conicCopyPoint(F, focus, bs->dim);
    conicCopyPoint(V, vertex, bs->dim);
    conicCopyPoint(K1, corner1, bs->dim);
    conicCopyPoint(K2, corner2, bs->dim);
    if (a != nullptr)
        *a = A;
    conicCopyNormal(rec, normal);
    return 1;
}

int ag_conic_desc_circle(AG_SPLINE* bs, AG_CONIC_SPAN* rec, AG_CONIC_DESC* desc) {
    if (desc == nullptr)
        return 0;
    AG_CONIC_SPAN local;
    rec = conicRecordOr(rec, local);
    if (ag_spline_span_circle(bs, rec, desc->circle.centre, &desc->circle.radius, nullptr) == 0)
        return 0;
    conicDescHeader(bs, rec, desc, AG_CTYPE_CIRCLE);
    return 1;
}

int ag_conic_desc_parabola(AG_SPLINE* bs, AG_CONIC_SPAN* rec, AG_CONIC_DESC* desc, int* status) {
    conicZeroStatus(status);
    if (desc == nullptr)
        return 0;
    AG_CONIC_SPAN local;
    rec = conicRecordOr(rec, local);
    if (ag_spline_span_parabola(bs, rec, desc->parabola.focus, desc->parabola.vertex, nullptr,
                                status) == 0)
        return 0;
    conicDescHeader(bs, rec, desc, AG_CTYPE_PARABOLA);
    return 1;
}

int ag_conic_desc_ellipse(AG_SPLINE* bs, AG_CONIC_SPAN* rec, AG_CONIC_DESC* desc, int* status) {
    conicZeroStatus(status);
    if (desc == nullptr)
        return 0;
    AG_CONIC_SPAN local;
    rec = conicRecordOr(rec, local);
    auto& E = desc->ellipse;
    if (ag_spline_span_ellipse(bs, rec, E.centre, E.focus1, E.focus2, E.vertex1, E.vertex2, &E.a,
                               &E.b, nullptr, status) == 0)
        return 0;
    conicDescHeader(bs, rec, desc, AG_CTYPE_ELLIPSE);
    return 1;
}

int ag_conic_desc_hyperbola(AG_SPLINE* bs, AG_CONIC_SPAN* rec, AG_CONIC_DESC* desc, int* status) {
    conicZeroStatus(status);
    if (desc == nullptr)
        return 0;
    AG_CONIC_SPAN local;
    rec = conicRecordOr(rec, local);
    auto& H = desc->hyperbola;
    if (ag_spline_span_hyperbola(bs, rec, H.centre, H.focus, H.vertex, &H.a, H.corner1, H.corner2,
                                 nullptr, status) == 0)
        return 0;
    conicDescHeader(bs, rec, desc, AG_CTYPE_HYPERBOLA);
    return 1;
}

int ag_spline_span_conic_desc(AG_SPLINE* bs, AG_CONIC_DESC* desc, int* status) {
    conicZeroStatus(status);
    if (desc == nullptr)
        return 0;
    AG_CONIC_SPAN rec;
    const int type = ag_spline_span_conic(bs, &rec);
    desc->type = type;
    int ok = 1;
    switch (type) {
    case AG_CTYPE_PARABOLA:
        ok = ag_conic_desc_parabola(bs, &rec, desc, status);
        break;
    case AG_CTYPE_CIRCLE:
        ok = ag_conic_desc_circle(bs, &rec, desc);
        break;
    case AG_CTYPE_ELLIPSE:
        ok = ag_conic_desc_ellipse(bs, &rec, desc, status);
        break;
    case AG_CTYPE_HYPERBOLA:
        ok = ag_conic_desc_hyperbola(bs, &rec, desc, status);
        break;
    default:
        break;
    }
    if (ok == 0)
        desc->type = 0;
    return desc->type;
}

int ag_arc_rect(AG_SPLINE* bs, double* origin, double* chordDir, double* bisector, double* chord,
                double* sagitta, double* normal) {
    if (bs == nullptr || bs->node0 == nullptr || bs->noden == nullptr ||
        bs->noden->next == nullptr || bs->dim < 2 || bs->dim > 3)
        return 0;
    double P0[4], P1[4], P2[4];
    if (!conicReadPoint(bs, bs->node0, P0) || !conicReadPoint(bs, bs->noden, P1) ||
        !conicReadPoint(bs, bs->noden->next, P2))
        return 0;
    double M[3], c[3], b[3];
    ag_v_midpoint(P0, P2, M, 3);
    const double k2 = ag_v_dist2(M, P0, 3), h2 = ag_v_dist2(M, P1, 3);
    if (k2 < AG_EPS || h2 < AG_EPS)
        return 0;
    const double R = std::sqrt(k2) * std::sqrt(k2 / h2 + 1);
    ag_v_sub(P1, M, b, 3);
    ag_v_sub(P2, P0, c, 3);
    const double lb = ag_v_len(b, 3), lc = ag_v_len(c, 3);
    if (lb < AG_EPS || lc < AG_EPS)
        return 0;
    ag_v_scale(1 / lb, b, b, 3);
    ag_v_scale(1 / lc, c, c, 3);
    ag_v_copy(P0, origin, 3);
    ag_v_copy(c, chordDir, 3);
    ag_v_copy(b, bisector, 3);
    *chord = lc;
    *sagitta = R - k2 / std::sqrt(h2);
    if (bs->dim == 3) {
        ag_v_cross(c, b, normal);
    } else {
        normal[0] = normal[1] = 0.0;
        normal[2] = 1.0;
    }
    return 1;
}
