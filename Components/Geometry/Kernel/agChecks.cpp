/*
 * Counts nested requests to relax or restore checks, makes point objects, intersects 2-D segments,
 * and releases or resets tessellation records. The counters are plain globals without locking,
 * changed through step and read by the getters. The segment intersection first rejects by
 * coordinate range, then either projects both segments on a common direction when they are nearly
 * parallel or solves for the two parameters. The release functions work from the inside out,
 * because sizes and pointers are read from the records freed last.
 */
#include "Components/Geometry/Kernel/agChecks.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <algorithm>
#include <cmath>

namespace {

// Entries 4 and 8 start at 1, so a single call with flag 0 brings them to 0.
int gSwitch[9] = {0, 0, 0, 0, 1, 0, 0, 0, 1};
int gConvCheck = 1;

// Only zero or non-zero matters: a flag of 5 adds 1, not 5, so one call with 0 undoes it.
void step(int& counter, int flag) {
    counter += flag != 0 ? 1 : -1;
}

} // namespace

// The getter returns the raw count. After two non-zero calls on a switch that began at 0 it gives
// 2, so compare it with 0, not with 1.
#define AG_CHECK_SWITCH(name, index)                                                               \
    void name(int flag) {                                                                          \
        step(gSwitch[index], flag);                                                                \
    }                                                                                              \
    int name##_on() {                                                                              \
        return gSwitch[index];                                                                     \
    }

AG_CHECK_SWITCH(ag_chk_srf_relax, 1)
AG_CHECK_SWITCH(ag_chk_tedge_edge_relax, 2)
AG_CHECK_SWITCH(ag_chk_spare, 3)
AG_CHECK_SWITCH(ag_chk_tedge_ends, 4)
AG_CHECK_SWITCH(ag_chk_bnd_orient_lenient, 5)
AG_CHECK_SWITCH(ag_chk_tedge_noeval, 6)
AG_CHECK_SWITCH(ag_chk_bnd_orient_off, 7)
AG_CHECK_SWITCH(ag_chk_tedge_domain, 8)

#undef AG_CHECK_SWITCH

int ag_conv_check_on() {
    return gConvCheck != 0 ? 1 : 0;
}

void ag_conv_check(int flag) {
    step(gConvCheck, flag);
}

// A negative dim counts as 0. When null is returned, a given array has not been taken and still
// belongs to the caller. Without an array the coordinates are allocated and set to 0.
AG_POINT* ag_point_new(int dim, double* array) {
    if (dim < 0)
        dim = 0;
    if (array != nullptr && dim == 0)
        return nullptr;
    auto* p = static_cast<AG_POINT*>(ag_create(AG_POINT_ID));
    if (p == nullptr)
        return nullptr;
    p->dim = dim;
    p->box = nullptr;
    if (array != nullptr) {
        p->array = array;
    } else if (dim > 0) {
        p->array = ag_dbl_alloc(static_cast<size_t>(dim));
        if (p->array != nullptr)
            std::fill(p->array, p->array + dim, 0.0);
    } else {
        p->array = nullptr;
    }
    return p;
}

// Projects P on the line AB and does not clamp: A (0,0), B (4,0), P (1,3) give t = 4/16 = 0.25.
// When A equals B it returns -1 and leaves t unwritten.
int ag_seg_param_2d(const double* A, const double* B, const double* P, double* t) {
    const double dx = B[0] - A[0], dy = B[1] - A[1];
    const double L2 = dx * dx + dy * dy;
    if (dx == 0 && dy == 0)
        return -1;
    *t = ((P[0] - A[0]) * dx + (P[1] - A[1]) * dy) / L2;
    return 0;
}

