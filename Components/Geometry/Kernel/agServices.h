#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Services of the higher geometry libraries that the kernel calls.
///
/// The surface, fitting, topology and intersection libraries sit above the
/// kernel, so the kernel reaches them only through this one table of
/// function pointers, which the program fills at start-up (tests fill it
/// with fakes). An entry left null makes the calling routine give its own
/// failure result.
/// Threads: filled once before use; read by the one thread using the library.
struct AG_SERVICES {
    /// A new one-patch surface with its node grid (Part of the surface
    /// library): dimension, type, u and v degrees, u and v rational codes.
    AG_SURFACE* (*srf_patch_alloc)(int dim, int stype, int mu, int mv, int ratu, int ratv);
    /// Frees a surface without the recycling pool; clears the pointer.
    void (*srf_free_direct)(AG_SURFACE** srf);
    /// Least-squares fit of a spline's control points to points at given
    /// parameters with fixed knots; non-zero on failure.
    int (*spline_fit_points)(AG_SPLINE* bs, int count, double* const* points, const double* params,
                             const double* start, const double* end, const double* startTangent,
                             const double* endTangent, double stretch, double bend);

    /// Releases the custom evaluator of a surface (attribute key 38).
    void (*srf_custom_eval_free)(void** value);
    /// Box of a surface with a custom evaluator, whole (0) or current patch
    /// (1), from the evaluator; 0 when filled.
    int (*srf_custom_box)(AG_SURFACE* srf, int patchOnly, AG_BOX* box);

    // Surfaces. When srf_eval is null, two-parameter objects are evaluated
    // through their class record's two-parameter entry.
    /// Point and partials up to total order k (S, Su, Sv, Suu, ...) from a
    /// quadrant 1..4; negative on failure.
    int (*srf_eval)(double u, double v, void* ob, int quadrant, int k, double** out);
    /// Non-zero when (u, v) lies on a collapsed side of a surface or of a
    /// face's surface; flags[0..3] tell which.
    int (*srf_uv_on_pole)(void* ob, double u, double v, int* flags);
    /// Local projection of P from the start (u, v); non-zero when it converged.
    int (*srf_project_local)(AG_SURFACE* srf, const double* P, double* uv);
    /// Global projection of P; 0 on failure.
    int (*srf_closest_uv)(AG_SURFACE* srf, const double* P, double* uv, int* flag);
    /// Makes srf->node the lower-left node of the patch holding (u, v).
    void (*srf_find_patch)(double u, double v, AG_SURFACE* srf);
    /// Point, partials (any output may be null) and unit normal of a 3-D
    /// surface; -1 when the surface is not 3-D or N is null.
    int (*srf_point_frame)(double u, double v, AG_SURFACE* srf, double* P, double* Su, double* Sv,
                           double* N);
    int (*srf_point_grid_frame)(double u, double v, AG_SURFACE* srf, double* P, double* Su,
                                double* Sv, double* Suu, double* Suv, double* Svv, double* N);
    /// Second-order measure of the surface at (u, v) along a 3-D direction;
    /// the status is set on failure.
    void (*srf_dir_measure)(const double* uv, const double* D, int side, int flipnorm,
                            AG_SURFACE* srf, double* value, int* status);
    /// A new surface with its node grid: (nu + 2mu - 1) x (nv + 2mv - 1)
    /// nodes, node0 at column mu - 1 and row mv - 1, knot-only nodes before
    /// it in each direction, knot pointers shared along columns and rows.
    AG_SURFACE* (*srf_alloc)(int dim, int stype, int mu, int mv, int nu, int nv, int ratu, int ratv,
                             int formu, int formv);
    /// A new surface of dimension dim whose u direction has U's degree, span
    /// count, rational flag, form and knot values and whose v direction V's;
    /// the control net is allocated but not filled.
    AG_SURFACE* (*srf_from_spline_knots)(int dim, AG_SPLINE* U, AG_SPLINE* V);
    /// The iso-parameter B-spline at constant u (v) = t; the recycled
    /// spline may be reused or ignored.
    AG_SPLINE* (*srf_iso_u)(double t, AG_SURFACE* srf, AG_SPLINE* recycled);
    AG_SPLINE* (*srf_iso_v)(double t, AG_SURFACE* srf, AG_SPLINE* recycled);
    /// Knot clean-up and multiplicity limits per direction of a new surface.
    void (*srf_normalize_u_knots)(AG_SURFACE* srf);
    void (*srf_normalize_v_knots)(AG_SURFACE* srf);
    void (*srf_limit_u_multiplicity)(AG_SURFACE* srf);
    void (*srf_limit_v_multiplicity)(AG_SURFACE* srf);
    /// A new surface of one more degree in u (v); null when it cannot.
    AG_SURFACE* (*srf_raise_u_degree)(AG_SURFACE* srf);
    AG_SURFACE* (*srf_raise_v_degree)(AG_SURFACE* srf);
    /// 1 when side 0..3 (v = V0, u = U1, v = V1, u = U0) collapses to a point.
    int (*srf_side_is_pole)(AG_SURFACE* srf, int side);
    int (*srf_is_clamped_u)(AG_SURFACE* srf);
    int (*srf_is_clamped_v)(AG_SURFACE* srf);
    void (*srf_clamp_u)(double a, double b, AG_SURFACE* srf);
    void (*srf_clamp_v)(double a, double b, AG_SURFACE* srf);
    /// A new boundary of four trimming edges along the parameter rectangle.
    AG_BOUNDARY* (*srf_domain_boundary)(AG_SURFACE* srf, int withEdges);
    void (*srf_swap_uv)(AG_SURFACE* srf);
    int (*srf_reverse_u)(AG_SURFACE* srf);
    int (*srf_reverse_v)(AG_SURFACE* srf);
    void (*srf_reparam_u)(AG_SURFACE* srf, double a, double b);
    void (*srf_reparam_v)(AG_SURFACE* srf, double a, double b);

