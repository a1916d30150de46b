#pragma once

#include "Components/Geometry/Kernel/agXss.h"

/// Diagnostic dumps of the surface/surface engine's working data: the
/// result header with its point segments (and the unfinished ones), the
/// working record with its span pairs and their point, common-normal and
/// inactive rings, the leaves of both bispan trees with their edge
/// contacts, and the vertex/edge cache with a memory summary. Everything is
/// printed through the library's print hook, so a caller (or a test) can
/// capture it. A label argument is printed as given; the dumps of a ring
/// label each element with its 1-based position.
/// Nothing here changes the data it prints.
/// Threads: one thread at a time (the print hook is process-wide).

/// "label: " then each value as " %.15g" on its own line, then a blank line.
void ag_ssx_dump_values(const char* label, const double* values, int n);
/// One value as "%.15g".
void ag_ssx_dump_value(double value);
void ag_ssx_dump_point(const AG_SSX_POINT* point, const char* label);
/// A point segment (numbered) with its points.
void ag_ssx_dump_pseg(const AG_PSEG* pseg, int number);
/// A point against a curve of dimension 3.
void ag_ssx_dump_poncrv(const AG_POINT_ON_CURVE* p);
void ag_ssx_dump_ccxd_ring(const AG_CCXD* ring);
void ag_ssx_dump_cnorm(const AG_CNORM* cnorm, const char* label);
void ag_ssx_dump_inactive(const AG_INACTIVE_PT* point, const char* label);
/// The result header with every point segment.
void ag_ssx_dump_segments(const AG_XSS_HEADER* header, const char* label);
/// The point segments whose ends neither share a vertex nor are a start
/// and an end of the curve, and those with a missing end.
void ag_ssx_dump_unfinished(const AG_XSS_HEADER* header);
void ag_ssx_dump_point_ring(const AG_SSX_POINT* ring);
void ag_ssx_dump_ponsrf(const AG_POINT_ON_SURFACE* p);
void ag_ssx_dump_cnorm_ring(const AG_CNORM* ring);
void ag_ssx_dump_inactive_ring(const AG_INACTIVE_PT* ring);
/// The vertex/edge cache; without verbose only the memory summary.
void ag_ssx_dump_ve(const AG_VE_DATA* ve, int verbose);
void ag_ssx_dump_spab(const AG_SSX_SPAB* pair, const char* label);
void ag_ssx_dump_spana(const AG_SSX_SPANA* node, const char* label);
/// The working record: undistributed points, the special-case common
/// normals and every span-A record.
void ag_ssx_dump_data(const AG_SSX_WORK* work, const char* label);
/// The leaves of tree A and of tree B with their pairs and the edge
/// contacts of each pair.
void ag_ssx_dump_leaves(const AG_SSX_WORK* work);
