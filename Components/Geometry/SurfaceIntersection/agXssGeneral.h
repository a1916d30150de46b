#pragma once

#include "Components/Geometry/Kernel/agXss.h"
#include "Components/Geometry/Objects/agObjectRecords.h"

/// The general surface/surface intersection engine, which the entry
/// (agXssEntry.h) runs for every pair that neither the analytic cases nor
/// the coplanar case take. One call is one run: the working record and the
/// segment header are filled, the phases run in a fixed order (bispan
/// trees, leaf edges against the other surface, common normal points,
/// seeding, leaf pairs with the closing passes, curve construction,
/// reference points on boundaries), the curves and isolated points are
/// stored into the request, and everything the run built is released, on
/// a status too. A status (-1 for an interrupt in a phase, 5875 in the
/// leaf pair solver, or a callee's) ends the run with the request as it
/// was. The point-id counter starts at 1, so the first id handed out is 2.
/// Threads: one thread at a time; the library's tolerances and hooks must
/// not change during a run.
void ag_xss_general(AG_XSS_3D_HEADER* header, double eps, int reserved, int refine, int* status);

/// The curve construction's entry: every point segment of the header
/// becomes a curve segment (3-D curve through its points within the
/// header's fitting tolerance). Answers the number made; a status ends it.
int ag_xss_psegs_to_csegs(AG_SSX_WORK* work, AG_XSS_HEADER* header, int check, int* status);
