#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

struct AG_EDGE_HIT;
struct AG_HIT_GROUP;
struct AG_HIT_GROUPS;
struct AG_FFX_VERTEX_GROUP;

/// Boundary vertices where a trimming edge lies on the other face (the
/// faces coincide there, contact class +-2) and where an edge has no 3-D
/// curve (the image of a surface pole). The records join the vertex groups
/// of agFfxBoundaryVertices.h and read from A to B like the others.
/// Threads: one thread at a time; evaluation moves the surfaces' current
/// nodes.

/// Whether the direction dir of an edge lying on face B (at B's uv) counts
/// as a direction of the intersection: it does unless the face across the
/// edge (twinFace, at uvTwin) goes on in B's surface, so that the edge is
/// no border of the region where the shells meet. A twin face whose normal
/// leaves B's normal by more than the angle tolerance leaves B; with mode 1
/// a twin face tangent to B leaves it too when it bends away from B across
/// the edge (normal curvatures across dir differ). 1 counts, 0 does not; 1
/// without a twin face. 0 with *status 1 / 2 when B's / the twin face's
/// frame cannot be had, 3 when a curvature cannot.
int ag_ffx_edge_on_face_rule(int mode, const double* dir, const double* uv, AG_FACE* faceB,
                             AG_FACE* twinFace, const double* uvTwin, int* status);

/// A's edge E lies on face B (h's first side record, contact class +-2)
/// and ends at the hit h; E2 is the next edge round A's loop with its
/// start hit h2. E's tangent at h gives a record leaving the vertex (+2,
/// oteA = E, tA = h's t) and E2's tangent at h2 one reaching it (-2, oteA =
/// E2, tA = h2's t), each only when the edge-on-face rule counts it with
/// the edge's own twin face; both at h's point, uvs and frames, kind 2,
/// sideA 1. Both hits get one vertex id (ag_ffx_vid_search). 0 when done;
/// 1 the contact class is not +-2 (or the input is incomplete); else the
/// failed step: 1 / 2 A's / B's frame, 3 / 8 a tangent without length, 4 /
/// 9 the rule, 6 / 7 and 11 / 12 A's / B's (u, v) direction.
int ag_ffx_edge_on_face_vertex(AG_TEDGE* E, AG_EDGE_HIT* h, AG_TEDGE* E2, AG_EDGE_HIT* h2,
                               AG_HIT_GROUPS* otherGroups, int* counter,
                               AG_FFX_VERTEX_GROUP** groups, int* status);

/// Two edges that lie on each other's faces meet at a vertex: A's pA (hit
/// hA1) and qA (hA2) arriving at and leaving it, B's rB (hB1) and sB (hB2)
/// likewise; a second edge equals the first when the vertex lies inside
/// that edge. Leaving record (+2) from pA with sB, reaching record (-2)
/// from qA with rB. An end counts directly when both side codes there are
/// 4 (decided by the overlap) and the edges match, else when the corner
/// test puts A's edge inside B's corner; the edge-on-face rule must accept
/// A's edge (and, in the direct case, B's edge too). One vertex id goes to
/// all four hits. 0 when done; else 1 the contact class is not +-2, 1 / 2
/// A's / B's frame, 3 / 11 the corner test, 4 / 12 a tangent, 5 / 13 and
/// 6, 7 / 14, 15 the rule, 9, 10 / 17, 18 the (u, v) directions.
int ag_ffx_edge_on_face_vertex_pair(AG_TEDGE* pA, AG_EDGE_HIT* hA1, AG_TEDGE* qA, AG_EDGE_HIT* hA2,
                                    AG_HIT_GROUPS* hitGroups, AG_TEDGE* rB, AG_EDGE_HIT* hB1,
                                    AG_TEDGE* sB, AG_EDGE_HIT* hB2, int* counter,
                                    AG_FFX_VERTEX_GROUP** groups, int* status);

/// The hits of `group` (its key a trimming edge E without a 3-D curve, of
/// A's groups for side +1, of B's for -1; `sideGroups` holds that side's
/// groups) give records with ends -3 / +3 from the pole entries they were
/// made from (the hit's `src`: the direction in 3-D (`T`) and in the
/// parameter planes of E's face (`dir`) and of the other face (`dirF`),
/// the points there (`uvS`, `uvF`) and the direction's sense). A hit that
/// repeats the previous hit's entry is skipped. A hit at an end of E whose
/// direction runs along the neighbouring edge shares the neighbour's
/// vertex (its hit there takes the id and the record names the
/// neighbour); one that turns against the face is dropped. One id serves
/// the whole call (found at the neighbours' end hits, else the counter's
/// next value). 0 when done; else 1 a bad side, 2 a hit without an entry,
/// 3 an entry not marked 1, 4 a side record on B's boundary, 5 faces not
/// crossing, 6 no group for the neighbour, 7 the neighbour's hit is not at
/// the point, 9 an entry without a sense.
int ag_ffx_singular_edge_vertices(AG_HIT_GROUP* group, int side, AG_HIT_GROUPS* sideGroups,
                                  int* counter, AG_FFX_VERTEX_GROUP** groups, int* status);
