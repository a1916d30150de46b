#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// The tessellation mesh `AG_TSS_MESH` (class 33) and the operations that
/// build, query and refine it: polygons of directed edges in the (u, v)
/// plane of a surface or face, edges knowing their twins in the
/// neighbouring polygons, vertices with their 3-D positions.
///
/// Polygons, edges and vertices come from block pools owned by the mesh
/// (20, 40 and 20 elements per block by default) and are never freed one
/// by one: a removed element stays in its block until the mesh is freed.
/// Indexes are valid only right after ag_tss_renumber (check, print and
/// write call it).
///
/// The class's copy gives a new EMPTY mesh with the source's block sizes:
/// the content is not copied. The transforms are refused with -1.
/// Threads: one thread at a time per mesh.

struct AG_CLASS_RECORD;
AG_CLASS_RECORD** ag_tss_mesh_register(AG_CLASS_RECORD** table);

/// An empty mesh with pools of the given block sizes (each at least 1);
/// null when storage cannot be had.
AG_TSS_MESH* ag_tss_mesh_new(int polygonBlock, int edgeBlock, int vertexBlock);

/// A settings record with its initial values (see AG_TSS_PARAMS); freed
/// by ag_tss_params_free. Null when storage cannot be had.
AG_TSS_PARAMS* ag_tss_params_new();
/// Takes the head element out of a ring of polygons, edges or vertices
/// (it becomes a ring of one); the head moves to its next, or to null when
/// it was alone.
void ag_tss_ring_pop(void** ring);

// Elements from the pools, initialised and not yet in any ring; null when
// storage cannot be had.
AG_TSS_POLYGON* ag_tss_new_polygon(AG_TSS_MESH* mesh);
AG_TSS_EDGE* ag_tss_new_edge(AG_TSS_MESH* mesh);
AG_TSS_VERTEX* ag_tss_new_vertex(AG_TSS_MESH* mesh);

// Appends the element at the end of its ring and counts it.
void ag_tss_add_polygon(AG_TSS_MESH* mesh, AG_TSS_POLYGON* polygon);
void ag_tss_add_edge(AG_TSS_MESH* mesh, AG_TSS_EDGE* edge);
void ag_tss_add_vertex(AG_TSS_MESH* mesh, AG_TSS_VERTEX* vertex);
// Unlinks the element from its ring (it becomes a ring of one) and
// uncounts it; the head moves on when it was the head.
void ag_tss_remove_polygon(AG_TSS_POLYGON* polygon, AG_TSS_MESH* mesh);
void ag_tss_remove_edge(AG_TSS_EDGE* edge, AG_TSS_MESH* mesh);
void ag_tss_remove_vertex(AG_TSS_VERTEX* vertex, AG_TSS_MESH* mesh);

/// Inserts edge into the polygon's loop before `before`, or at the end of
/// the loop when before is null; the polygon becomes its owner.
void ag_tss_polygon_add_edge(AG_TSS_POLYGON* polygon, AG_TSS_EDGE* edge, AG_TSS_EDGE* before);
/// Unlinks edge from the polygon's loop; 0 for an empty loop, else 1.
int ag_tss_polygon_remove_edge(AG_TSS_POLYGON* polygon, AG_TSS_EDGE* edge);

/// Indexes 0, 1, 2, ... in ring order for polygons, edges and vertices.
void ag_tss_renumber(AG_TSS_MESH* mesh);
/// Sets the vertex at end 0 (start) or 1 (end) of edge; the edge becomes
/// the vertex's incident edge.
void ag_tss_edge_set_vertex(AG_TSS_EDGE* edge, int end, AG_TSS_VERTEX* vertex);
AG_TSS_VERTEX* ag_tss_edge_vertex(const AG_TSS_EDGE* edge, int end);
/// a's twin becomes b, and b's twin a when b is not null.
void ag_tss_edge_set_twins(AG_TSS_EDGE* a, AG_TSS_EDGE* b);
/// b's vertex and end record at end j become a's at end k.
void ag_tss_edge_copy_end(AG_TSS_EDGE* a, int k, AG_TSS_EDGE* b, int j);
/// Sets the object and parameters of an edge's end record.
void ag_tss_edge_set_end(AG_TSS_EDGE* edge, int end, void* object, double u, double v, double s,
                         double t);