    /// Cuts a surface in place to the parameter rectangle [lo, hi].
    void (*srf_trim_to_domain)(const double* lo, const double* hi, AG_SURFACE* srf);
    /// A new surface covering the parameter rectangle [lo, hi] of srf.
    AG_SURFACE* (*srf_sub_surface)(const double* lo, const double* hi, AG_SURFACE* srf);

    /// Re-fits a planar one-patch surface to the parameter box [min, max].
    void (*plane_fit_domain)(AG_SURFACE* srf, const double* min, const double* max);
    /// The (u, v) of a 3-D point on the surface (from the start (u, v) to
    /// the tolerance); non-zero on success.
    int (*srf_point_uv)(AG_SURFACE* srf, const double* P, double* uv, double tol, int* status);

    // Projection and trimming.
    /// Projection state of a surface (null for a degenerate domain); released
    /// in part (mode 1) or entirely (mode 0).
    void* (*srf_proj_state_new)(AG_SURFACE* srf);
    void (*srf_proj_state_release)(void* state, int mode);
    /// The parameter-space spline of a 3-D spline's projection onto the
    /// surface; the flag is negative on failure and non-zero for an
    /// approximation within the tolerance.
    AG_SPLINE* (*spline_project_to_srf)(AG_SPLINE* bs, AG_SURFACE* srf, void* state, double etol,
                                        double ptol, int* flag, int* status);
    /// Makes the parameter curves of the chain first..last continuous and
    /// inside the surface's domain; the status is set on failure.
    void (*tedges_fit_surface)(AG_TEDGE* first, AG_TEDGE* last, void* state, int* status);
    /// The 3-D curve on the surface along a 2-D parameter curve; the flag is
    /// set for an approximation that failed its tolerance.
    AG_CURVE* (*curve_map_to_srf)(AG_SURFACE* srf, AG_CURVE* pcurve, double tol, int* flag);
    /// Where the iso-line u = t (v = t) crosses the face's boundaries: a
    /// control-point list whose first coordinates are the parameters, and a
    /// list of consecutive point pairs (a, b) of the stretches along them.
    void (*face_iso_u_crossings)(double t, AG_FACE* face, AG_CP_LIST** crossings,
                                 AG_CP_LIST** overlaps, int* status);
    void (*face_iso_v_crossings)(double t, AG_FACE* face, AG_CP_LIST** crossings,
                                 AG_CP_LIST** overlaps, int* status);

    // Topology.
    /// Orientation of a boundary's parameter-space loop: 1 clockwise, 0
    /// counter-clockwise, negative when it cannot be told.
    int (*boundary_orientation)(AG_BOUNDARY* b);
    /// A trimming edge's continuity code, computed when still -1.
    int (*tedge_gcon)(AG_TEDGE* te, int* status);
    /// 1 when boundary a lies inside boundary b; the status is set when the
    /// boundaries fail their structural check.
    int (*boundary_inside)(AG_BOUNDARY* a, AG_BOUNDARY* b, int* status);
    void (*face_reset_gcon)(AG_FACE* face, int mode);
    void (*face_normalize_edges)(AG_FACE* face, int* status);
    void (*shell_classify)(AG_SHELL* shell);
    AG_SHELL* (*shell_from_face)(AG_FACE* face);
    int (*face_is_whole_srf)(AG_FACE* face);
    int (*tedge_iso_side)(AG_TEDGE* te, AG_SURFACE* srf);
    /// Joins the members of a list (or curve list) pairwise; see the
    /// conversions for the codes.
    int (*list_join_all)(void** list);

