#pragma once

#include "Components/Geometry/Objects/agObjectRecords.h"

/// Pending pieces of a face/face intersection of two quadric faces. Each
/// piece of the intersection curve between two boundary vertices is found
/// as three B-splines (the 3-D curve and its images in the parameter planes
/// of face A and face B) and pushed onto a list with its vertex ids, codes
/// and tolerances; pieces that continue each other are merged, and the
/// list is finally turned into twin trimming-edge pairs held by `AG_TEDL`
/// records in face A's and face B's rings (agTedl.h).
///
/// Pieces come from the library's allocation hook and own their splines
/// until they are converted or freed. A list is singly linked from its
/// first piece (the last pushed).
/// Threads: one thread at a time.

struct AG_FFX_PIECE {
    AG_FFX_PIECE* next;
    AG_SPLINE* bs;  ///< the piece in space (dimension 3)
    AG_SPLINE* bsA; ///< in face A's parameter plane (dimension 2)
    AG_SPLINE* bsB; ///< in face B's parameter plane (dimension 2)
    int V_id0;
    int V_id1;
    int ff_tan0; ///< 1 the normals agree at the start, -1 opposite, 0 neither
    int ff_tan1;
    int lhs; ///< side codes of face A's record; face B's record gets their negatives
    int rhs;
    int gcon; ///< 1 when the faces touch along the piece
    double e_tol;
    double pe_tolA;
    double pe_tolB;
};

/// Evaluator of a piece given by callback: point and first derivative at t.
using AG_FFX_PIECE_EVAL = void (*)(double t, void* ctx, double* P, double* D);

/// A new piece holding the three splines, put in front of *list; null
/// (splines not taken) when storage cannot be had.
AG_FFX_PIECE* ag_ffx_piece_push(AG_SPLINE* bs, AG_SPLINE* bsA, AG_SPLINE* bsB, int V_id0, int V_id1,
                                int ff_tan0, int ff_tan1, int lhs, int rhs, int gcon, double e_tol,
                                double pe_tolA, double pe_tolB, AG_FFX_PIECE** list);
/// Frees a piece with the splines it still holds; clears the reference.
void ag_ffx_piece_free(AG_FFX_PIECE** piece);
/// Frees a whole list; clears the reference.
void ag_ffx_pieces_free(AG_FFX_PIECE** list);

/// 1 when X ends where Y starts: X's end vertex is Y's start vertex, there
/// is no tangency at it, the splines agree in degree and rational form,
/// and both parameter curves meet within 1e-10.
int ag_ffx_pieces_joinable(const AG_FFX_PIECE* X, const AG_FFX_PIECE* Y);
/// Merges F into the list and returns the list: F absorbs the first piece
/// it runs into, or is absorbed by the first piece it continues, and the
/// grown piece is merged on; otherwise it goes on down the list. The
/// absorbed piece's splines are appended and only its end vertex id is
/// taken over.
AG_FFX_PIECE* ag_ffx_piece_merge_into(AG_FFX_PIECE* F, AG_FFX_PIECE* list);
/// Merges every pair of pieces that continue each other.
AG_FFX_PIECE* ag_ffx_pieces_merge(AG_FFX_PIECE* list);

/// Turns every piece into a record pair put in front of the rings, so that
/// the rings read from their heads list the pieces in the order pushed;
/// frees the list.
void ag_ffx_pieces_to_tedls(AG_FFX_PIECE* list, AG_TEDL** nteA, AG_TEDL** nteB);
/// Two records with twin trimming edges (A's holding the 3-D curve and A's
/// parameter curve, B's holding B's), each put in front of its ring as the
/// new head. 1, or 0 with nothing taken when storage cannot be had.
int ag_ffx_tedl_pair_alloc(AG_SPLINE* bs, AG_SPLINE* bsA, AG_SPLINE* bsB, AG_TEDL** nteA,
                           AG_TEDL** nteB);
/// The piece's ids and tangency codes on both records; its side codes on
/// A's record and their negatives on B's.
void ag_ffx_tedl_pair_set_codes(AG_TEDL* dA, AG_TEDL* dB, const AG_FFX_PIECE* piece);
/// The piece's tolerances and continuity on both trimming edges.
void ag_ffx_tedl_pair_set_tols(AG_TEDL* dA, AG_TEDL* dB, const AG_FFX_PIECE* piece);

/// Classifies a piece given as a 3-D spline: the tangency codes at its
/// ends (1 equal normals, -1 opposite, 0 neither), and at its middle either
/// touching (tangent flag 1, result 0, side codes untouched) or the side
/// codes lhs/rhs = 1/-1 when face B's normal crossed with the tangent lies
/// along face A's normal, else -1/1 (result 1). Surface normals are taken
/// as the surfaces give them. 0 also when a point cannot be placed on
/// either surface (status set by the placement where it failed).
int ag_ffx_spline_piece_codes(AG_SPLINE* bs, AG_FACE* fA, AG_FACE* fB, int* code0, int* code1,
                              int* lhs, int* rhs, int* tangent, int* status);
/// The same for a piece given by an evaluator from a to b (the derivatives
/// turned to point from a towards b).
int ag_ffx_cb_piece_codes(double a, double b, AG_FFX_PIECE_EVAL eval, void* ctx, AG_FACE* fA,
                          AG_FACE* fB, int* code0, int* code1, int* lhs, int* rhs, int* tangent,
                          int* status);
/// Unit normal at (u, v), reversed when flag is non-zero and it was found;
/// the normal's status (0 success, see agSrfNormals.h).
int ag_srf_unit_normal_flip(double u, double v, AG_SURFACE* srf, int flag, double* N);
