#include "Components/Geometry/Projection/agCcxCompute.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agPowerForm.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agCcxPair.h"
#include "Components/Geometry/Projection/agCcxSpecial.h"
#include "Components/Geometry/Projection/agCrvTree.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr double kCcxTidyParam = 1e-10;
// Sub-span pairs one span pair may visit before its search gives up; two
// coincident curved stretches would otherwise split without end.
constexpr int kCcxSpanSteps = 20000;
constexpr int kCcxMaxDepth = 48;
constexpr int kCcxNewtonLimit = 10;
// The search asks the interrupt hook whether to stop this often.
constexpr int kCcxPollSteps = 5000;

using CcxCtl = std::array<double, 4>; // w x, w y, w z, w

// One sub-span: its homogeneous control points and parameter interval.
struct CcxPiece {
    std::vector<CcxCtl> P;
    double t0 = 0.0, t1 = 1.0;
    double lo[3] = {}, hi[3] = {};
    double diag2 = 0.0;
    void bound() {
        for (size_t i = 0; i < P.size(); ++i) {
            for (int c = 0; c < 3; ++c) {
                const double x = P[i][c] / P[i][3];
                if (i == 0 || x < lo[c])
                    lo[c] = x;
                if (i == 0 || x > hi[c])
                    hi[c] = x;
            }
        }
        diag2 = 0.0;
        for (int c = 0; c < 3; ++c)
            diag2 += (hi[c] - lo[c]) * (hi[c] - lo[c]);
    }
    void split(CcxPiece& left, CcxPiece& right) const {
        const size_t n = P.size();
        left.P.resize(n);
        right.P.resize(n);
        std::vector<CcxCtl> w = P;
        for (size_t k = 0; k < n; ++k) {
            left.P[k] = w[0];
            right.P[n - 1 - k] = w[n - 1 - k];
            for (size_t i = 0; i + 1 < n - k; ++i)
                for (int c = 0; c < 4; ++c)
                    w[i][c] = 0.5 * (w[i][c] + w[i + 1][c]);
        }
        const double mid = 0.5 * (t0 + t1);
        left.t0 = t0;
        left.t1 = mid;
        right.t0 = mid;
        right.t1 = t1;
        left.bound();
        right.bound();
    }
};

double ccxPieceGap2(const CcxPiece& a, const CcxPiece& b) {
    double d = 0.0;
    for (int c = 0; c < 3; ++c) {
        const double g = std::max(a.lo[c] - b.hi[c], b.lo[c] - a.hi[c]);
        if (g > 0.0)
            d += g * g;
    }
    return d;
}

bool ccxPieceOf(const AG_SPLINE* S, CcxPiece& p) {
    p.P.assign(static_cast<size_t>(S->m) + 1, CcxCtl{});
    const AG_CNODE* nd = S->node0;
    for (int i = 0; i <= S->m; ++i, nd = nd->next) {
        if (nd == nullptr || nd->Pw == nullptr)
            return false;
        const double w = S->rat != 0 ? nd->Pw[S->dim] : 1.0;
        if (!std::isfinite(w) || !(w > 0.0))
            return false;
        CcxCtl& q = p.P[static_cast<size_t>(i)];
        for (int c = 0; c < S->dim; ++c) {
            q[c] = S->rat == AG_RAT_HOMOGENEOUS ? nd->Pw[c] : nd->Pw[c] * w;
            if (!std::isfinite(q[c]))
                return false;
        }
        q[3] = w;
    }
    p.t0 = *S->node0->t;
    p.t1 = *S->noden->t;
    p.bound();
    return true;
}

// Unit tangents within about half a degree of each other.
bool ccxNearlyTangent(AG_SPLINE* SA, AG_SPLINE* SB, double s, double t) {
    double P[3] = {}, dA[3] = {}, dB[3] = {};
    ag_spline_deriv_at(s, SA, P, dA);
    ag_spline_deriv_at(t, SB, P, dB);
    const double la = ag_v_len(dA, 3), lb = ag_v_len(dB, 3);
    if (!(la > 0.0) || !(lb > 0.0))
        return false;
    double c[3];
    ag_v_cross(dA, dB, c);
    return ag_v_len(c, 3) <= 1e-2 * la * lb;
}

