#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

struct AG_EDGE_HIT;
struct AG_HIT_GROUPS;
struct AG_FFX_VERTEX_GROUP;

/// Boundary vertices where a trimming edge lies on the other face
/// (contact class 2), and those on trimming edges without a 3-D curve.
/// Threads: one thread at a time.

/// The end of A's edge E (hit h) at a corner, E2 / h2 the edge after the
/// corner and its hit: each edge's own tangent counts as an intersection
/// direction when the edge-on-face rule accepts it. 0 when done, else the
/// failed step.
int ag_ffx_edge_on_face_vertex(AG_TEDGE* E, AG_EDGE_HIT* h, AG_TEDGE* E2, AG_EDGE_HIT* h2,
                               AG_HIT_GROUPS* hitGroups, int* counter,
                               AG_FFX_VERTEX_GROUP** groups, int* status);
/// Coinciding faces at a vertex of both boundaries: A's edge pA (hit hA1)
/// and the edge after it qA (hA2), B's edge rB (hB1) and the edge after it
/// sB (hB2); a pair is the same edge and hit twice inside an edge. 0 when
/// done, else the failed step.
int ag_ffx_edge_on_face_vertex_pair(AG_TEDGE* pA, AG_EDGE_HIT* hA1, AG_TEDGE* qA,
                                    AG_EDGE_HIT* hA2, AG_HIT_GROUPS* hitGroups, AG_TEDGE* rB,
                                    AG_EDGE_HIT* hB1, AG_TEDGE* sB, AG_EDGE_HIT* hB2,
                                    int* counter, AG_FFX_VERTEX_GROUP** groups, int* status);
/// The hits of a trimming edge without a 3-D curve (the key of one of the
/// side's groups): side +1 for A's groups, -1 for B's. 0 when done, else the
/// failed step.
int ag_ffx_singular_edge_vertices(int side, AG_TEDGE* E, AG_HIT_GROUPS* hitGroups, int* counter,
                                  AG_FFX_VERTEX_GROUP** groups, int* status);