int ag_seg_intersect_2d(const double* P0, const double* P1, const double* Q0, const double* Q1,
                        double x, double* s, double* t, double* s2, double* t2) {
    // The negated test also turns a NaN tolerance into 0.
    if (!(x > 0))
        x = 0;
    for (int c = 0; c < 2; ++c) {
        const double lo = std::min(P0[c], P1[c]), hi = std::max(P0[c], P1[c]);
        if ((Q0[c] < lo - x && Q1[c] < lo - x) || (Q0[c] > hi + x && Q1[c] > hi + x))
            return 0;
    }
    const double dP[2] = {P1[0] - P0[0], P1[1] - P0[1]};
    const double dQ[2] = {Q1[0] - Q0[0], Q1[1] - Q0[1]};
    const double cr = dP[0] * dQ[1] - dP[1] * dQ[0];
    const double lp2 = dP[0] * dP[0] + dP[1] * dP[1], lq2 = dQ[0] * dQ[0] + dQ[1] * dQ[1];
    if (lp2 + lq2 == 0)
        return 0;
    // cr is the product of the lengths and the sine of the angle between them, so this asks
    // whether the sine is at most x / sqrt(lp2 + lq2); lengths 3 and 4 with x = 0.1 give 0.02. A
    // cr of 0 always lands here, also when one segment is a point, which keeps the divisions
    // further down away from zero.
    if (cr * cr <= lp2 * lq2 * x * x / (lp2 + lq2)) {
        // Nearly parallel.
        const bool pLonger = lp2 >= lq2;
        const double* A = pLonger ? P0 : Q0;
        const double* d = pLonger ? dP : dQ;
        const double* other = pLonger ? Q0 : P0;
        const double ld = std::sqrt(pLonger ? lp2 : lq2);
        if (ld == 0)
            return 0;
        const double dist = std::fabs(((other[0] - A[0]) * d[1] - (other[1] - A[1]) * d[0]) / ld);
        if (dist > x)
            return 0;
        const bool opposite = dP[0] * dQ[0] + dP[1] * dQ[1] < 0;
        // The directions are added with one reversed if they oppose; (2,0) and (-2,0) would
        // otherwise cancel to nothing.
        double m[2] = {opposite ? dP[0] - dQ[0] : dP[0] + dQ[0],
                       opposite ? dP[1] - dQ[1] : dP[1] + dQ[1]};
        const double lm = std::hypot(m[0], m[1]);
        if (lm == 0)
            return 0;
        m[0] /= lm;
        m[1] /= lm;
        // Projecting about the mean of the four end points keeps the numbers small. Since m has
        // unit length, the projections are lengths and can be compared with x.
        const double cx = (P0[0] + P1[0] + Q0[0] + Q1[0]) / 4,
                     cy = (P0[1] + P1[1] + Q0[1] + Q1[1]) / 4;
        auto proj = [&](const double* X) { return (X[0] - cx) * m[0] + (X[1] - cy) * m[1]; };
        double p0 = proj(P0), p1 = proj(P1), q0 = proj(Q0), q1 = proj(Q1);
        // Parameters on P of the overlap ends, in the direction of P.
        const double pa = std::min(p0, p1), pb = std::max(p0, p1);
        const double qa = std::min(q0, q1), qb = std::max(q0, q1);
        if (qa > pb + x || qb < pa - x)
            return 0;
        auto near = [&](double a, double b) { return std::fabs(a - b) <= x; };
        // Touching end to end only.
        if (near(pb, qa) && !(qa < pb - x) && qb > pb + x) {
            // P from (0,0) to (1,0) and Q from (1.05,0) to (2,0) with x = 0.1 meet here with s = 1
            // and t = 0. If Q reached no more than x beyond P, the case would count as an overlap
            // instead.
            const double* Pe = p0 > p1 ? P0 : P1;
            const double* Qe = q0 < q1 ? Q0 : Q1;
            *s = Pe == P0 ? 0 : 1;
            *t = Qe == Q0 ? 0 : 1;
            return 1;
        }
        if (near(qb, pa) && !(pa < qb - x) && pb > qb + x) {
            const double* Pe = p0 < p1 ? P0 : P1;
            const double* Qe = q0 > q1 ? Q0 : Q1;
            *s = Pe == P0 ? 0 : 1;
            *t = Qe == Q0 ? 0 : 1;
            return 1;
        }
        // An overlap: its ends, each an end point of one segment.
        const double lo = std::max(pa, qa), hi = std::min(pb, qb);
        // The end point chosen gets exactly 0 or 1 on its own segment. On the other segment the
        // parameter snaps to 0 or 1 within x, and is projected otherwise.
        auto endAt = [&](double value, double* so, double* to) {
            // Prefer end points of P, then of Q.
            const double* cands[4] = {P0, P1, Q0, Q1};
            const double projs[4] = {p0, p1, q0, q1};
            int best = 0;
            for (int i = 1; i < 4; ++i)
                if (std::fabs(projs[i] - value) < std::fabs(projs[best] - value))
                    best = i;
            const double* X = cands[best];
            if (best < 2) {
                *so = best == 0 ? 0 : 1;
                if (near(projs[best], q0))
                    *to = 0;
                else if (near(projs[best], q1))
                    *to = 1;
                else
                    ag_seg_param_2d(Q0, Q1, X, to);
            } else {
                *to = best == 2 ? 0 : 1;
                if (near(projs[best], p0))
                    *so = 0;
                else if (near(projs[best], p1))
                    *so = 1;
                else
                    ag_seg_param_2d(P0, P1, X, so);
            }
        };
        // Orders the two ends along P. P (0,0)-(4,0) and Q (6,0)-(1,0) give (0.25, 1) and then (1,
        // 0.4).
        const bool forward = p1 >= p0;
        endAt(forward ? lo : hi, s, t);
        endAt(forward ? hi : lo, s2, t2);
        return 2;
    }
    const double wx = Q0[0] - P0[0], wy = Q0[1] - P0[1];
    // Solves P0 + ss*dP = Q0 + tt*dQ. For P (0,0)-(2,0) and Q (1,-1)-(1,1), cr is 4 and both
    // parameters are 0.5.
    double ss = (wx * dQ[1] - wy * dQ[0]) / cr;
    double tt = (wx * dP[1] - wy * dP[0]) / cr;
    // Turns the distance x into parameter units of each segment. With length 10 and x = 0.1 a
    // parameter of 1.005 is clamped to 1, while 1.02 means no contact.
    const double ep = x / std::sqrt(lp2), eq = x / std::sqrt(lq2);
    if (ss < 0) {
        if (ss < -ep)
            return 0;
        ss = 0;
    } else if (ss > 1) {
        if (ss > 1 + ep)
            return 0;
        ss = 1;
    }
    if (tt < 0) {
        if (tt < -eq)
            return 0;
        tt = 0;
    } else if (tt > 1) {
        if (tt > 1 + eq)
            return 0;
        tt = 1;
    }
    *s = ss;
    *t = tt;
    return 1;
}

