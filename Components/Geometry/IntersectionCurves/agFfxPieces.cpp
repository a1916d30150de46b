/*
 * Keeps the pending pieces of a face/face intersection and turns them into trimming records.
 * Pieces are pushed onto the front of a list that owns their splines, ag_ffx_pieces_merge joins
 * those that continue each other, and ag_ffx_pieces_to_tedls then uses the list up, so merging has
 * to come first. The splines change owner there: the twin trimming edges take them and the emptied
 * pieces are freed. The two classification entries are independent of the list; they sample a
 * piece at its start, middle and end and share ffxPiecesClassify, which compares the two surfaces'
 * normals at those points.
 */
#include "Components/Geometry/IntersectionCurves/agFfxPieces.h"

#include "Components/Geometry/IntersectionCurves/agTedl.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfPointUv.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"

#include <cmath>
#include <initializer_list>

namespace {

// Largest distance in a parameter plane between the end of one curve and the start of the next for
// the two to count as continuous.
const double kFfxPiecesJoinTol = 1e-10;
const double kFfxPiecesUvTol = 1e-7;
// Bound on how far the cosine between two unit normals may be from 1 or -1. As 1 - cos a is about
// a * a / 2, 1e-7 lets through angles up to about 4.5e-4 radians.
const double kFfxPiecesNormalTol = 1e-7;

// Evaluates the spline at the knot of its first or last node, so P receives as many doubles as the
// spline has dimensions. False for an empty spline or when the evaluation reports a negative
// status.
bool ffxPiecesEnd(AG_SPLINE* bs, int atEnd, double* P) {
    if (bs == nullptr || bs->node0 == nullptr || bs->noden == nullptr)
        return false;
    const double t = atEnd != 0 ? *bs->noden->t : *bs->node0->t;
    return ag_spline_point_at(t, bs, P) >= 0;
}

// rat is compared by value and not as a flag: its sign tells how the weighted points are stored,
// so two rational splines of different storage do not match.
bool ffxPiecesSameKind(const AG_SPLINE* a, const AG_SPLINE* b) {
    return a != nullptr && b != nullptr && a->m == b->m && a->rat == b->rat;
}

// Direction matters: the end of x is held against the start of y. Ends at (1, 2) and (1, 2 +
// 5e-11) meet, while ends at u = 0 and u = 2 pi do not, although they may be one point in space.
bool ffxPiecesMeet(AG_SPLINE* x, AG_SPLINE* y) {
    if (!ffxPiecesSameKind(x, y))
        return false;
    double P[3] = {}, Q[3] = {};
    if (!ffxPiecesEnd(x, 1, P) || !ffxPiecesEnd(y, 0, Q))
        return false;
    return ag_v_dist(P, Q, 2) <= kFfxPiecesJoinTol;
}

// Appends Y's three splines to X's (Y's are consumed) and takes Y's end.
void ffxPiecesAbsorb(AG_FFX_PIECE* X, AG_FFX_PIECE* Y) {
    ag_spline_join(X->bs, &Y->bs);
    ag_spline_join(X->bsA, &Y->bsA);
    ag_spline_join(X->bsB, &Y->bsB);
    X->V_id1 = Y->V_id1;
}

AG_SURFACE* ffxPiecesSurface(AG_FACE* f) {
    return f != nullptr ? static_cast<AG_SURFACE*>(f->srf) : nullptr;
}

// For unit normals d is the cosine of the angle between them: d = 0.99999995 is 5e-8 away from 1
// and gives 1, d = -1 gives -1, d = 0.5 gives 0.
int ffxPiecesEndCode(const double* nA, const double* nB) {
    const double d = ag_v_dot(nA, nB, 3);
    if (std::fabs(1 - d) < kFfxPiecesNormalTol)
        return 1;
    if (std::fabs(d + 1) < kFfxPiecesNormalTol)
        return -1;
    return 0;
}

// The classification from the points and derivatives at the start (0),
// middle (1) and end (2) of a piece.
int ffxPiecesClassify(const double P[3][3], const double D[3][3], AG_FACE* fA, AG_FACE* fB,
                      int* code0, int* code1, int* lhs, int* rhs, int* tangent, int* status) {
    AG_SURFACE* sA = ffxPiecesSurface(fA);
    AG_SURFACE* sB = ffxPiecesSurface(fB);
    if (sA == nullptr || sB == nullptr)
        return 0;
    double nA[3][3], nB[3][3];
    // Places the three sample points on both surfaces and takes the normals there. A failure at
    // one of them returns before any code is written, so the caller's outputs are then untouched.
    for (int i = 0; i < 3; ++i) {
        double uvA[2] = {}, uvB[2] = {};
        int err = 0;
        const int onA =
            ag_analytic_point_uv_global(sA, P[i], &uvA[0], &uvA[1], kFfxPiecesUvTol, &err);
        if (err != 0) {
            if (status != nullptr)
                *status = err;
            return 0;
        }
        const int onB =
            ag_analytic_point_uv_global(sB, P[i], &uvB[0], &uvB[1], kFfxPiecesUvTol, &err);
        if (err != 0) {
            if (status != nullptr)
                *status = err;
            return 0;
        }
        // A point that is on neither surface has no (u, v) to take a
        // normal at.
        if (onA == 0 || onB == 0)
            return 0;
        // Flag 0 asks for the normals as the surfaces give them; the faces' own flips do not enter
        // the codes.
        if (ag_srf_unit_normal_flip(uvA[0], uvA[1], sA, 0, nA[i]) < 0 ||
            ag_srf_unit_normal_flip(uvB[0], uvB[1], sB, 0, nB[i]) < 0)
            return 0;
    }
    *code0 = ffxPiecesEndCode(nA[0], nB[0]);
    *code1 = ffxPiecesEndCode(nA[2], nB[2]);
    // The end codes are already stored here, so a caller that gets 0 with the tangent flag set can
    // still use them. The side codes stay unset, as parallel normals give the curve no side.
    if (ffxPiecesEndCode(nA[1], nB[1]) != 0) {
        *tangent = 1;
        return 0;
    }
    *tangent = 0;
    // Just the sign counts, so the derivative need not be a unit vector. With nA = (0, 0, 1), nB =
    // (0, 1, 0) and D = (1, 0, 0) the cross product is (0, 0, -1), the dot product -1, and lhs/rhs
    // become -1/1; the reversed tangent gives 1/-1. A dot product of exactly 0 falls to -1/1.
    double c[3];
    ag_v_cross(nB[1], D[1], c);
    if (ag_v_dot(nA[1], c, 3) > 0) {
        *lhs = 1;
        *rhs = -1;
    } else {
        *lhs = -1;
        *rhs = 1;
    }
    return 1;
}

} // namespace

