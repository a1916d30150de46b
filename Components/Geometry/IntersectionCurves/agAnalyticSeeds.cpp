/*
 * Finds candidate point pairs between two analytic surfaces once per work record and deals them
 * out to patch pairs. A table matches the two surface types to a construction routine, whose
 * points are tested against the real surfaces and stored as seeds in the record's ring. The patch
 * query triggers that search, then copies the seeds that fall inside both patches. The holder's
 * state is the shared switch: the search runs only from 0 and sets 1 before it starts.
 */
#include "Components/Geometry/IntersectionCurves/agAnalyticSeeds.h"

#include "Components/Geometry/IntersectionCurves/agCritPoints.h"
#include "Components/Geometry/IntersectionCurves/agSrfPointTest.h"
#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"

#include <algorithm>

namespace {

using SeedRoutine = int (*)(AG_SURFACE*, AG_SURFACE*, AG_CP_LIST*, AG_CP_LIST*, int*);

// One construction per unordered pair of analytic types, in the order its
// routine takes the surfaces (1 plane, 2 cylinder, 3 cone, 4 sphere, 5
// torus). Planes with planes, cylinders or cones have no isolated pairs.
struct SeedCase {
    int first, second;
    SeedRoutine routine;
};

// A pair is listed in one order only, so the lookup has to try both. A pair that is absent gives
// no seeds and no error.
const SeedCase kSeedCases[] = {
    {5, 5, ag_crit_torus_torus},   {5, 2, ag_crit_torus_cylinder},
    {5, 3, ag_crit_torus_cone},    {5, 4, ag_crit_torus_sphere},
    {5, 1, ag_crit_torus_plane},   {4, 1, ag_crit_sphere_plane},
    {4, 4, ag_crit_sphere_sphere}, {4, 2, ag_crit_sphere_cylinder},
    {4, 3, ag_crit_sphere_cone},   {2, 2, ag_crit_cylinder_cylinder},
    {2, 3, ag_crit_cylinder_cone}, {3, 3, ag_crit_cone_cone},
};

// Type 21 counts as a plane here, so it finds the table rows written for type 1.
int seedType(AG_SURFACE* srf) {
    const int t = ag_srf_analytic_type(srf);
    return t == 21 ? 1 : t;
}

void seedListFree(AG_CP_LIST*& list) {
    void* ob = list;
    ag_free_object(&ob);
    list = nullptr;
}

// The parameter rectangle of the patch whose lower-left node is given.
bool seedPatch(AG_SNODE* node, double* box) {
    if (node == nullptr || node->unext == nullptr || node->vnext == nullptr || node->u == nullptr ||
        node->v == nullptr || node->unext->u == nullptr || node->vnext->v == nullptr)
        return false;
    box[0] = *node->u;
    box[1] = *node->unext->u;
    box[2] = *node->v;
    box[3] = *node->vnext->v;
    return true;
}

// Closed on all four sides, so a seed on an edge shared by two patches is handed to both.
bool seedInside(const double* uv, const double* box) {
    return uv[0] >= box[0] && uv[0] <= box[1] && uv[1] >= box[2] && uv[1] <= box[3];
}

} // namespace

