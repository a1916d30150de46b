#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

#include <cstdint>

/// Bookkeeping of the face/face intersection and trimming code: a map keyed
/// by a pair of objects holding intersection point records, the empty
/// segment record, the face/face result header, the per-edge lists of edge
/// points with their tolerance lookups, merges and end snapping, face
/// evaluation that honours a face's normal flip, and the side test used when
/// trimming edges are paired at a common point.
///
/// Records live in circular doubly linked rings that begin with next and
/// prev; keys are compared as unsigned addresses. Functions taking a status
/// word return at once when it is non-zero and report failures through the
/// status hook (error code 904, level 2, the failure's code as the position).
/// Threads: one thread at a time.

/// A one-word cell holding the head of a ring.
struct AG_CELL {
    void* head;
};

/// Intersection point of two faces (on their trimming edges or inside).
struct AG_FFX_POINT {
    AG_FFX_POINT* next;
    AG_FFX_POINT* prev;
    int32_t idA; ///< vertex identifiers
    int32_t idB;
    double point[3];
    double dir[3]; ///< tangent of the intersection curve at the point
    int32_t codeA;
    int32_t codeB;
    double uvA[2];
    double uvB[2];
    double duvA[2];
    double duvB[2];
    int32_t flagA;
    int32_t flagB;
    AG_TEDGE* edgeA;
    AG_TEDGE* edgeB;
    double paramA;
    double paramB;
    int32_t i0;
    int32_t i1;
};

/// Node of a pair map: the records of one pair of objects.
struct AG_PAIR_NODE {
    AG_PAIR_NODE* next;
    AG_PAIR_NODE* prev;
    void* keyA;
    void* keyB;
    AG_FFX_POINT* records;
};

/// Intersection segment of two faces; the fields without names belong to
/// the intersection code.
struct AG_FFX_SEGMENT {
    AG_FFX_SEGMENT* next;
    AG_FFX_SEGMENT* prev;
    void* v0; ///< start vertex (compared for identity)
    void* v1; ///< end vertex
    void* w0[2];
    AG_SPLINE* bs;
    void* w1[4];
    int32_t closed0; ///< a closed end cannot be joined
    double d0[5];
    int32_t closed1;
    double d1[6];
};

/// Partner entry of an edge point: the point seen on another face.
struct AG_EDGE_PARTNER {
    AG_EDGE_PARTNER* next;
    AG_EDGE_PARTNER* prev;
    AG_FACE* face;
    double uv[2];
    int32_t code0;
    int32_t code1;
    AG_TEDGE* te; ///< trimming edge of the other face, or null
    double t;     ///< parameter on that edge's 3-D edge
    /// Tangency of the other face with the edge's own face and with the
    /// face across the edge: 0 transversal, +-1 tangent, +-2 coincident,
    /// 11111 unset.
    int tangency[2];
    int flag;
};

/// Point on a trimming edge; rings of them are sorted by t.
struct AG_EDGE_POINT {
    AG_EDGE_POINT* next;
    AG_EDGE_POINT* prev;
    int32_t kind;
    int32_t id; ///< vertex identifier, 0 when none yet
    double P[3];
    double Q[3];
    double uv0[2];
    double uv1[2];
    double t; ///< parameter on the key edge's 3-D edge
    double t1;
    double t2;
    AG_EDGE_PARTNER* partners;
};

/// Node of an edge point list; the nodes of one list are sorted by key.
struct AG_EDGE_NODE {
    AG_EDGE_NODE* next;
    AG_EDGE_NODE* prev;
    AG_TEDGE* key;
    AG_EDGE_POINT* points;
};

/// Node of a derivative grid: entry (i, j) is reached from the root by j
/// steps along vnext and i steps along unext.
struct AG_DERIV_NODE {
    AG_DERIV_NODE* unext;
    AG_DERIV_NODE* uprev;
    AG_DERIV_NODE* vnext;
    AG_DERIV_NODE* vprev;
    double* value;
};

// Pair map and records.
AG_CELL* ag_cell_new(void* head);
AG_PAIR_NODE* ag_pair_map_node_new(AG_PAIR_NODE* at, void* keyA, void* keyB, AG_FFX_POINT* records);
/// The node of (keyA, keyB), inserted at its sorted place when absent.
AG_PAIR_NODE* ag_pair_map_find(void* keyA, void* keyB, AG_CELL* cell);
void ag_pair_map_add(void* keyA, void* keyB, AG_FFX_POINT* record, AG_CELL* cell);
/// Links a record (of any ring type) before at; nothing when at is null.
void ag_ring_insert_before(void* record, void* at);
/// Any vector argument may be null (zeros are stored).
AG_FFX_POINT* ag_ffx_point_new(AG_FFX_POINT* ring, int idA, int idB, const double* point,
                               const double* dir, int codeA, int codeB, const double* uvA,
                               const double* uvB, const double* duvA, const double* duvB, int flagA,
                               int flagB, AG_TEDGE* edgeA, AG_TEDGE* edgeB, double paramA,
                               double paramB, int i0, int i1);