struct CcxPieceJob {
    CcxPiece A, B;
    int depth;
};

// Every hit of the light intersection goes into the pair's ring.
struct CcxHitSink {
    AG_SPLINE* SA;
    AG_CCX_PAIR* pair;
    AG_CCX_NODE** cursor;
};

void ccxHit(double s, double t, void* data) {
    auto* sink = static_cast<CcxHitSink*>(data);
    double P[3] = {};
    ag_spline_point_at(s, sink->SA, P);
    AG_CCX_NODE* node = ag_ccx_node_new(nullptr, nullptr, s, t, P, sink->SA->dim);
    if (node != nullptr)
        ag_ccx_insert(sink->pair, sink->cursor, node);
}

// Moves the nodes of a local ring into the pair's ring in order; overlap
// starts travel with their end node.
void ccxMergeRing(AG_CCX_PAIR* pair, AG_CCX_NODE** local, AG_CCX_NODE** cursor) {
    while (*local != nullptr) {
        AG_CCX_NODE* n = *local;
        AG_CCX_NODE* after = n->next;
        if (n->ovl != 0 && after != n) {
            AG_CCX_NODE* rest = after->next != n ? after->next : nullptr;
            n->prev->next = after->next;
            after->next->prev = n->prev;
            n->next = after;
            after->prev = n;
            after->next = n;
            n->prev = after;
            *local = rest;
            ag_ccx_insert_overlap(pair, cursor, n, nullptr);
        } else {
            *local = after != n ? after : nullptr;
            if (after != n) {
                n->prev->next = after;
                after->prev = n->prev;
            }
            n->next = n->prev = n;
            ag_ccx_insert(pair, cursor, n);
        }
    }
}

bool ccxNear(const AG_CCX_NODE* x, const AG_CCX_NODE* y) {
    return std::fabs(x->a - y->a) <= kCcxTidyParam && std::fabs(x->b - y->b) <= kCcxTidyParam;
}

// Duplicate pass of the tidy step.
void ccxTidyDuplicates(AG_CCX_PAIR* pair) {
    if (pair->pts == nullptr)
        return;
    AG_CCX_NODE* cur = pair->pts;
    do {
        for (;;) {
            AG_CCX_NODE* nx = cur->next;
            if (nx == cur || !ccxNear(cur, nx))
                break;
            if (nx->ovl != 0 && cur->ovl != 0)
                break;
            if (nx->ovl != 0) {
                ag_ccx_node_unlink_free(cur, pair);
                cur = nx;
            } else {
                ag_ccx_node_unlink_free(nx, pair);
            }
        }
        cur = cur->next;
    } while (pair->pts != nullptr && cur != pair->pts);
}

// One sort pass; 1 when it changed the ring.
int ccxTidySortPass(AG_CCX_PAIR* pair, int dim) {
    if (pair->pts == nullptr)
        return 0;
    int changed = 0;
    AG_CCX_NODE* N = pair->pts;
    while (N->next != pair->pts) {
        AG_CCX_NODE* M = N->next;
        // An overlap end stays behind its start like the start itself.
        const bool fixedN = N->ovl != 0 || (N != pair->pts && N->prev->ovl != 0);
        const bool fixedM = M->ovl != 0 || N->ovl != 0;
        if (fixedN || fixedM) {
            N = M;
            continue;
        }
        if (ccxNear(N, M) || ag_v_dist2(N->P, M->P, dim) < ag_tol_point2) {
            ag_ccx_node_unlink_free(M, pair);
            return 1;
        }
        if (M->a < N->a - kCcxTidyParam ||
            (std::fabs(M->a - N->a) <= kCcxTidyParam && M->b < N->b + kCcxTidyParam)) {
            // M moves in front of N.
            N->next = M->next;
            M->next->prev = N;
            M->prev = N->prev;
            N->prev->next = M;
            M->next = N;
            N->prev = M;
            if (pair->pts == N)
                pair->pts = M;
            changed = 1;
            continue;
        }
        N = M;
    }
    return changed;
}

} // namespace