AG_FFX_PIECE* ag_ffx_piece_push(AG_SPLINE* bs, AG_SPLINE* bsA, AG_SPLINE* bsB, int V_id0, int V_id1,
                                int ff_tan0, int ff_tan1, int lhs, int rhs, int gcon, double e_tol,
                                double pe_tolA, double pe_tolB, AG_FFX_PIECE** list) {
    if (list == nullptr)
        return nullptr;
    // The brace list below fills the record by position, so its order must follow the declaration
    // of AG_FFX_PIECE. *list changes after the storage is there, which leaves both the list and
    // the splines with the caller on failure.
    auto* p = static_cast<AG_FFX_PIECE*>(ag_alloc(sizeof(AG_FFX_PIECE)));
    if (p == nullptr)
        return nullptr;
    *p = AG_FFX_PIECE{*list,   bs,  bsA, bsB,  V_id0, V_id1,   ff_tan0,
                      ff_tan1, lhs, rhs, gcon, e_tol, pe_tolA, pe_tolB};
    *list = p;
    return p;
}

void ag_ffx_piece_free(AG_FFX_PIECE** piece) {
    if (piece == nullptr || *piece == nullptr)
        return;
    AG_FFX_PIECE* p = *piece;
    // The three references are null for a piece whose splines have gone to trimming edges, see
    // ag_ffx_pieces_to_tedls.
    ag_free(&p->bs);
    ag_free(&p->bsA);
    ag_free(&p->bsB);
    ag_dealloc(piece, sizeof(AG_FFX_PIECE));
    *piece = nullptr;
}

