#include "Components/Geometry/SurfaceIntersection/agXssGeneral.h"

// Stand-in for the curve construction until it joins the library: it
// builds no curve segment, so a run reports its curves through the point
// segments only.
int ag_xss_psegs_to_csegs(AG_SSX_WORK*, AG_XSS_HEADER*, int, int*) {
    return 0;
}
