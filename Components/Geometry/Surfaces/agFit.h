#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// The constraint fitting system: the control points of one or more
/// B-spline objects (curves, surfaces, free-standing tensor-product blocks)
/// become numbered unknowns that are marked free, fixed, tied or turned into
/// outside parameters; conditions arrive one row at a time, each ended as a
/// hard constraint (met exactly) or as a weighted least-squares row; the
/// symmetric bordered system
///
///   [ 2 sum w a'a   C' ] [x]   [ 2 sum w a'b ]
///   [ C             0  ] [l] = [ d           ]
///
/// is solved for all coordinates at once and the solution written straight
/// into the objects' control points.
///
/// Unknowns are addressed as (block, control-point multi-index, coordinate
/// in scalar mode). Row statuses: 0 taken; 1 no significant coefficient and
/// a zero right-hand side (ignored); 2 no significant coefficient but a
/// non-zero right-hand side; 3 no room for another hard constraint; 911 the
/// interrupt hook asked to stop.
///
/// Threads: the row-sorting scratch array and the count of least-squares
/// rows are process-wide, so one fitting system is assembled at a time.

struct AG_SPMAT;

/// One object seen as a tensor-product B-spline of ndir directions.
struct AG_FIT_BLOCK {
    int ndir;
    int dim;     ///< coordinates per control point, the weight left out
    int rat;     ///< 1 when the object is rational
    int* degree; ///< per direction
    int* spans;  ///< per direction
    int* count;  ///< per direction: degree + spans control points
    int* periodic;
    double** cps;   ///< control-point pointers, direction 0 most significant
    double** knots; ///< per direction, indexable 1 - degree .. spans + degree - 1
    void* obj;      ///< the spline or surface, null for a free-standing block
    double* own;    ///< control-point storage of a free-standing block
    int owned;      ///< 1 when the problem made the block and frees it
};

struct AG_FIT_SYS;

/// The fitting problem.
struct AG_FIT {
    int vector; ///< 1: an unknown is a whole control point; 0: one coordinate
    int nblocks;
    AG_FIT_BLOCK** blocks;
    int dim; ///< the first block's dimension
    int len; ///< numbers per unknown: dim in vector mode, else 1
    int nunknowns;
    int* size;  ///< unknowns per block
    int* start; ///< first unknown of each block
    int* mark;  ///< -2 free, -1 fixed, k >= 0 tied to k (a column after
                ///< numbering), -k - 3 parameter k
    int nparams;
    int ncols;
    AG_FIT_SYS* sys;
};

/// The assembled system of a problem.
struct AG_FIT_SYS {
    int len;
    int cap; ///< matrix dimension, 2 x ncols
    int ncols;
    int nrows; ///< ncols plus the hard constraints so far
    AG_SPMAT* mat;
    double** rhs;     ///< right-hand sides (the solver exchanges these pointers)
    double* rhsBlock; ///< the one block they point into
    AG_SPMAT* pmat;   ///< parameter coefficients of each right-hand side, or null
    int nbuf;
    int* bufcol;
    double* bufval;
    int* bufpos;
    double* b;
    AG_SPMAT* prow; ///< parameter coefficients of the current row, or null
};

/// How the free control points depend on the parameter unknowns after a
/// parametric solve.
struct AG_FIT_DEP {
    int vector;  ///< the problem's mode; -1 while not filled
    int nparams; ///< parameter columns
    int len;     ///< numbers per parameter value
    int* ndep;
    double** coef;
    double*** target;
    int total;
    double* values;
    int ngroups;
    int* gsize;
    int* goff;
};

// --- problem and unknowns -------------------------------------------------

AG_FIT* ag_fit_create(void* const* objects, int count, int mode, int* status);
AG_FIT* ag_fit_create_one(void* object, int mode, int* status);
/// Items of kind 1 are objects given blocks of their own, items of kind 2
/// free-standing blocks used as they are (left to the caller to free).
AG_FIT* ag_fit_create_mixed(void* const* items, const int* kinds, int count, int mode, int* status);
/// Copies knots and control points into a target of the same shape (null
/// when the shapes differ) or into a new free-standing block.
AG_FIT_BLOCK* ag_fit_block_copy(const AG_FIT_BLOCK* block, AG_FIT_BLOCK* target);
void ag_fit_block_from_spline(AG_FIT_BLOCK* block, AG_SPLINE* bs, int* status);
void ag_fit_block_from_surface(AG_FIT_BLOCK* block, AG_SURFACE* srf, int* status);
AG_FIT_BLOCK* ag_fit_block_new(int ndir, const int* degrees, const int* spans, int dim,
                               int* status);
