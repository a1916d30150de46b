#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// The generic join: two geometry objects (or the members of a list) made
/// into one where they connect. Curve-like objects (B-splines, curves,
/// trimming edges, boundaries) are joined end to end into a new curve; a
/// face (or a surface, over its whole domain) is sewn into a shell; two
/// shells are sewn along their open edges. The join tolerance is the second
/// set's fine distance tolerance (ag_tol2_fine).
///
/// Every result is validated by the object check while joined-object
/// checking is on (the process-wide conversion check of agChecks.h, on from
/// the start); a result that fails it is freed and -99 is returned.
///
/// Common result codes: 0 success; -1 null result address; -2 a null
/// object; -99 the result failed the check. Inputs of the pairwise joins are
/// never changed: they are converted into new objects first, and everything
/// a failed join made is freed. Threads: one thread at a time.

/// By the classes of a and b: curve-like pair -> ag_join_curves; two
/// surfaces -> ag_join_surfaces (-5); a face with a surface, or a surface or
/// face with a face or shell -> ag_join_face; a shell with a surface, face
/// or shell -> ag_join_shells; any other pair -3.
int ag_join_objects(void* a, void* b, void** out);
/// -3 when a is b; -4 (-5) when a (b) cannot be made a curve; -6 when
/// either curve is closed or no pair of ends meets. The second curve is
/// reversed (or the first, or both) so that the ends meet, then appended;
/// the result is marked closed when both pairs of ends meet.
int ag_join_curves(void* a, void* b, void** out);
/// -3 when a is not a surface, -4 when b is not one, -5 otherwise: two
/// surfaces are never joined.
int ag_join_surfaces(void* a, void* b, void** out);
/// a made a new face (-3 on failure), b a new shell (-4); the face sewn into
/// the shell as it is or reversed (-5 when neither pairs an edge).
int ag_join_face(void* a, void* b, void** out);
/// Both made new shells (-3, -4); b sewn into a as it is or reversed (-5
/// when neither pairs an edge).
int ag_join_shells(void* a, void* b, void** out);

/// Joins the members of a list pairwise until no pair joins. An AG_LIST is
/// joined in place; an AG_CRVS_LIST is replaced by a new AG_LIST (its
/// members copied) when anything is returned. -1 null address or object, -2
/// another class (or a list that holds itself), -3 fewer than two members,
/// -4 no member left; 0 one member left: *obj is that member, the list is
/// freed; 1 several left: *obj is the list. A list of members that never
/// join comes back unchanged with 1.
int ag_join_list(void** obj);

/// Turns joined-object checking off for the rest of the process.
void ag_join_check_disable();
/// 1 while joined-object checking is on.
int ag_join_check_enabled();

/// Fills the kernel's list-join entry (the conversions join lists through
/// it).
void ag_join_register_services();
