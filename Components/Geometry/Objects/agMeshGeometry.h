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
