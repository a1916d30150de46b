#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Sewing of the free trimming edges of two faces: for every pair of free
/// edges (no twin, own 3-D edge) whose boxes come close, the stretches
/// along which they coincide are found from where each edge's ends lie on
/// the other, both edges are split at those places, matching pieces become
/// twins (the one with the smaller edge tolerance keeps the 3-D curve) and
/// the vertices at the piece ends are merged.
/// Threads: one thread at a time.

using AG_SEW_DECIDE_HOOK = int (*)(int* status, AG_TEDGE* a, AG_TEDGE* b, int flipA, int flipB,
                                   int mode, int* counts, int* match, double dev);
using AG_SEW_REPORT_HOOK = void (*)(int* status, AG_TEDGE* a, AG_TEDGE* b, int flipA, int flipB,
                                    int mode, double dev, int count);
using AG_SEW_SPLIT_HOOK = void (*)(int* status, AG_TEDGE* e);

/// The number of twin pairs made (or, with countOnly, of matching pieces
/// found); 0 for null or equal faces or faces without a usable boundary.
int ag_face_sew_free_tedges(AG_FACE* A, AG_FACE* B, double tol, double tol2, int mode, int samples,
                            int countOnly, double* maxDev, AG_SEW_DECIDE_HOOK hook,
                            AG_SEW_REPORT_HOOK report, AG_SEW_SPLIT_HOOK split, int* status);
int ag_tedge_sew_pair(double tol, double tol2, int mode, int samples, AG_SURFACE* SA,
                      AG_SURFACE* SB, int countOnly, double* dev, AG_SEW_DECIDE_HOOK hook,
                      AG_SEW_REPORT_HOOK report, AG_SEW_SPLIT_HOOK split, int* status,
                      AG_TEDGE* edgeB, AG_TEDGE* edgeA);
/// Break parameters (3-D and parameter-curve) of each edge, at most 4, and
/// the matches of their intervals (index + 1 of the other's, or 0). The
/// number of matched interval pairs.
struct AG_SEW_MATCH {
    int count[2];
    double breaks3[2][4];
    double breaks2[2][4];
    int match[2][3];
};
int ag_tedge_overlap_find(AG_TEDGE* A, AG_TEDGE* B, AG_SEW_MATCH* m, double tol, double tol2,
                          int mode, int samples, AG_SURFACE* SA, AG_SURFACE* SB, double* dev,
                          AG_SEW_DECIDE_HOOK hook, AG_SEW_REPORT_HOOK report, int* status);
