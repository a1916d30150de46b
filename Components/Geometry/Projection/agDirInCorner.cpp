/*
 * Tells on which side of a corner a probe direction falls, using cross products against the
 * plane's normal and, when directions coincide, signed curvatures. The vector test checks its
 * input, lifts 2-D vectors into the plane z = 0 and classifies the three pairs of directions. It
 * then handles a path that turns back, a probe along one side, and the general position, in that
 * order. The curve test evaluates tangent and curvature on three curves, orients and checks them,
 * and turns the vector test's answer into a result and two side flags.
 */
#include "Components/Geometry/Projection/agDirInCorner.h"

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agTolerance.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

struct DirInCornerV3 {
    double x[3] = {0, 0, 0};
};

// A null pointer loads as the zero vector, and a 2-D vector keeps 0 as its third component.
DirInCornerV3 dirInCornerLoad(const double* v, int dim) {
    DirInCornerV3 r;
    if (v != nullptr)
        for (int i = 0; i < dim && i < 3; ++i)
            r.x[i] = v[i];
    return r;
}

double dirInCornerDot(const DirInCornerV3& a, const DirInCornerV3& b) {
    return a.x[0] * b.x[0] + a.x[1] * b.x[1] + a.x[2] * b.x[2];
}

DirInCornerV3 dirInCornerCross(const DirInCornerV3& a, const DirInCornerV3& b) {
    DirInCornerV3 r;
    r.x[0] = a.x[1] * b.x[2] - a.x[2] * b.x[1];
    r.x[1] = a.x[2] * b.x[0] - a.x[0] * b.x[2];
    r.x[2] = a.x[0] * b.x[1] - a.x[1] * b.x[0];
    return r;
}

double dirInCornerLen(const DirInCornerV3& a) {
    return std::sqrt(dirInCornerDot(a, a));
}

// Direction relation with the tolerance of the corner test: 3 when X is
// negligible against Y, 2 when Y is against X, 1 same direction, -1
// opposite, 0 neither.
int dirInCornerRelation(const DirInCornerV3& X, const DirInCornerV3& Y) {
    const double tol = ag_sqrt_eps * 0.0001;
    const double lx = dirInCornerLen(X), ly = dirInCornerLen(Y);
    if (lx <= ag_eps * ly)
        return 3;
    if (ly <= ag_eps * lx)
        return 2;
    // Neither length is zero here, since a zero vector has already met one of the two tests above.
    // The tolerance applies to the cosine, not to the angle.
    const double c = dirInCornerDot(X, Y) / (lx * ly);
    if (c >= 1.0 - tol)
        return 1;
    if (c <= tol - 1.0)
        return -1;
    return 0;
}

// Signed curvature of X's curve in the plane of N: |K - (K.N) N| with the
// sign of N.(X x u).
double dirInCornerSigned(const DirInCornerV3& X, const DirInCornerV3& K, const DirInCornerV3& N,
                         double* sign) {
    // The returned length carries no sign; the caller applies it. The normal part drops out fully
    // only for an N of length one. With N = (0,0,1), X = (1,0,0), K = (0,2,5) the rest is (0,2,0),
    // the length 2 and the sign value 2, meaning a bend to the left.
    DirInCornerV3 u;
    const double kn = dirInCornerDot(K, N);
    for (int i = 0; i < 3; ++i)
        u.x[i] = K.x[i] - kn * N.x[i];
    *sign = dirInCornerDot(N, dirInCornerCross(X, u));
    return dirInCornerLen(u);
}

} // namespace

