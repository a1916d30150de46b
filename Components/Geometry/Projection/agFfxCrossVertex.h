#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

struct AG_EDGE_HIT;
struct AG_HIT_GROUPS;
struct AG_FFX_VERTEX_GROUP;
struct AG_DERIV_NODE;
struct AG_HIT_SIDE;

/// Boundary vertices where two faces cross transversally at a point inside
/// a trimming edge of one of them, and the side classifier they rest on.
///
/// The classifier reads a hit (its parameter, its (u, v) on the edge's own
/// face and on the face across it, and its first side record: the other
/// face, the point there, the contact classes and the side codes before and
/// after the point) and answers, for the direction unit(nOther x nOwn),
/// whether the intersection runs into the face on its left and on its
/// right. It is the edge-point classifier of agFfxClassify.h seen through
/// the hit records. The (u, v) and contact classes used for an edge are the
/// hit's `uv` / `cc_own` when the edge has its own 3-D curve, else `uv2` /
/// `cc_twin`.
/// Threads: one thread at a time; evaluation moves the surfaces' current
/// nodes.

/// One verdict: flag 1 makes a record, onEdge 1 records the edge as the
/// vertex's edge, side is the classifier's side code (-1, 0, 1: -1 the
/// intersection runs against the edge).
struct AG_FFX_SIDE_VERDICT {
    int flag;
    int onEdge;
    int side;
};

/// side 0 for A's edges, 1 for B's (the tie-break of the curvature tests).
/// edge/hit and next/nextHit are the arriving and the leaving edge at the
/// point (the same edge and hit inside an edge). Both verdicts are cleared
/// first. 0 when classified; 1 when the point cannot be classified (bad
/// input, parallel normals, a trimming edge of the other face without a
/// curve): *status is then set when a callee reported a failure.
int ag_ffx_side_classify(int side, AG_TEDGE* edge, AG_EDGE_HIT* hit, AG_TEDGE* next,
                         AG_EDGE_HIT* nextHit, const double* nOwn, const double* nOther,
                         AG_FFX_SIDE_VERDICT* left, AG_FFX_SIDE_VERDICT* right, int* status);

/// A hit inside A's trimming edge whose point lies inside face B (the hit's
/// first side record). For the edge and then its twin: faces that cross
/// (contact class 0) give one record leaving the vertex (+2) for a left
/// verdict and one arriving (-2) for a right verdict, in the group (face of
/// the edge, B). Touching faces (class +-1) go to the tangent builder
/// (ag_ffx_tangent_vertex_a / _b); any other class ends the builder. Parallel
/// normals build nothing. The hit's `level` is the vertex id, taken from
/// *counter (pre-incremented) when 0. A set *status stops the builder;
/// records made before a failure stay in their groups.
void ag_ffx_cross_vertex_a(AG_TEDGE* edge, AG_EDGE_HIT* hit, AG_HIT_GROUPS* hitGroups,
                           int* counter, AG_FFX_VERTEX_GROUP** groups, int* status);
/// The same for a hit inside B's trimming edge with the point inside face
/// A: the records still read from A to B (uvA from the side record, oteB,
/// tB and sideB from B's edge, a left verdict arriving (-2) and a right
/// one leaving (+2)), in the group (A, face of the edge).
void ag_ffx_cross_vertex_b(AG_TEDGE* edge, AG_EDGE_HIT* hit, AG_HIT_GROUPS* hitGroups,
                           int* counter, AG_FFX_VERTEX_GROUP** groups, int* status);

/// A transversal crossing at a corner of A's boundary: hit h at the end of
/// A's edge E, hN the start hit of the next edge N (with a 3-D curve) around
/// the loop, the point inside face B (h's first side record). The two edges
/// are classified together; a left verdict gives a record leaving (+2) with
/// oteA = E when flagged and tA = h's `t`, a right verdict one arriving (-2)
/// with oteA = N when flagged and tA = hN's `t`. Both hits get one vertex
/// id: one already given at the vertex (ag_ffx_vid_search over hitGroups,
/// the hit groups of the corner's face side; null skips the walk around
/// the vertex), else the counter's next. 0 when done (also when nothing counts or a
/// status is already set); else the failed step: 1 / 2 A's / B's frame, 3
/// parallel normals, 4 the classifier reported, 5 no side record, 6 / 7
/// A's / B's (u, v) direction.
int ag_ffx_corner_cross_vertex(AG_EDGE_HIT* h, AG_TEDGE* E, AG_TEDGE* N, AG_EDGE_HIT* hN,
                               AG_HIT_GROUPS* hitGroups, int* counter,
                               AG_FFX_VERTEX_GROUP** groups, int* status);
/// The same at a corner of B's boundary with the point inside face A; the
/// records read from A to B: a left verdict arrives (-2) with oteB = E when
/// flagged and tB = h's `t`, a right verdict leaves (+2) with oteB = N and
/// tB = hN's `t`; group (A, B). Step codes as above.
int ag_ffx_corner_cross_vertex_b(AG_EDGE_HIT* h, AG_TEDGE* E, AG_TEDGE* N, AG_EDGE_HIT* hN,
                                 AG_HIT_GROUPS* hitGroups, int* counter,
                                 AG_FFX_VERTEX_GROUP** groups, int* status);