void ag_ffx_pieces_free(AG_FFX_PIECE** list) {
    if (list == nullptr)
        return;
    while (*list != nullptr) {
        // The link is read before the piece that holds it is freed.
        AG_FFX_PIECE* p = *list;
        *list = p->next;
        ag_ffx_piece_free(&p);
    }
}

// The test is one-way, X before Y; ag_ffx_piece_merge_into asks it in both orders.
int ag_ffx_pieces_joinable(const AG_FFX_PIECE* X, const AG_FFX_PIECE* Y) {
    if (X == nullptr || Y == nullptr || X->V_id1 != Y->V_id0)
        return 0;
    if (!ffxPiecesSameKind(X->bs, Y->bs) || X->ff_tan1 != 0 || Y->ff_tan0 != 0)
        return 0;
    // The shared vertex id stands for the 3-D ends; the parameter curves
    // must meet too, which a seam between them would break.
    if (!ffxPiecesMeet(X->bsA, Y->bsA) || !ffxPiecesMeet(X->bsB, Y->bsB))
        return 0;
    return 1;
}

// F may be freed on the way, so the caller must go on with the returned list and not with F.
// Example: F from vertex 1 to 2 meets the list 2-3, 5-6; it absorbs 2-3, becomes 1-3, passes 5-6
// and ends up last, giving 5-6, 1-3.
AG_FFX_PIECE* ag_ffx_piece_merge_into(AG_FFX_PIECE* F, AG_FFX_PIECE* list) {
    if (F == nullptr)
        return list;
    // Walks the list instead of recursing: a piece that grows starts over
    // on what follows the absorbed piece, as the recursive statement does.
    AG_FFX_PIECE* head = nullptr;
    // tail is the link that the next kept piece goes into. The last passed piece still points at
    // its old successor, which may be freed by now, until *tail is written; the end of the list
    // does that with F.
    AG_FFX_PIECE** tail = &head;
    AG_FFX_PIECE* L = list;
    while (true) {
        if (L == nullptr) {
            F->next = nullptr;
            *tail = F;
            return head;
        }
        if (ag_ffx_pieces_joinable(F, L) != 0) {
            AG_FFX_PIECE* rest = L->next;
            ffxPiecesAbsorb(F, L);
            ag_ffx_piece_free(&L);
            L = rest;
        } else if (ag_ffx_pieces_joinable(L, F) != 0) {
            // Here the list piece comes first, so it absorbs F and takes over its role. It has not
            // been linked behind tail yet, so nothing has to be taken out of the new list.
            AG_FFX_PIECE* rest = L->next;
            ffxPiecesAbsorb(L, F);
            ag_ffx_piece_free(&F);
            F = L;
            L = rest;
        } else {
            *tail = L;
            tail = &L->next;
            L = L->next;
        }
    }
}

AG_FFX_PIECE* ag_ffx_pieces_merge(AG_FFX_PIECE* list) {
    if (list == nullptr || list->next == nullptr)
        return list;
    // Merging runs from the tail towards the head.
    AG_FFX_PIECE* reversed = nullptr;
    // Reversing in place lets the second loop take the former last piece first. As an unjoined
    // piece is put at the end of the merged list, a list A, B, C in which nothing joins comes back
    // as C, B, A.
    while (list != nullptr) {
        AG_FFX_PIECE* next = list->next;
        list->next = reversed;
        reversed = list;
        list = next;
    }
    AG_FFX_PIECE* merged = nullptr;
    while (reversed != nullptr) {
        AG_FFX_PIECE* F = reversed;
        reversed = reversed->next;
        // The piece is cut off after the loop has stepped past it, so merged and reversed do not
        // share a link.
        F->next = nullptr;
        merged = ag_ffx_piece_merge_into(F, merged);
    }
    return merged;
}