void ag_ffx_point_ring_free(AG_FFX_POINT** head);
int ag_pair_map_node_free(AG_PAIR_NODE** node);
int ag_pair_map_free_nodes(AG_PAIR_NODE** head);
int ag_pair_map_free(AG_CELL** cell);
AG_FFX_SEGMENT* ag_ffx_segment_new();
AG_XFF_HEADER* ag_xff_header_new(AG_FACE* fA, AG_FACE* fB, void* nteAdp, void* nteBdp, double ftol);
int ag_free_ob(void** ob);

// The same records under the names the intersection code uses.
using AG_FFX_CROSS = AG_FFX_POINT;
using AG_FFX_PAIR = AG_PAIR_NODE;
inline AG_FFX_PAIR* ag_ffx_pair_new(AG_FFX_PAIR* ring, void* faceA, void* faceB,
                                    AG_FFX_CROSS* crosses) {
    return ag_pair_map_node_new(ring, faceA, faceB, crosses);
}
inline AG_CELL* ag_ffx_pair_ring_new(AG_FFX_PAIR* head) {
    return ag_cell_new(head);
}
inline int ag_ffx_pair_ring_free(AG_CELL* holder) {
    return ag_pair_map_free(&holder);
}

// Edge point records (made and released by the trimming code).
AG_EDGE_NODE* ag_edge_node_new(AG_EDGE_NODE* at, AG_TEDGE* key, AG_EDGE_POINT* points);
/// Frees the point's partner entries, unlinks it and frees it.
void ag_edge_point_free(AG_EDGE_POINT** pt);

// Edge point lists.
AG_EDGE_NODE* ag_edge_list_insert(AG_EDGE_NODE** head, AG_TEDGE* key);
AG_EDGE_NODE* ag_edge_list_find(AG_TEDGE* te, AG_EDGE_NODE** head);
AG_EDGE_POINT* ag_edge_point_at(AG_EDGE_NODE* node, double t);
AG_EDGE_POINT* ag_edge_end_point(int atEnd, AG_TEDGE* te, AG_EDGE_NODE** head);
AG_EDGE_PARTNER* ag_edge_point_partner(AG_FACE* face, const double* uv, AG_EDGE_POINT* pt);
int ag_ffx_vertex_id(AG_TEDGE* edgeA, AG_EDGE_POINT* ptA, AG_TEDGE* edgeB, AG_EDGE_POINT* ptB,
                     AG_EDGE_NODE** list);
/// Merges a t-sorted ring into the ring stored for key; points closer than
/// 1000 AG_TOL_T become one. The incoming pointer ends null.
void ag_edge_points_merge(AG_TEDGE* key, AG_EDGE_POINT** incoming, AG_EDGE_NODE** list,
                          int* status);
void ag_edge_points_snap(AG_EDGE_NODE** listA, AG_EDGE_NODE** listB);
void ag_edge_point_snap(AG_EDGE_PARTNER* partner, const double* P, AG_EDGE_NODE** list,
                        AG_FACE* face);
AG_EDGE_POINT* ag_edge_partner_match(AG_TEDGE* edge, AG_EDGE_POINT* pt, AG_EDGE_NODE** list);

// Face evaluation and classification.
int ag_face_point_frame(double u, double v, AG_FACE* face, double* P, double* Su, double* Sv,
                        double* N);
int ag_face_point_normal(double u, double v, AG_FACE* face, double* P, double* N);
bool ag_face_point_grid(const double* uv, AG_FACE* face, AG_DERIV_NODE* grid, double* N);
void ag_curve_tangent_signed(int reverse, double t, void* curve, double* out);
/// Whether direction R at a common point lies inside the wedge that the
/// intersection tangent T and the edge direction Q span on face 3, by first-
/// order tests and, where those are undecided, by the surfaces' second-order
/// measures along T: 1 inside, 0 outside; a null face 3 answers 1. On
/// failure (1 normal, 2 measure, 3 at a pole) the status is set and the
/// result is 0.
int ag_ffx_wedge_test(int strict, const double* T, const double* Q, const double* R, AG_FACE* face1,
                      AG_FACE* face2, AG_FACE* face3, const double* uv1, const double* uv2,
                      const double* uv3, int* status);
