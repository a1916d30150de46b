#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Closest point of a whole B-spline surface to a 3-D point by branch and
/// bound over a quadtree of its bispans (the patches between consecutive
/// distinct knots). The tree is built lazily, only as deep as a query
/// needs; the caller may keep it between queries on the same surface so
/// that boxes are computed once. Leaves that may hold the answer are
/// searched best first (by the distance to the farthest box corner) with
/// the patch descent of agSrfCpDescent.h; once the best of all leaves is
/// known, each leaf whose box comes under it is checked for a nearer point
/// over its Bezier net (ag_srf_patch_closest_check), and the answer is
/// finished by the local iteration over the whole surface.
/// Memory: nodes come from the library's allocation hook and go back
/// through the free hook (`ag_bsp_tree_free`); the tree belongs to the
/// caller and must only be used with the surface it was built for.
/// Threads: one thread at a time per surface and tree.

struct AG_BSP_NODE {
    double box_min[3];
    double box_max[3];
    double dmin;      ///< distance from the query point to the box (0 inside)
    double dmax;      ///< distance to the box's farthest corner
    double domain[4]; ///< a leaf's parameter rectangle {umin, vmin, umax, vmax}
    int kind;         ///< -2 empty, -1 not split, 0 split, 1 split and complete below, 2 leaf
    int flag;         ///< box computed
    int state;        ///< 0 fresh, 1 bound candidate, 2 to evaluate, 3 holds the best, -1 rejected
    int nu;           ///< bispan columns under the node
    int nv;           ///< bispan rows
    AG_SNODE* corner; ///< the surface node at the low-u, low-v corner
    AG_BSP_NODE* parent;
    AG_BSP_NODE* children[4]; ///< low/low, high u/low v, high/high, low u/high v
    /// The root's Bezier patch for the leaves' check, made at the first
    /// check and kept with the tree, so that a kept tree's query allocates
    /// nothing; null elsewhere.
    AG_SURFACE* work;
    /// A leaf's own answer in the current query {u, v, distance} (the
    /// distance infinite when it found none) and its box distance, kept
    /// for the check of its Bezier net once the best of all leaves is
    /// known; `pending` links the leaves the query searched.
    double found[3];
    double lower;
    AG_BSP_NODE* pending;
};

/// Nearest point on the surface with the surface's degrees as leaf grid
/// counts: 1 when a point closer than the bound was found ((u, v) and *d
/// written), else 0. With `keep` the incoming *d is the bound; otherwise
/// the search's own box bound. With `reuse` and a tree present the tree's
/// boxes are reused; otherwise its root is (re)built.
int ag_srf_closest_point_tree(AG_SURFACE* srf, const double* P, double* d, AG_BSP_NODE** tree,
                              int keep, int reuse, double* uv);
/// The same with explicit grid counts (values below 1 taken as 1).
int ag_bsp_tree_closest(AG_SURFACE* srf, const double* P, double* d, int gu, int gv,
                        AG_BSP_NODE** tree, int keep, int reuse, double* uv);

/// The one-shot request: with a nonzero mode word the descent from (u, v)
/// over the whole domain (step selector -1); otherwise a tree query with a
/// tree of its own held in the mode word and freed afterwards.
struct AG_SRF_CP_REQ {
    AG_SURFACE* srf;
    const double* P;
    void* mode;
    double uv[2];
    int keep;
    double dist;
};
int ag_srf_closest_point_req(AG_SRF_CP_REQ* req);

/// Frees every node, children before parents; clears the reference.
void ag_bsp_tree_free(AG_BSP_NODE** tree);

// Steps of the search, exposed for the tests.
int ag_bsp_node_init(AG_BSP_NODE** node, AG_BSP_NODE* parent, AG_SURFACE* srf, int nu, int nv,
                     AG_SNODE* corner);
void ag_bsp_node_box(AG_BSP_NODE* node, AG_SURFACE* srf);
int ag_bsp_tree_root(AG_SURFACE* srf, AG_BSP_NODE** tree);
/// Splits a node of kind -1 into its four children (bounds from P).
int ag_bsp_node_split(AG_BSP_NODE* node, AG_SURFACE* srf, const double* P);
void ag_bsp_node_bounds(AG_BSP_NODE* node, const double* P);
void ag_bsp_tree_reset(AG_BSP_NODE* node);
/// Nodes currently allocated by the tree code (for leak checks).
int ag_bsp_live_nodes();
