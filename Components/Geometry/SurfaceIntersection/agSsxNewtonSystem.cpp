#include "Components/Geometry/SurfaceIntersection/agSsxNewtonSystem.h"

#include "Components/Geometry/Kernel/agFfx.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Surfaces/agSolvers.h"

#include <cmath>

namespace {

// The 3 x 3 system M y = r through the library's Gaussian elimination.
int snsSolve3(double* M, double* r, double* y) {
    double* rows[3] = {M, M + 3, M + 6};
    return ag_solve_linear(rows, r, y, 3);
}

} // namespace

int ag_ssx_newton_system(AG_DERIV_NODE* gB, AG_DERIV_NODE* gA, double* step) {
    for (int i = 0; i < 4; ++i)
        step[i] = 0;
    if (gA == nullptr || gB == nullptr)
        return 0;
    const double* SA = gA->value;
    const double* SuA = gA->unext->value;
    const double* SvA = gA->vnext->value;
    const double* SB = gB->value;
    const double* SuB = gB->unext->value;
    const double* SvB = gB->vnext->value;
    double D[3]; // SA - SB
    ag_v_sub(SA, SB, D, 3);
    // J = [SuA SvA -SuB -SvB]; the shortest step solving J x = -D is
    // x = J^T y with (J J^T) y = -D.
    const double* cols[4] = {SuA, SvA, SuB, SvB};
    const double sign[4] = {1, 1, -1, -1};
    double M[9] = {}, y[3] = {}, r[3] = {-D[0], -D[1], -D[2]};
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                M[i * 3 + j] += cols[c][i] * cols[c][j];
    // A touching pair has all four tangents in one plane: J J^T loses its
    // rank in the normal direction. Measured against the largest tangent.
    double NA[3];
    ag_v_cross(SuA, SvA, NA);
    const double lenA = ag_v_len(NA, 3);
    bool flat = false;
    if (lenA > 0) {
        double spread = 0;
        for (int c = 2; c < 4; ++c) {
            const double len = ag_v_len(cols[c], 3);
            if (len > 0)
                spread = std::fmax(spread, std::fabs(ag_v_dot(cols[c], NA, 3)) / (len * lenA));
        }
        flat = spread < 1e-6;
    }
    if (!flat && snsSolve3(M, r, y) == 1) {
        for (int c = 0; c < 4; ++c)
            step[c] = sign[c] * ag_v_dot(cols[c], y, 3);
        return 1;
    }
    // Touching (or J J^T singular): the gap along the common normal cannot
    // be closed by a linear step; take the shortest step that closes the
    // tangential part, with J J^T completed along the normal.
    if (!(lenA > 0))
        return 0;
    double N[3], Dt[3];
    ag_v_scale(1 / lenA, NA, N, 3);
    const double dn = ag_v_dot(D, N, 3);
    // Parallel tangent planes apart (not a contact): nothing to refine.
    if (std::fabs(dn) > 1e-6)
        return 0;
    for (int i = 0; i < 3; ++i)
        Dt[i] = -(D[i] - dn * N[i]);
    double trace = 0;
    for (int c = 0; c < 4; ++c)
        trace += ag_v_dot(cols[c], cols[c], 3);
    double M2[9] = {};
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                M2[i * 3 + j] += cols[c][i] * cols[c][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            M2[i * 3 + j] += trace * N[i] * N[j];
    double z[3] = {};
    if (snsSolve3(M2, Dt, z) != 1)
        return 0;
    for (int c = 0; c < 4; ++c)
        step[c] = sign[c] * ag_v_dot(cols[c], z, 3);
    return 1;
}
