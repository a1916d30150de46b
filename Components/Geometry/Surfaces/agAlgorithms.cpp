/*
 * Connects the surface library to the kernel: one start-up call stores function pointers in the
 * global service table, and kernel code then reaches the surface routines through that table.
 * Routines whose signature already fits a table entry are stored directly. The others go through
 * small adapters, which drop an unneeded return value or turn the outcome into 0 or -1. The
 * remaining functions are thin public names over other modules, apart from the surface allocator
 * and the control-row evaluation, which do some work of their own.
 */
#include "Components/Geometry/Surfaces/agAlgorithms.h"

#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agSrfFromCurves.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/Projection/agSrfPointUv.h"
#include "Components/Geometry/Projection/agSrfKnotRegular.h"
#include "Components/Geometry/Projection/agTrimServices.h"
#include "Components/Geometry/Surfaces/agFit.h"
#include "Components/Geometry/Surfaces/agFitSurfaces.h"
#include "Components/Geometry/Surfaces/agPointLists.h"
#include "Components/Geometry/Surfaces/agSrfBuild.h"
#include "Components/Geometry/Surfaces/agSrfCut.h"
#include "Components/Geometry/Surfaces/agSrfGeneric.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"
#include "Components/Geometry/Surfaces/agSrfCopy.h"
#include "Components/Geometry/Surfaces/agSrfElevate.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfForms.h"
#include "Components/Geometry/Surfaces/agSrfIso.h"
#include "Components/Geometry/Surfaces/agSrfKnots.h"
#include "Components/Geometry/Surfaces/agSrfOrient.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"
#include "Components/Geometry/Surfaces/agPatchClosest.h"
#include "Components/Geometry/Surfaces/agSlab.h"
#include "Components/Geometry/SurfaceIntersection/agPatchForms.h"
#include "Components/Geometry/Surfaces/agSrfPrivate.h"
#include "Components/Geometry/Surfaces/agSrfStructure.h"
#include "Components/Geometry/IntersectionCurves/agProgress.h"
#include "Components/Geometry/Surfaces/agJoin.h"
#include "Components/Geometry/Projection/agUvImageServices.h"
#include "Components/Geometry/SurfaceIntersection/agXffCompute.h"

using namespace agalg;

namespace {

// The table entry returns nothing, so the result of the search is dropped here; the adapter exists
// only to make the signatures match.
void algFindPatch(double u, double v, AG_SURFACE* srf) {
    (void)ag_srf_find_patch(u, v, srf);
}

AG_SNODE* algSnodeNew(AG_SNODE* unext, AG_SNODE* uprev, AG_SNODE* vnext, AG_SNODE* vprev,
                      double* Pw, double* u, double* v) {
    return ag_snode_new(unext, uprev, vnext, vprev, Pw, u, v);
}

int algSpanEval(double u, double v, int ku, int kv, AG_SURFACE* srf, double** out) {
    return ag_srf_patch_eval(u, v, ku, kv, srf, out);
}

// Success is read from the surface afterwards, not from the conversion call: 0 means that
// srfRational now holds. A surface that is already rational when the call returns therefore also
// counts as success.
int algMakeRational(AG_SURFACE* srf) {
    if (!srfUsable(srf))
        return -1;
    ag_srf_make_rational(srf);
    return srfRational(srf) ? 0 : -1;
}

// A result of 0 says only that the surface was usable and the direction was 0 or 1. What
// ag_srf_insert_knot itself returns is not passed on, so a caller that needs the outcome must look
// at the knots.
int algInsertKnotFull(double t, int degree, AG_SURFACE* srf, int direction, double tol) {
    if (!srfUsable(srf) || (direction != 0 && direction != 1))
        return -1;
    (void)ag_srf_insert_knot(t, degree, srf, direction, tol);
    return 0;
}

void algFreeDirect(AG_SURFACE** srf) {
    (void)ag_srf_free_direct(srf);
}

int algToNonhomogeneous(AG_SURFACE* srf) {
    if (!srfUsable(srf))
        return -1;
    ag_srf_to_nonhomogeneous(srf);
    return 0;
}

void algReparamU(AG_SURFACE* srf, double a, double b) {
    (void)ag_srf_reparam_u(srf, a, b);
}

void algReparamV(AG_SURFACE* srf, double a, double b) {
    (void)ag_srf_reparam_v(srf, a, b);
}

// The update reports nothing here, so the presence of a box afterwards decides between 0 and -1.
int algSetBox(AG_SURFACE* srf) {
    if (!srfUsable(srf))
        return -1;
    ag_srf_box_update(srf);
    return srf->box != nullptr ? 0 : -1;
}

// Whether P lies on a one-patch surface within tol, with its (u, v).
int algBezierPointOn(const double* P, AG_SURFACE* patch, double tol, double* uv, int* failure) {
    // Zeroed first, so that the record never holds indeterminate values, whatever the search fills
    // in.
    AG_PATCH_FOOT res{};
    int status = 0;
    const int found = ag_patch_closest_point(P, patch, tol, &res, &status);
    // Failure and "not on the patch" are separate answers: the return value is 0 for a plain miss
    // as well, and only this flag tells a search that ended with a status from one that found
    // nothing.
    if (failure != nullptr)
        *failure = status != 0 ? 1 : 0;
    // On a miss uv keeps what the caller had in it, so it must not be read unless the result is 1.
    if (found != 0 && uv != nullptr) {
        uv[0] = res.uv[0];
        uv[1] = res.uv[1];
    }
    return found != 0 ? 1 : 0;
}

} // namespace