int ag_dir_in_corner(const double* A, const double* KA, const double* B, const double* KB,
                     const double* N, const double* R, const double* KR, int mode, int dim) {
    if (dim != 2 && dim != 3)
        return AG_CORNER_BAD_DIM;
    // A zero or non-finite direction has no side: every comparison below
    // would answer something for it.
    auto usable = [dim](const double* v, bool nonZero) {
        if (v == nullptr)
            return false;
        double len2 = 0;
        for (int i = 0; i < dim; ++i) {
            if (!std::isfinite(v[i]))
                return false;
            len2 += v[i] * v[i];
        }
        return !nonZero || len2 > 0;
    };
    if (!usable(A, true) || !usable(B, true) || !usable(R, true) ||
        (N != nullptr && dim == 3 && !usable(N, true)))
        return AG_CORNER_BAD_INPUT;
    for (const double* K : {KA, KB, KR})
        if (K != nullptr && !usable(K, false))
            return AG_CORNER_BAD_INPUT;
    const DirInCornerV3 a = dirInCornerLoad(A, dim), b = dirInCornerLoad(B, dim);
    DirInCornerV3 r = dirInCornerLoad(R, dim);
    DirInCornerV3 kr = dirInCornerLoad(KR, dim);
    DirInCornerV3 n;
    if (N != nullptr && dim == 3)
        n = dirInCornerLoad(N, 3);
    else
        n.x[2] = 1.0;
    // Only the direction is turned. The curvature vector of a curve is the same whichever way it
    // is run, so kr stays.
    if (mode > 0)
        for (int i = 0; i < 3; ++i)
            r.x[i] = -r.x[i];
    const int gAB = dirInCornerRelation(a, b);
    const int gRA = dirInCornerRelation(r, a);
    const int gRB = dirInCornerRelation(r, b);
    double mA = 0, mB = 0, mR = 0;
    // Curvatures matter only for these ties. If one is missing, all three measures stay 0 and the
    // ties below resolve as equal curvature: a probe along -A, for instance, is reported as on A.
    if ((gAB == -1 || gRA == -1 || gRB == 1) && KA != nullptr && KB != nullptr && KR != nullptr) {
        double sA = 0, sB = 0, sR = 0;
        mA = dirInCornerSigned(a, dirInCornerLoad(KA, dim), n, &sA);
        mB = dirInCornerSigned(b, dirInCornerLoad(KB, dim), n, &sB);
        mR = dirInCornerSigned(r, kr, n, &sR);
        // Brings the three to one convention: positive means bending left when seen leaving the
        // corner. A is run towards the corner, so its sign is the reverse of the others: a left
        // bend of 2 gives mA = -2 but mB = 2.
        if (sA > 0)
            mA = -mA;
        if (sB < 0)
            mB = -mB;
        if (sR < 0)
            mR = -mR;
    }
    const double se = std::sqrt(ag_eps);
    if (gAB == -1) {
        const double w = se * (std::fabs(mA) + std::fabs(mB) + std::fabs(mR));
        const bool along = gRA == -1 || gRB == 1;
        // Both sides leave the corner with the same direction and curvature, so nothing separates
        // them. The probe either follows them or counts as inside.
        if (std::fabs(mB - mA) <= w) {
            if (along)
                return std::fabs(mR - mA) <= w || std::fabs(mR - mB) <= w ? AG_CORNER_ON_AB
                                                                          : AG_CORNER_IN;
            return AG_CORNER_IN;
        }
        // The probe leaves in another direction, so it cannot lie in the thin sliver between the
        // two sides. That sliver is the region itself when mB < mA, and the part left out
        // otherwise.
        if (!along)
            return mB < mA ? AG_CORNER_OUT : AG_CORNER_IN;
        if (std::fabs(mR - mA) <= w)
            return AG_CORNER_ON_A;
        if (std::fabs(mR - mB) <= w)
            return AG_CORNER_ON_B;
        // Here the region is the sliver, so the probe must bend strictly between the sides: mA =
        // 3, mB = 1, mR = 2 is in. In the opposite case below, mA = 1, mB = 3, mR = 2 is out.
        if (mA > mB)
            return mB < mR && mR < mA ? AG_CORNER_IN : AG_CORNER_OUT;
        return mA < mR && mR < mB ? AG_CORNER_OUT : AG_CORNER_IN;
    }
    // The region lies clockwise of -A, so a probe starting along -A is inside when it bends less
    // to the left than that side.
    if (gRA == -1) {
        const double w = se * (std::fabs(mA) + std::fabs(mR));
        if (std::fabs(mR - mA) <= w)
            return AG_CORNER_ON_A;
        return mA > mR ? AG_CORNER_IN : AG_CORNER_OUT;
    }
    // Mirror of the case above: the region lies counter-clockwise of B, so the probe must bend
    // more to the left.
    if (gRB == 1) {
        const double w = se * (std::fabs(mB) + std::fabs(mR));
        if (std::fabs(mR - mB) <= w)
            return AG_CORNER_ON_B;
        return mB < mR ? AG_CORNER_IN : AG_CORNER_OUT;
    }
    // False only when the probe is clearly to the right of the direction; parallel and negligible
    // relations count as not right.
    const bool fA = !(gRA == 0 && dirInCornerDot(n, dirInCornerCross(a, r)) < 0);
    const bool fB = !(gRB == 0 && dirInCornerDot(n, dirInCornerCross(b, r)) < 0);
    // At a left turn the region is the overlap of the two left half planes, otherwise their union.
    // With A = (1,0) and B = (0,1), R = (-1,1) is left of both and in, while R = (1,1) is right of
    // B and out.
    if (gAB == 0 && dirInCornerDot(n, dirInCornerCross(a, b)) > 0)
        return fA && fB ? AG_CORNER_IN : AG_CORNER_OUT;
    return fA || fB ? AG_CORNER_IN : AG_CORNER_OUT;
}

