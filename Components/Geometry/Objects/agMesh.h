#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

#include <cstddef>

/// The polygon mesh of the geometry library: a container `AG_MESH` (class
/// 15) holding three rings of vertices (16), edges (17) and triangular
/// faces (18). Every vertex lists the edges that end at it, every edge its
/// two vertices and the faces that use it, every face its three edges and
/// the direction in which it runs along each of them.
///
/// Ownership: the mesh owns its rings and through them every element; an
/// element owns its pointer array but not the elements it points to; a
/// vertex does not own the object it lies on.
///
/// Counts are packed in 16 bits: a vertex holds at most 65535 edges and an
/// edge at most 65535 faces, and the building operations refuse the next
/// one. A failed allocation makes a building operation give its failure
/// result with nothing half linked.
/// Threads: one thread at a time.

struct AG_MESHEDGE;
struct AG_MESHFACE;

/// The largest count a packed word holds.
constexpr unsigned AG_MESH_MAX_COUNT = 0xFFFFu;

/// Mesh vertex. The short form ends before `object`; a vertex that lies on
/// a curve, surface, face or trimming edge (`type` 1 or 2) is allocated in
/// the long form. `edge` holds `edgecnt` entries in a block whose capacity
/// is 8 doubled as often as `edgecnt` needs (8, 16, 32, ...).
struct AG_MESHVERTEX {
    int id;
    AG_MESHVERTEX* next;
    AG_MESHVERTEX* prev;
    int label;
    unsigned edgecnt : 16;
    unsigned type : 2;     ///< 0 free, 1 on a one-, 2 on a two-parameter object
    unsigned singular : 3; ///< 0 none, 1 bottom, 2 right, 3 top, 4 left pole
    unsigned on_seam : 2;  ///< 0 none, 1 possible, 2 resolved double point
    unsigned flag : 1;
    unsigned spare : 2;
    AG_MESHEDGE** edge;
    double coords[3];
    // Long form only.
    void* object;
    double param[2]; ///< (u, v), or (t, pedge parameter)
};

/// Bytes of a free vertex.
constexpr size_t AG_MESHVERTEX_SHORT_SIZE = offsetof(AG_MESHVERTEX, object);

/// Mesh edge from `vertex[0]` to `vertex[1]`, parametrised over [0, 1].
/// `face` holds `facecnt` entries in blocks of 2.
struct AG_MESHEDGE {
    int id;
    AG_MESHEDGE* next;
    AG_MESHEDGE* prev;
    int label;
    unsigned facecnt : 16;
    unsigned radial : 1;
    unsigned on_tedge : 1;
    unsigned at_end0 : 2; ///< 0 nothing, 1 start, 2 end of the vertex's object
    unsigned at_end1 : 2;
    unsigned tangent0 : 1;
    unsigned tangent1 : 1;
    unsigned flag : 1;
    unsigned spare : 2;
    AG_MESHVERTEX* vertex[2];
    AG_MESHFACE** face;
    double tangent[2][3];
};

/// Mesh face running along edge 0, edge 1, edge 2; edge k is run from its
/// `vertex[1]` to its `vertex[0]` when its reverse flag is set. Corners:
/// A = start of edge 0, B = start of edge 1, C = start of edge 2.
struct AG_MESHFACE {
    int id;
    AG_MESHFACE* next;
    AG_MESHFACE* prev;
    int label;
    unsigned reverse0 : 1;
    unsigned reverse1 : 1;
    unsigned reverse2 : 1;
    unsigned flag : 1;
    unsigned spare : 2;
    AG_MESHEDGE* edge[3];
};

/// The mesh: three rings (null when empty) and a box of the vertices, made
/// on first use.
struct AG_MESH {
    int id;
    AG_MESHVERTEX* vertex;
    AG_MESHEDGE* edge;
    AG_MESHFACE* face;
    AG_BOX* box;
};