// Builds the grid with ag_srf_new, then replaces the knot pointers so that nodes share a value
// exactly where they share a column or a row. Writing through one node's u afterwards changes the
// whole column, and writing through its v changes the whole row. All values start at 0, so the
// caller must fill in increasing knots before evaluating. Null means that nothing was kept.
AG_SURFACE* ag_srf_alloc(int dim, int stype, int mu, int mv, int nu, int nv, int ratu, int ratv,
                         int formu, int formv) {
    AG_SURFACE* S = ag_srf_new(dim, stype, mu, mv, nu, nv, ratu, ratv, formu, formv);
    if (S == nullptr)
        return nullptr;
    // Walks the first row. Each node there gets a new u value, and the nodes above it in v take
    // the same pointer, not a copy.
    for (AG_SNODE* c = srfCorner(S); c != nullptr; c = c->unext) {
        if (ag_snode_new_u(c, 0.0) == nullptr) {
            // A half-built grid is released as a whole, so the caller never receives a surface in
            // which only some columns have their own knots.
            algFreeDirect(&S);
            return nullptr;
        }
        for (AG_SNODE* nd = c->vnext; nd != nullptr; nd = nd->vnext)
            nd->u = c->u;
    }
    // The same along the first column for v: one new value per row, shared by the nodes that
    // follow in u.
    for (AG_SNODE* r = srfCorner(S); r != nullptr; r = r->vnext) {
        if (ag_snode_new_v(r, 0.0) == nullptr) {
            algFreeDirect(&S);
            return nullptr;
        }
        for (AG_SNODE* nd = r->unext; nd != nullptr; nd = nd->unext)
            nd->v = r->v;
    }
    return S;
}

AG_SURFACE* ag_srf_patch_alloc(int dim, int stype, int mu, int mv, int ratu, int ratv) {
    return ag_srf_new_bezier_grid(dim, stype, mu, mv, ratu, ratv, 0, 0);
}

AG_SURFACE* ag_srf_from_spline_knots(int dim, AG_SPLINE* U, AG_SPLINE* V) {
    return ag_srf_new_from_splines(dim, U, V);
}

int ag_srf_is_clamped_u(AG_SURFACE* srf) {
    return ag_srf_clamped_u(srf);
}

int ag_srf_is_clamped_v(AG_SURFACE* srf) {
    return ag_srf_clamped_v(srf);
}

int ag_srf_pole_at(AG_SURFACE* srf, double u, double v) {
    return ag_srf_uv_pole_code(srf, u, v);
}

// Gathers the degree + 1 control points of the row into a local buffer and runs de Boor's
// recursion on them. The degree must be 1 to 3, and any refused argument or failed gather gives -1
// before the recursion starts.
int ag_srf_iso_row_blend(const int* counts, AG_SNODE* first, int flags, const double* knots,
                         double t, double* out, int dim) {
    if (counts == nullptr || counts[0] < 1 || counts[0] > 3 || dim < 1)
        return -1;
    // The homogeneous bit wins when both rational bits are set: flags 6 gives -1, flags 2 or 3
    // gives 1, and flags 0 or 1 gives 0. Bit 0 is not part of the kind; it is passed on separately
    // as the direction.
    const int kind = (flags & 4) != 0 ? -1 : ((flags & 2) != 0 ? 1 : 0);
    // Four rows of four numbers, which is why the degree stops at 3: a cubic row already gathers 4
    // nodes. Raising the limit means enlarging this buffer too.
    double work[4 * 4];
    if (ag_snode_row_gather(counts[0], first, 1, kind, flags & 1, work, dim) != 0)
        return -1;
    // The recursion only needs to know whether a weight is present, so both rational kinds
    // collapse to 1 here.
    return ag_row_deboor(t, counts[1], knots, work, counts[0], kind != 0 ? 1 : 0, out, dim);
}

