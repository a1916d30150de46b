#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

struct AG_SLAB;

/// One Bezier patch in the representations the intersection and
/// projection searches want: rational (plain control points and weights),
/// homogeneous Bezier, power basis, and a quadtree of parameter rectangles
/// whose nodes carry oriented slabs. Each form is derived on first request
/// from whichever exists; a non-rational patch's rational and Bezier forms
/// are one object, freed once.
/// Ownership: the holder owns its forms and (while it owns trees) counts a
/// reference on its tree. Threads: one thread per holder.

/// One node of a parameter-rectangle quadtree. Children, once split:
/// 0 [u0, um] x [v0, vm], 1 [um, u1] x [v0, vm], 2 [um, u1] x [vm, v1],
/// 3 [u0, um] x [vm, v1].
struct AG_PRTREE_NODE {
    double u0, u1, v0, v1;
    int refs; ///< holders keeping this node; a node with references or a parent is not freed
    AG_PRTREE_NODE* parent;
    AG_PRTREE_NODE* child[4];
    AG_SLAB* slab;
};

struct AG_PATCH_FORMS {
    AG_SURFACE* rational;
    AG_SURFACE* bezier;
    AG_SURFACE* power;
    AG_PRTREE_NODE* tree;
    int ownsTree;
};

AG_PATCH_FORMS* ag_patch_forms_new();
void ag_patch_forms_free(AG_PATCH_FORMS** forms);
AG_SURFACE* ag_patch_forms_rational(AG_PATCH_FORMS* forms);
AG_SURFACE* ag_patch_forms_bezier(AG_PATCH_FORMS* forms);
AG_SURFACE* ag_patch_forms_power(AG_PATCH_FORMS* forms);
/// The tree root, built on first use from the rational form; null when the
/// status is set (or there is no form).
AG_PRTREE_NODE* ag_patch_forms_tree(AG_PATCH_FORMS* forms, int* status);
/// A holder for the bispan at the surface's current node; a failure of the
/// Bezier copy is passed back in the status (the holder then may have no
/// rational form). *out is null only when no holder could be made.
void ag_bispan_patch_forms(AG_SURFACE* srf, AG_PATCH_FORMS** out, int* status);

/// A root over the patch's knot rectangle ([0, 1]^2 without a patch) with
/// a new slab, filled from the patch when given.
AG_PRTREE_NODE* ag_prtree_node_new(AG_SURFACE* patch);
/// Gives the node its four children (nothing when it has them): 0, or -1
/// when a child or a quarter of the patch could not be made (no children
/// are then attached).
int ag_prtree_split(AG_PRTREE_NODE* node, AG_SURFACE* patch);
/// Frees a tree that no one references and that has no parent; clears the
/// pointer then.
void ag_prtree_free(AG_PRTREE_NODE** node);
/// The service table's form.
void ag_prtree_free_service(void** node);
