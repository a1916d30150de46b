#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

struct AG_HIT_GROUP;
struct AG_HIT_GROUPS;
struct AG_EDGE_HIT;

/// Boundary vertices of a face/face intersection: one record per direction
/// in which the intersection curve leaves (+2) or reaches (-2) a point where
/// it meets a trimming edge of face A or face B, grouped by face pair. Hits
/// that are the same point of the shells share one vertex id (kept in the
/// hits' `level`), and the records of one id are given one averaged point.
///
/// Records and groups come from the library's allocation hook; a group owns
/// its ring of records. Threads: one thread at a time.

struct AG_FFX_VERTEX {
    AG_FFX_VERTEX* next;
    AG_FFX_VERTEX* prev;
    int vid0; ///< vertex id of the hit on A's side
    int vid1; ///< vertex id of the hit on B's side
    double pt[3];
    double dir[3]; ///< unit direction of the intersection curve
    int end;       ///< +2 leaves the vertex, -2 arrives; +-3 on an edge without a 3-D curve
    int kind;      ///< 0 crossing faces, +-1 touching, 2 coinciding
    double uvA[2];
    double uvB[2];
    double duvA[2];
    double duvB[2];
    int lhs;
    int rhs;
    AG_TEDGE* oteA; ///< A's trimming edge the vertex lies on, or null
    AG_TEDGE* oteB;
    double tA;
    double tB;
    int sideA;
    int sideB;
};

/// The records of one face pair.
struct AG_FFX_VERTEX_GROUP {
    AG_FFX_VERTEX_GROUP* next;
    AG_FFX_VERTEX_GROUP* prev;
    AG_FACE* faceA;
    AG_FACE* faceB;
    AG_FFX_VERTEX* vertices;
};

/// A copy of the given record (its links ignored), a ring of one; null
/// when storage fails.
AG_FFX_VERTEX* ag_ffx_vertex_new(const AG_FFX_VERTEX* fields);
/// 1 when the face's normal is flipped, 0 when not or without a face.
int ag_face_flip_bit(AG_FACE* face);
/// A record's side codes: lhs 1 where face A's normal is flipped, rhs 1
/// where face B's is not, each turned over when its flag says the curve
/// runs the other way on that side.
void ag_ffx_vertex_side_codes(AG_FFX_VERTEX* r, AG_FACE* faceA, AG_FACE* faceB,
                              bool turnLhs = false, bool turnRhs = false);
/// Appends the record to the group of (faceA, faceB), made at the end of
/// *groups when missing. 1, or 0 when storage fails (the record is then
/// freed).
int ag_ffx_group_add(AG_FFX_VERTEX_GROUP** groups, AG_FACE* faceA, AG_FACE* faceB,
                     AG_FFX_VERTEX* vertex);
/// Frees every group with its records; clears the pointer.
void ag_ffx_groups_free(AG_FFX_VERTEX_GROUP** groups);
/// For every id in use: the records of every group whose vid0 is id get
/// the mean of their points.
void ag_ffx_vertex_average(AG_FFX_VERTEX_GROUP* groups);
/// Every hit of the holder whose id is still 0 and whose point lies within
/// the point tolerance of P takes the id. Returns the number of hits given
/// the id.
int ag_ffx_hits_assign_vid(AG_HIT_GROUPS* holder, int id, const double* P);
/// The vertex id two hits at one vertex share: the first hit's, else the
/// second's, else the next value of *counter (pre-incremented); stored in
/// both hits.
int ag_ffx_vid_search(AG_EDGE_HIT* h1, AG_EDGE_HIT* h2, int* counter);

/// The next trimming edge around the edge's boundary loop in its face's
/// sense (the ring's previous one when the face's normal is flipped),
/// skipping edges without a 3-D curve; the edge itself when no other has
/// one. Null for an edge without a face.
AG_TEDGE* ag_tedge_loop_next(AG_TEDGE* te);
/// The same in the other direction.
AG_TEDGE* ag_tedge_loop_prev(AG_TEDGE* te);
/// The group keyed by key (its first in the ring), or null.
AG_HIT_GROUP* ag_ffx_hit_group_of(AG_HIT_GROUPS* groups, void* key);
/// The hit of the edge's group (keyed by the edge, or by its twin when the
/// edge has no group of its own) at the edge's end in its face's sense
/// (atEnd 1) or at its start (atEnd 0): the group's last or first hit by
/// the edge's `revedge`, its face's `flipnorm` and whether the twin keys
/// the group. Null when there is none.
AG_EDGE_HIT* ag_ffx_end_hit(int atEnd, AG_TEDGE* te, AG_HIT_GROUPS* groups);
/// The other face's hit on the boundary edge named by hit's first side
/// record (`bedge`, or its twin's group when it has none) lying within the
/// point tolerance of hit's point, the nearest of them; null when none.
AG_EDGE_HIT* ag_ffx_matching_hit(AG_TEDGE* te, AG_EDGE_HIT* hit, AG_HIT_GROUPS* otherGroups);
/// The vertex id already given to the vertex where edges eP (hit hP) and
/// eQ (hit hQ) of one face side meet: hP's id, else hQ's, else, when the
/// edges or hits differ, the first id found on the end hits met walking
/// around the vertex through twins from eP to eQ and then back from eQ to
/// eP. Only end hits at hP's point (point tolerance) count, and each walk
/// is bounded, so an open fan or a broken twin ring ends it. 0 when none;
/// nothing is stored.
int ag_ffx_vid_search(AG_TEDGE* eP, AG_EDGE_HIT* hP, AG_TEDGE* eQ, AG_EDGE_HIT* hQ,
                      AG_HIT_GROUPS* groups);
