#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Where a surface that passes through the collapsed side (pole) of
/// another surface S leaves that pole. The whole side maps to one 3-D
/// point; each coordinate along it stands for the direction in which S
/// leaves the pole there (the derivative across the side). The
/// intersection of S with the other surface F leaves the pole at the
/// coordinates whose direction lies in F's tangent plane: those are the
/// entries. Sides: 0 v = v first, 1 u = u last, 2 v = v last, 3 u = u
/// first (the natural boundary's order); sides 0 and 1 run towards larger
/// coordinates, sides 2 and 3 towards smaller ones.
/// Threads: one thread at a time.

/// One place where the intersection leaves the pole.
struct AG_POLE_X {
    AG_POLE_X* next;
    AG_POLE_X* prev;
    double c;      ///< coordinate along the side (u for sides 0 and 2, v for 1 and 3)
    double uvS[2]; ///< (u, v) on S
    double uvF[2]; ///< (u, v) on F (the given point)
    double dir[2]; ///< unit direction of the intersection in S's parameter plane
    int order;     ///< contact order: 1 transversal, 2 F touching the directions there
    int before;    ///< side of F (1 along its surface normal, -1 against) that S
    int after;     ///< leaves towards just before and after c, in the side's running order
    int mark;      ///< 1 transversal; callers may set 2
    /// Filled when the entry becomes a hit's source (zero otherwise; at
    /// once for a branch of a double root, whose direction in S's
    /// parameter plane runs along the side, where S does not move): the
    /// unit 3-D direction in which the intersection leaves the pole, its
    /// image in F's parameter plane, and its sense (+1 when the
    /// intersection oriented by F's normal x S's normal runs along T, -1
    /// against it, 0 unknown).
    double T[3];
    double dirF[2];
    int sense;
};

/// The entries of S's side with F, whose point (u, v) lies at the pole,
/// as a ring in the side's running order (null when none). *status 1 when
/// F's normal or S's derivatives cannot be had there, 2 for a bad side.
/// A simple root is one transversal entry (order 1, mark 1). Where F's
/// tangent plane touches the leaving directions at a double root, the
/// second-order terms of both surfaces decide: either the intersection
/// leaves the pole on two branches, one to each side of the root, both
/// tangent to the side in S's parameter plane (two entries at the root's
/// coordinate, order 2, mark 1, directions -t and +t along the side in
/// running order, T and sense filled), or it meets S at the pole only (no
/// entry). When those terms vanish (the surfaces may share a line there)
/// one entry of order 2 and mark 0 stands for the undecided contact.
AG_POLE_X* ag_pole_side_face_x(AG_SURFACE* S, int side, AG_SURFACE* F, double u, double v,
                               int* status);
/// Unlinks and frees one entry; the reference becomes null.
void ag_pole_x_entry_free(AG_POLE_X** entry);
/// Frees a ring of entries; the reference becomes null.
void ag_pole_x_list_free(AG_POLE_X** list);
