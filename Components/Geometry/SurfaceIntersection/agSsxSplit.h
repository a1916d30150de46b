#pragma once

#include "Components/Geometry/Kernel/agXss.h"

struct AG_SSX_LEAF;

/// Where to split a pair of leaves that cannot be finished whole: which
/// leaf, in which direction and at which value. First through a common
/// normal point around which a small closed intersection loop may lie
/// (the loop test), then at a place where the two bispans come together
/// (Newton's method from the rectangles' centres), and otherwise by scores
/// of candidate values from the pair's points, touching common normal
/// points and inactive points, preferring large empty gaps in the middle of
/// the bispan and alternating directions.
/// Threads: one thread at a time (evaluation moves current patches).

/// 0 no split possible, 1 split chosen, 2 split through a common normal
/// point; *which 0 (A) or 1 (B), *dir 0 (at a u value) or 1 (v).
int ag_ssx_split_decide(AG_SSX_SPAB* pair, AG_SSX_LEAF* leafB, AG_SSX_LEAF* leafA,
                        AG_SSX_POINT* ring, int* which, int* dir, double* value, int* status);
/// One leaf's (side 0 A, 1 B) direction, score and value from the counts.
void ag_ssx_split_choice(int n, int side, AG_SSX_LEAF* leafA, AG_SSX_LEAF* leafB,
                         AG_SSX_POINT* ring, AG_SSX_SPAB* pair, int c, int i, int* dir,
                         double* score, double* value);
/// One leaf's value and score in one direction.
void ag_ssx_split_param(int side, AG_SSX_LEAF* leafA, AG_SSX_LEAF* leafB, AG_SSX_POINT* ring,
                        AG_SSX_SPAB* pair, int dir, double* score, double* value);
/// The pair's best common normal point for a split (highest score whose
/// loop test passes, the first on ties), or null.
AG_CNORM* ag_ssx_best_cnorm(AG_SSX_SPAB* pair, AG_SSX_POINT* ring, AG_SURFACE* formA,
                            AG_SURFACE* formB, int* which, int* dir, double* score, int* status);
/// The split score of a common normal point (0 none) with its leaf and
/// direction.
double ag_cnorm_split_score(AG_CNORM* Q, AG_SSX_SPAB* pair, AG_SSX_POINT* ring, AG_SURFACE* formA,
                            AG_SURFACE* formB, int* which, int* dir);
/// 1 when the two surfaces can close a small intersection loop around Q.
int ag_cnorm_loop_test(AG_CNORM* Q, AG_SURFACE* formA, AG_SURFACE* formB, int* status);
/// 1 when value (coordinate dir on side s) keeps at least e from that
/// coordinate of every point of the ring and every touching common normal
/// and inactive point of the pair.
int ag_ssx_split_param_free(double value, int side, int dir, double e, AG_SSX_POINT* ring,
                            AG_SSX_SPAB* pair);
