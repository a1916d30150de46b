/*
 * Converts between the six coefficients of a plane conic and its shape, and cuts B-spline arcs
 * from such a conic. Classification turns the axes until the xy term vanishes, then reads type,
 * centre or vertex and axes from the rotated equation. The two builders go the other way: they
 * write a shape as squares and linear terms in its own frame and expand these in x and y. The arc
 * function classifies first, hands the frame found to the arc builder for that type, then
 * describes the built spline again so that a different type shows up in status.
 */
#include "Components/Geometry/Projection/agImplicitConic.h"

#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agConicArc.h"
#include "Components/Geometry/Projection/agConicSpan.h"

#include <cmath>
#include <initializer_list>

namespace {

// The third coordinate is written only for dimension 3, so with dimension 2 the output arrays may
// hold two values.
void implicitSet(double* out, double x, double y, int dim) {
    out[0] = x;
    out[1] = y;
    if (dim == 3)
        out[2] = 0.0;
}

void implicitZero(double* coef) {
    for (int i = 0; i < 6; ++i)
        coef[i] = 0.0;
}

// Coefficients of K1 ((X - O) . e)^2 + K2 ((X - O) . e')^2 + K3 ((X - O) . e)
// + K4 ((X - O) . e') + K0 with e' = e turned by +90 degrees.
void implicitExpand(const double* O, double c, double s, double K1, double K2, double K3, double K4,
                    double K0, double* coef) {
    // The quadratic part collects the squares of c x + s y and -s x + c y. With K1 = 1, K2 = 4 and
    // e = (1, 0) this gives A = 1, B = 0, C = 4.
    const double A = K1 * c * c + K2 * s * s;
    const double B = 2 * c * s * (K1 - K2);
    const double C = K1 * s * s + K2 * c * c;
    const double Dp = K3 * c - K4 * s, Ep = K3 * s + K4 * c;
    const double x0 = O[0], y0 = O[1];
    coef[0] = A;
    coef[1] = B;
    coef[2] = C;
    // Moving the origin from O back to 0 feeds the quadratic part into the lower terms: (x - 1)^2
    // adds -2 to the x coefficient and 1 to the constant.
    coef[3] = Dp - 2 * A * x0 - B * y0;
    coef[4] = Ep - 2 * C * y0 - B * x0;
    coef[5] = A * x0 * x0 + B * x0 * y0 + C * y0 * y0 - Dp * x0 - Ep * y0 + K0;
}

// Unit direction with a non-negative y component (snapped onto an axis when
// within epsilon of one), so that the expansion does not depend on sense.
bool implicitAxis(const double* d, double* c, double* s) {
    const double len = std::hypot(d[0], d[1]);
    // The negated comparison refuses a NaN length together with a short one.
    if (!(len >= AG_TOL_PT))
        return false;
    double x = d[0] / len, y = d[1] / len;
    if (y < 0 || (y == 0 && x < 0)) {
        x = -x;
        y = -y;
    }
    // An exact axis makes the product c s zero, so a conic parallel to the axes gets an xy
    // coefficient of exactly 0 and not a rounding residue.
    if (std::fabs(y) <= AG_EPS) {
        x = 1;
        y = 0;
    } else if (std::fabs(x) <= AG_EPS) {
        x = 0;
        y = 1;
    }
    *c = x;
    *s = y;
    return true;
}

} // namespace

