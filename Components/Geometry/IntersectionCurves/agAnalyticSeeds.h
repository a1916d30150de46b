#pragma once

#include "Components/Geometry/Kernel/agXss.h"

/// Seed point pairs of two analytic surfaces for the surface/surface
/// intersection engine: once per surface pair, every candidate pair where
/// the distance between the two (unbounded) surfaces is stationary is
/// constructed, the pairs whose points lie on their surfaces within 1e-7
/// are kept in the work record's seed list with their (u, v), unit normals
/// and distance, and each patch pair the engine visits is handed the seeds
/// inside both patches. The seed list is the work record's common-normal
/// holder; its state is -1 for a pair searched by the engine's own means,
/// 0 before and 1 after the seeds were computed.
/// Threads: one thread at a time per work record (descriptions are cached
/// on the surfaces).

using AG_SSX_SEED = AG_CNORM;
using AG_SSX_SEED_LIST = AG_CNORM_HOLDER;

/// Fills the work record's seed list once (state 0 -> 1; a missing list is
/// created first); *id counts the seeds' running numbers. A status from the
/// point tests stops the work, seeds already stored stay.
void ag_srf_pair_critical_points(AG_SSX_WORK* work, int* id, int* status);

/// The seeds whose (u, v) on A lies in the patch of entry->owner->bispanA
/// and whose (u, v) on B lies in the patch of entry->bispanB (bounds
/// included), copied into a new ring at *out (null when none); returns
/// their count, 0 on a status. The caller owns the new ring
/// (ag_cnorm_ring_free).
int ag_bispan_analytic_seeds(AG_SSX_WORK* work, AG_SSX_SPAB* entry, AG_SSX_SEED** out, int* id,
                             int* status);
