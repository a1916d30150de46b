#include "Components/Geometry/IntersectionCurves/agArcReqUv.h"

void ag_arc_req_uv_split(const AG_XARC_REQ* whole, AG_XARC_REQ* first, AG_XARC_REQ* second) {
    // The arc module's split leaves the kinds and the halves' mid slots alone.
    ag_xarc_req_split(second, first, whole);
}

void ag_arc_req_uv_bind_mid(double* Pm, double* Tm, double* uvmA, double* duvmA, double* uvmB,
                            double* duvmB, double* tm, AG_XARC_REQ* req) {
    ag_xarc_req_aim_mid(Pm, Tm, uvmA, duvmA, uvmB, duvmB, tm, req);
}
