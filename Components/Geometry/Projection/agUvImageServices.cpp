/*
 * Connects the projection and image routines to the kernel's service table, where a surface's cell
 * grid travels as an untyped state pointer. A caller makes the state for one surface, passes it to
 * any number of spline projections or edge fits on that surface, and then releases it.
 * ag_uv_images_register_services writes the five entries into the global ag_services.
 */
#include "Components/Geometry/Projection/agUvImageServices.h"

#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Projection/agMonoPedges.h"
#include "Components/Geometry/Projection/agSplineToUv.h"
#include "Components/Geometry/Projection/agUvCurveImage.h"

void* ag_srf_proj_state_new(AG_SURFACE* srf) {
    return ag_srf_cell_grid_new(srf);
}

void ag_srf_proj_state_release(void* state, int mode) {
    // Only this local pointer is passed by address, so the caller's own copy is not reset.
    auto* grid = static_cast<AG_SRF_CELL*>(state);
    ag_srf_cell_grid_free(mode, &grid);
}

AG_SPLINE* ag_spline_project_to_srf(AG_SPLINE* bs, AG_SURFACE* srf, void* state, double etol,
                                    double ptol, int* flag, int* status) {
    int localFlag = 0, localStatus = 0;
    if (flag == nullptr)
        flag = &localFlag;
    if (status == nullptr)
        status = &localStatus;
    *flag = -1;
    auto* grid = static_cast<AG_SRF_CELL*>(state);
    // The grid must have been built for this very surface; otherwise the result is null with *flag
    // at -1.
    if (bs == nullptr || srf == nullptr || grid == nullptr || grid->srf != srf)
        return nullptr;
    AG_SPLINE* out = ag_spline_to_uv_walk(bs, srf, grid, etol, ptol, flag, status);
    // The rings belong to this spline; the patch copies serve the next one.
    ag_srf_cell_grid_free(1, &grid);
    // Keeps the rule that a flag of 0 or more comes with a spline.
    if (out == nullptr && *flag >= 0)
        *flag = -1;
    return out;
}

AG_CURVE* ag_curve_map_to_srf(AG_SURFACE* srf, AG_CURVE* pcurve, double tol, int* flag) {
    int st = 0;
    AG_CURVE* out = ag_uv_curve_to_srf(srf, pcurve, tol, &st);
    // Only status 1 is reported; an image that is not closed (2) leaves the flag at 0.
    if (flag != nullptr)
        *flag = st == 1 ? 1 : 0;
    return out;
}

void ag_tedges_fit_surface(AG_TEDGE* first, AG_TEDGE* last, void* state, int* status) {
    auto* grid = static_cast<AG_SRF_CELL*>(state);
    if (first == nullptr || last == nullptr || grid == nullptr || grid->srf == nullptr) {
        ag_status(6156, 1, 904, 2, status);
        // Makes sure the caller sees a failure even if ag_status left the status at 0.
        if (status != nullptr && *status == 0)
            *status = 6156;
        return;
    }
    // Joining comes before the monotone step, which is skipped when the join answers -2.
    if (ag_te_pedges_join(first, last, grid->srf, 0) == -2) {
        ag_status(6156, 2, 904, 2, status);
        if (status != nullptr && *status == 0)
            *status = 6156;
        return;
    }
    ag_te_pedges_mono(first, last, grid->srf, status);
}

void ag_uv_images_register_services() {
    AG_SERVICES& s = ag_services;
    s.srf_proj_state_new = ag_srf_proj_state_new;
    s.srf_proj_state_release = ag_srf_proj_state_release;
    s.spline_project_to_srf = ag_spline_project_to_srf;
    s.curve_map_to_srf = ag_curve_map_to_srf;
    s.tedges_fit_surface = ag_tedges_fit_surface;
}
