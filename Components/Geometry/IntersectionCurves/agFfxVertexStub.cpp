// Stand-ins for the coinciding-face and singular-edge vertex builders
// until they land: they build nothing and report nothing.
#include "Components/Geometry/Projection/agFfxEdgeOnFace.h"

int ag_ffx_edge_on_face_vertex(AG_TEDGE*, AG_EDGE_HIT*, AG_TEDGE*, AG_EDGE_HIT*, AG_HIT_GROUPS*,
                               int*, AG_FFX_VERTEX_GROUP**, int*) {
    return 0;
}

int ag_ffx_edge_on_face_vertex_pair(AG_TEDGE*, AG_EDGE_HIT*, AG_TEDGE*, AG_EDGE_HIT*,
                                    AG_HIT_GROUPS*, AG_TEDGE*, AG_EDGE_HIT*, AG_TEDGE*,
                                    AG_EDGE_HIT*, int*, AG_FFX_VERTEX_GROUP**, int*) {
    return 0;
}

int ag_ffx_singular_edge_vertices(AG_HIT_GROUP*, int, AG_HIT_GROUPS*, int*, AG_FFX_VERTEX_GROUP**,
                                  int*) {
    return 0;
}