void ag_srf_pair_critical_points(AG_SSX_WORK* work, int* id, int* status) {
    if (status != nullptr)
        *status = 0;
    if (work == nullptr)
        return;
    if (work->holder == nullptr)
        ag_cnorm_holder_init(work);
    AG_SSX_SEED_LIST* list = work->holder;
    if (list == nullptr || list->state != 0)
        return;
    // Set before any work, so a pair that is rejected or fails below is not searched again; later
    // calls return at the state test.
    list->state = 1;
    auto* A = static_cast<AG_SURFACE*>(work->srfA);
    auto* B = static_cast<AG_SURFACE*>(work->srfB);
    if (A == nullptr || B == nullptr || A->id != AG_SURFACE_ID || B->id != AG_SURFACE_ID)
        return;
    AG_CP_LIST* la = ag_cp_list_new(nullptr, nullptr, 0, 3);
    AG_CP_LIST* lb = ag_cp_list_new(nullptr, nullptr, 0, 3);
    if (la == nullptr || lb == nullptr) {
        if (status != nullptr)
            *status = 1;
        if (la != nullptr)
            seedListFree(la);
        if (lb != nullptr)
            seedListFree(lb);
        return;
    }
    const int ta = seedType(A), tb = seedType(B);
    int st = 0;
    for (const SeedCase& c : kSeedCases) {
        if (ta == c.first && tb == c.second) {
            c.routine(A, B, la, lb, &st);
            break;
        }
        if (tb == c.first && ta == c.second) {
            // The row is written the other way round, so the surfaces and their lists are swapped
            // together and la still receives the points on A. A plane A with a torus B matches {5,
            // 1} and runs as routine(B, A, lb, la).
            c.routine(B, A, lb, la, &st);
            break;
        }
    }
    if (st != 0 && status != nullptr)
        *status = st;
    // Entries at the same place in the two lists form one pair, so both advance together and the
    // walk ends with the shorter. A failed construction skips the loop but still reaches the frees
    // below.
    for (AG_CPOINT *pa = la->cp1, *pb = lb->cp1; st == 0 && pa != nullptr && pb != nullptr;
         pa = pa->next, pb = pb->next) {
        double uvA[2], uvB[2], da = 0, db = 0;
        int err = 0;
        // A point that misses its surface just drops the pair, while an error from the test ends
        // the loop.
        const bool onA = ag_srf_point_on_uv(A, pa->P, &uvA[0], &uvA[1], 1e-7, &da, &err) != 0;
        if (err == 0 && onA) {
            const bool onB = ag_srf_point_on_uv(B, pb->P, &uvB[0], &uvB[1], 1e-7, &db, &err) != 0;
            if (err == 0 && onB) {
                AG_SSX_SEED* seed = ag_cnorm_append(list);
                if (seed == nullptr) {
                    err = 1;
                } else {
                    seed->type = 0;
                    seed->V_id = id != nullptr ? ++*id : 0;
                    ag_v_copy(pa->P, seed->Va, 3);
                    ag_v_copy(pb->P, seed->Vb, 3);
                    ag_v_copy(uvA, seed->pVa, 2);
                    ag_v_copy(uvA, seed->uva, 2);
                    ag_v_copy(uvB, seed->pVb, 2);
                    ag_v_copy(uvB, seed->uvb, 2);
                    double P[3];
                    ag_srf_point_unit_normal(uvA[0], uvA[1], A, P, seed->Na);
                    ag_srf_point_unit_normal(uvB[0], uvB[1], B, P, seed->Nb);
                    seed->dist = ag_v_dist(pa->P, pb->P, 3);
                    seed->samedir = ag_v_dot(seed->Na, seed->Nb, 3) > 0 ? 1 : 0;
                }
            }
        }
        if (err != 0) {
            if (status != nullptr)
                *status = err;
            break;
        }
    }
    seedListFree(la);
    seedListFree(lb);
}

int ag_bispan_analytic_seeds(AG_SSX_WORK* work, AG_SSX_SPAB* entry, AG_SSX_SEED** out, int* id,
                             int* status) {
    if (out != nullptr)
        *out = nullptr;
    if (status != nullptr)
        *status = 0;
    if (work == nullptr || entry == nullptr || out == nullptr || entry->owner == nullptr)
        return 0;
    double boxA[4], boxB[4];
    if (!seedPatch(entry->owner->bispanA, boxA) || !seedPatch(entry->bispanB, boxB))
        return 0;
    int st = 0;
    // Costs the full search only while the state is 0; later patch pairs go straight on to the
    // stored ring.
    ag_srf_pair_critical_points(work, id, &st);
    if (st != 0) {
        if (status != nullptr)
            *status = st;
        return 0;
    }
    AG_SSX_SEED* ring = work->holder != nullptr ? work->holder->ring : nullptr;
    if (ring == nullptr)
        return 0;
    int count = 0;
    AG_SSX_SEED* s = ring;
    do {
        if (seedInside(s->pVa, boxA) && seedInside(s->pVb, boxB)) {
            AG_SSX_SEED* copy = ag_cnorm_append_to(out);
            if (copy == nullptr) {
                ag_cnorm_ring_free(out);
                if (status != nullptr)
                    *status = 1;
                return 0;
            }
            // Copied, not moved: the stored seed must remain for the other patch pairs.
            ag_cnorm_copy(s, copy);
            ++count;
        }
        s = s->next;
    } while (s != nullptr && s != ring);
    return count;
}
