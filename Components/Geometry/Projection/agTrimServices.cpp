/*
 * Passes trimming requests on to the routines that carry them out, with the arguments unchanged
 * except that the iso-line entries take a face and hand on its ob. ag_trim_register_services
 * writes the addresses of these adapters, and of some target routines directly, into the global
 * ag_services table, so code that calls through the table depends on that run having come first.
 * ag_boundary_twin_count and ag_tedge_make_mono are not assigned there and are reached by name.
 */
#include "Components/Geometry/Projection/agTrimServices.h"

#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Projection/agBoundaryRings.h"
#include "Components/Geometry/Projection/agFacePoint.h"
#include "Components/Geometry/Projection/agMonoPedges.h"
#include "Components/Geometry/Projection/agUvParity.h"
#include "Components/Geometry/Surfaces/agEdgeContinuity.h"
#include "Components/Geometry/Surfaces/agShellOrient.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"

AG_BOUNDARY* ag_srf_domain_boundary(AG_SURFACE* srf, int withEdges) {
    return ag_srf_rect_boundary(srf, withEdges);
}

void ag_face_normalize_edges(AG_FACE* face, int* status) {
    ag_face_normalise_edges(face, status);
}

int ag_face_is_whole_srf(AG_FACE* face) {
    return ag_face_is_untrimmed(face);
}

int ag_boundary_twin_count(AG_BOUNDARY* b, int* other) {
    return ag_boundary_count_twins(b, other);
}

void ag_face_iso_u_crossings(double t, AG_FACE* face, AG_CP_LIST** crossings, AG_CP_LIST** overlaps,
                             int* status) {
    // Cleared before the null test, so a null face ends with status 0 and both output lists
    // untouched.
    if (status != nullptr)
        *status = 0;
    if (face == nullptr)
        return;
    (void)ag_face_cross_u(t, face->ob, crossings, overlaps, status);
}

void ag_face_iso_v_crossings(double t, AG_FACE* face, AG_CP_LIST** crossings, AG_CP_LIST** overlaps,
                             int* status) {
    if (status != nullptr)
        *status = 0;
    // As for u, a null face is no error: only the zero status is written.
    if (face == nullptr)
        return;
    (void)ag_face_cross_v(t, face->ob, crossings, overlaps, status);
}

void ag_tedge_make_mono(AG_TEDGE* first, AG_TEDGE* last, AG_SURFACE* srf, int* status) {
    ag_te_pedges_mono(first, last, srf, status);
}

void ag_trim_register_services() {
    AG_SERVICES& s = ag_services;
    s.srf_domain_boundary = ag_srf_domain_boundary;
    s.face_normalize_edges = ag_face_normalize_edges;
    s.face_is_whole_srf = ag_face_is_whole_srf;
    s.face_reset_gcon = ag_face_reset_gcon;
    s.boundary_inside = ag_boundary_inside;
    s.face_iso_u_crossings = ag_face_iso_u_crossings;
    s.face_iso_v_crossings = ag_face_iso_v_crossings;
    s.tedge_iso_side = ag_tedge_iso_side;
    ag_edge_continuity_register_services();
    s.face_classify_uv = ag_face_classify_uv_service;
    ag_shell_orient_register_services();
}