int ag_ffx_tedl_pair_alloc(AG_SPLINE* bs, AG_SPLINE* bsA, AG_SPLINE* bsB, AG_TEDL** nteA,
                           AG_TEDL** nteB) {
    if (nteA == nullptr || nteB == nullptr)
        return 0;
    // Each step below runs if the one before it succeeded, so a non-null pcB proves that both
    // edges, both records and the other two curves exist. The ring heads are written last, on
    // success.
    auto* teA = static_cast<AG_TEDGE*>(ag_create(AG_TEDGE_ID));
    auto* teB = static_cast<AG_TEDGE*>(ag_create(AG_TEDGE_ID));
    AG_TEDL* dA =
        teA != nullptr && teB != nullptr
            ? ag_tedl_new(*nteA, *nteA != nullptr ? (*nteA)->prev : nullptr, 0, 0, teA, 0, 0, 0, 0)
            : nullptr;
    AG_TEDL* dB = dA != nullptr ? ag_tedl_new(*nteB, *nteB != nullptr ? (*nteB)->prev : nullptr, 0,
                                              0, teB, 0, 0, 0, 0)
                                : nullptr;
    AG_CURVE* edge = dB != nullptr ? ag_curve_from_spline(bs) : nullptr;
    AG_CURVE* pcA = edge != nullptr ? ag_curve_from_spline(bsA) : nullptr;
    AG_CURVE* pcB = pcA != nullptr ? ag_curve_from_spline(bsB) : nullptr;
    // The curve shells are emptied before they are freed, because the splines in them still belong
    // to the piece. pcB needs no such care, being null here.
    if (pcB == nullptr) {
        // Hand the splines back to the caller before the shells go.
        for (AG_CURVE** c : {&edge, &pcA}) {
            if (*c != nullptr) {
                (*c)->bs0 = (*c)->bs = nullptr;
                (*c)->nbs = 0;
                ag_curve_free(c);
            }
        }
        // The records let go of their edges first, as freeing a record frees its edge too; the
        // edges are freed by themselves below, and would otherwise be freed twice.
        if (dB != nullptr) {
            dB->te = nullptr;
            ag_tedl_free(&dB);
        }
        if (dA != nullptr) {
            dA->te = nullptr;
            ag_tedl_free(&dA);
        }
        ag_free(&teA);
        ag_free(&teB);
        return 0;
    }
    // Each edge starts as a ring of one. The curve in space hangs on A's edge, and B's edge
    // reaches it through its twin.
    teA->next = teA->prev = teA;
    teB->next = teB->prev = teB;
    teA->edge = edge;
    teA->pedge = pcA;
    teB->pedge = pcB;
    teA->twin = teB;
    teB->twin = teA;
    *nteA = dA;
    *nteB = dB;
    return 1;
}

void ag_ffx_tedl_pair_set_codes(AG_TEDL* dA, AG_TEDL* dB, const AG_FFX_PIECE* piece) {
    if (dA == nullptr || dB == nullptr || piece == nullptr)
        return;
    // The ids and tangency codes are the same on both sides, since both records run along the
    // curve in the same direction. The side codes differ in sign: 1/-1 on A becomes -1/1 on B.
    for (AG_TEDL* d : {dA, dB}) {
        d->V_id0 = piece->V_id0;
        d->V_id1 = piece->V_id1;
        d->ff_tan0 = piece->ff_tan0;
        d->ff_tan1 = piece->ff_tan1;
        d->eonf0 = d->eonf1 = 0;
        d->ote0 = d->ote1 = nullptr;
        d->t0 = d->t1 = 0.0;
    }
    dA->lhs = piece->lhs;
    dA->rhs = piece->rhs;
    dB->lhs = -piece->lhs;
    dB->rhs = -piece->rhs;
}