int ag_fit_block_num_cps(const AG_FIT_BLOCK* block);
void ag_fit_init_unknowns(AG_FIT* fit, int* status);
void ag_fit_block_release(AG_FIT_BLOCK* block, int* status);
void ag_fit_block_free(AG_FIT_BLOCK** block, int* status);
void ag_fit_free(AG_FIT** fit, int* status);
void ag_fit_release_unknowns(AG_FIT* fit, int* status);
void ag_fit_sys_free(AG_FIT_SYS** sys, int* status);

double* ag_fit_value(int unknown, AG_FIT* fit);
/// Mixed-radix control-point index of a multi-index; -1 out of range.
int ag_fit_block_cp_index(const AG_FIT* fit, int block, const int* index);
int ag_fit_cp_unknown(const AG_FIT* fit, int block, const int* index);
/// The unknown with the coordinate (scalar mode); -1 out of range.
int ag_fit_unknown(const AG_FIT* fit, int block, const int* index);
double* ag_fit_cp_ptr(const AG_FIT* fit, int block, const int* index);
int ag_fit_is_vector(const AG_FIT* fit);
int ag_fit_block_dim(const AG_FIT* fit, int block);
void* ag_fit_block_object(const AG_FIT* fit, int block);
int ag_fit_find_block(const AG_FIT* fit, const void* object);
int ag_fit_room(const AG_FIT* fit);
int ag_fit_num_constraints(const AG_FIT* fit);

// Marking: block and multi-index out of range change nothing and give
// status 1.
void ag_fit_fix_unknown(AG_FIT* fit, int block, const int* index, int* status);
void ag_fit_fix_cp(AG_FIT* fit, int block, const int* index, int* status);
void ag_fit_fix_block(AG_FIT* fit, int block, int* status);
void ag_fit_free_cp(AG_FIT* fit, int block, const int* index, int* status);
void ag_fit_param_unknown(AG_FIT* fit, int block, const int* index, int* status);
void ag_fit_param_cp(AG_FIT* fit, int block, const int* index, int* status);
void ag_fit_fix_ends(AG_FIT* fit, int block, int s, int e, int* status);
void ag_fit_fix_border(AG_FIT* fit, int block, int a, int b, int c, int d, int* status);
void ag_fit_fix_border1(AG_FIT* fit, int block, int* status);
void ag_fit_fix_ends_all(AG_FIT* fit, int block, const int* depths, int* status);
int ag_fit_index_next(int ndir, const int* counts, int* index, const int* mask);
void ag_fit_tie(int a, int b, AG_FIT* fit, int* status);
void ag_fit_tie_unknowns(AG_FIT* fit, int blockA, const int* indexA, int blockB, const int* indexB,
                         int* status);
void ag_fit_tie_wrap(AG_FIT* fit, int block, int direction, int k, int* status);
void ag_fit_tie_periodic(AG_FIT* fit, int block, int direction, int* status);
void ag_fit_tie_pole(AG_FIT* fit, int block, int direction, int side, int* status);
void ag_fit_tie_surface_form(AG_FIT* fit, int block, int* status);
int ag_fit_free_near(AG_FIT* fit, int block, int side, double t, int most, int* status);

// --- system ---------------------------------------------------------------

void ag_fit_number_unknowns(AG_FIT* fit, int* status);
void ag_fit_sys_create(AG_FIT* fit, int* status);
void ag_fit_sys_add_params(AG_FIT* fit, int* status);
void ag_fit_sys_reset(AG_FIT_SYS* sys, int* status);
void ag_fit_reset(AG_FIT* fit, int* status);
void ag_fit_row_add(int* status, AG_FIT* fit, int unknown, double x);
void ag_fit_row_add_at(AG_FIT* fit, double x, int block, const int* index, int* status);
void ag_fit_row_add_cp(AG_FIT* fit, double x, const double* values, int block, const int* index,
                       int* status);
