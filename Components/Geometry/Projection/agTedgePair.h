#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Pairing of trimming edges that lie along the same 3-D curve. Two open
/// edges of neighbouring faces rarely end at the same points: each is cut
/// where an end of the other lies on its interior, the pieces are matched by
/// an overlap test, and every matched pair becomes twins (one 3-D curve kept
/// by one edge and shared through `twin`, tolerances widened to cover the
/// gap, `revedge` and `gcon` set). Cutting keeps an edge and its parameter
/// curve consistent: both are reshaped to pass exactly through the cut
/// point with the given tangents before they are split.
/// Threads: one thread at a time (evaluation moves current spans).

/// One stretch of an edge between cut points, in the order of the edge's
/// parameter curve. Ends: parameter-curve parameter, 3-D edge parameter,
/// (u, v), (u, v) tangent, 3-D point, 3-D tangent. `match` is the 1-based
/// index of the matched piece of the other edge (0 none); `crv` the trimmed
/// 3-D piece the match made (owned).
struct AG_TEDGE_PIECE {
    AG_TEDGE_PIECE* next;
    AG_TEDGE_PIECE* prev;
    int match;
    double dev;
    double tp[2];
    double te[2];
    double uv[2][2];
    double duv[2][2];
    double P[2][3];
    double T[2][3];
    AG_CURVE* crv;
};

/// 1 when the effective directions (`revedge` equal to the face's
/// `flipnorm`) of the two edges differ, the normal case for twins; -1 when
/// they agree.
int ag_tedge_rel_dir(AG_TEDGE* a, AG_TEDGE* b);
/// 1 when (E's `revedge` differs from its face's `flipnorm`) equals the twin
/// face's `flipnorm`.
int ag_tedge_twin_rev(AG_TEDGE* e);

/// Cuts and pairs P and Q in place; the number of matched piece pairs made
/// twins (0: nothing done). *status is non-zero when a step failed; edges
/// cut so far stay cut.
int ag_tedge_pair(AG_TEDGE* P, AG_TEDGE* Q, double tol, int* status);
/// The cut analysis and the piece matching, changing nothing; the number of
/// matches (the lists are freed when there is none).
int ag_tedge_overlap_pieces(AG_TEDGE* P, AG_TEDGE* Q, double tol, int* nP, AG_TEDGE_PIECE** listP,
                            int* nQ, AG_TEDGE_PIECE** listQ, int* status);
/// 1 when X (near the edge's 3-D parameter t) can be a cut point: it lies on
/// the face's surface and on the parameter curve within the tolerances.
/// Writes the parameter-curve parameter, the point, the tangent (negated
/// when dir is not 1) and the (u, v) and (u, v) tangent.
int ag_tedge_cut_point(AG_TEDGE* E, double t, int dir, double tol, const double* X, const double* T,
                       double* tp, double* P, double* Tout, double* uv, double* duv, int* status);
/// n pieces between the given n - 1 cuts (arrays of n - 1 entries).
AG_TEDGE_PIECE* ag_tedge_piece_list(AG_TEDGE* E, int n, const double* tps, const double* tes,
                                    const double (*points)[3], const double (*tangents)[3],
                                    const double (*uvs)[2], const double (*duvs)[2]);
/// 1 when the two pieces overlap running the expected way within tol.
int ag_tedge_piece_match(AG_TEDGE* P, AG_TEDGE* Q, AG_TEDGE_PIECE* a, AG_TEDGE_PIECE* b,
                         double tol);
/// Cuts E in two at parameter-curve parameter tp and edge parameter te; the
/// new edge follows E in its loop. *status 0 on success, 1 otherwise.
AG_TEDGE* ag_tedge_split(AG_TEDGE* E, double tp, double te, const double* uv, const double* duv,
                         const double* P, const double* T, int* status);
/// Makes E1 and E2 twins; one of them keeps its 3-D curve.
void ag_tedge_make_twins(double tol, double dev, AG_TEDGE* E2, int* status, AG_TEDGE* E1);
/// Re-parametrises E's parameter curve onto its twin's 3-D curve; 1 when
/// the knots were mapped, 0 when it fell back to a linear re-parametrisation
/// (or could not be done).
int ag_tedge_pedge_to_twin(AG_TEDGE* E, double tol, int* status);

/// Reshapes a curve to pass through X at t with tangent directions L (left)
/// and R (right). 0 done; 1 no spline holds t; 2 a periodic curve or one
/// whose form is unknown; 3 a null curve or a direction of no length.
int ag_curve_force_point(AG_CURVE* C, double* t, const double* X, const double* L, const double* R);
/// The same on a periodic curve: both ends must be clamped (else 1); the
/// curve then counts as closed.
int ag_curve_force_point_open(AG_CURVE* C, double* t, const double* X, const double* L,
                              const double* R);
/// position 0 inside, 1 at the start, 2 at the end of the spline.
int ag_spline_force_point(AG_SPLINE* bs, int position, double* t, const double* X, const double* L,
                          const double* R);
/// The offset o for moving the neighbour P1 of node point P0 onto X + o D
/// keeping the ratio of the two control-polygon legs (F the far point).
double ag_cp_leg_place(const double* F, const double* P0, const double* P1, int dim,
                       const double* X, const double* D);

AG_TEDGE_PIECE* ag_tedge_piece_new(AG_TEDGE_PIECE* next, AG_TEDGE_PIECE* prev);
void ag_tedge_piece_free(AG_TEDGE_PIECE** piece);
void ag_tedge_piece_list_free(AG_TEDGE_PIECE** list);