void ag_ffx_tedl_pair_set_tols(AG_TEDL* dA, AG_TEDL* dB, const AG_FFX_PIECE* piece) {
    if (dA == nullptr || dB == nullptr || dA->te == nullptr || dB->te == nullptr ||
        piece == nullptr)
        return;
    // The tolerance in space and the continuity belong to the shared curve and go on both edges;
    // the parameter curve tolerances differ by face and follow below.
    for (AG_TEDGE* te : {dA->te, dB->te}) {
        te->e_tol = piece->e_tol;
        te->gcon = piece->gcon;
        te->mono = 0;
    }
    dA->te->pe_tol = piece->pe_tolA;
    dB->te->pe_tol = piece->pe_tolB;
}

// The list is passed by value, so the caller's pointer is dead after the call. A piece for which
// no record pair can be made is freed with its splines and the loop goes on; without rings the
// whole list is just freed.
void ag_ffx_pieces_to_tedls(AG_FFX_PIECE* list, AG_TEDL** nteA, AG_TEDL** nteB) {
    while (list != nullptr) {
        AG_FFX_PIECE* p = list;
        list = list->next;
        if (nteA != nullptr && nteB != nullptr &&
            ag_ffx_tedl_pair_alloc(p->bs, p->bsA, p->bsB, nteA, nteB) != 0) {
            // The edges own the splines from here on; clearing the references keeps the piece's
            // release below from freeing them. The new records are now the ring heads, which is
            // why the heads receive the codes.
            p->bs = p->bsA = p->bsB = nullptr;
            ag_ffx_tedl_pair_set_codes(*nteA, *nteB, p);
            ag_ffx_tedl_pair_set_tols(*nteA, *nteB, p);
        }
        ag_ffx_piece_free(&p);
    }
}

int ag_srf_unit_normal_flip(double u, double v, AG_SURFACE* srf, int flag, double* N) {
    double P[3];
    const int r = ag_srf_point_unit_normal(u, v, srf, P, N);
    // N is reversed in place, and left as it is when the normal could not be found.
    if (r >= 0 && flag != 0)
        ag_v_negate(N, N, 3);
    return r;
}

int ag_ffx_spline_piece_codes(AG_SPLINE* bs, AG_FACE* fA, AG_FACE* fB, int* code0, int* code1,
                              int* lhs, int* rhs, int* tangent, int* status) {
    if (bs == nullptr || bs->dim != 3 || bs->node0 == nullptr || bs->noden == nullptr ||
        code0 == nullptr || code1 == nullptr || lhs == nullptr || rhs == nullptr ||
        tangent == nullptr)
        return 0;
    const double a = *bs->node0->t, b = *bs->noden->t;
    const double t[3] = {a, 0.5 * (a + b), b};
    double P[3][3], D[3][3];
    for (int i = 0; i < 3; ++i)
        if (ag_spline_deriv_at(t[i], bs, P[i], D[i]) < 0)
            return 0;
    return ffxPiecesClassify(P, D, fA, fB, code0, code1, lhs, rhs, tangent, status);
}

int ag_ffx_cb_piece_codes(double a, double b, AG_FFX_PIECE_EVAL eval, void* ctx, AG_FACE* fA,
                          AG_FACE* fB, int* code0, int* code1, int* lhs, int* rhs, int* tangent,
                          int* status) {
    if (eval == nullptr || code0 == nullptr || code1 == nullptr || lhs == nullptr ||
        rhs == nullptr || tangent == nullptr || !std::isfinite(a) || !std::isfinite(b))
        return 0;
    const double t[3] = {a, 0.5 * (a + b), b};
    double P[3][3], D[3][3];
    for (int i = 0; i < 3; ++i) {
        eval(t[i], ctx, P[i], D[i]);
        // The evaluator differentiates towards rising t. For a = 3, b = 1 the samples are at 3, 2,
        // 1 and the derivatives point back towards 3, so they are turned to match the direction of
        // travel that the side codes rely on.
        if (a > b)
            ag_v_negate(D[i], D[i], 3);
    }
    return ffxPiecesClassify(P, D, fA, fB, code0, code1, lhs, rhs, tangent, status);
}