void ag_fit_row_add_param(AG_FIT_SYS* sys, double x, int k, int* status);
void ag_fit_rhs_add(AG_FIT* fit, const double* v);
void ag_fit_rhs_add_scalar(AG_FIT* fit, double x);
void ag_fit_row_hard(AG_FIT_SYS* sys, int* status);
void ag_fit_end_hard(AG_FIT* fit, int* status);
void ag_fit_row_lsq(AG_FIT_SYS* sys, double w, int* status);
void ag_fit_end_lsq(AG_FIT* fit, double w, int* status);
void ag_fit_row_reset(AG_FIT_SYS* sys, int* status);
void ag_fit_combo_lsq(AG_FIT* fit, int count, const double* coefs, const int* blocks,
                      const int* const* indices, const double* rhs, double w, int* status);
void ag_fit_combo_hard(AG_FIT* fit, int count, const double* coefs, const int* blocks,
                       const int* const* indices, const double* rhs, int* status);
void ag_fit_damp_block(AG_FIT* fit, int block, double w, int* status);
void ag_fit_solve(AG_FIT* fit, int* status);
void ag_fit_solve_diag(AG_FIT* fit, int* status);
void ag_fit_solve_params(AG_FIT* fit, AG_FIT_DEP** dep, int* status);
/// Forgets the process-wide row count and scratch array (tests only).
void ag_fit_reset_process_state();
/// The process-wide count of ended least-squares rows.
long ag_fit_lsq_row_count();

AG_FIT_DEP* ag_fit_dep_new();
int ag_fit_dep_set_uniform(AG_FIT_DEP* dep, int size, int* status);
void ag_fit_dep_set_sizes(AG_FIT_DEP* dep, int count, const int* sizes, int* status);
void ag_fit_dep_get(const AG_FIT_DEP* dep, int group, double* out, int* status);
void ag_fit_dep_apply(AG_FIT_DEP* dep, int group, const double* delta, int* status);
void ag_fit_dep_set(AG_FIT_DEP* dep, int group, double* values, int* status);
void ag_fit_dep_free(AG_FIT_DEP** dep, int* status);

// --- basis rows -----------------------------------------------------------

/// The all-zero derivative request of plain point conditions.
extern const int ag_fit_no_deriv[8];

void ag_fit_span(const double* knots, int spans, int periodic, double t, int* span, double* param,
                 int side);
void ag_fit_row_basis(AG_FIT* fit, double x, int block, const double* param, const int* deriv,
                      int coord, int* status);
void ag_fit_row_dot(AG_FIT* fit, double x, const double* v, int block, const double* param,
                    const int* deriv, int* status);
void ag_fit_point_lsq(AG_FIT* fit, double x, const double* value, int block, const double* param,
                      const int* deriv, double w, int* status);
void ag_fit_point_hard(AG_FIT* fit, double x, const double* value, int block, const double* param,
                       const int* deriv, int* status);
void ag_fit_scalar_lsq(AG_FIT* fit, double x, double r, int block, const double* param,
                       const int* deriv, int coord, double w, int* status);
void ag_fit_scalar_hard(AG_FIT* fit, double x, double r, int block, const double* param,
                        const int* deriv, int coord, int* status);
void ag_fit_point_lsq1(AG_FIT* fit, const double* value, int block, const double* param, double w,
                       int* status);
void ag_fit_point_hard1(AG_FIT* fit, const double* value, int block, const double* param,
                        int* status);
/// ag_fit_point_lsq1 for each given point in turn (null entries are
/// skipped), the same rows in the same order; a run of data on one span
/// adds into the matrix entries found for its first datum. Status: the
/// largest of the rows' statuses.
void ag_fit_points_lsq1(AG_FIT* fit, int count, double* const* points, int block,
                        const double* params, double w, int* status);
void ag_fit_multi_lsq(AG_FIT* fit, int count, const double* coefs, const int* blocks,
                      const double* const* params, const int* const* derivs, const double* value,
                      double w, int* status);
void ag_fit_multi_hard(AG_FIT* fit, int count, const double* coefs, const int* blocks,
                       const double* const* params, const int* const* derivs, const double* value,
                       int* status);
/// range: first, largest-valued and last control-point index of the
/// significant basis functions. Status 0, 1 (fewer than most), -1 none,
/// -2 bad direction or most.
void ag_fit_block_support(const AG_FIT_BLOCK* block, double t, int side, int most, int* range,
                          int direction, int* status);
void ag_fit_block_eval(const AG_FIT_BLOCK* block, const double* param, const int* deriv,
                       double* out, int* status);
/// Sum over the directions of weight_i times the first partial derivative.
void ag_fit_block_eval_dir(const AG_FIT_BLOCK* block, const double* param, const double* weights,
                           double* out);
