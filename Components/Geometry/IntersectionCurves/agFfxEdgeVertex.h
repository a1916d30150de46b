#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

struct AG_EDGE_HIT;
struct AG_HIT_GROUPS;
struct AG_FFX_VERTEX_GROUP;

/// Boundary vertices of a face/face intersection where the inside of one
/// face's trimming edge meets a corner of the other face's boundary, and
/// where two touching faces meet at a point of both boundaries. Records read
/// from A to B and go to the group (A's face, B's face).
/// Threads: one thread at a time; evaluation moves the surfaces' current
/// nodes.

/// The inside of A's edge E (hit h) at a corner of B's boundary, named by
/// each side record of h (B's edge `bedge` at `bt`): B's arriving edge there
/// with its end hit G and leaving edge with its start hit J (in B's hit
/// groups) are classified together against E (and E's twin when twoSides is
/// set or the twin bounds the same face). Crossing faces give a record
/// leaving (+2) when A's left and B's right verdicts agree, and one arriving
/// (-2) when A's right and B's left verdicts do; touching faces go to
/// ag_ffx_tangent_vertex_pair and coinciding ones to
/// ag_ffx_edge_on_face_vertex_pair. h's point becomes the midpoint of h and
/// G and is copied to G and J. h keeps its id or takes the counter's next;
/// G keeps its own or takes h's; J takes G's when it has none; records carry
/// vid0 = h's and vid1 = G's id. 0 when done; else 2 B's hits at the corner
/// missing, 3 their side records for E's face missing, 4 / 5 A's / B's frame,
/// 6 parallel normals, 7 / 8 E's / B's corner classifier reported, 9 / 10
/// A's / B's (u, v) direction, 11 / 12 the touching / coinciding builder
/// reported. A set *status stops it at once.
int ag_ffx_edge_vertex_vertices_a(AG_TEDGE* E, AG_EDGE_HIT* h, AG_HIT_GROUPS* groupsA,
                                  AG_HIT_GROUPS* groupsB, int* counter,
                                  AG_FFX_VERTEX_GROUP** groups, int twoSides, int* status);
/// The mirror: the inside of B's edge E (hit h) at a corner of A's boundary.
/// Records still read from A to B: vid0 = G's id and vid1 = h's, uvA from G,
/// oteB = E with tB = h's `t`; the leaving record names A's arriving edge
/// (tA = G's `t`), the arriving record A's leaving edge (tA = J's `t`).
int ag_ffx_edge_vertex_vertices_b(AG_TEDGE* E, AG_EDGE_HIT* h, AG_HIT_GROUPS* groupsA,
                                  AG_HIT_GROUPS* groupsB, int* counter,
                                  AG_FFX_VERTEX_GROUP** groups, int twoSides, int* status);

/// Touching faces (contact class +-1) at a point of both boundaries: A's
/// edge pA (hit hA1) and the edge after it qA (hA2), B's edge rB (hB1) and
/// the edge after it sB (hB2); inside an edge a pair is the same edge and
/// hit twice. The surfaces' crossing directions (ordered by the faces'
/// flips) are classified on both boundaries: with one direction a leaving
/// record (+2) counts when A's left verdict is backed by B's right verdict
/// or by its own side code (or B's right verdict alone by its side code),
/// an arriving one (-2) likewise from A's right and B's left verdicts, both
/// along the first direction in the sense the verdicts give; with two,
/// every entry of A's left (right) verdict that B's right (left) verdict
/// returns with the opposite sign gives a leaving (arriving) record along
/// the first (second) direction. Leaving records carry pA / hA1 with sB /
/// hB2, arriving ones qA / hA2 with rB / hB1. The id (one already given at
/// A's corner, found over hitGroups = A's hit groups, else the counter's
/// next) goes to all four hits. 0 when done (also when the surfaces have no
/// crossing direction); else 1 a second-order frame, 2 the directions, 3 a
/// side record for the other face missing, 4 / 7 the curvature sides from
/// A / B are not both +-2, 5 / 8 A's / B's one-direction classifier, 12 /
/// 13 A's / B's two-direction classifier, 9 / 10 A's / B's (u, v)
/// direction.
int ag_ffx_tangent_vertex_pair(AG_TEDGE* pA, AG_EDGE_HIT* hA1, AG_TEDGE* qA, AG_EDGE_HIT* hA2,
                               AG_HIT_GROUPS* hitGroups, AG_TEDGE* rB, AG_EDGE_HIT* hB1,
                               AG_TEDGE* sB, AG_EDGE_HIT* hB2, int* counter,
                               AG_FFX_VERTEX_GROUP** groups, int* status);