AG_SPLINE* ag_ccx_leaf_span(AG_CRV_TREE_NODE* leaf) {
    AG_CRV_RANGE* r = leaf->range;
    AG_SPLINE* bs = r->spline;
    AG_CNODE* saved = bs->node;
    bs->node = r->span;
    AG_SPLINE* S = ag_spline_span_bezier(bs, nullptr);
    bs->node = saved;
    if (S == nullptr)
        return nullptr;
    if (S->rat == AG_RAT_HOMOGENEOUS)
        ag_spline_to_nonhomogeneous(S);
    S->ctype = bs->ctype;
    S->node = S->node0;
    ag_box_reset(S);
    return S;
}

int ag_span_pair_search(AG_SPLINE* SA, AG_SPLINE* SB, double tol, AG_SPAN_HIT hit, void* data) {
    CcxPiece rootA, rootB;
    if (SA == nullptr || SB == nullptr || SA->dim != SB->dim || !ccxPieceOf(SA, rootA) ||
        !ccxPieceOf(SB, rootB))
        return 0;
    if (!(tol > 0.0) || !std::isfinite(tol))
        tol = ag_tol_point;
    const double tol2 = tol * tol;
    const double stopA2 = std::max(1e-6 * rootA.diag2, ag_tol_point2);
    const double stopB2 = std::max(1e-6 * rootB.diag2, ag_tol_point2);
    const double rangeA[2] = {rootA.t0, rootA.t1};
    const double rangeB[2] = {rootB.t0, rootB.t1};
    const int dim = SA->dim;
    std::vector<CcxPieceJob> stack;
    stack.push_back(CcxPieceJob{rootA, rootB, 0});
    int steps = 0;
    while (!stack.empty()) {
        if (++steps > kCcxSpanSteps)
            return 2;
        if (steps % kCcxPollSteps == 0 && ag_interrupt_check() != nullptr)
            return 3;
        CcxPieceJob job = std::move(stack.back());
        stack.pop_back();
        if (ccxPieceGap2(job.A, job.B) > tol2)
            continue;
        const bool smallA = job.A.diag2 <= stopA2, smallB = job.B.diag2 <= stopB2;
        if ((smallA && smallB) || job.depth >= kCcxMaxDepth) {
            const double s0 = 0.5 * (job.A.t0 + job.A.t1), t0 = 0.5 * (job.B.t0 + job.B.t1);
            double s = s0, t = t0;
            int ok = ag_span_pair_newton1(SA, SB, kCcxNewtonLimit, rangeA, rangeB, s0, t0, &s, &t);
            if (ok == 0) {
                ok = ag_span_pair_newton2(SA, SB, kCcxNewtonLimit, rangeA, rangeB, s0, t0, &s, &t);
            } else if (ccxNearlyTangent(SA, SB, s, t)) {
                // Along a touch the curves stay within the tolerance over a
                // stretch, so first-order solutions from different starts
                // differ; the tangency solve brings them to the one point
                // where the tangents agree.
                double s2 = s, t2 = t;
                if (ag_span_pair_newton2(SA, SB, kCcxNewtonLimit, rangeA, rangeB, s, t, &s2, &t2) !=
                    0) {
                    s = s2;
                    t = t2;
                }
            }
            double P[3] = {}, Q[3] = {};
            ag_spline_point_at(s, SA, P);
            ag_spline_point_at(t, SB, Q);
            if (ag_v_dist2(P, Q, dim) <= tol2)
                hit(s, t, data);
            continue;
        }
        CcxPiece a[2], b[2];
        int na = 1, nb = 1;
        if (!smallA || job.A.diag2 >= job.B.diag2) {
            job.A.split(a[0], a[1]);
            na = 2;
        } else {
            a[0] = job.A;
        }
        if (!smallB || job.B.diag2 >= job.A.diag2) {
            job.B.split(b[0], b[1]);
            nb = 2;
        } else {
            b[0] = job.B;
        }
        for (int i = na - 1; i >= 0; --i)
            for (int j = nb - 1; j >= 0; --j)
                stack.push_back(CcxPieceJob{a[i], b[j], job.depth + 1});
    }
    return 0;
}

