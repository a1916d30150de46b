#pragma once

#include "Components/Geometry/Objects/agObjectRecords.h"

/// Where a trimming edge of one face meets other faces: a ring of hit
/// records ordered along the edge, each with the 3-D point, the parameters
/// on the edge and on its twin, and a ring of side records (one per face
/// tested) telling how the edge passes that face there. The records, their
/// holders (groups keyed by trimming edge), and the ring operations that
/// build, merge and prune them. Records come from the library's allocation
/// hooks; a hit owns its side ring and its source entry (a curve/surface
/// point record, freed with it). Threads: one thread at a time.

struct AG_TEDGE;
struct AG_FACE;
struct AG_POLE_X;

/// Values meaning "not set".
extern const double AG_HIT_UNSET;          ///< 1e11
extern const int AG_HIT_UNSET_INT;         ///< 11111
extern AG_TEDGE* const AG_HIT_UNSET_TEDGE; ///< a fixed address, never a real tedge

/// How the edge meets one face at a hit. Side codes (before, after): 0 none,
/// 1 / -1 on the side the face's normal points to / the other, 2 / -2 the
/// same at a tangential contact, 3 within the face, 4 decided by the
/// overlap computation, 100 not decided yet.
struct AG_HIT_SIDE {
    AG_HIT_SIDE* next;
    AG_HIT_SIDE* prev;
    AG_FACE* face;
    double uv[2];
    double V[3];
    int cc_own;
    int cc_twin;
    int before;
    int after;
    AG_TEDGE* bedge;
    double bdist;
    double bt;
};

struct AG_EDGE_HIT {
    AG_EDGE_HIT* next;
    AG_EDGE_HIT* prev;
    AG_POLE_X* src; ///< the pole entry that produced the hit, or null
    int level;
    double P[3];
    double D[3];
    double uv[2];
    double uv2[2];
    double V1[3];
    double V2[3];
    double t;
    double tt;
    double tw;
    int mark;
    AG_HIT_SIDE* sides;
};

struct AG_HIT_GROUP {
    AG_HIT_GROUP* next;
    AG_HIT_GROUP* prev;
    void* key;
    AG_EDGE_HIT* hits;
};

struct AG_HIT_GROUPS {
    AG_HIT_GROUP* first;
};

AG_HIT_GROUPS* ag_hit_groups_new(AG_HIT_GROUP* first);
AG_HIT_GROUP* ag_hit_group_new(AG_HIT_GROUP* after, void* key, AG_EDGE_HIT* hits);
/// point null: 1e20 each; uvs (uv then uv2) null: 1e20 each.
AG_EDGE_HIT* ag_edge_hit_new(AG_EDGE_HIT* after, int level, const double* point, const double* uvs,
                             double t, double tt, double tw, int mark, AG_HIT_SIDE* sides);
AG_HIT_SIDE* ag_hit_side_new(AG_HIT_SIDE* after, AG_FACE* face, const double* uv, int ccOwn,
                             int ccTwin, int before, int afterCode, AG_TEDGE* bedge, double bt);
/// Unlinks and frees; the reference becomes null; 0.
int ag_hit_side_free(AG_HIT_SIDE** side);
/// Frees the source entry and the side ring, unlinks and frees the hit;
/// returns null.
AG_EDGE_HIT* ag_edge_hit_free(AG_EDGE_HIT** hit);
void ag_edge_hit_ring_free(AG_EDGE_HIT** ring);
void ag_hit_group_free(AG_HIT_GROUP** group);
void ag_hit_groups_free(AG_HIT_GROUPS** groups);

/// One hit with one side per point of the curve/surface result, appended
/// at the end of *ring.
void ag_edge_hits_from_xcs(AG_XCS_HEADER* xcs, AG_FACE* face, AG_EDGE_HIT** ring);
void ag_edge_hits_prune_level(AG_EDGE_HIT** ring, int limit);
void ag_edge_hits_clear_level(AG_EDGE_HIT** ring);
void ag_edge_hits_pending_to_on(AG_EDGE_HIT* first);
void ag_edge_hits_drop_on_boundary(AG_EDGE_HIT** ring);
/// Neighbouring hits at one point (squared point tolerance, parameters
/// within the point tolerance) become one holding both side rings.
void ag_edge_hits_merge_equal(AG_EDGE_HIT** ring);
/// Sides of one hit at one (u, v) become one.
void ag_hit_sides_merge_equal(AG_EDGE_HIT** ring);
/// 1 when some point of the result lies on the surface before or after it.
int ag_xcs_has_on_side(AG_XCS_HEADER* xcs);
