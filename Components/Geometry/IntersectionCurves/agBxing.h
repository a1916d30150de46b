#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Rings of boundary crossing records: where a curve lying on a face meets
/// (or runs along) one of the face's trimming edges, kept in a circular,
/// doubly linked ring sorted by the parameter tp of the curve in the face's
/// parameter plane. The sorted inserts and merges drop duplicates within a
/// parameter tolerance (the record nearer the edge in (u, v) wins) and keep
/// overlap stretches (a record with to 0 followed by one with from 0) whole.
/// Missing parameters are 99999; missing points are zero vectors.
/// Gap statuses (to: after the record, from: before it): 1 inside, -1
/// outside, 0 along the boundary, 5 the curve ends here, -4 / 4 at the
/// start / end of the trimming edge, -6 / 6 both; the markers at the
/// curve's own ends use -3, -2 (from) and 3, 2 (to).
/// Records are allocated and freed through the library's hooks; a ring
/// owns its records. Threads: one thread at a time.

constexpr double AG_BXING_MISSING = 99999.0;

struct AG_BXING {
    AG_BXING* next;
    AG_BXING* prev;
    AG_FACE* face;
    AG_TEDGE* tedge; ///< null for the markers at the curve's own ends
    double t3;
    double P3[3];
    double tp; ///< the ring's sort key
    double uvp[2];
    double te;
    double Pe[3];
    double tpe;
    double uvpe[2];
    double ttw;
    double uvtw[2];
    double d3;
    double d2;
    int to;
    int from;
    int origin; ///< 1 found between the parameter-space curves (and markers), 0 in 3-D
};

/// Appends a new record at the end of *ring (an empty ring gets it as head)
/// and returns it; null points are stored as zero vectors.
AG_BXING* ag_bxing_new(AG_BXING** ring, AG_FACE* face, AG_TEDGE* tedge, double t3,
                       const double* P3, double tp, const double* uvp, double te,
                       const double* Pe, double tpe, const double* uvpe, double ttw,
                       const double* uvtw, double d3, double d2, int from, int to, int origin);
void ag_bxing_ring_free(AG_BXING** ring);
/// A copy of the record appended to the ring headed by head (or alone when
/// head is null); null for a null record.
AG_BXING* ag_bxing_copy(const AG_BXING* rec, AG_BXING* head);
AG_BXING* ag_bxing_ring_copy(const AG_BXING* head);
/// Appends ring after the last record of *target (an empty target takes it).
void ag_ring_splice(AG_BXING* ring, AG_BXING** target);
/// The parameter step along the (u, v) curve at t matching the 3-D distance
/// d on the surface: d / speed, at most 100.
double ag_pcurve_param_tol(double t, double d, AG_CURVE* pcurve, AG_SURFACE* srf);
/// Merges the single record *rec into the sorted *ring within x; *rec is
/// cleared (the record is either linked in or freed).
void ag_bxing_ring_insert(AG_BXING** rec, AG_BXING** ring, double x);
/// Merges the overlap pair *pair (first to 0, second from 0) into *ring
/// with tolerances a at its start and b at its end; *pair is cleared.
void ag_bxing_ring_merge_pair(AG_BXING** pair, AG_BXING** ring, double a, double b);
/// Merges every record of *source into *target (tolerances converted from
/// the 3-D tolerance at each record); *source is cleared.
void ag_bxing_rings_merge(AG_BXING** source, AG_BXING** target, AG_CURVE* pcurve,
                          AG_SURFACE* srf, double tol);
