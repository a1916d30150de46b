#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

struct AG_EDGE_HIT;
struct AG_HIT_GROUPS;
struct AG_FFX_VERTEX;
struct AG_FFX_VERTEX_GROUP;

/// The boundary-vertex stage of a face/face intersection: for every hit of
/// A's and B's trimming edges (their hit groups) the case is told apart (the
/// hit inside an edge or at a corner of its boundary, the point inside the
/// other face, on its boundary or at one of its corners, or an edge without
/// a 3-D curve) and the matching builder makes the vertex records; then
/// the points of each vertex id are averaged. Also the records at both ends
/// of the stretches of an edge that run inside the other face.
/// Builders return 0 when done or a small code naming the failed step; a
/// status set by a callee stops them at once.
/// Threads: one thread at a time; evaluation moves the surfaces' current
/// nodes.

/// Runs the whole stage; twoSides makes every edge count with its twin.
/// Failures do not stop it: the result is 0, or the code of the last case
/// that failed (1 inside an edge, 3 edge meeting edge, 4 edge meeting a
/// corner, 5 a corner, 6 corner meeting corner, 7 an edge without a 3-D
/// curve).
int ag_ffx_boundary_vertices(AG_HIT_GROUPS* groupsA, AG_HIT_GROUPS* groupsB, int* counter,
                             AG_FFX_VERTEX_GROUP** groups, int twoSides);

/// Hit h at an end of A's edge E, the point inside face B: on the first
/// side (E, then its twin when twoSides is set or the twin bounds the same
/// face) at whose end in its face's sense h lies, the corner with the next
/// edge around the loop (its start hit from hitGroups, A's hit groups) goes
/// to the crossing (class 0), touching (+-1) or edge-on-face builder. 0 when
/// done or when h starts every side; else 1 the next edge's hit missing, 2
/// the corner on a pole of the face's surface, 3 / 4 / 5 the crossing /
/// touching / edge-on-face builder reported.
int ag_ffx_corner_vertices_a(AG_TEDGE* E, AG_EDGE_HIT* h, AG_HIT_GROUPS* hitGroups, int* counter,
                             AG_FFX_VERTEX_GROUP** groups, int twoSides, int* status);
/// The same at a corner of B's boundary (hitGroups: B's hit groups); faces
/// that coincide there give nothing.
int ag_ffx_corner_vertices_b(AG_TEDGE* E, AG_EDGE_HIT* h, AG_HIT_GROUPS* hitGroups, int* counter,
                             AG_FFX_VERTEX_GROUP** groups, int twoSides, int* status);

/// Hit h at a corner of A's boundary (end of A's edge E) that is also a
/// corner of B's (h's first side record names B's edge there): both corners
/// are classified together. Crossing faces give a record leaving (+2) from
/// A's left and B's right verdicts (with E and B's leaving edge) and one
/// arriving (-2) from A's right and B's left verdicts (with A's next edge
/// and B's arriving edge); touching faces go to ag_ffx_tangent_vertex_pair,
/// coinciding ones to ag_ffx_edge_on_face_vertex_pair. The vertex id goes
/// to all four hits. 0 when done; else 1 A's next edge or its hit missing,
/// 2 no B edge, 3 B's hits at the corner missing, 4 / 5 their side records
/// missing, 6 / 7 A's / B's frame, 8 parallel normals, 9 / 10 A's / B's
/// classifier reported, 12 / 13 A's / B's (u, v) direction, 14 / 15 the
/// touching / coinciding builder reported.
int ag_ffx_corner_corner_vertices(AG_TEDGE* E, AG_EDGE_HIT* h, AG_HIT_GROUPS* groupsA,
                                  AG_HIT_GROUPS* groupsB, int* counter,
                                  AG_FFX_VERTEX_GROUP** groups, int twoSides, int* status);

/// Records at both ends of every stretch of an edge of `groups` (A's hit
/// groups, or B's with swap set) that runs inside the other face: a side
/// record that says the edge goes on inside the face after a hit (code 3,
/// or with swap clear 4 along an edge with a 3-D curve) and the next hit's
/// record for that face that says it came from inside give one record each,
/// along the edge's tangent, with opposite ends. Ids are the hits' own or
/// the counter's next, given to every hit of both lists at that point.
/// With swap set the records are turned to read from A to B. 0 when done,
/// 1 when a (u, v) direction failed (*status set).
int ag_ffx_edge_in_face_vertices(AG_HIT_GROUPS* groups, AG_HIT_GROUPS* otherGroups, int* counter,
                                 AG_FFX_VERTEX_GROUP** vertexGroups, int swap, int* status);

/// Exchanges the record's A and B slots (ids, (u, v), (u, v) directions,
/// edges, parameters, side codes): the record then reads from the other
/// face. Its lhs becomes the flag the old rhs stood for (the new A face's
/// flip) and its rhs becomes flag.
void ag_ffx_vertex_swap(AG_FFX_VERTEX* v, int flag);