// The service passes an untyped pointer, so the id is compared before the object is used as a
// surface. Null and objects of another class give 0.
static int algAnalyticType(void* srf) {
    auto* S = static_cast<AG_SURFACE*>(srf);
    return S != nullptr && S->id == AG_SURFACE_ID ? ag_srf_analytic_type(S) : 0;
}

void ag_algorithms_register_services() {
    // A reference, so each assignment below lands in the kernel's global table; entries not
    // assigned keep their earlier value.
    AG_SERVICES& s = ag_services;
    s.srf_find_patch = algFindPatch;
    s.srf_patch_alloc = ag_srf_patch_alloc;
    s.srf_alloc = ag_srf_alloc;
    s.srf_from_spline_knots = ag_srf_from_spline_knots;
    s.srf_side_is_pole = ag_srf_side_is_pole;
    s.srf_is_clamped_u = ag_srf_is_clamped_u;
    s.srf_is_clamped_v = ag_srf_is_clamped_v;
    s.srf_iso_u = ag_srf_iso_u;
    s.srf_iso_v = ag_srf_iso_v;
    s.shell_from_face = ag_shell_from_face;
    s.snode_new = algSnodeNew;
    s.srf_span_eval = algSpanEval;
    s.srf_analytic_type = algAnalyticType;
    s.srf_is_bilinear_plane = ag_srf_is_bilinear_plane;
    s.srf_bilinear_point = ag_srf_bilinear_point;
    s.srf_make_rational = algMakeRational;
    s.srf_copy = ag_srf_copy;
    s.srf_free_direct = algFreeDirect;
    s.srf_clamp_u = ag_srf_clamp_u;
    s.srf_clamp_v = ag_srf_clamp_v;
    s.srf_insert_knot_full = algInsertKnotFull;
    s.srf_set_box = algSetBox;
    s.srf_eval = ag_srf_eval;
    s.srf_uv_on_pole = ag_srf_uv_on_pole;
    s.srf_point_frame = ag_srf_point_frame;
    s.srf_point_grid_frame = ag_srf_point_grid_frame;
    s.srf_dir_measure = ag_srf_dir_measure;
    s.sp_grid_new = ag_spa_grid_new;
    s.sp_grid_free = ag_spa_grid_free;
    s.sp_array_new = ag_spa_new;
    s.srf_trim_to_domain = ag_srf_trim_to_domain;
    // The table name and the function name differ here and for plane_fit_domain below, so search
    // for both when tracing a call.
    s.srf_sub_surface = ag_srf_sub_rect;
    s.plane_fit_domain = ag_plane_srf_reparam_rect;
    s.srf_to_homogeneous = ag_srf_to_homogeneous;
    s.srf_to_nonhomogeneous = algToNonhomogeneous;
    s.srf_is_bezier = ag_srf_is_bezier_patch;
    s.srf_patch_bezier = ag_srf_patch_bezier;
    s.srf_swap_uv = ag_srf_swap_uv;
    s.srf_reverse_u = ag_srf_reverse_u;
    s.srf_reverse_v = ag_srf_reverse_v;
    s.srf_reparam_u = algReparamU;
    s.srf_reparam_v = algReparamV;
    s.srf_raise_u_degree = ag_srf_raise_u_degree;
    s.srf_raise_v_degree = ag_srf_raise_v_degree;
    s.srf_normalize_u_knots = ag_srf_normalize_u_knots;
    s.srf_normalize_v_knots = ag_srf_normalize_v_knots;
    s.srf_limit_u_multiplicity = ag_srf_limit_u_multiplicity;
    s.srf_limit_v_multiplicity = ag_srf_limit_v_multiplicity;
    s.srf_project_local = ag_srf_project_local_service;
    s.srf_closest_uv = ag_srf_closest_uv_service;
    s.prtree_free = ag_prtree_free_service;
    s.srf_point_uv = ag_srf_point_uv_service;
    s.bezier_srf_point_on = algBezierPointOn;
    s.spline_fit_points = ag_spline_fit_points_service;
    s.iso_count = ag_get_iso_count;
    s.srf_iso_net_draw = ag_srf_draw_isos;
    s.progress_check = ag_progress_check;
    // These run after the assignments above, so if one of them sets an entry that is also set
    // here, its version is the one that stays.
    ag_trim_register_services();
    ag_join_register_services();
    ag_uv_images_register_services();
    ag_ffx_register_services();
}