int ag_tree_pair_push(AG_CRV_TREE_NODE* A, AG_CRV_TREE_NODE* B, AG_TREE_PAIR** stack) {
    auto* p = static_cast<AG_TREE_PAIR*>(ag_alloc(sizeof(AG_TREE_PAIR)));
    if (p == nullptr)
        return 0;
    p->next = *stack;
    p->A = A;
    p->B = B;
    ++A->refs;
    ++B->refs;
    *stack = p;
    return 1;
}

int ag_tree_pair_pop(AG_TREE_PAIR** stack, AG_CRV_TREE_NODE** A, AG_CRV_TREE_NODE** B) {
    AG_TREE_PAIR* p = *stack;
    if (p == nullptr) {
        *A = *B = nullptr;
        return 0;
    }
    *stack = p->next;
    *A = p->A;
    *B = p->B;
    --p->A->refs;
    --p->B->refs;
    ag_dealloc(&p, sizeof(AG_TREE_PAIR));
    return 1;
}

void ag_ccx_span_pair(AG_CRV_TREE_NODE* leafA, AG_CRV_TREE_NODE* leafB, AG_CCX_PAIR* pair, int dim,
                      int* flag) {
    *flag = 0;
    const bool wholeA = leafA->range->spline->n == 1, wholeB = leafB->range->spline->n == 1;
    AG_SPLINE* SA = ag_ccx_leaf_span(leafA);
    AG_SPLINE* SB = SA != nullptr ? ag_ccx_leaf_span(leafB) : nullptr;
    if (SA == nullptr || SB == nullptr) {
        ag_spline_free(&SA);
        return;
    }
    AG_CCX_NODE* cursor = pair->pts;
    CcxHitSink sink{SA, pair, &cursor};
    bool apart = false;
    if (!wholeA || !wholeB) {
        AG_BOX* bA = ag_box_of(SA);
        AG_BOX* bB = ag_box_of(SB);
        apart = bA != nullptr && bB != nullptr && ag_box_dist2(bA, bB, dim) > ag_tol_point2;
    }
    if (!apart) {
        AG_CCX_PAIR local{pair->crvA, pair->crvB, nullptr};
        int f = 0;
        const int handled = ag_ccx_special(SA, SB, &local, &f);
        if (f != 0)
            *flag = 1;
        ccxMergeRing(pair, &local.pts, &cursor);
        if (handled == 0 && SA->m <= AG_CCX_MAX_DEGREE && SB->m <= AG_CCX_MAX_DEGREE &&
            ag_span_pair_search(SA, SB, ag_tol_point, ccxHit, &sink) != 0)
            *flag = 2;
    }
    ag_spline_free(&SA);
    ag_spline_free(&SB);
}

void ag_ccx_subdivide(AG_CCX_PAIR* pair, AG_CRV_TREE_NODE** treeA, AG_CRV_TREE_NODE** treeB,
                      int keepA, int keepB, int* flag) {
    *flag = 0;
    const int dim = pair->crvA->dim;
    AG_BOX* bA = ag_box_of(pair->crvA);
    AG_BOX* bB = ag_box_of(pair->crvB);
    if (bA == nullptr || bB == nullptr || !(ag_box_dist2(bA, bB, dim) <= ag_tol_point2))
        return;
    auto rootOf = [](AG_CURVE* crv, AG_CRV_TREE_NODE** kept, int keep) {
        if (kept != nullptr && *kept != nullptr)
            return *kept;
        AG_CRV_TREE_NODE* root = ag_crv_tree_root(crv);
        if (root == nullptr)
            return root;
        if (kept != nullptr) {
            root->refs = keep;
            *kept = keep >= 1 ? root : nullptr;
        }
        return root;
    };
    AG_CRV_TREE_NODE* rA = rootOf(pair->crvA, treeA, keepA);
    AG_CRV_TREE_NODE* rB = rootOf(pair->crvB, treeB, keepB);
    auto leaf = [](AG_CRV_TREE_NODE* X, AG_CRV_TREE_NODE* Y, void* context) {
        auto* p = static_cast<AG_CCX_PAIR*>(context);
        int f = 0;
        ag_ccx_span_pair(X, Y, p, p->crvA->dim, &f);
        return f != 0 ? 1 : 0;
    };
    ag_tree_pair_walk(rA, rB, dim, ag_tol_point2, leaf, pair, 1, flag);
}