double* ag_fit_block_cp_at(const AG_FIT_BLOCK* block, const int* index);
void ag_fit_block_greville(AG_FIT_BLOCK* block);

// --- conditions and energy ------------------------------------------------

void ag_fit_dot_lsq(AG_FIT* fit, int block, const double* param, const int* deriv, const double* v,
                    double w, int* status);
void ag_fit_dot_hard(AG_FIT* fit, int block, const double* param, const int* deriv, const double* v,
                     int* status);
void ag_fit_perp_lsq(AG_FIT* fit, int block, const double* param, const double* n, double w,
                     int* status);
void ag_fit_perp_hard(AG_FIT* fit, int block, const double* param, const double* n, int* status);
void ag_fit_parallel_lsq(AG_FIT* fit, int block, const double* param, const int* deriv,
                         const double* v, double w, int* status);
void ag_fit_parallel_hard(AG_FIT* fit, int block, const double* param, const int* deriv,
                          const double* v, int* status);
void ag_fit_on_plane_lsq(AG_FIT* fit, int block, const double* param, const double* Q,
                         const double* r, double w, int* status);
void ag_fit_on_plane_hard(AG_FIT* fit, int block, const double* param, const double* Q,
                          const double* r, int* status);
void ag_fit_on_line_lsq(AG_FIT* fit, int block, const double* param, const double* Q,
                        const double* d, double w, int* status);
void ag_fit_on_line_hard(AG_FIT* fit, int block, const double* param, const double* Q,
                         const double* d, int* status);
void ag_fit_tangent_lsq(AG_FIT* fit, int block, double t, const double* d, double w, int* status);
void ag_fit_tangent_hard(AG_FIT* fit, int block, double t, const double* d, int* status);
void ag_fit_normal_lsq(AG_FIT* fit, int block, const double* uv, const double* n, double w,
                       int* status);
void ag_fit_normal_hard(AG_FIT* fit, int block, const double* uv, const double* n, int* status);
/// Adds x * sum_i direction_i (v . dB/dt_i) to the current row.
void ag_fit_row_dir_deriv(AG_FIT* fit, double x, const double* v, const double* direction,
                          int block, const double* param, int* status);
void ag_fit_dir_normal_hard(AG_FIT* fit, int block, const double* param, const double* q,
                            const double* r, int* status);
void ag_fit_dir_parallel_hard(AG_FIT* fit, int block, const double* param, const double* q,
                              const double* r, int* status);
/// The block's point at the projection of P onto the reference surface
/// equals P; status 1 when the projection fails or a row is refused.
void ag_fit_through_lsq(AG_FIT* fit, int block, const double* P, AG_SURFACE* ref, double w,
                        int* status);
void ag_fit_through_hard(AG_FIT* fit, int block, const double* P, AG_SURFACE* ref, int* status);
void ag_fit_through_normal_lsq(AG_FIT* fit, int block, const double* P, const double* n,
                               AG_SURFACE* ref, double wn, double wp, int* status);
void ag_fit_through_normal_hard(AG_FIT* fit, int block, const double* P, const double* n,
                                AG_SURFACE* ref, int* status);
/// The block's own point at (u, v) moved onto its projection on the target.
void ag_fit_onto_surface_lsq(AG_FIT* fit, int block, const double* uv, AG_SURFACE* target, double w,
                             int* status);
void ag_fit_onto_surface_hard(AG_FIT* fit, int block, const double* uv, AG_SURFACE* target,
                              int* status);
/// As ag_fit_onto_surface_lsq with weight wp, then the target's unit normal
/// n at the foot point held normal to the block's partials, each row scaled
/// by 1 / (|S_i| + point tolerance) of the block's own partials, weight wn.
/// Scalar mode (-1 in vector mode); 1 when the projection fails or a row is
/// refused.
void ag_fit_onto_surface_g1_lsq(AG_FIT* fit, int block, const double* uv, AG_SURFACE* target,
                                double wp, double wn, int* status);
/// The hard form: a point row when withPoint is non-zero, then n . dB/dt_i =
/// 0 unscaled for every direction.
void ag_fit_onto_surface_g1_hard(AG_FIT* fit, int block, const double* uv, AG_SURFACE* target,
                                 int withPoint, int* status);
/// Keeps the present offset C(t) - S(u, v) between a curve block and a
/// surface block while both move; hard when w is null.
void ag_fit_attach(AG_FIT* fit, int curveBlock, double t, int srfBlock, const double* uv,
                   const double* w, int* status);
