#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Vertex merging of trimming edges: after edges have been split and linked
/// as twins, the ends meeting at one vertex may lie slightly apart. The fan
/// of edge ends around the vertex is walked through the twin links, one
/// vertex point is formed from the ends weighted by the edges' tolerances,
/// every 3-D edge end is moved exactly onto it and the tolerances are
/// raised where the parameter curves no longer reach the moved ends.
/// A fan holds at most 64 ends; a larger or inconsistent fan is refused
/// before anything changes.
/// Threads: one thread at a time.

/// The nearest following (preceding) edge of the boundary ring with a twin
/// or its own 3-D edge; null when there is none.
AG_TEDGE* ag_tedge_next_linked(AG_TEDGE* e);
AG_TEDGE* ag_tedge_prev_linked(AG_TEDGE* e);
/// Merges the vertex at the start of e (where <= 0) or at its end (where >
/// 0). The number of ends in the fan, or -1 (nothing changed) when the fan
/// is inconsistent, has more than 64 ends or fewer than two, or an
/// evaluation fails.
int ag_tedge_vertex_heal(AG_TEDGE* e, int where);