int ag_implicit_conic_classify(double A, double B, double C, double D, double E, double F, int dim,
                               double* p, double* q, double* l1, double* r, double* l2) {
    const double eps = AG_EPS;
    // Comparisons with NaN are false and would steer the cases below at random, so such input ends
    // as no conic.
    for (double x : {A, B, C, D, E, F})
        if (!std::isfinite(x))
            return 0;
    double cs = 1, sn = 0;
    // The turn has the double angle with cosine c2 and sine |B| / R. For negative B both signs are
    // flipped, which keeps the turn between 0 and 90 degrees and lets cs and sn both be taken as
    // non-negative roots. For x y = 1, B = 1 and A = C = 0 give c2 = 0, a turn of 45 degrees, and
    // then Ap = 0.5.
    if (std::fabs(B) >= eps) {
        const double R = std::sqrt((A - C) * (A - C) + B * B);
        double s2 = 1, c2 = 0;
        if (R >= 1e-12) {
            s2 = std::fabs(B) / R;
            c2 = B > 0 ? (A - C) / R : (C - A) / R;
        }
        // Rounding can push c2 slightly past 1 or -1; the clamp at 0 keeps the half-angle roots
        // real.
        sn = std::sqrt(std::fmax(0.0, (1 - c2) / 2));
        cs = std::sqrt(std::fmax(0.0, (1 + c2) / 2));
        (void)s2;
    }
    const double u[2] = {cs, sn}, v[2] = {-sn, cs};
    const double Ap = A * cs * cs + B * sn * cs + C * sn * sn;
    // A rotation leaves the sum of the two square coefficients unchanged, so the second follows
    // from the first.
    const double Cp = A + C - Ap;
    const double Dp = D * cs + E * sn, Ep = E * cs - D * sn;
    auto setPoint = [&](double a, double b) {
        implicitSet(p, a * u[0] + b * v[0], a * u[1] + b * v[1], dim);
    };
    if (std::fabs(Ap) > eps && std::fabs(Cp) > eps) {
        // Completing both squares leaves Ap (u - u0)^2 + Cp (v - v0)^2 = -Fp, so su and sv are the
        // squared half axes with their signs. For x y = 1, Fp = -1 gives su = 2 and sv = -2: a
        // hyperbola whose real half axis is 1.414, the distance of (1, 1) from the centre.
        const double Fp = F - Dp * Dp / (4 * Ap) - Ep * Ep / (4 * Cp);
        const double su = -Fp / Ap, sv = -Fp / Cp;
        // With neither square positive no real curve is left: an imaginary ellipse, or a single
        // point or crossing lines when Fp is 0.
        if (!(su > eps) && !(sv > eps))
            return 0;
        setPoint(-Dp / (2 * Ap), -Ep / (2 * Cp));
        const double al = std::sqrt(std::fabs(su)), be = std::sqrt(std::fabs(sv));
        // Dividing by the root keeps the sign of su and sv, so the hyperbola with su = 2, sv = -2
        // differs by 2.83 here and is not taken for a circle.
        if (std::fabs(su / al - sv / be) < AG_TOL_PT) {
            implicitSet(q, u[0], u[1], dim);
            implicitSet(r, v[0], v[1], dim);
            *l1 = std::sqrt((D * D + E * E - 4 * Ap * F) / (4 * Ap * Ap));
            *l2 = *l1;
            return AG_CTYPE_CIRCLE;
        }
        // The larger signed value goes first. For an ellipse that is the major axis; for a
        // hyperbola it is the positive one, hence the real axis.
        if (su >= sv) {
            implicitSet(q, u[0], u[1], dim);
            implicitSet(r, v[0], v[1], dim);
            *l1 = al;
            *l2 = be;
        } else {
            implicitSet(q, v[0], v[1], dim);
            implicitSet(r, u[0], u[1], dim);
            *l1 = be;
            *l2 = al;
        }
        return su * sv > 0 ? AG_CTYPE_ELLIPSE : AG_CTYPE_HYPERBOLA;
    }
    // Only D' u + E' v + F = 0 is left. The point is taken on the v axis when E' can be divided
    // by, else the line is u = -F / D' and runs along v.
    if (std::fabs(Ap) <= eps && std::fabs(Cp) <= eps) {
        if (std::fabs(Ep) > eps) {
            setPoint(0, -F / Ep);
            double d[2] = {Ep * u[0] - Dp * v[0], Ep * u[1] - Dp * v[1]};
            const double len = std::hypot(d[0], d[1]);
            implicitSet(q, d[0] / len, d[1] / len, dim);
        } else if (std::fabs(Dp) > eps) {
            setPoint(-F / Dp, 0);
            implicitSet(q, v[0], v[1], dim);
        } else {
            return 0;
        }
        implicitSet(r, -q[1], q[0], dim);
        *l1 = *l2 = 0.0;
        return AG_CTYPE_LINE;
    }
    if (std::fabs(Ap) <= eps) {
        // C' v^2 + E' v + D' u + F = 0: opens along u towards -D' / C'.
        if (std::fabs(Dp) <= eps)
            return 0;
        // Completing the square in v gives (v - v0)^2 = -(D' / C') (u - u0), and the focal length
        // is a quarter of |D' / C'|. For y^2 - 4 x = 0, C' = 1 and D' = -4 give the vertex (0, 0),
        // focal length 1 and an opening along +x.
        setPoint((Ep * Ep / (4 * Cp) - F) / Dp, -Ep / (2 * Cp));
        *l1 = std::fabs(Dp / (4 * Cp));
        const double side = -Dp / Cp > 0 ? 1.0 : -1.0;
        implicitSet(q, side * u[0], side * u[1], dim);
        implicitSet(r, v[0], v[1], dim);
        *l2 = 0.0;
        return AG_CTYPE_PARABOLA;
    }
    // Without a linear term in v the equation fixes u alone, which means parallel lines or
    // nothing.
    if (std::fabs(Ep) <= eps)
        return 0;
    // A' u^2 + D' u + E' v + F = 0: opens along v towards -E' / A'.
    setPoint(-Dp / (2 * Ap), (Dp * Dp / (4 * Ap) - F) / Ep);
    *l1 = std::fabs(Ep / (4 * Ap));
    const double side = -Ep / Ap > 0 ? 1.0 : -1.0;
    implicitSet(q, side * v[0], side * v[1], dim);
    implicitSet(r, u[0], u[1], dim);
    *l2 = 0.0;
    return AG_CTYPE_PARABOLA;
}

