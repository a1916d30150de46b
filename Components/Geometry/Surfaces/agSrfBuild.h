#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Node grids of B-spline surfaces and surfaces made from control data.
///
/// A surface of degrees (mu, mv) and spans (nu, nv) keeps (nu + 2 mu - 1)
/// columns by (nv + 2 mv - 1) rows of linked nodes; node0 is at column
/// mu - 1, row mv - 1 (index (0, 0)), noden at index (nu, nv). Nodes at
/// index (i, j) with i, j >= 0 carry a control point; the others carry
/// knots only. A column shares one u knot pointer and a row one v knot
/// pointer; equal neighbouring knots share one stored double, so knot
/// multiplicity is pointer identity.
///
/// Every node, knot and control array comes from the library's allocation
/// hook with its own size and goes back with it. Constructors refuse bad
/// degrees, spans, knots and arguments with null (the validated
/// constructor also with its error code) and leave nothing allocated.
/// Threads: one thread at a time.

/// Largest degree a constructor accepts.
constexpr int AG_SRF_MAX_DEGREE = 1024;

AG_SURFACE* ag_srf_new(int dim, int stype, int mu, int mv, int nu, int nv, int ratu, int ratv,
                       int formu, int formv);

AG_SNODE* ag_snode_new(AG_SNODE* unext, AG_SNODE* uprev, AG_SNODE* vnext, AG_SNODE* vprev,
                       double* Pw, double* u, double* v);
AG_SNODE* ag_snode_new_with_point(AG_SNODE* unext, AG_SNODE* uprev, AG_SNODE* vnext,
                                  AG_SNODE* vprev, int n, const double* P);
/// Unlinks the node (bridging its neighbours), frees its point (n doubles)
/// and both knots; the caller first clears knot pointers still shared.
void ag_snode_free(AG_SNODE** node, int n);
/// Frees the whole row (alongU non-zero) or column through node with the
/// points of its nodes; knots are not freed.
void ag_snode_line_free(AG_SNODE* node, int alongU, int n);
double* ag_snode_new_u(AG_SNODE* node, double t);
double* ag_snode_new_v(AG_SNODE* node, double t);
void ag_snode_free_u(AG_SNODE* node);
void ag_snode_free_v(AG_SNODE* node);
void ag_snode_clear_u(AG_SNODE* node);
void ag_snode_clear_v(AG_SNODE* node);
void ag_snode_clear_uv(AG_SNODE* node);
void ag_snode_share_u(AG_SNODE* dst, const AG_SNODE* src);
void ag_snode_share_v(AG_SNODE* dst, const AG_SNODE* src);

/// u from A (degree, spans, rational flag, form, knots with their sharing),
/// v from B; control points allocated, not filled.
AG_SURFACE* ag_srf_new_from_splines(int dim, AG_SPLINE* A, AG_SPLINE* B);
/// One patch with knots 0 and 1 of full multiplicity (consecutive integers
/// in a periodic direction).
AG_SURFACE* ag_srf_new_bezier_grid(int dim, int stype, int mu, int mv, int ratu, int ratv,
                                   int formu, int formv);
/// Control points row after row (v outer, u inner); weights W in the same
/// order, read when rational and stored after the coordinates unchanged.
/// With a clamp flag set the knot array holds n + 1 values and the ends get
/// multiplicity m; else all n + 2m - 1. Knots closer than the parameter
/// tolerance share one value.
AG_SURFACE* ag_srf_from_rows(int dim, int stype, int mu, int mv, int nu, int nv, int uclamp,
                             int vclamp, int ratu, int ratv, const double* P, const double* W,
                             int formu, int formv, const double* U, const double* V);
/// Control points column after column (u outer), dim + 1 values each when
/// rational. With P null only the knots are set.
AG_SURFACE* ag_srf_from_columns(int dim, int stype, int mu, int mv, int nu, int nv, int uclamp,
                                int vclamp, int ratu, int ratv, const double* P, const double* U,
                                const double* V);
/// Whether ag_srf_from_full_knots takes these arguments (it then fails only
/// for want of memory).
bool ag_srf_full_knots_ok(int dim, int mu, int mv, int nu, int nv, int ratu, int ratv,
                          const double* P, const double* W, int formu, int formv, const double* U,
                          const double* V);
/// All n + 2m - 1 knots of each direction; only exactly equal knots share.
AG_SURFACE* ag_srf_from_full_knots(int dim, int stype, int mu, int mv, int nu, int nv, int ratu,
                                   int ratv, const double* P, const double* W, int formu, int formv,
                                   const double* U, const double* V);
/// The validated constructor: err -1 u degree, -2 u spans, -3 u knots, -4 v
/// degree, -5 v spans, -6 v knots, 0 success. Rational control points come
/// homogeneous (w x, w y, ..., w); with every weight positive the surface
/// stores them plain with rational code 1, else it keeps them as given
/// with code -1. With P null a planar test net is written.
AG_SURFACE* ag_srf_from_cvs(int mu, int nu, const double* U, int mv, int nv, const double* V,
                            int ustride, int vstride, const double* P, int dim, int rational,
                            int* err);
/// nu x nv spans of S from its current node on, knot sharing kept.
AG_SURFACE* ag_srf_copy_spans(int nu, int nv, AG_SURFACE* S);
/// ag_srf_copy_spans without working out the copy's poles and forms: for a
/// caller that changes the copy's knots and then sets them itself.
AG_SURFACE* ag_srf_copy_spans_unfinished(int nu, int nv, AG_SURFACE* S);
/// Weights 1 and rational codes 1 on a polynomial surface; S unchanged
/// otherwise. Returns S.
AG_SURFACE* ag_srf_make_rational(AG_SURFACE* S);
/// Export: control points row after row, minus P0 (when given), plus s D
/// (when s is non-zero), homogeneous (w x, ..., w) when rational; ku = nu +
/// 2 mu + 1 knots into U with both end values repeated once more, likewise
/// V. A closed surface is exported from a copy opened at its domain ends.
/// 0, or -1 when refused.
int ag_srf_to_arrays(AG_SURFACE* S, const double* P0, int* ku, double* U, int* kv, double* V,
                     double* P, const double* D, double s);

AG_PART* ag_part_from_shell(AG_SHELL* shell);
AG_SHELL* ag_shell_from_face(AG_FACE* face);
AG_SHELL* ag_shell_from_srf(AG_SURFACE* S);
