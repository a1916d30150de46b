#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

struct AG_PATCH_FORMS;
struct AG_PRTREE_NODE;

/// Whether a point lies on one patch (within a tolerance) and its foot
/// there. When the caller knows on which sides of the patch the foot lies
/// (from boundary crossings) Newton's method starts from the implied
/// parameters; otherwise the patch's rectangle tree is searched quadrant by
/// quadrant down to pieces flat enough for Newton's method.
/// Threads: one thread per holder (the search splits tree nodes).

/// The caller's record for one side of the patch: two optional parameter
/// estimates along that side.
struct AG_PATCH_SIDE_BLOCK {
    int flag1;
    double value1;
    int flag2;
    double value2;
};

struct AG_PATCH_FOOT {
    int has_u;
    double u;
    AG_PATCH_SIDE_BLOCK block_u;
    int has_v;
    double v;
    AG_PATCH_SIDE_BLOCK block_v;
    int found; ///< 1 when P lies within the tolerance of the patch
    double uv[2];
    double Q[3];
    double dist; ///< signed distance from P to the foot (negative below the normal)
};

/// Sides: 0 v minimum, 1 u maximum, 2 v maximum, 3 u minimum. Returns 1
/// whenever a side block was given, otherwise res->found (0 when err set).
int ag_patch_closest_sided(const double* P, AG_PATCH_FORMS* forms, double tol,
                           const AG_PATCH_SIDE_BLOCK* s0, const AG_PATCH_SIDE_BLOCK* s1,
                           const AG_PATCH_SIDE_BLOCK* s2, const AG_PATCH_SIDE_BLOCK* s3,
                           AG_PATCH_FOOT* res, int* err);
void ag_patch_side_block_set(AG_PATCH_FOOT* res, AG_SNODE* node, int side,
                             const AG_PATCH_SIDE_BLOCK* block);
/// Newton's method for the foot from uv: 1 converged and perpendicular, 2
/// perpendicular after the iteration limit, -1 not perpendicular or no
/// usable step, 0 the last step was clamped or the last system singular.
int ag_patch_closest_newton(AG_PATCH_FORMS* forms, const double* P, double* uv, double* Q,
                            double* d);
/// Depth-first search of the tree: 1 found, 0 not, -1 depth limit (16).
int ag_patch_tree_closest(AG_PATCH_FORMS* forms, AG_PRTREE_NODE** node, const double* P, double tol,
                          int depth, double* uv, double* Q, double* d, int* err);
/// 0 unless P lies within tol of the patch's box; then the tree search.
int ag_patch_closest_by_tree(double tol, double* uv, double* Q, double* d, const double* P,
                             AG_PATCH_FORMS* forms, int* err);
