#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Where the projection h(t) = C(t) . d of a B-spline on a direction stops
/// rising or falling: its interior extremes, the ends of flat stretches and
/// the ends of the curve, each with a code for how h behaves just before
/// and just after. The arc fitter inserts a knot at each such parameter so
/// that every span is monotone in x and in y.
///
/// Codes: 1 rising, -1 falling (from the control polygon); 2 rising, -2
/// falling (from the exact analysis of a span, also where a span's first or
/// last polygon legs are flat); 0 flat (within the point tolerance); 3
/// start (code before) or end (code after) of an open curve; -3 the seam of
/// a closed curve; -4 the end of a stretch whose next span is not known
/// yet (never left in a finished result).
///
/// The result is a chain of records in ascending parameter order (null
/// ends) for an open curve and a closed ring for a closed one; the records
/// come from the library's allocation hooks and are freed with
/// `ag_turn_list_free`. The spline is read only: the routine works on a
/// one-dimensional projected copy of its control data.
/// Spans are analysed in fixed storage for degrees up to
/// AG_TURN_MAX_DEGREE; a spline of higher degree is refused (err 1, no
/// record). Threads: one thread at a time.

constexpr int AG_TURN_MAX_DEGREE = 32;

struct AG_TURN {
    AG_TURN* next;
    AG_TURN* prev;
    AG_SPLINE* spline;
    int code_before;
    int code_after;
    AG_CNODE* node; ///< node of the span at which the record was made
    double t;
};

/// ring receives the first record (null when none); err 0, or 1 when a
/// span could not be copied or the spline is unusable (ring null).
void ag_spline_turning_params(const double* d, AG_SPLINE* bs, AG_TURN** ring, int* err);
/// The degree-1 case, from the control polygon.
void ag_spline_turns_linear(const double* d, AG_SPLINE* bs, AG_TURN** ring);
/// One Bezier span (dimension 1, plain or weighted) on [ta, tb]: its
/// turning parameters with their codes, the span's ends first and last.
/// params, before and after hold at least 2 AG_TURN_MAX_DEGREE + 2 entries.
/// count is -1 for a span that cannot be analysed (degree above the
/// maximum, or not one dimension).
void ag_span_turn_params(AG_SPLINE* span, double* params, int* before, int* after, int* count);
/// Coordinate index of the span's m + 1 control points from node0 into out;
/// count m (-1 for a null spline).
void ag_spline_coord_column(AG_SPLINE* bs, int index, double* out, int* count);

AG_TURN* ag_turn_new(AG_SPLINE* bs, int before, int after, AG_CNODE* node, double t,
                     AG_TURN* prevRec, AG_TURN* nextRec, AG_TURN** head);
/// Frees *last and makes its predecessor the last (its next cleared), or
/// empties the list (*head null).
void ag_turn_pop(AG_TURN** head, AG_TURN** last);
void ag_turn_list_free(AG_TURN** ring);
