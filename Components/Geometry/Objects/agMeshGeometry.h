#pragma once

#include "Components/Geometry/Objects/agMesh.h"

/// The geometric side of the polygon mesh: vertices that lie on curves,
/// surfaces, faces or trimming edges of the library and carry their
/// parameters there, and the coordinates of vertices, edges and faces.
/// Threads: one thread at a time.

/// A vertex at the point of a one-parameter object at t (for a trimming
/// edge also its parameter-space parameter); null when the object cannot
/// be evaluated there.
AG_MESHVERTEX* ag_meshvertex_on_curve(void* object, double t);
/// A vertex at the point of a two-parameter object at (u, v).
AG_MESHVERTEX* ag_meshvertex_on_surface(void* object, double u, double v);
/// The object and parameters of a vertex on an object; -1 for a free one.
int ag_meshvertex_object(AG_MESHVERTEX* v, void** object, double* param);
/// Puts a vertex in the long form on another object without evaluating.
int ag_meshvertex_set_object(void* object, const double* param, AG_MESHVERTEX* v);
/// Sets the coordinates (zeros for null); on a vertex that lies on an
/// object it also sets `flag`, marking coordinates set apart from it.
int ag_meshvertex_set_coords(const double* coords, AG_MESHVERTEX* v);
int ag_meshvertex_coords(const AG_MESHVERTEX* v, double* out);

/// The coordinates of an edge's two vertices; -1 for a null edge or a
/// missing vertex.
int ag_meshedge_set_coords(const double* P, const double* Q, AG_MESHEDGE* e);
int ag_meshedge_coords(AG_MESHEDGE* e, double* P, double* Q);
/// The objects and parameters of both vertices; -1 when either is free.
int ag_meshedge_params(AG_MESHEDGE* e, void** object0, double* param0, void** object1,
                       double* param1);
/// The end tangents: stored ones under their bits, else a third of the
/// chord, both pointing into the edge.
int ag_meshedge_tangents(AG_MESHEDGE* e, double* T0, double* T1);
/// The point in the middle of an edge on the geometry it runs along: 0 the
/// chord midpoint (no object asked for, or a free end), 1 on a
/// one-parameter object at param[0], 2 on a two-parameter object at
/// (param[0], param[1]); -1 when the ends do not share an object or it
/// cannot be evaluated.
int ag_meshedge_midpoint(AG_MESHEDGE* e, double* point, void** object, double* param);

/// The coordinates of the corners C, A, B.
int ag_meshface_set_coords(const double* PC, const double* PA, const double* PB, AG_MESHFACE* f);
int ag_meshface_coords(AG_MESHFACE* f, double* PC, double* PA, double* PB);
/// The normals at the corners from the edge tangents that leave and reach
/// each corner (any output may be null).
int ag_meshface_normals(AG_MESHFACE* f, double* NC, double* NA, double* NB);
/// The surface the corners lie on and their (u, v) in the order C, A, B;
/// flip is set when the corners lie on a face whose normal is flipped.
/// -8 without corners, -1 - i / -4 - i when corner i has no object or its
/// trimming edge cannot be evaluated, -7 when the corners lie on different
/// objects, -1 when no surface results, else 0.
int ag_meshface_params(AG_MESHFACE* f, void** surface, int* flip, double* uvC, double* uvA,
                       double* uvB);
/// 0 counter-clockwise, 1 clockwise, 2 collinear in the surface's (u, v)
/// plane (reversed on a flipped face); the negative results of
/// ag_meshface_params are passed on.
int ag_meshface_orientation(AG_MESHFACE* f);
/// Moves every vertex that lies on an object to its parameter-space
/// position.
int ag_mesh_vertices_to_params(AG_MESH* mesh);