int ag_implicit_conic_central(const double* centre, const double* u1, double a, const double* u2,
                              double b, int hyperbola, int dim, double* coef) {
    (void)dim;
    // Cleared before the tests, so a refused input leaves zeros and no old values.
    implicitZero(coef);
    double c1, s1, c2, s2;
    if (!std::isfinite(a) || !std::isfinite(b) || a < AG_TOL_PT || b < AG_TOL_PT ||
        !implicitAxis(u1, &c1, &s1) || !implicitAxis(u2, &c2, &s2))
        return 1;
    // The axes may miss the right angle by half a degree. Only u1 enters the equation, whose
    // second direction is u1 turned by 90 degrees; u2 serves this test alone.
    if (std::fabs(c1 * c2 + s1 * s2) > std::sin(0.5 * M_PI / 180))
        return 1;
    // The sign of b2 alone separates the two shapes. About the origin with u1 along x, a = 2 and b
    // = 1, the ellipse gives 1, 0, 4, 0, 0, -4 and the hyperbola -1, 0, 4, 0, 0, 4.
    const double b2 = hyperbola != 0 ? -b * b : b * b;
    implicitExpand(centre, c1, s1, b2, a * a, 0, 0, -a * a * b2, coef);
    return 0;
}

int ag_implicit_parabola(const double* axis, const double* vertex, double f, int dim,
                         double* coef) {
    (void)dim;
    implicitZero(coef);
    double d[2] = {axis[0], axis[1]};
    if (!(std::hypot(d[0], d[1]) >= AG_TOL_PT) || !std::isfinite(f))
        return 1;
    // Reversing the axis and the focal length together describes the same parabola, so the
    // coefficients do not depend on the sense given.
    if (d[1] < 0) {
        d[0] = -d[0];
        d[1] = -d[1];
        f = -f;
    }
    if (std::fabs(f) < AG_TOL_PT) {
        coef[3] = d[1];
        coef[4] = -d[0];
        coef[5] = vertex[1] * d[0] - vertex[0] * d[1];
        return 2;
    }
    const double len = std::hypot(d[0], d[1]);
    // (X . n)^2 - 4 f (X . a) with n = a turned by +90 degrees: in the frame
    // (e, e') = (n, -a) that is (X . e)^2 + 4 f (X . e').
    const double c = -d[1] / len, s = d[0] / len;
    // For the vertex (0, 0), axis (1, 0) and f = 1, c is 0 and s is 1, which gives y^2 - 4 x = 0;
    // the classification reads that back with focal length 1.
    implicitExpand(vertex, c, s, 1.0, 0.0, 0.0, 4 * f, 0.0, coef);
    return 0;
}