struct AG_CLASS_RECORD;
AG_CLASS_RECORD** ag_mesh_register(AG_CLASS_RECORD** table);
AG_CLASS_RECORD** ag_meshvertex_register(AG_CLASS_RECORD** table);
AG_CLASS_RECORD** ag_meshedge_register(AG_CLASS_RECORD** table);
AG_CLASS_RECORD** ag_meshface_register(AG_CLASS_RECORD** table);

// Building: the new element, or null.
AG_MESHVERTEX* ag_meshvertex_new(const double* coords);
/// Appends the new edge to A's and then B's edge array (twice to A's for a
/// loop); null when a vertex is null or already holds the most edges.
AG_MESHEDGE* ag_meshedge_new(AG_MESHVERTEX* A, AG_MESHVERTEX* B);
/// Appends the new face to the face arrays of its three edges.
AG_MESHFACE* ag_meshface_new(AG_MESHEDGE* e0, int r0, AG_MESHEDGE* e1, int r1, AG_MESHEDGE* e2,
                             int r2);
/// Set the label (when not 0) and append at the end of the ring; -1 for
/// null arguments, else 0.
int ag_mesh_add_vertex(AG_MESHVERTEX* v, int label, AG_MESH* mesh);
int ag_mesh_add_edge(AG_MESHEDGE* e, int label, AG_MESH* mesh);
int ag_mesh_add_face(AG_MESHFACE* f, int label, AG_MESH* mesh);

// Queries.
/// The edge joining A and B in either direction, searched in A's array
/// from the last entry; null when none.
AG_MESHEDGE* ag_meshedge_find(AG_MESHVERTEX* A, AG_MESHVERTEX* B);
int ag_meshedge_vertices(AG_MESHEDGE* e, AG_MESHVERTEX** start, AG_MESHVERTEX** end);
int ag_meshface_edges(AG_MESHFACE* f, AG_MESHEDGE** e0, int* r0, AG_MESHEDGE** e1, int* r1,
                      AG_MESHEDGE** e2, int* r2);
/// The corners in the order C, A, B.
int ag_meshface_corners(AG_MESHFACE* f, AG_MESHVERTEX** C, AG_MESHVERTEX** A, AG_MESHVERTEX** B);
/// The corners' labels, each negated when the edge leaving that corner has
/// more than one face: -4 when the corners cannot be had, -3 / -2 / -1 when
/// the label of B / A / C is 0, else 0.
int ag_meshface_corner_labels(AG_MESHFACE* f, int* lC, int* lA, int* lB);
/// Turns the face round: swaps edges 1 and 2 and inverts the flags.
int ag_meshface_reverse(AG_MESHFACE* f);
int ag_meshvertex_label(const AG_MESHVERTEX* v);
int ag_meshedge_label(const AG_MESHEDGE* e);
int ag_meshface_label(const AG_MESHFACE* f);
/// Elements of a ring: kind 0 vertices, 1 edges, 2 faces; 3 gives 0 and a
/// larger kind -1.
int ag_mesh_count(AG_MESH* mesh, int kind);
/// Renumbers the rings named by the letters 'v', 'e', 'f' (null: "vefr")
/// 1, 2, 3, ... in ring order: 0 when every letter was used once, 1 after
/// a repeated letter, 2 after an unknown one (the last such wins).
int ag_mesh_relabel(AG_MESH* mesh, const char* letters);
/// A copy whose labels number each ring 1, 2, 3, ...; the source is left
/// as it is. Null on failure.
AG_MESH* ag_mesh_copy(AG_MESH* mesh);
/// n rounded up to a multiple of block.
int ag_round_up(int n, int block);

/// A mesh of vertices at coords[i] (label i + 1), the edges of the pairs
/// (label k + 1) and the triangles of the triples (label k + 1); vertex
/// numbers count from 1. Entries out of range or repeating a vertex are
/// skipped but keep their positions; the edges the triangles need beyond
/// the pairs continue the edge labels. Null only when storage runs out.
AG_MESH* ag_mesh_from_arrays(int nverts, int nedges, int nfaces, double* const* coords,
                             const int (*pairs)[2], const int (*triples)[3]);