    // Intersection engine.
    /// Intersects the two faces of a pair-map node into segment rings for
    /// each face; the status is set on failure.
    void (*face_face_intersect)(void* context, void* pairNode, double tol, void** segsA,
                                void** segsB, int* status);
    /// 1 to go on, 0 when the progress callback asks to stop.
    int (*progress_check)(int key);
    /// Analytic type: 1 or 21 plane, 2 cylinder, 3 cone, 4 sphere, 5 torus, 0 none.
    int (*srf_analytic_type)(void* srf);
    /// Frees a parameter-rectangle tree of the intersection engine with its
    /// nodes' payloads; clears the pointer.
    void (*prtree_free)(void** tree);

    // Grids of surface points and the drawing of two-parameter objects.
    /// The bottom-left node of a new grid of nu columns and nv rows, each
    /// node's P a zeroed array of dim doubles, linked inside the grid and
    /// null at its edges; null when it cannot be made.
    AG_SPNODE* (*sp_grid_new)(int nu, int nv, int dim);
    /// Frees every node of the grid whose bottom-left node *sp1 is, with
    /// its coordinates; clears the pointer.
    void (*sp_grid_free)(AG_SPNODE** sp1, int dim);
    /// A new surface-point array over a new grid of nu x nv zeroed nodes,
    /// spn the top-right node, no box.
    AG_SP_ARRAY* (*sp_array_new)(int nu, int nv, int dim);
    /// Draws a two-parameter object as its net of iso-parameter curves
    /// through its own class entries; -1 when a curve could not be drawn.
    int (*srf_iso_net_draw)(void* ob);

    // Surface operations the surface class hands to the surface algorithms.
    /// A copy of srf with its own grid, knots, control points, forms, poles
    /// and box, into target when given (else a new surface); null on failure.
    AG_SURFACE* (*srf_copy)(AG_SURFACE* srf, AG_SURFACE* target);
    /// A grid node linked to the given neighbours in both directions.
    AG_SNODE* (*snode_new)(AG_SNODE* unext, AG_SNODE* uprev, AG_SNODE* vnext, AG_SNODE* vprev,
                           double* Pw, double* u, double* v);
    /// Computes the surface's box from its control points (or its custom
    /// evaluator's data), allocating it when missing; -1 on failure.
    int (*srf_set_box)(AG_SURFACE* srf);
    /// Point and partials on the current patch (srf->node, its lower-left
    /// node) to the given u and v orders, ordered by v-derivative count
    /// (outer) and u-derivative count (inner); negative on failure.
    int (*srf_span_eval)(double u, double v, int uOrder, int vOrder, AG_SURFACE* srf, double** out);
    /// Weights 1 with ratu = ratv = 1; -1 on failure.
    int (*srf_make_rational)(AG_SURFACE* srf);
    /// Between plain (rational code 1) and weighted (-1) control points.
    int (*srf_to_homogeneous)(AG_SURFACE* srf);
    int (*srf_to_nonhomogeneous)(AG_SURFACE* srf);
    /// One patch with clamped knots.
    int (*srf_is_bezier)(AG_SURFACE* srf);
    /// The current patch as a one-patch Bezier surface, into target when
    /// given; the failure flag is set when it cannot be made.
    AG_SURFACE* (*srf_patch_bezier)(AG_SURFACE* srf, AG_SURFACE* target, int* failure);
    /// Whether P lies on a one-patch Bezier surface within tol, with its
    /// (u, v): 1 found, 0 not (a patch whose bounding slab misses P by more
    /// than tol is not searched); the failure flag is set when the solver
    /// fails.
    int (*bezier_srf_point_on)(const double* P, AG_SURFACE* patch, double tol, double* uv,
                               int* failure);
    /// A one-patch plane with bilinear control data, and its point at (u, v).
    int (*srf_is_bilinear_plane)(AG_SURFACE* srf);
    int (*srf_bilinear_point)(double u, double v, AG_SURFACE* srf, double* out);
    /// Inserts t into direction 0 (u) or 1 (v) up to multiplicity degree,
    /// knots within tol of t counting as t; -1 on failure.
    int (*srf_insert_knot_full)(double t, int degree, AG_SURFACE* srf, int direction, double tol);
    /// The library's number of interior iso lines per span when drawing.
    int (*iso_count)();
    /// Appends element at the end of the ring whose head *head is (it
    /// becomes the head of an empty ring).
    void (*ring_append)(void** head, void* element);

    /// Where (u, v) lies relative to a face's trimming: the class code (3
    /// inside) and an error flag, within the tolerance.
    void (*face_classify_uv)(AG_FACE* face, double u, double v, double tol, int* classCode,
                             int* error);
};

extern AG_SERVICES ag_services;