AG_SPLINE* ag_implicit_conic_arc(double A, double B, double C, double D, double E, double F,
                                 const double* start, const double* end, int dim, int* status) {
    int local = 0;
    if (status == nullptr)
        status = &local;
    *status = 0;
    if ((dim != 2 && dim != 3) || start == nullptr || end == nullptr)
        return nullptr;
    double p[3] = {}, q[3] = {}, r[3] = {}, l1 = 0, l2 = 0;
    const int type = ag_implicit_conic_classify(A, B, C, D, E, F, dim, p, q, &l1, r, &l2);
    AG_SPLINE* bs = nullptr;
    switch (type) {
    case AG_CTYPE_LINE: {
        double S[3] = {}, T[3] = {}, d[3];
        // The end points need not lie on the line: each is replaced by its foot on it before the
        // segment is built.
        ag_v_sub(start, p, d, dim);
        ag_v_add_scaled(p, ag_v_dot(d, q, dim), q, S, dim);
        ag_v_sub(end, p, d, dim);
        ag_v_add_scaled(p, ag_v_dot(d, q, dim), q, T, dim);
        bs = ag_spline_line(S, T, dim);
        break;
    }
    case AG_CTYPE_PARABOLA:
        bs = ag_parabola_arc_pts(p, r, q, l1, start, end, dim);
        break;
    case AG_CTYPE_CIRCLE: {
        double th[2];
        const double* pts[2] = {start, end};
        for (int i = 0; i < 2; ++i) {
            double d[3] = {};
            ag_v_sub(pts[i], p, d, dim);
            // A point at the centre has no direction and so no angle; the result is then null.
            if (ag_v_normalize(d, dim) == 0)
                return nullptr;
            // Rounding can lift the cosine just past 1, where acos would return NaN.
            const double c = ag_clamp(ag_v_dot(d, q, dim), -1.0, 1.0);
            // acos covers only 0 to 180 degrees; the sign of the component along r tells which
            // half the point lies in.
            th[i] = ag_v_dot(d, r, dim) >= 0 ? std::acos(c) : 2 * M_PI - std::acos(c);
        }
        // The end angle must not lie before the start angle. From 270 to 90 degrees the end
        // becomes 450, so the arc crosses the zero direction instead of running back.
        if (th[1] < th[0])
            th[1] += 2 * M_PI;
        double N[3], ref[3] = {};
        ag_v3_set(N, 0, 0, q[0] * r[1] - q[1] * r[0]);
        ag_v_add(p, q, ref, dim);
        bs = ag_spline_arc_angles(p, N, l1, ref, th[0], th[1], dim);
        break;
    }
    case AG_CTYPE_ELLIPSE: {
        int st = 0;
        bs = ag_ellipse_arc_pts(p, q, l1, r, l2, start, end, dim, &st);
        if (st != 0)
            *status = -1;
        break;
    }
    case AG_CTYPE_HYPERBOLA: {
        // The arc is built on the branch on q's side; the equation does not
        // say which sense q has, the start point does.
        double d[3];
        ag_v_sub(start, p, d, dim);
        if (ag_v_dot(d, q, dim) < 0)
            ag_v_negate(q, q, dim);
        bs = ag_hyperbola_arc_pts(p, r, l2, q, l1, start, end, dim);
        break;
    }
    default:
        return nullptr;
    }
    if (bs != nullptr) {
        // The current span is put back to the first one before the arc is described for the
        // comparison of types.
        bs->node = bs->node0;
        AG_CONIC_DESC desc{};
        const int built = ag_spline_span_conic_desc(bs, &desc, nullptr);
        if (built != type)
            *status = built;
    }
    return bs;
}
