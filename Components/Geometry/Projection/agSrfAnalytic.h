#pragma once

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agRecords.h"
#include "Components/Geometry/Projection/agConicSpan.h"

/// Analytic descriptions of surfaces: a surface whose type says plane,
/// cylinder, cone, sphere, torus or surface of revolution is checked
/// against its control net and described by its closed-form data (centre,
/// axis, radii, frame). The description is cached on the surface under its
/// attribute key (32-37), with a stamp of the type, knots and net (key 39)
/// taken when it was made; each use compares the stamp, so a surface is
/// analysed again once it is transformed, trimmed, extended, refined or
/// its points are moved, and otherwise only once. The cache goes with the
/// attribute list. A net that fails the check is treated as having no
/// analytic type (nothing cached).
/// Threads: one thread at a time; the derivation counter is process-wide.

/// A row (direction 1, along u) or column (2, along v) of a surface's
/// control net as a B-spline over the surface's own points and knots.
struct AG_ROW_SPLINE {
    AG_SPLINE bs;
    AG_CNODE* nodes; ///< consecutive node storage
    int capacity;    ///< nodes the storage holds
    AG_BOX box;
    double boxMin[3];
    double boxMax[3];
};

struct AG_PLANE_DATA {
    AG_SURFACE* srf;
    int direction;
    int parallelogram;
    double origin[3];
    double U[3];
    double V[3];
    double normal[3];
    double gram[4]; ///< U.U, V.V, U.V, (U.V)^2 - (U.U)(V.V)
};

struct AG_CYLINDER_DATA {
    AG_SURFACE* srf;
    int direction;
    int sense;
    int spans;
    double C0[3];
    double C1[3];
    double axis[3];
    double radius;
    double height;
    AG_CONIC_SPAN conics[5];
};

struct AG_CONE_DATA {
    AG_SURFACE* srf;
    int direction;
    int sense;
    int spans;
    double C0[3]; ///< small end
    double C1[3]; ///< large end
    double axis[3];
    double r0;
    double r1;
    double height;
    AG_CONIC_SPAN conics[5];
};

struct AG_SPHERE_DATA {
    AG_SURFACE* srf;
    int direction;
    int sense;
    int spans1;
    int spans2;
    double centre[3];
    double axis[3];
    double ref[3];
    double centre1[3];
    double centre2[3];
    double radius;
    double radius1;
    double radius2;
    AG_CONIC_SPAN conics1[5];
    AG_CONIC_SPAN conics2[5];
};

struct AG_TORUS_DATA {
    AG_SURFACE* srf;
    int direction;
    int sense;
    int spans1;
    int spans2;
    double centre[3];
    double axis[3];
    double major;
    double minor;
    double ref[3];
    double centre1[3];
    double centre2[3];
    double radius1;
    double radius2;
    AG_CONIC_SPAN conics1[5];
    AG_CONIC_SPAN conics2[5];
};

struct AG_SRF_REV_DATA {
    AG_REVOLUTION_CACHE owned; ///< node storage of the two row splines
    AG_SURFACE* srf;
    int direction;
    int unset;
    int spans;
    double centre[3];
    double axis[3];
    double ref[3];
    double radius;
    AG_ROW_SPLINE urow;
    AG_ROW_SPLINE vrow;
    AG_CONIC_SPAN conics[5];
};

struct AG_SRF_ANALYTIC {
    int type;
    union {
        AG_PLANE_DATA plane;
        AG_CYLINDER_DATA cylinder;
        AG_CONE_DATA cone;
        AG_SPHERE_DATA sphere;
        AG_TORUS_DATA torus;
        AG_SRF_REV_DATA rev;
    };
};

/// Analysis runs so far (derivations attempted), for callers that check
/// the cache.
extern long ag_srf_analytic_runs;

/// While one lives on a thread, each surface's description (or the want of
/// one) is checked against the surface's net once and taken as checked by
/// the later reads on that thread: for work that reads the same surfaces
/// many times and changes none of them (a curve/surface intersection reads
/// its surface's description for every span and point). A description
/// dropped inside the scope (its attribute freed) is still seen. Scopes
/// nest; the checks are forgotten when the outermost ends.
class AG_SRF_ANALYTIC_SCOPE {
public:
    AG_SRF_ANALYTIC_SCOPE();
    ~AG_SRF_ANALYTIC_SCOPE();
    AG_SRF_ANALYTIC_SCOPE(const AG_SRF_ANALYTIC_SCOPE&) = delete;
    AG_SRF_ANALYTIC_SCOPE& operator=(const AG_SRF_ANALYTIC_SCOPE&) = delete;
};

/// 1/21 plane, 2 cylinder, 3 cone, 4 sphere, 5 torus, 6 revolution when
/// the net passes (0 when it does not, or for a custom evaluator); other
/// surface types unchanged.
int ag_srf_analytic_type(AG_SURFACE* srf);
/// The cached record (derived on first use), or null; *status is 0.
void* ag_srf_analytic_data(AG_SURFACE* srf, int* status);
/// Derives without caching into out: 1, or 0 on failure. The caller owns
/// the result (for type 6 the two node blocks in out->rev.owned).
int ag_srf_analytic_derive(AG_SURFACE* srf, AG_SRF_ANALYTIC* out);
/// Releases what a derived record owns (the node blocks of type 6).
void ag_srf_analytic_release(AG_SRF_ANALYTIC* rec);

int ag_plane_data_derive(AG_SURFACE* srf, AG_PLANE_DATA* rec);
int ag_cylinder_data_derive(AG_SURFACE* srf, AG_CYLINDER_DATA* rec);
int ag_cone_data_derive(AG_SURFACE* srf, AG_CONE_DATA* rec);
int ag_sphere_data_derive(AG_SURFACE* srf, AG_SPHERE_DATA* rec);
int ag_torus_data_derive(AG_SURFACE* srf, AG_TORUS_DATA* rec);
int ag_srf_rev_data_derive(AG_SURFACE* srf, AG_SRF_REV_DATA* rec);

/// Fills row from the start of the row (direction 1) or column (2) through
/// node; its nodes go into row->nodes (row->capacity of them). Leaves
/// row->bs.node0 null when the storage is too small or the row unusable.
void ag_srf_row_spline(int direction, AG_SURFACE* srf, AG_SNODE* node, AG_ROW_SPLINE* row);
/// Classifies every span into the slots: the span count, or 0 for more
/// than four spans.
int ag_spline_span_conics(AG_CONIC_SPAN* slots, AG_SPLINE* bs);
/// Control points of the u-row (1) or v-column (2) through node0.
int ag_srf_row_count(AG_SURFACE* srf, int direction);
double ag_box_max_extent(int n, const double* min, const double* max);