int ag_curve_dir_in_corner(int forward, const double* N, int rev1, double t1, void* C1, int rev2,
                           double t2, void* C2, int rev3, double t3, void* C3, int* out_on_A,
                           int* out_on_B, int* status) {
    int dummy = 0;
    int* st = status != nullptr ? status : &dummy;
    *st = 0;
    int onA = 0, onB = 0;
    // Cleared at the start so that each error return leaves both flags at 0.
    if (out_on_A != nullptr)
        *out_on_A = 0;
    if (out_on_B != nullptr)
        *out_on_B = 0;
    const int dim = ag_dim(C1);
    if (ag_dim(C2) != dim || ag_dim(C3) != dim) {
        *st = 1;
        return -1;
    }
    if (dim < 2) {
        *st = 2;
        return -1;
    }
    if (dim > 3) {
        *st = 3;
        return -1;
    }
    if (dim == 3 && N == nullptr) {
        *st = 15;
        return -1;
    }
    double T[3][3] = {}, K[3][3] = {}, P[3] = {};
    // The evaluation side follows the direction of travel: the arriving curve gets -1 and the
    // leaving curve 1, unless reversed. The probe also depends on forward, because a nonzero
    // forward makes the vector test reverse it.
    const int sides[3] = {(forward != 0) == (rev1 != 0) ? 1 : -1, rev2 != 0 ? 1 : -1,
                          rev3 != 0 ? -1 : 1};
    void* curves[3] = {C1, C2, C3};
    const double ts[3] = {t1, t2, t3};
    const int revs[3] = {rev1, rev2, rev3};
    // The cap keeps a loose angle tolerance from accepting tangents far off the plane.
    const double planar = std::min(ag_tol_angle_sin, 0.01);
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(ts[i]) || ag_eval_frame(ts[i], curves[i], sides[i], P, T[i], K[i]) < 0) {
            *st = 10 * (i + 1) + 1;
            return -1;
        }
        bool finite = true;
        for (int j = 0; j < dim; ++j)
            finite = finite && std::isfinite(T[i][j]) && std::isfinite(K[i][j]);
        if (!finite) {
            *st = 10 * (i + 1) + 1;
            return -1;
        }
        if (revs[i] != 0)
            for (int j = 0; j < dim; ++j)
                T[i][j] = -T[i][j];
        if (dim == 3) {
            const double tn = T[i][0] * N[0] + T[i][1] * N[1] + T[i][2] * N[2];
            // The dot product is the sine of the tangent's angle to the plane when both vectors
            // have length one. The negated test also refuses NaN from N.
            if (!(std::fabs(tn) <= planar)) {
                *st = 10 * (i + 1) + 5;
                return -1;
            }
        }
    }
    // The probe is curve 0 but goes in after the two sides. Curvatures are passed for all three,
    // so ties are decided by them.
    const int r =
        ag_dir_in_corner(T[1], K[1], T[2], K[2], N, T[0], K[0], forward != 0 ? 1 : -1, dim);
    int result = -1;
    switch (r) {
    case AG_CORNER_OUT:
        result = 0;
        break;
    case AG_CORNER_IN:
        result = 1;
        break;
    case AG_CORNER_ON_A:
        onA = 1;
        result = 1;
        break;
    case AG_CORNER_ON_B:
        onB = 1;
        result = 1;
        break;
    case AG_CORNER_ON_AB:
        onA = onB = 1;
        result = 1;
        break;
    // Reached for the refusals of the vector test, such as a tangent of zero length.
    default:
        *st = 113;
        return -1;
    }
    if (out_on_A != nullptr)
        *out_on_A = onA;
    if (out_on_B != nullptr)
        *out_on_B = onB;
    return result;
}