void ag_tss_params_free(AG_TSS_PARAMS** params) {
    if (params == nullptr || *params == nullptr)
        return;
    AG_TSS_PARAMS* p = *params;
    if (p->nu > 0 && p->u != nullptr)
        ag_dbl_free(&p->u, static_cast<size_t>(p->nu));
    if (p->nv > 0 && p->v != nullptr)
        ag_dbl_free(&p->v, static_cast<size_t>(p->nv));
    ag_dealloc(params, sizeof(AG_TSS_PARAMS));
}

namespace {

// Frees a ring of element blocks of elementSize bytes per element.
void freeTssBlocks(AG_TSS_BLOCK** ring, size_t elementSize) {
    AG_TSS_BLOCK* first = *ring;
    if (first == nullptr)
        return;
    // Cuts the ring behind its last block so the loop ends at null. A lone block is its own prev,
    // so its next becomes null too.
    if (first->prev != nullptr)
        first->prev->next = nullptr;
    while (first != nullptr) {
        AG_TSS_BLOCK* next = first->next;
        ag_dealloc(&first->elements,
                   elementSize * static_cast<size_t>(first->capacity > 0 ? first->capacity : 0));
        ag_dealloc(&first, sizeof(AG_TSS_BLOCK));
        first = next;
    }
    *ring = nullptr;
}

} // namespace

// The elements lie inside the pool blocks and are released with them, without a visit to single
// polygons, edges or vertices.
void ag_tss_mesh_free(AG_TSS_MESH** mesh) {
    if (mesh == nullptr || *mesh == nullptr)
        return;
    AG_TSS_MESH* m = *mesh;
    if (m->box != nullptr)
        ag_box_free(&m->box, 3);
    if (m->pools != nullptr) {
        freeTssBlocks(&m->pools->polygons, sizeof(AG_TSS_POLYGON));
        freeTssBlocks(&m->pools->edges, sizeof(AG_TSS_EDGE));
        freeTssBlocks(&m->pools->vertices, sizeof(AG_TSS_VERTEX));
        ag_dealloc(&m->pools, sizeof(AG_TSS_POOLS));
    }
    ag_dealloc(mesh, sizeof(AG_TSS_MESH));
}

namespace {

// Laid over foreign records by a cast, so the field order here must match the start of those
// records.
struct Links1 {
    Links1* next;
    Links1* prev;
};

struct Links2 {
    Links2* next;
    Links2* prev;
    Links2* next2;
    Links2* prev2;
};

} // namespace

// Closes the record on itself and clears the caller's pointer. The record is not freed and its
// former neighbours are not relinked.
void ag_ring_self1(void** record) {
    if (record == nullptr || *record == nullptr)
        return;
    auto* r = static_cast<Links1*>(*record);
    r->next = r->prev = r;
    *record = nullptr;
}

void ag_ring_self2(void** record) {
    if (record == nullptr || *record == nullptr)
        return;
    auto* r = static_cast<Links2*>(*record);
    r->next = r->prev = r;
    r->next2 = r->prev2 = r;
    *record = nullptr;
}

// The holder's first field must be the pointer to a record with one pair of links; that field
// becomes null.
void* ag_ring_self_first(void* holder) {
    if (holder == nullptr)
        return nullptr;
    auto** first = static_cast<void**>(holder);
    ag_ring_self1(first);
    return holder;
}