void ag_tree_pair_walk(AG_CRV_TREE_NODE* rA, AG_CRV_TREE_NODE* rB, int dim, double d2,
                       int (*leaf)(AG_CRV_TREE_NODE* X, AG_CRV_TREE_NODE* Y, void* context),
                       void* context, int shortFlag, int* flag) {
    AG_TREE_PAIR* stack = nullptr;
    if (rA == nullptr || rB == nullptr || ag_tree_pair_push(rA, rB, &stack) == 0) {
        ag_crv_tree_free(rA, dim);
        ag_crv_tree_free(rB, dim);
        *flag = 1;
        return;
    }
    AG_CRV_TREE_NODE *X = nullptr, *Y = nullptr;
    while (ag_tree_pair_pop(&stack, &X, &Y) != 0) {
        if (ag_box_dist2(X->box, Y->box, dim) < d2) {
            AG_CRV_TREE_NODE *xs[2] = {}, *ys[2] = {};
            int nx = 0, ny = 0;
            const int lx = ag_crv_tree_expand(X, &nx, xs, dim);
            const int ly = ag_crv_tree_expand(Y, &ny, ys, dim);
            if (lx < 0 || ly < 0) {
                *flag = shortFlag;
            } else if (lx == 1 && ly == 1) {
                if (const int f = leaf(X, Y, context); f != 0)
                    *flag = f;
            } else {
                if (lx == 0 && ly == 0) {
                    if (ag_box_in_box(X->box, Y->box, dim) != 0) {
                        nx = 1;
                        xs[0] = X;
                    } else if (ag_box_in_box(Y->box, X->box, dim) != 0) {
                        ny = 1;
                        ys[0] = Y;
                    }
                }
                for (int i = 0; i < nx; ++i)
                    for (int j = 0; j < ny; ++j)
                        if (ag_tree_pair_push(xs[i], ys[j], &stack) == 0)
                            *flag = shortFlag;
            }
        }
        ag_crv_tree_free(X, dim);
        ag_crv_tree_free(Y, dim);
    }
}

void ag_ccx_nodes_tidy(AG_CCX_PAIR* pair) {
    if (pair == nullptr || pair->pts == nullptr)
        return;
    const int dim = pair->crvA != nullptr ? pair->crvA->dim : 3;
    ccxTidyDuplicates(pair);
    // Every pass either removes a node or lowers the number of pairs out of
    // order, so the passes end; the bound only guards against a cycle.
    const int n = ag_ccx_pair_count(pair);
    for (long guard = 0; guard <= 4L * n * n + 4; ++guard) {
        if (ccxTidySortPass(pair, dim) == 0)
            break;
        ccxTidyDuplicates(pair);
    }
}

void ag_ccx_compute(AG_CCX_PAIR* pair, int* status) {
    *status = 0;
    if (pair == nullptr || pair->crvA == nullptr || pair->crvB == nullptr ||
        pair->crvA == pair->crvB)
        return;
    const int dim = pair->crvA->dim;
    AG_BOX* bA = ag_box_of(pair->crvA);
    AG_BOX* bB = ag_box_of(pair->crvB);
    if (bA == nullptr || bB == nullptr || ag_box_overlap(bA, bB, 2.0 * ag_tol_point, dim) == 0)
        return;
    if (ag_curve_form(pair->crvA) < 0 || ag_curve_form(pair->crvB) < 0) {
        *status = 1;
        return;
    }
    bool general = true;
    if (pair->crvA->nbs == 1 && pair->crvB->nbs == 1) {
        AG_SPLINE* sA = pair->crvA->bs0;
        AG_SPLINE* sB = pair->crvB->bs0;
        int flag = 0;
        const int handled = ag_ccx_special(sA, sB, pair, &flag);
        if (flag != 0)
            *status = 2;
        const bool lowSingle = (sA->n == 1 && sA->m <= 2) || (sB->n == 1 && sB->m <= 2);
        general = handled == 0 || (pair->pts == nullptr && lowSingle);
    }
    if (general) {
        int flag = 0;
        ag_ccx_subdivide(pair, nullptr, nullptr, 0, 0, &flag);
        if (flag != 0)
            *status = 3;
    }
    ag_ccx_nodes_tidy(pair);
}
