#pragma once

#include "Components/Geometry/Kernel/agXss.h"

struct AG_SSX_LEAF;

/// Resolution of a pair of leaves without splitting: when the pair's
/// intersection points (entries and exits on the leaves' boundaries) can
/// be linked into runs without doubt, or the pair provably holds no
/// intersection, the pair is finished. Linking a run cuts it out of the
/// pair's ring into the point segments. The rules go by the number of
/// points in the ring (0 to 4); points at special places (inactive points,
/// touching common normal points) are fetched from the working record's
/// undistributed ring by their vertex id and put back when the rule does
/// not finish the pair.
///
/// depth counts from 1 at a pair of whole bispans; limit is the solver's
/// depth limit. Leaves carry their bispan (or half of it) as a one-patch
/// form. Every answer is non-zero when the pair is finished; a status
/// raised by a projection ends a rule without finishing the pair.
/// Threads: one thread at a time per working record (evaluation moves the
/// surfaces' current patches).

int ag_ssx_pair_resolve(int depth, int limit, AG_SSX_WORK* work, AG_SSX_LEAF* leafA,
                        AG_SSX_LEAF* leafB, AG_SSX_POINT** ring, double tol, AG_SSX_SPAB* pair,
                        AG_PSEG** pseg0, int* status);

/// The rules for 0 to 4 points.
int ag_ssx_resolve_none(int depth, AG_SSX_WORK* work, AG_SSX_LEAF* leafA, AG_SSX_LEAF* leafB,
                        double tol, AG_SSX_SPAB* pair, AG_PSEG** pseg0, int* status);
int ag_ssx_resolve_one(int depth, int limit, AG_SSX_WORK* work, AG_SSX_LEAF* leafA,
                       AG_SSX_LEAF* leafB, AG_SSX_POINT** ring, AG_SSX_SPAB* pair, AG_PSEG** pseg0,
                       int* status);
int ag_ssx_resolve_two(int depth, int limit, AG_SSX_WORK* work, AG_SSX_LEAF* leafA,
                       AG_SSX_LEAF* leafB, AG_SSX_POINT** ring, AG_SSX_SPAB* pair, AG_PSEG** pseg0,
                       int* status);
/// Two points and one touching common normal point of the pair.
int ag_ssx_resolve_two_cnorm(AG_SSX_WORK* work, AG_SSX_LEAF* leafA, AG_SSX_LEAF* leafB,
                             AG_SSX_POINT** ring, AG_SSX_SPAB* pair, AG_PSEG** pseg0, int* status);
int ag_ssx_resolve_three(AG_SSX_WORK* work, AG_SSX_LEAF* leafA, AG_SSX_LEAF* leafB,
                         AG_SSX_POINT** ring, AG_SSX_SPAB* pair, AG_PSEG** pseg0, int* status);
int ag_ssx_resolve_four(int depth, AG_SSX_WORK* work, AG_SSX_LEAF* leafA, AG_SSX_LEAF* leafB,
                        AG_SSX_POINT** ring, AG_SSX_SPAB* pair, AG_PSEG** pseg0, int* status);

/// Links the ring's two points (one entry, one exit) when they are one
/// point, when the curve runs between them along iso-lines of both forms,
/// or when the chord follows both tangents (cosines above 0.25; at the
/// depth limit, below_limit 0, any chord that is not degenerate). 1 linked.
int ag_ssx_link_two(int below_limit, AG_SSX_LEAF* leafA, AG_SSX_LEAF* leafB, AG_SSX_POINT** ring,
                    AG_PSEG** pseg0, int* status);
/// Matches the ring's n entries with its n exits by the tangent/chord
/// cosines, eliminating doubtful candidates by rows and columns; through
/// tangent points (tangent non-zero) only an entry and an exit of which
/// exactly one is a touching seed may match. Every run is cut into
/// *pseg0 and its unplaced ends placed in pair. 1 when all were linked.
int ag_ssx_match_ends(int n, int tangent, AG_SSX_WORK* work, AG_SSX_SPAB* pair, AG_SSX_LEAF* leafA,
                      AG_SSX_LEAF* leafB, AG_SSX_POINT** ring, AG_PSEG** pseg0, int* status);
/// Links the two outermost inactive points of the one bispan side that
/// carries them through their undistributed points: 1 linked, -1 an
/// existing segment already links them along an iso-line, 0 no.
int ag_ssx_link_on_edge(AG_SSX_WORK* work, AG_SSX_LEAF* leafA, AG_SSX_LEAF* leafB,
                        AG_SSX_SPAB* pair, AG_PSEG** pseg0, int* status);
/// 1 when *pseg0 holds an entry of vertex idEntry directly followed by an
/// exit of vertex idExit, the entry running along an iso-line (pc_on_s set
/// on A or B).
int ag_ssx_pseg_find_link(AG_PSEG* pseg0, int idEntry, int idExit);

/// Side statistics of the inactive points of a pair on one surface (side
/// 0 A, 1 B): per bispan side the number of points counted on it and its
/// low and high ones (null when none).
struct AG_SSX_EDGE_STATS {
    int count[4];
    AG_INACTIVE_PT* low[4];
    AG_INACTIVE_PT* high[4];
};
void ag_ssx_inactive_by_edge(AG_SSX_SPAB* pair, int side, AG_SSX_EDGE_STATS* stats);

/// An undistributed point that completes a one-point pair through the
/// pair's single inactive point lying in both forms: the one point of
/// that vertex with the opposite direction sign, or null.
AG_SSX_POINT* ag_ssx_partner_by_inactive(AG_SSX_SPAB* pair, AG_SSX_WORK* work, AG_SSX_POINT* P,
                                         AG_SURFACE* formA, AG_SURFACE* formB);
/// The undistributed point nearest ahead of P when it belongs to a
/// touching common normal point of the pair on or inside both forms.
AG_SSX_POINT* ag_ssx_partner_by_cnorm(AG_SSX_WORK* work, AG_SSX_POINT* P, AG_SURFACE* formA,
                                      AG_SURFACE* formB, AG_SSX_SPAB* pair);