void ag_tss_vertex_set_position(AG_TSS_VERTEX* vertex, const double* P);
/// An `AG_SURFACE` gives (null, surface), an `AG_FACE` (face, its
/// surface), anything else (null, null).
void ag_tss_object_split(void* object, AG_FACE** face, AG_SURFACE** surface);
/// True when a's start and b's end (u, v) differ by at most 1e-10 in each.
bool ag_tss_edges_meet(const AG_TSS_EDGE* a, const AG_TSS_EDGE* b);

/// Both ends' (u, v) into uv0 and uv1; when both end objects are the same
/// trimming edge, that edge, the s and t of both ends and the edge's
/// along-boundary flag as the result; otherwise null, zeros and 0.
int ag_tss_edge_tedge_params(const AG_TSS_EDGE* edge, AG_TEDGE** te, double* s0, double* t0,
                             double* s1, double* t1, double* uv0, double* uv1);

/// The surface or face a mesh lies on, with its face (null for a surface)
/// and surface.
struct AG_TSS_CONTEXT {
    void* object;
    AG_FACE* face;
    AG_SURFACE* surface;
};
/// Fills the context from object (see ag_tss_object_split) and clears the
/// surface's current-patch hint; -1 when object is neither.
int ag_tss_context_init(void* object, AG_TSS_CONTEXT* context);
/// Nothing to release; 0.
int ag_tss_context_done(AG_TSS_CONTEXT* context);
/// The surface point at (u, v); -1 when it cannot be had.
int ag_tss_eval_point(const AG_TSS_CONTEXT* context, double u, double v, double* P);
/// A caller's point evaluator: (user word, u, v, out point), 0 on success.
using AG_TSS_POINT_CB = int (*)(void* user, double u, double v, double* P);
/// A caller's point and unit normal evaluator: (user word, u, v, quadrant,
/// out point, out normal), 0 on success.
using AG_TSS_NORMAL_CB = int (*)(void* user, double u, double v, int quadrant, double* P,
                                 double* N);
/// The point through cb when given, else the surface's.
int ag_tss_eval_point_cb(const AG_TSS_CONTEXT* context, double u, double v, double* P,
                         AG_TSS_POINT_CB cb, void* user);
/// The surface point and first partials at (u, v).
int ag_tss_eval_deriv(const AG_TSS_CONTEXT* context, double u, double v, double* P, double* Su,
                      double* Sv);
/// The point and unit normal from the quadrant, through cb when given,
/// else the surface's.
int ag_tss_eval_normal_cb(const AG_TSS_CONTEXT* context, double u, double v, int quadrant,
                          double* P, double* N, AG_TSS_NORMAL_CB cb, void* user);
int ag_tss_eval_normal(const AG_TSS_CONTEXT* context, double u, double v, int quadrant, double* P,
                       double* N);

// Planar queries on a polygon's (u, v) end records. A polygon without
// edges gives zeros.
/// The area centroid of the loop (gaps between edges closed by
/// segments); the mean of the start points for a tiny or clockwise loop.
void ag_tss_polygon_centroid(const AG_TSS_POLYGON* polygon, double* uv);
void ag_tss_polygon_uv_box(const AG_TSS_POLYGON* polygon, double* umin, double* umax, double* vmin,
                           double* vmax);
/// The (u, v) box widened by the start points of the parameter-curve
/// pieces of the boundary edges' trimming edges that start within each
/// edge; the number of edges.
int ag_tss_polygon_uv_box_exact(const AG_TSS_POLYGON* polygon, double* umin, double* umax,
                                double* vmin, double* vmax);
