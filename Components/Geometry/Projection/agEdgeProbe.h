#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// The nearest point of one trimming edge to a point of its face, with the
/// edge's direction there and a signed distance that is positive on the
/// face's side of the edge. The direction comes from the most exact form
/// of the edge: its 3-D curve, its own or its twin's parameter curve, or
/// the crossing of the two faces' tangent planes.
/// Threads: one thread at a time (evaluation moves current nodes).

/// Caller fills te, u, v and tol; the probe fills the rest.
struct AG_EDGE_PROBE {
    AG_TEDGE* te;
    double u;
    double v;
    double tol;
    AG_FACE* face;
    AG_SURFACE* srf;
    double S[3];
    int found;
    double t;  ///< on the 3-D curve
    double tt; ///< on the edge's own parameter curve
    double tw; ///< on the twin's parameter curve (twin-based paths)
    double C[3];
    double T[3]; ///< unit tangent along the 3-D curve
    double dist;
    int end; ///< -1 at the edge's start, 1 at its end (its own sense), 0 between
};

/// Fills the record. *status 0; 1 an exactness kind outside 1..6; 3 a
/// zero tangent; 4 an evaluation failed. found stays 0 on any failure and
/// when the point lies beyond the edge's reach.
void ag_edge_probe(AG_EDGE_PROBE* probe, int* status);