/// The same against the mean of m surface points (uv: 2 m doubles).
void ag_fit_attach_mean(AG_FIT* fit, int curveBlock, int m, double t, int srfBlock,
                        const double* uv, const double* w, int* status);
void ag_fit_diff_coefs(int k, double* const* points, double* coefs, double* dists, int dim);
void ag_fit_fair(AG_FIT* fit, int block, double w, int k, int chord, int* status);
void ag_fit_curve_bend(AG_FIT* fit, int block, double w, int* status);
void ag_fit_srf_bend(AG_FIT* fit, int block, double w, int* status);

/// Walks sample parameters of a spline or surface over its spans of
/// non-zero length. Owns its arrays of distinct knots until
/// ag_sampler_release.
struct AG_SAMPLER {
    int ndir;
    int per[2]; ///< samples per span in each direction
    int mode;
    int nk[2]; ///< distinct knots per direction
    double* kn[2];
    int cap[2];  ///< allocated length of kn
    int span[2]; ///< current span per direction
    int j[2];    ///< current sample inside the span per direction
    int started;
    int done;
    double t[2];    ///< the current sample
    double step[2]; ///< the current step, the quadrature weight
    int fixed;      ///< direction held at one knot (surface modes 10-13), else -1
    double fixedT;  ///< the knot it is held at
    int nested;     ///< 1 while it holds one of the nesting levels
};
/// Samples per span: a > 0 as given, 0 automatic, -c the degree + c. Mode 1
/// midpoints of equal parts, 2 part starts and the domain end. A negative
/// mode samples as its magnitude does and holds one of at most 10 nesting
/// levels until ag_sampler_release. -1 when the spline cannot be sampled,
/// the mode is unknown or every nesting level is taken.
int ag_spline_sampler_init(const AG_SPLINE* bs, int per, AG_SAMPLER* s, int mode);
/// -1 the first sample of a span, 1 a further sample of the same span, 0 done.
int ag_spline_sampler_next(AG_SAMPLER* s);
/// Modes as for splines over every patch (1 midpoints of an a x b grid, 2
/// part starts with the domain ends), and along one side: 10 along u at the
/// first v knot, 12 at the last; 11 along v at the first u knot, 13 at the
/// last (midpoints; the held direction's step is 1).
int ag_srf_sampler_init(const AG_SURFACE* srf, int perU, int perV, AG_SAMPLER* s, int mode);
/// -1 the first sample of a patch, 1 a further sample of it, 0 done.
int ag_srf_sampler_next(AG_SAMPLER* s);
void ag_sampler_release(AG_SAMPLER* s);
/// Frees every nesting level (tests only).
void ag_sampler_reset_nesting();

// --- curve fitting drivers ------------------------------------------------

/// Approximates count points at their parameters, optionally through end
/// points and along end tangents, with optional stretch and bend smoothing.
/// 0 on success, 1 on failure (the spline unchanged).
int ag_spline_fit_ends(AG_SPLINE* bs, int count, double* const* points, const double* params,
                       const double* startPoint, const double* startTangent, const double* endPoint,
                       const double* endTangent, double a, double b);
/// Approximates data items and meets constraint items exactly. 0 fitted; 1
/// a constraint point could not be met, or no control point is free; 2, 3
/// a constraint tangent, normal could not be met; 4 periodic ties failed; 5
/// unusable input (missing, non-finite or out-of-domain data, too few
/// distinct parameters); 10 more hard constraints than free unknowns; -1
/// the solve failed. The spline is unchanged unless the status is 0.
int ag_spline_fit(AG_SPLINE* bs, int count, double* const* points, double* const* tangents,
                  double* const* normals, const double* params, int ccount, double* const* cpoints,
                  double* const* ctangents, double* const* cnormals, const double* cparams,
                  double c, double d);
int ag_spline_fit_normals(AG_SPLINE* bs, int count, double* const* points, double* const* normals,
                          const double* params, int ccount, double* const* cpoints,
                          double* const* cnormals, const double* cparams, double c, double d);
/// The kernel's point-fitting entry: the arguments in the kernel's order.
int ag_spline_fit_points_service(AG_SPLINE* bs, int count, double* const* points,
                                 const double* params, const double* start, const double* end,
                                 const double* startTangent, const double* endTangent,
                                 double stretch, double bend);