/// Intersection directions of two surfaces touching at a point, from their
/// second-order derivative grids (S, Su, Sv, Suu, Suv, Svv): 0, 1 or 2 unit
/// 3-D directions in d1, d2. Two directions within the angle tolerance of
/// each other count as one (d2 = d1); surfaces that agree to second order
/// have no single direction and give 0. A direction or normal without
/// length sets *status and gives 0.
int ag_srf_touch_dirs(AG_DERIV_NODE* gridA, AG_DERIV_NODE* gridB, double* d1, double* d2,
                      int* status);

/// Two signed entries of a two-direction verdict: entry[0] for d1, entry[1]
/// for d2; an entry's flag is the sense (-1, 0, 1) in which its direction
/// counts.
struct AG_FFX_SIDE_VERDICT2 {
    AG_FFX_SIDE_VERDICT entry[2];
};

/// The side classifier at a tangential contact with one intersection
/// direction d: b and c are the sides (+-2) on which the other surface
/// bends away across the arriving and the leaving edge. The verdict flags
/// are signs (-1, 0, 1): the sense in which d counts. The normals and
/// grids are the edge's own face's first, then the other face's. 0 when
/// classified, 1 when not (verdicts cleared; *status set when a callee
/// reported).
int ag_ffx_side_classify_tan1(int side, AG_TEDGE* edge, AG_EDGE_HIT* hit, AG_TEDGE* next,
                              AG_EDGE_HIT* nextHit, const double* d, int b, int c,
                              const double* nOwn, const double* nOther, AG_DERIV_NODE* gridOwn,
                              AG_DERIV_NODE* gridOther, AG_FFX_SIDE_VERDICT* left,
                              AG_FFX_SIDE_VERDICT* right, int* status);
/// The same for two branch directions d1, d2; each verdict holds one
/// signed entry per direction.
int ag_ffx_side_classify_tan2(int side, AG_TEDGE* edge, AG_EDGE_HIT* hit, AG_TEDGE* next,
                              AG_EDGE_HIT* nextHit, const double* d1, const double* d2,
                              const double* nOwn, const double* nOther, AG_DERIV_NODE* gridOwn,
                              AG_DERIV_NODE* gridOther, AG_FFX_SIDE_VERDICT2* left,
                              AG_FFX_SIDE_VERDICT2* right, int* status);

/// Touching faces (contact class +-1) at a hit of A's edge E (E2 / h2 the
/// leaving edge and its hit at a corner; E, h again inside an edge): the
/// crossing directions of the two surfaces (their order swapped when the
/// faces' flips differ) are classified against the boundary, two clearly
/// distinct directions together, else the first one alone with the
/// curvature sides of both surfaces across it. Every verdict that counts
/// gives a record of kind = the contact class in the sense its sign gives:
/// leaving (+2) for the left verdict with E and h's `t`, arriving (-2) for
/// the right one with E2 and h2's `t`. 0 when done (also when the surfaces
/// have no crossing direction); else 1 a second-order frame, 2 the
/// directions, 3 / 5 the two- / one-direction classifier, 4 the curvature
/// sides are not both +-2, 6 a (u, v) direction.
int ag_ffx_tangent_vertex_a(AG_TEDGE* E, AG_EDGE_HIT* h, AG_TEDGE* E2, AG_EDGE_HIT* h2,
                            AG_HIT_GROUPS* hitGroups, int* counter,
                            AG_FFX_VERTEX_GROUP** groups, int* status);
/// The same for B's edge; the records read from A to B (ends exchanged,
/// oteB / tB / sideB from B's edges), group (A, B).
int ag_ffx_tangent_vertex_b(AG_TEDGE* E, AG_EDGE_HIT* h, AG_TEDGE* E2, AG_EDGE_HIT* h2,
                            AG_HIT_GROUPS* hitGroups, int* counter,
                            AG_FFX_VERTEX_GROUP** groups, int* status);

/// The side record of hit h that describes face at the point: the first
/// whose face it is and, when several are (a closed surface met twice),
/// whose (u, v) lies within the parameter tolerance (L1) of uv. It is made
/// the head of h's side ring. Null when there is none.
AG_HIT_SIDE* ag_ffx_hit_side_for(AG_EDGE_HIT* h, AG_FACE* face, const double* uv);

/// A hit inside A's edge eA that is also inside B's edge eB (hB): both
/// hits move to their midpoint; for every side pair (an edge's twin counts
/// when twoSides is set or the twin bounds the same face) the matching side
/// records lead; crossing faces (class 0) give a record leaving (+2) when
/// A's left and B's right verdicts are set, and one arriving (-2) when A's
/// right and B's left verdicts are, each with both edges and parameters.
/// Touching pairs (class +-1) go to ag_ffx_tangent_vertex_pair, coinciding
/// ones to ag_ffx_edge_on_face_vertex_pair, each with the two hits as both
/// corners. One vertex id (A's hit's, else the counter's next) goes to both
/// hits. 0 when done; else 2 no matching side record, 3 the contact classes
/// differ, 1 / 4 A's / B's frame, 5 parallel normals, 6 / 7 A's / B's
/// classifier reported, 9 / 10 A's / B's (u, v) direction, 11 / 8 the
/// touching / coinciding builder reported.
int ag_ffx_edge_edge_vertices(AG_TEDGE* eA, AG_EDGE_HIT* hA, AG_TEDGE* eB, AG_EDGE_HIT* hB,
                              int* counter, AG_FFX_VERTEX_GROUP** groups, int twoSides,
                              int* status);