double ag_tss_polygon_min_u(const AG_TSS_POLYGON* polygon);
double ag_tss_polygon_min_v(const AG_TSS_POLYGON* polygon);
/// 0 when some pair of consecutive edges turns clockwise, else 1.
int ag_tss_polygon_is_convex(const AG_TSS_POLYGON* polygon);
/// 1 when (a, b) lies inside the loop (odd crossings of a ray), else 0.
int ag_tss_point_in_polygon(const AG_TSS_POLYGON* polygon, double a, double b);
/// Whether (a, b) may become an interior vertex of polygon: inside the
/// context's face (when there is one), off every edge start in the plane
/// and in space, crossing the loop once towards the farthest edge
/// midpoint, and seeing every edge counter-clockwise under at least 0.05
/// degrees in the plane and in space. 1 with the surface point in P, else
/// 0.
int ag_tss_interior_point_ok(const AG_TSS_CONTEXT* context, const AG_TSS_POLYGON* polygon,
                             const double* ab, double* P);
/// A new list of one curve per polygon, one straight piece per edge, from
/// vertex position to vertex position (mode 2: (u, v) to (u, v), in the
/// plane). A degenerate plane edge becomes a circle of radius 0.001 about
/// its start; a degenerate space edge is left out. Null for a null mesh.
AG_CRVS_LIST* ag_tss_to_curves(int mode, AG_TSS_MESH* mesh);
/// Among the start u (coord 0) or v (1) of every edge, the value closest to
/// x (the first found wins ties); 0 for a mesh without polygons.
double ag_tss_nearest_coord(int coord, double x, const AG_TSS_MESH* mesh);
/// Moves (u, v) across the seam of a surface (or a face's surface) closed
/// in u, else in v: 1 when moved, else 0.
int ag_tss_seam_flip(void* object, double* uv);

/// Splits edge of polygon at a new vertex at (u, v) with trimming
/// parameters s and t, lying on the trimming edge te when given; the
/// twin, when there is one, is split at the same vertex. The position
/// comes from te's 3-D edge, else from cb when given, else from the
/// surface. 0, or 1 when the twin's parameters on a trimming edge cannot
/// be found (the first half stays done).
int ag_tss_split_edge_cb(const AG_TSS_CONTEXT* context, AG_TSS_MESH* mesh, AG_TSS_POLYGON* polygon,
                         AG_TSS_EDGE* edge, AG_TEDGE* te, const double* uv, double s, double t,
                         AG_TSS_POINT_CB cb, void* user);
int ag_tss_split_edge(const AG_TSS_CONTEXT* context, AG_TSS_MESH* mesh, AG_TSS_POLYGON* polygon,
                      AG_TSS_EDGE* edge, AG_TEDGE* te, const double* uv, double s, double t);
/// The same split with the new vertex at the precomputed point grid[row]
/// + 3 column (rows of 3-D points), object in both new end records, s and
/// t from the edge's start, (u, v) given (moved across the seam for the
/// twin) and both new edges off the boundary. 0.
int ag_tss_split_edge_grid(void* object, AG_TSS_MESH* mesh, AG_TSS_POLYGON* polygon,
                           AG_TSS_EDGE* edge, const double* uv, int row, int column,
                           const double* const* grid);
/// Moves the loop's edges from first to last into a new polygon one level
/// deeper than polygon (whose own level grows too); the caller has made
/// the edges that close both loops. The new polygon, or null.
AG_TSS_POLYGON* ag_tss_split_polygon(AG_TSS_MESH* mesh, AG_TSS_POLYGON* polygon, AG_TSS_EDGE* first,
                                     AG_TSS_EDGE* last);
/// Collapses *edge onto its vertex at end keep (0 start, 1 end): the
/// other vertex merges into it, the edge and its twin go, and polygons
/// left with two edges are removed. With c = 0 without a twin, 1 with one
/// and 3 when the twin's polygon went, the result is c + 1, or c + 3 when
/// the edge's own polygon went (6: both). *edge is cleared.
int ag_tss_edge_collapse(AG_TSS_EDGE** edge, int keep, AG_TSS_MESH* mesh);
/// Puts the loop's edges into chains that meet end to start; the number of
/// chains (0 for no edges), -1 when the loop does not close. *out is the
/// last edge of the walk.
int ag_tss_polygon_order_edges(AG_TSS_POLYGON* polygon, AG_TSS_EDGE** out);
