// The fitting problem: blocks, unknown numbering and the marks of unknowns.

#include "Components/Geometry/Surfaces/agFit.h"

#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Surfaces/agFitPrivate.h"

#include <cstring>

namespace {

// The four per-direction int arrays of a block share one allocation.
bool fitBlockAllocDirs(AG_FIT_BLOCK* block, int ndir) {
    // Clearing the struct first leaves the pointers that are not filled yet null, which is what
    // ag_fit_block_release tests when a later allocation fails.
    std::memset(block, 0, sizeof(AG_FIT_BLOCK));
    block->ndir = ndir;
    // A block without directions still gets arrays of one entry. ag_fit_block_release applies the
    // same rule to work out the sizes it gives back, so the two must change together.
    const int n = ndir > 0 ? ndir : 1;
    int* ints = ag_fit_alloc<int>(static_cast<size_t>(4 * n));
    auto** knots = ag_fit_alloc<double*>(static_cast<size_t>(n));
    if (ints == nullptr || knots == nullptr) {
        // One of the two may have succeeded; ag_fit_dealloc skips the null one.
        ag_fit_dealloc(&ints, static_cast<size_t>(4 * n));
        ag_fit_dealloc(&knots, static_cast<size_t>(n));
        return false;
    }
    std::memset(ints, 0, sizeof(int) * static_cast<size_t>(4 * n));
    std::memset(knots, 0, sizeof(double*) * static_cast<size_t>(n));
    // degree is the base of the shared allocation and the pointer it is freed through. spans,
    // count and periodic point inside it, so they end with it and must not be freed on their own.
    block->degree = ints;
    block->spans = ints + n;
    block->count = ints + 2 * n;
    block->periodic = ints + 3 * n;
    block->knots = knots;
    return true;
}

// Knots in a direction are indexed from 1 - degree to spans + degree - 1. Degree 3 with 4 spans
// runs from -2 to 6, which is 4 + 6 - 1 = 9 values.
size_t fitKnotCount(const AG_FIT_BLOCK* block, int d) {
    return static_cast<size_t>(block->spans[d] + 2 * block->degree[d] - 1);
}

// Stores the pointer moved up by degree - 1, so that knots[d][0] is the start of the first span
// and negative indices reach the knots before it. The stored pointer is not the allocation's base;
// ag_fit_block_release has to shift it back. degree and spans must be set before the call.
double* fitKnotAlloc(AG_FIT_BLOCK* block, int d) {
    double* base = ag_fit_alloc<double>(fitKnotCount(block, d));
    if (base == nullptr)
        return nullptr;
    block->knots[d] = base + (block->degree[d] - 1);
    return base;
}

// Allocates the table of control-point pointers only, with its entries unset. count must be filled
// in first, since the size is the product of the counts.
bool fitCpsAlloc(AG_FIT_BLOCK* block) {
    const size_t n = static_cast<size_t>(ag_fit_block_num_cps(block));
    block->cps = ag_fit_alloc<double*>(n > 0 ? n : 1);
    return block->cps != nullptr;
}

// Multi-index (with the coordinate in scalar mode when withCoord) inside
// the block?
bool fitIndexValid(const AG_FIT* fit, int block, const int* index, bool withCoord) {
    // No marks means that ag_fit_init_unknowns has not completed, so there is nothing to index
    // yet.
    if (fit == nullptr || block < 0 || block >= fit->nblocks || fit->mark == nullptr)
        return false;
    const AG_FIT_BLOCK* B = fit->blocks[block];
    if (B->ndir > 0 && index == nullptr)
        return false;
    for (int d = 0; d < B->ndir; ++d)
        if (index[d] < 0 || index[d] >= B->count[d])
            return false;
    // In scalar mode the index carries one entry more than there are directions: the coordinate,
    // at index[ndir]. In vector mode that entry is not read, so callers may leave it out.
    if (withCoord && fit->vector == 0 && (index[B->ndir] < 0 || index[B->ndir] >= B->dim))
        return false;
    return true;
}

// In vector mode a whole control point is one unknown; in scalar mode each of its coordinates is
// one. Loops over c in this source rely on a point's unknowns being consecutive.
int fitUnknownsPerCp(const AG_FIT* fit, int block) {
    return fit->vector != 0 ? 1 : fit->blocks[block]->dim;
}

// Mark codes: -2 is free, -1 is fixed, a value of 0 or more is the number of the unknown this one
// is tied to, and -3 or less is a parameter whose number is -mark - 3. The old mark is overwritten
// whatever it was, and nparams is left alone, so the number of an overwritten parameter is not
// handed out again.
void fitMarkCp(AG_FIT* fit, int block, const int* index, int mark, int* status) {
    if (!fitIndexValid(fit, block, index, false)) {
        ag_fit_status(status, 1);
        return;
    }
    const int u0 = ag_fit_cp_unknown(fit, block, index);
    for (int c = 0; c < fitUnknownsPerCp(fit, block); ++c)
        fit->mark[u0 + c] = mark;
    ag_fit_status(status, 0);
}

// Fixes every control point whose index in direction dir lies in [lo, hi).
void fitFixLayers(AG_FIT* fit, int block, int dir, int lo, int hi) {
    const AG_FIT_BLOCK* B = fit->blocks[block];
    int idx[16] = {0};
    int mask[16];
    // A mask of 0 holds direction dir still while ag_fit_index_next steps through the others. For
    // a curve that leaves nothing to step, and the do loop visits the one point of the layer.
    for (int d = 0; d < B->ndir; ++d)
        mask[d] = d != dir ? 1 : 0;
    for (int layer = lo; layer < hi; ++layer) {
        std::memset(idx, 0, sizeof(idx));
        idx[dir] = layer;
        do {
            // The status is dropped: a layer outside the block fails the index check and changes
            // nothing.
            fitMarkCp(fit, block, idx, -1, nullptr);
        } while (ag_fit_index_next(B->ndir, B->count, idx, mask) != 0);
    }
}

// len is the number of doubles in one unknown: the dimension in vector mode, 1 in scalar mode. The
// copy writes straight into the control points that the blocks refer to.
void fitCopyValue(AG_FIT* fit, int from, int to) {
    double* a = ag_fit_value(from, fit);
    double* b = ag_fit_value(to, fit);
    if (a != nullptr && b != nullptr)
        std::memcpy(b, a, sizeof(double) * static_cast<size_t>(fit->len));
}

bool fitIsTieOrParam(int mark) {
    return mark >= 0 || mark <= -3;
}

} // namespace

// The product over no directions is 1, so a block with ndir 0 has one control point. Only a null
// block gives 0.
int ag_fit_block_num_cps(const AG_FIT_BLOCK* block) {
    if (block == nullptr)
        return 0;
    int n = 1;
    for (int d = 0; d < block->ndir; ++d)
        n *= block->count[d];
    return n;
}

// The block refers to the spline's own control points and copies its knots. Values written through
// the block therefore change the spline at once, while the spline must outlive the block. The
// status starts as 1 and becomes 0 only at the very end, so each early return reports failure.
void ag_fit_block_from_spline(AG_FIT_BLOCK* block, AG_SPLINE* bs, int* status) {
    ag_fit_status(status, 1);
    if (block == nullptr || bs == nullptr || !fitBlockAllocDirs(block, 1))
        return;
    block->dim = bs->dim;
    block->rat = bs->rat != 0 ? 1 : 0;
    block->degree[0] = bs->m;
    block->spans[0] = bs->n;
    // A direction of degree m with n spans has m + n control points: a cubic with 4 spans has 7.
    block->count[0] = bs->m + bs->n;
    block->periodic[0] = bs->form == 2 ? 1 : 0;
    block->obj = bs;
    block->owned = 1;
    if (fitKnotAlloc(block, 0) == nullptr || !fitCpsAlloc(block)) {
        ag_fit_block_release(block, nullptr);
        return;
    }
    // Knots from the first node: index 1 - m up to n + m - 1.
    AG_CNODE* nd = bs->node0;
    // The knot at index 0 belongs to node0, so the walk goes back m - 1 nodes to reach index 1 -
    // m. It stops early if the chain ends.
    for (int k = 0; k < bs->m - 1 && nd != nullptr && nd->prev != nullptr; ++k)
        nd = nd->prev;
    for (int k = 1 - bs->m; k <= bs->n + bs->m - 1; ++k) {
        // A node or knot that is absent reads as 0.0 and does not fail the call, unlike a control
        // point that is absent, which is checked below.
        block->knots[0][k] = nd != nullptr && nd->t != nullptr ? *nd->t : 0.0;
        if (nd != nullptr)
            nd = nd->next;
    }
    // Control points are counted from node0 itself, not from the node that the knot walk started
    // at.
    nd = bs->node0;
    for (int i = 0; i < block->count[0]; ++i) {
        block->cps[i] = nd != nullptr ? nd->Pw : nullptr;
        if (nd != nullptr)
            nd = nd->next;
    }
    for (int i = 0; i < block->count[0]; ++i)
        if (block->cps[i] == nullptr) {
            // The release frees the block's arrays but not the spline's points, because own is
            // null for a block that only refers to them.
            ag_fit_block_release(block, nullptr);
            return;
        }
    ag_fit_status(status, 0);
}

// Works as ag_fit_block_from_spline does, with u as direction 0 and v as direction 1: knots are
// copied, control points are referred to. The surface must outlive the block.
void ag_fit_block_from_surface(AG_FIT_BLOCK* block, AG_SURFACE* srf, int* status) {
    ag_fit_status(status, 1);
    if (block == nullptr || srf == nullptr || srf->node0 == nullptr || !fitBlockAllocDirs(block, 2))
        return;
    block->dim = srf->dim;
    // Being rational in either direction makes the whole block rational.
    block->rat = srf->ratu != 0 || srf->ratv != 0 ? 1 : 0;
    block->degree[0] = srf->mu;
    block->degree[1] = srf->mv;
    block->spans[0] = srf->nu;
    block->spans[1] = srf->nv;
    block->count[0] = srf->mu + srf->nu;
    block->count[1] = srf->mv + srf->nv;
    block->periodic[0] = srf->formu == 2 ? 1 : 0;
    block->periodic[1] = srf->formv == 2 ? 1 : 0;
    block->obj = srf;
    block->owned = 1;
    if (fitKnotAlloc(block, 0) == nullptr || fitKnotAlloc(block, 1) == nullptr ||
        !fitCpsAlloc(block)) {
        ag_fit_block_release(block, nullptr);
        return;
    }
    AG_SNODE* nd = srf->node0;
    // The u knots are read along the chain of u neighbours through node0 and the v knots along the
    // chain of v neighbours, each starting degree - 1 nodes before node0.
    for (int k = 0; k < srf->mu - 1 && nd != nullptr && nd->uprev != nullptr; ++k)
        nd = nd->uprev;
    for (int k = 1 - srf->mu; k <= srf->nu + srf->mu - 1; ++k) {
        block->knots[0][k] = nd != nullptr && nd->u != nullptr ? *nd->u : 0.0;
        if (nd != nullptr)
            nd = nd->unext;
    }
    nd = srf->node0;
    for (int k = 0; k < srf->mv - 1 && nd != nullptr && nd->vprev != nullptr; ++k)
        nd = nd->vprev;
    for (int k = 1 - srf->mv; k <= srf->nv + srf->mv - 1; ++k) {
        block->knots[1][k] = nd != nullptr && nd->v != nullptr ? *nd->v : 0.0;
        if (nd != nullptr)
            nd = nd->vnext;
    }
    AG_SNODE* row = srf->node0;
    for (int i = 0; i < block->count[0]; ++i) {
        AG_SNODE* at = row;
        for (int j = 0; j < block->count[1]; ++j) {
            double* p = at != nullptr ? at->Pw : nullptr;
            if (p == nullptr) {
                ag_fit_block_release(block, nullptr);
                return;
            }
            // The v index runs fastest. This is the same order that ag_fit_block_cp_index
            // computes, and the unknown numbering rests on it; with 5 points in v, point (2, 3) is
            // entry 2 * 5 + 3 = 13.
            block->cps[i * block->count[1] + j] = p;
            at = at->vnext;
        }
        row = row != nullptr ? row->unext : nullptr;
    }
    ag_fit_status(status, 0);
}

// Makes a block that stands on its own, with zeroed control points in storage it holds itself and
// no object behind it. owned stays 0 from the clearing, so a fit built on it by
// ag_fit_create_mixed leaves it to the caller, who ends it with ag_fit_block_free.
AG_FIT_BLOCK* ag_fit_block_new(int ndir, const int* degrees, const int* spans, int dim,
                               int* status) {
    ag_fit_status(status, 1);
    // At most 15 directions, because index arrays in this source have 16 entries and scalar mode
    // needs one of them for the coordinate.
    if (ndir < 0 || ndir > 15 || dim < 1 || (ndir > 0 && (degrees == nullptr || spans == nullptr)))
        return nullptr;
    for (int d = 0; d < ndir; ++d)
        if (degrees[d] < 1 || spans[d] < 1)
            return nullptr;
    auto* block = ag_fit_alloc<AG_FIT_BLOCK>(1);
    if (block == nullptr)
        return nullptr;
    if (!fitBlockAllocDirs(block, ndir)) {
        ag_fit_dealloc(&block, 1);
        return nullptr;
    }
    block->dim = dim;
    for (int d = 0; d < ndir; ++d) {
        block->degree[d] = degrees[d];
        block->spans[d] = spans[d];
        block->count[d] = degrees[d] + spans[d];
    }
    bool ok = true;
    for (int d = 0; d < ndir && ok; ++d) {
        ok = fitKnotAlloc(block, d) != nullptr;
        if (!ok)
            break;
        double* k = block->knots[d];
        // Uniform knots with the ends repeated: the index itself, held within 0 and spans. Degree
        // 3 with 4 spans gives 0, 0, 0, 1, 2, 3, 4, 4, 4 for the indices -2 to 6.
        for (int i = 1 - degrees[d]; i <= spans[d] + degrees[d] - 1; ++i)
            k[i] = i < 0 ? 0.0 : (i > spans[d] ? spans[d] : i);
    }
    const size_t ncps = static_cast<size_t>(ag_fit_block_num_cps(block));
    if (ok)
        ok = fitCpsAlloc(block);
    if (ok) {
        // All control points share one run of doubles, dim for each point. cps points into it, so
        // the rest of the code treats these blocks just like those that refer to a spline or
        // surface.
        block->own = ag_fit_alloc<double>(ncps * static_cast<size_t>(dim));
        ok = block->own != nullptr;
    }
    if (!ok) {
        // Handles a block that is only partly built: pointers that were not reached are still null
        // and are skipped.
        ag_fit_block_free(&block, nullptr);
        return nullptr;
    }
    std::memset(block->own, 0, sizeof(double) * ncps * static_cast<size_t>(dim));
    for (size_t i = 0; i < ncps; ++i)
        block->cps[i] = block->own + i * static_cast<size_t>(dim);
    ag_fit_status(status, 0);
    return block;
}

// Gives back what the block holds but not the struct itself. The sizes are worked out again from
// ndir, degree, spans, count and dim, so these must not change between allocation and release.
void ag_fit_block_release(AG_FIT_BLOCK* block, int* status) {
    ag_fit_status(status, 0);
    if (block == nullptr)
        return;
    const int n = block->ndir > 0 ? block->ndir : 1;
    // count is null when the direction arrays could not be allocated; no control points can exist
    // then.
    const size_t ncps =
        static_cast<size_t>(block->count != nullptr ? ag_fit_block_num_cps(block) : 0);
    if (block->own != nullptr)
        ag_fit_dealloc(&block->own, ncps * static_cast<size_t>(block->dim));
    if (block->cps != nullptr)
        ag_fit_dealloc(&block->cps, ncps > 0 ? ncps : 1);
    if (block->knots != nullptr) {
        for (int d = 0; d < block->ndir; ++d)
            if (block->knots[d] != nullptr) {
                // Undoes the shift made by fitKnotAlloc to get the base of the allocation back.
                double* base = block->knots[d] - (block->degree[d] - 1);
                ag_fit_dealloc(&base, fitKnotCount(block, d));
            }
        ag_fit_dealloc(&block->knots, static_cast<size_t>(n));
    }
    // This has to come last, since count, degree and spans live in this allocation and the steps
    // above read them.
    if (block->degree != nullptr)
        ag_fit_dealloc(&block->degree, static_cast<size_t>(4 * n));
    // Clearing makes a second release harmless: it finds null pointers only.
    std::memset(block, 0, sizeof(AG_FIT_BLOCK));
}

void ag_fit_block_free(AG_FIT_BLOCK** block, int* status) {
    ag_fit_status(status, 0);
    if (block == nullptr || *block == nullptr)
        return;
    ag_fit_block_release(*block, status);
    ag_fit_dealloc(block, 1);
}

// Numbers the unknowns block after block and marks them all free. It can be called again to start
// over, but ties, fixings, parameters and the system built so far are lost. On failure the arrays
// already obtained stay with the fit, for ag_fit_release_unknowns to give back.
void ag_fit_init_unknowns(AG_FIT* fit, int* status) {
    ag_fit_status(status, 1);
    if (fit == nullptr || fit->nblocks < 1)
        return;
    ag_fit_release_unknowns(fit, nullptr);
    fit->dim = fit->blocks[0]->dim;
    // One length serves all unknowns, which is why vector mode needs blocks of equal dimension;
    // the creating functions check that.
    fit->len = fit->vector != 0 ? fit->dim : 1;
    fit->size = ag_fit_alloc<int>(static_cast<size_t>(fit->nblocks));
    fit->start = ag_fit_alloc<int>(static_cast<size_t>(fit->nblocks));
    if (fit->size == nullptr || fit->start == nullptr)
        return;
    int total = 0;
    for (int b = 0; b < fit->nblocks; ++b) {
        const AG_FIT_BLOCK* B = fit->blocks[b];
        fit->start[b] = total;
        // Two scalar-mode blocks of 7 points in three dimensions have 21 unknowns each: the first
        // starts at 0, the second at 21, and the total is 42.
        fit->size[b] = ag_fit_block_num_cps(B) * (fit->vector != 0 ? 1 : B->dim);
        total += fit->size[b];
    }
    fit->nunknowns = total;
    fit->nparams = 0;
    fit->mark = ag_fit_alloc<int>(static_cast<size_t>(total > 0 ? total : 1));
    if (fit->mark == nullptr)
        return;
    for (int i = 0; i < total; ++i)
        fit->mark[i] = -2;
    ag_fit_status(status, 0);
}

// Sizes come from nunknowns and nblocks, so this must run while they still hold the values the
// arrays were allocated with. Blocks and control points are not touched.
void ag_fit_release_unknowns(AG_FIT* fit, int* status) {
    ag_fit_status(status, 0);
    if (fit == nullptr)
        return;
    if (fit->mark != nullptr)
        ag_fit_dealloc(&fit->mark, static_cast<size_t>(fit->nunknowns > 0 ? fit->nunknowns : 1));
    if (fit->size != nullptr)
        ag_fit_dealloc(&fit->size, static_cast<size_t>(fit->nblocks));
    if (fit->start != nullptr)
        ag_fit_dealloc(&fit->start, static_cast<size_t>(fit->nblocks));
    ag_fit_sys_free(&fit->sys, status);
}

// Builds a fit over splines and surfaces, one block for each object in the order given. Mode 1 is
// vector mode, mode 0 scalar mode. Status 3 means bad arguments, 2 objects of differing dimension
// in vector mode, and 1 an object of another kind or a failed allocation. The objects stay the
// caller's and must outlive the fit.
AG_FIT* ag_fit_create(void* const* objects, int count, int mode, int* status) {
    if (count < 1 || objects == nullptr || (mode != 0 && mode != 1)) {
        ag_fit_status(status, 3);
        return nullptr;
    }
    for (int i = 0; i < count; ++i) {
        // The kind of an object is read from its first int, before the pointer is cast to a type.
        const int id = objects[i] != nullptr ? *static_cast<const int*>(objects[i]) : 0;
        if (id != AG_SPLINE_ID && id != AG_SURFACE_ID) {
            ag_fit_status(status, 1);
            return nullptr;
        }
    }
    if (mode == 1) {
        auto dimOf = [](void* ob) {
            const int id = *static_cast<const int*>(ob);
            return id == AG_SPLINE_ID ? static_cast<AG_SPLINE*>(ob)->dim
                                      : static_cast<AG_SURFACE*>(ob)->dim;
        };
        for (int i = 1; i < count; ++i)
            if (dimOf(objects[i]) != dimOf(objects[0])) {
                ag_fit_status(status, 2);
                return nullptr;
            }
    }
    // From here on a plain return means failure with status 1; only the last lines set 0.
    ag_fit_status(status, 1);
    auto* fit = ag_fit_alloc<AG_FIT>(1);
    if (fit == nullptr)
        return nullptr;
    std::memset(fit, 0, sizeof(AG_FIT));
    fit->vector = mode;
    fit->blocks = ag_fit_alloc<AG_FIT_BLOCK*>(static_cast<size_t>(count));
    if (fit->blocks == nullptr) {
        ag_fit_free(&fit, nullptr);
        return nullptr;
    }
    std::memset(fit->blocks, 0, sizeof(AG_FIT_BLOCK*) * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto* block = ag_fit_alloc<AG_FIT_BLOCK>(1);
        if (block == nullptr) {
            ag_fit_free(&fit, nullptr);
            return nullptr;
        }
        int st = 1;
        if (*static_cast<const int*>(objects[i]) == AG_SPLINE_ID)
            ag_fit_block_from_spline(block, static_cast<AG_SPLINE*>(objects[i]), &st);
        else
            ag_fit_block_from_surface(block, static_cast<AG_SURFACE*>(objects[i]), &st);
        // Set after the block is filled, because a failed fill clears the struct and the flag with
        // it. Without the flag ag_fit_free would pass over this block.
        block->owned = 1;
        fit->blocks[i] = block;
        fit->nblocks = i + 1;
        if (st != 0) {
            ag_fit_free(&fit, nullptr);
            return nullptr;
        }
    }
    int st = 1;
    ag_fit_init_unknowns(fit, &st);
    if (st != 0) {
        ag_fit_free(&fit, nullptr);
        return nullptr;
    }
    ag_fit_status(status, 0);
    return fit;
}

// As ag_fit_create, but each item has a kind: 1 for a spline or surface, which gets a block of its
// own, and 2 for a ready AG_FIT_BLOCK, which is used in place. The status values are the same.
AG_FIT* ag_fit_create_mixed(void* const* items, const int* kinds, int count, int mode,
                            int* status) {
    if (count < 1 || items == nullptr || kinds == nullptr || (mode != 0 && mode != 1)) {
        ag_fit_status(status, 3);
        return nullptr;
    }
    // Reads the item without checks, so it may run only after the loop below has accepted all
    // items and kinds.
    auto dimOf = [&](int i) {
        if (kinds[i] == 2)
            return static_cast<const AG_FIT_BLOCK*>(items[i])->dim;
        const int id = *static_cast<const int*>(items[i]);
        return id == AG_SPLINE_ID ? static_cast<AG_SPLINE*>(items[i])->dim
                                  : static_cast<AG_SURFACE*>(items[i])->dim;
    };
    for (int i = 0; i < count; ++i) {
        if (items[i] == nullptr || (kinds[i] != 1 && kinds[i] != 2)) {
            ag_fit_status(status, 1);
            return nullptr;
        }
        if (kinds[i] == 1) {
            const int id = *static_cast<const int*>(items[i]);
            if (id != AG_SPLINE_ID && id != AG_SURFACE_ID) {
                ag_fit_status(status, 1);
                return nullptr;
            }
        }
    }
    if (mode == 1)
        for (int i = 1; i < count; ++i)
            if (dimOf(i) != dimOf(0)) {
                ag_fit_status(status, 2);
                return nullptr;
            }
    ag_fit_status(status, 1);
    auto* fit = ag_fit_alloc<AG_FIT>(1);
    if (fit == nullptr)
        return nullptr;
    std::memset(fit, 0, sizeof(AG_FIT));
    fit->vector = mode;
    fit->blocks = ag_fit_alloc<AG_FIT_BLOCK*>(static_cast<size_t>(count));
    if (fit->blocks == nullptr) {
        ag_fit_free(&fit, nullptr);
        return nullptr;
    }
    std::memset(fit->blocks, 0, sizeof(AG_FIT_BLOCK*) * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        fit->nblocks = i + 1;
        if (kinds[i] == 2) {
            // The fit stores the caller's pointer, so changes to the block show in both. Whether
            // ag_fit_free ends it depends on its owned flag, which is 0 for blocks from
            // ag_fit_block_new.
            fit->blocks[i] = static_cast<AG_FIT_BLOCK*>(items[i]);
            continue;
        }
        auto* block = ag_fit_alloc<AG_FIT_BLOCK>(1);
        if (block == nullptr) {
            fit->nblocks = i;
            ag_fit_free(&fit, nullptr);
            return nullptr;
        }
        int st = 1;
        if (*static_cast<const int*>(items[i]) == AG_SPLINE_ID)
            ag_fit_block_from_spline(block, static_cast<AG_SPLINE*>(items[i]), &st);
        else
            ag_fit_block_from_surface(block, static_cast<AG_SURFACE*>(items[i]), &st);
        block->owned = 1;
        fit->blocks[i] = block;
        if (st != 0) {
            ag_fit_free(&fit, nullptr);
            return nullptr;
        }
    }
    int st = 1;
    ag_fit_init_unknowns(fit, &st);
    if (st != 0) {
        ag_fit_free(&fit, nullptr);
        return nullptr;
    }
    ag_fit_status(status, 0);
    return fit;
}

// Copies knots, periodic flags and control-point values; obj and rat are not carried over. With no
// target a new block is made, detached from any spline or surface, which the caller frees. A given
// target must match in directions, degrees, spans and dimension; otherwise null is returned and
// nothing is changed.
AG_FIT_BLOCK* ag_fit_block_copy(const AG_FIT_BLOCK* block, AG_FIT_BLOCK* target) {
    if (block == nullptr)
        return nullptr;
    if (target == nullptr) {
        int st = 1;
        target = ag_fit_block_new(block->ndir, block->degree, block->spans, block->dim, &st);
        if (target == nullptr)
            return nullptr;
    } else {
        if (target->ndir != block->ndir || target->dim != block->dim)
            return nullptr;
        for (int d = 0; d < block->ndir; ++d)
            if (target->degree[d] != block->degree[d] || target->spans[d] != block->spans[d])
                return nullptr;
    }
    for (int d = 0; d < block->ndir; ++d) {
        for (int k = 1 - block->degree[d]; k <= block->spans[d] + block->degree[d] - 1; ++k)
            target->knots[d][k] = block->knots[d][k];
        target->periodic[d] = block->periodic[d];
    }
    const int ncps = ag_fit_block_num_cps(block);
    for (int q = 0; q < ncps; ++q)
        std::memcpy(target->cps[q], block->cps[q],
                    sizeof(double) * static_cast<size_t>(block->dim));
    return target;
}

AG_FIT* ag_fit_create_one(void* object, int mode, int* status) {
    int st = 0;
    void* objects[1] = {object};
    AG_FIT* fit = ag_fit_create(objects, 1, mode, &st);
    // With one object the dimensions cannot differ, so a 2 cannot come from ag_fit_create. Its 3,
    // for a bad mode, is reported as 2 here.
    ag_fit_status(status, st > 1 ? 2 : st);
    return fit;
}

// Frees the unknowns, the system, the blocks flagged as owned and the fit. Blocks whose flag is 0
// remain with their owner, as do the splines and surfaces.
void ag_fit_free(AG_FIT** pfit, int* status) {
    ag_fit_status(status, 0);
    // This scratch array belongs to the process and not to one fit, so it is released even when
    // there is no fit to free.
    ag_fit_scratch_release();
    if (pfit == nullptr || *pfit == nullptr)
        return;
    AG_FIT* fit = *pfit;
    int st = 0;
    ag_fit_release_unknowns(fit, &st);
    // A failure is remembered and the freeing goes on, so that the remaining memory is still given
    // back.
    int bad = st != 0 ? 1 : 0;
    if (fit->blocks != nullptr) {
        for (int b = 0; b < fit->nblocks; ++b)
            if (fit->blocks[b] != nullptr && fit->blocks[b]->owned != 0) {
                ag_fit_block_free(&fit->blocks[b], &st);
                bad |= st != 0 ? 1 : 0;
            }
        ag_fit_dealloc(&fit->blocks, static_cast<size_t>(fit->nblocks > 0 ? fit->nblocks : 1));
    }
    ag_fit_dealloc(pfit, 1);
    ag_fit_status(status, bad);
}

// Finds the block whose range holds the unknown and returns a pointer to the live value, not a
// copy. It is valid for len doubles.
double* ag_fit_value(int unknown, AG_FIT* fit) {
    if (fit == nullptr || unknown < 0 || unknown >= fit->nunknowns)
        return nullptr;
    for (int b = 0; b < fit->nblocks; ++b) {
        const int local = unknown - fit->start[b];
        if (local < 0 || local >= fit->size[b])
            continue;
        const AG_FIT_BLOCK* B = fit->blocks[b];
        if (fit->vector != 0)
            return B->cps[local];
        // Splits the local number into point and coordinate: with dimension 3, local number 7 is
        // coordinate 1 of point 2.
        return B->cps[local / B->dim] + local % B->dim;
    }
    return nullptr;
}

// Turns a multi-index into a position in cps, the last direction running fastest. For counts 4 by
// 5, index (2, 3) gives 2 * 5 + 3 = 13. A block without directions gives 0 and needs no index.
int ag_fit_block_cp_index(const AG_FIT* fit, int block, const int* index) {
    if (fit == nullptr || block < 0 || block >= fit->nblocks)
        return -1;
    const AG_FIT_BLOCK* B = fit->blocks[block];
    int q = 0;
    for (int d = 0; d < B->ndir; ++d) {
        if (index == nullptr || index[d] < 0 || index[d] >= B->count[d])
            return -1;
        q = q * B->count[d] + index[d];
    }
    return q;
}

// Gives the point's first unknown. In scalar mode with dimension 3, point 13 of a block that
// starts at 0 has the unknowns 39, 40 and 41; in vector mode it is the single unknown 13.
int ag_fit_cp_unknown(const AG_FIT* fit, int block, const int* index) {
    const int q = ag_fit_block_cp_index(fit, block, index);
    if (q < 0)
        return -1;
    return fit->start[block] + (fit->vector != 0 ? q : q * fit->blocks[block]->dim);
}

int ag_fit_unknown(const AG_FIT* fit, int block, const int* index) {
    const int u = ag_fit_cp_unknown(fit, block, index);
    if (u < 0 || fit->vector != 0)
        return u;
    const AG_FIT_BLOCK* B = fit->blocks[block];
    // In scalar mode index must have ndir + 1 entries, the last one being the coordinate.
    const int c = index[B->ndir];
    return c >= 0 && c < B->dim ? u + c : -1;
}

double* ag_fit_cp_ptr(const AG_FIT* fit, int block, const int* index) {
    const int q = ag_fit_block_cp_index(fit, block, index);
    return q < 0 ? nullptr : fit->blocks[block]->cps[q];
}

int ag_fit_is_vector(const AG_FIT* fit) {
    return fit != nullptr ? fit->vector : 0;
}

int ag_fit_block_dim(const AG_FIT* fit, int block) {
    return fit != nullptr && block >= 0 && block < fit->nblocks ? fit->blocks[block]->dim : 0;
}

void* ag_fit_block_object(const AG_FIT* fit, int block) {
    return fit != nullptr && block >= 0 && block < fit->nblocks ? fit->blocks[block]->obj : nullptr;
}

int ag_fit_find_block(const AG_FIT* fit, const void* object) {
    if (fit == nullptr)
        return -1;
    // Searching from the end makes the latest block win when an object was given more than once. A
    // null object matches a block that has none.
    for (int b = fit->nblocks - 1; b >= 0; --b)
        if (fit->blocks[b]->obj == object)
            return b;
    return -1;
}

int ag_fit_room(const AG_FIT* fit) {
    if (fit == nullptr || fit->sys == nullptr)
        return -1;
    // With 10 columns and 13 rows this is 7, and ag_fit_num_constraints gives 3; the two always
    // add up to ncols. Without a system both return -1.
    return 2 * fit->ncols - fit->sys->nrows;
}

int ag_fit_num_constraints(const AG_FIT* fit) {
    if (fit == nullptr || fit->sys == nullptr)
        return -1;
    return fit->sys->nrows - fit->ncols;
}

void ag_fit_fix_unknown(AG_FIT* fit, int block, const int* index, int* status) {
    if (!fitIndexValid(fit, block, index, true)) {
        ag_fit_status(status, 1);
        return;
    }
    fit->mark[ag_fit_unknown(fit, block, index)] = -1;
    ag_fit_status(status, 0);
}

void ag_fit_fix_cp(AG_FIT* fit, int block, const int* index, int* status) {
    fitMarkCp(fit, block, index, -1, status);
}

void ag_fit_free_cp(AG_FIT* fit, int block, const int* index, int* status) {
    fitMarkCp(fit, block, index, -2, status);
}

void ag_fit_fix_block(AG_FIT* fit, int block, int* status) {
    if (fit == nullptr || block < 0 || block >= fit->nblocks || fit->mark == nullptr) {
        ag_fit_status(status, 1);
        return;
    }
    for (int i = 0; i < fit->size[block]; ++i)
        fit->mark[fit->start[block] + i] = -1;
    ag_fit_status(status, 0);
}

void ag_fit_param_unknown(AG_FIT* fit, int block, const int* index, int* status) {
    if (!fitIndexValid(fit, block, index, true)) {
        ag_fit_status(status, 1);
        return;
    }
    // The first parameter gets -3, the next -4 and so on, which keeps them clear of -1 for fixed
    // and -2 for free. The number is read back as -mark - 3.
    fit->mark[ag_fit_unknown(fit, block, index)] = -fit->nparams - 3;
    fit->nparams++;
    ag_fit_status(status, 0);
}

void ag_fit_param_cp(AG_FIT* fit, int block, const int* index, int* status) {
    if (!fitIndexValid(fit, block, index, false)) {
        ag_fit_status(status, 1);
        return;
    }
    const int u0 = ag_fit_cp_unknown(fit, block, index);
    // Each coordinate becomes a parameter of its own in scalar mode. With 2 parameters present, a
    // point in three dimensions gets the marks -5, -6 and -7, and nparams becomes 5.
    for (int c = 0; c < fitUnknownsPerCp(fit, block); ++c) {
        fit->mark[u0 + c] = -fit->nparams - 3;
        fit->nparams++;
    }
    ag_fit_status(status, 0);
}

// Fixes the first s and last e layers in direction 0. With 7 points, s = 2 and e = 2 fix points 0,
// 1, 5 and 6. In a block of more directions a layer holds all points that share the index in
// direction 0.
void ag_fit_fix_ends(AG_FIT* fit, int block, int s, int e, int* status) {
    if (fit == nullptr || block < 0 || block >= fit->nblocks || fit->mark == nullptr || s < 0 ||
        e < 0 || fit->blocks[block]->ndir < 1) {
        ag_fit_status(status, 1);
        return;
    }
    const AG_FIT_BLOCK* B = fit->blocks[block];
    // When the two ends meet or overlap nothing stays free, and fixing the block whole keeps the
    // layer ranges below from leaving it.
    if (s + e >= B->count[0]) {
        ag_fit_fix_block(fit, block, status);
        return;
    }
    fitFixLayers(fit, block, 0, 0, s);
    fitFixLayers(fit, block, 0, B->count[0] - e, B->count[0]);
    ag_fit_status(status, 0);
}

// The depths go round the border: a at the low end of direction 1, b at the high end of direction
// 0, c at the high end of direction 1 and d at the low end of direction 0. Counts 6 by 5 with all
// depths 1 leave 4 * 3 = 12 points untouched and fix 18. Corner points are marked twice, which
// does no harm.
void ag_fit_fix_border(AG_FIT* fit, int block, int a, int b, int c, int d, int* status) {
    if (fit == nullptr || block < 0 || block >= fit->nblocks || fit->mark == nullptr ||
        fit->blocks[block]->ndir != 2 || a < 0 || b < 0 || c < 0 || d < 0) {
        ag_fit_status(status, 1);
        return;
    }
    const AG_FIT_BLOCK* B = fit->blocks[block];
    const int C0 = B->count[0], C1 = B->count[1];
    if (a + c >= C1 || b + d >= C0) {
        ag_fit_fix_block(fit, block, status);
        return;
    }
    fitFixLayers(fit, block, 1, 0, a);
    fitFixLayers(fit, block, 0, C0 - b, C0);
    fitFixLayers(fit, block, 1, C1 - c, C1);
    fitFixLayers(fit, block, 0, 0, d);
    ag_fit_status(status, 0);
}

void ag_fit_fix_border1(AG_FIT* fit, int block, int* status) {
    ag_fit_fix_border(fit, block, 1, 1, 1, 1, status);
}

void ag_fit_fix_ends_all(AG_FIT* fit, int block, const int* depths, int* status) {
    if (fit == nullptr || block < 0 || block >= fit->nblocks || fit->mark == nullptr ||
        depths == nullptr) {
        ag_fit_status(status, 1);
        return;
    }
    const AG_FIT_BLOCK* B = fit->blocks[block];
    for (int d = 0; d < B->ndir; ++d) {
        // A depth beyond the count is cut to it, and one of 0 or less leaves the direction alone.
        // The two ends may overlap, since fixing a point again changes nothing.
        const int k = depths[d] < B->count[d] ? depths[d] : B->count[d];
        if (k <= 0)
            continue;
        fitFixLayers(fit, block, d, 0, k);
        fitFixLayers(fit, block, d, B->count[d] - k, B->count[d]);
    }
    ag_fit_status(status, 0);
}

// Steps the index like an odometer, the last direction fastest, and returns 0 once every moving
// direction has wrapped back to zero. With counts 2 by 3, (0, 2) goes to (1, 0), and (1, 2) goes
// to (0, 0) with result 0. Directions whose mask is 0 keep their value; a null mask moves them
// all.
int ag_fit_index_next(int ndir, const int* counts, int* index, const int* mask) {
    for (int d = ndir - 1; d >= 0; --d) {
        if (mask != nullptr && mask[d] == 0)
            continue;
        if (++index[d] < counts[d])
            return 1;
        index[d] = 0;
    }
    return 0;
}

// Makes two unknowns share one value by changing their marks. At least one of them must be free,
// or the call reports a negative status and changes nothing; tying the same pair a second time
// also ends that way. Status 1 means an invalid argument.
void ag_fit_tie(int a, int b, AG_FIT* fit, int* status) {
    ag_fit_status(status, 0);
    if (fit == nullptr || fit->mark == nullptr || a < 0 || b < 0 || a >= fit->nunknowns ||
        b >= fit->nunknowns) {
        ag_fit_status(status, 1);
        return;
    }
    if (a == b)
        return;
    // Ties point from the higher number to the lower, so the result does not depend on the order
    // of a and b.
    const int i = a < b ? a : b, j = a < b ? b : a;
    const int mi = fit->mark[i], mj = fit->mark[j];
    int st = 0;
    if (mi == -2) {
        if (mj == -2)
            fit->mark[j] = i;
        else if (mj == -1) {
            // The free one takes over the fixed value before it is fixed itself; otherwise it
            // would stay at its old value and the two would differ.
            fitCopyValue(fit, j, i);
            fit->mark[i] = -1;
        } else if (mj <= -3)
            fit->mark[i] = mj;
        else
            st = -1;
    } else if (mi == -1) {
        if (mj == -2) {
            fitCopyValue(fit, i, j);
            fit->mark[j] = -1;
        } else
            st = mj == -1 ? -2 : -3;
    } else if (fitIsTieOrParam(mi)) {
        if (mj == -2) {
            // A free j takes the mark of i, be it a tie or a parameter. After 3 was tied to 0,
            // tying 5 to 3 marks 5 with 0 directly. The test refuses a target that is not below j.
            if (mi >= 0 && mi >= j)
                st = -4;
            else
                fit->mark[j] = mi;
        } else
            st = mj == -1 ? -5 : -6;
    }
    ag_fit_status(status, st);
}

void ag_fit_tie_unknowns(AG_FIT* fit, int blockA, const int* indexA, int blockB, const int* indexB,
                         int* status) {
    if (!fitIndexValid(fit, blockA, indexA, true) || !fitIndexValid(fit, blockB, indexB, true)) {
        ag_fit_status(status, 1);
        return;
    }
    ag_fit_tie(ag_fit_unknown(fit, blockA, indexA), ag_fit_unknown(fit, blockB, indexB), fit,
               status);
}

// Ties the first k layers in a direction to the last k, in order. With 7 points and k = 3, layer 0
// goes with 4, 1 with 5 and 2 with 6. A pair that cannot be tied does not stop the rest, and the
// status is then 1.
void ag_fit_tie_wrap(AG_FIT* fit, int block, int direction, int k, int* status) {
    if (fit == nullptr || block < 0 || block >= fit->nblocks || fit->mark == nullptr ||
        direction < 0 || direction >= fit->blocks[block]->ndir || k < 0) {
        ag_fit_status(status, 1);
        return;
    }
    const AG_FIT_BLOCK* B = fit->blocks[block];
    // No more than degree layers can be shared, and k must stay below the count so that a layer is
    // not paired with itself.
    if (k > B->degree[direction] || k >= B->count[direction]) {
        ag_fit_status(status, 1);
        return;
    }
    int mask[16];
    for (int d = 0; d < B->ndir; ++d)
        mask[d] = d != direction ? 1 : 0;
    int worst = 0;
    for (int layer = 0; layer < k; ++layer) {
        int ia[16] = {0}, ib[16] = {0};
        do {
            // ia steps through the other directions and ib follows it. The wrapped direction is
            // masked, so ag_fit_index_next leaves it alone and it is set here for both.
            std::memcpy(ib, ia, sizeof(ia));
            ia[direction] = layer;
            ib[direction] = B->count[direction] - k + layer;
            const int ua = ag_fit_cp_unknown(fit, block, ia);
            const int ub = ag_fit_cp_unknown(fit, block, ib);
            for (int c = 0; c < fitUnknownsPerCp(fit, block); ++c) {
                int st = 0;
                // The layers overlap when 2 * k exceeds the count. With 4 points and k = 3 the
                // pairs are 0-1, 1-2 and 2-3, and ag_fit_tie hands the mark on, so that layers 1
                // to 3 all end up tied to layer 0.
                ag_fit_tie(ua + c, ub + c, fit, &st);
                if (st != 0)
                    worst = st;
            }
        } while (ag_fit_index_next(B->ndir, B->count, ia, mask) != 0);
    }
    ag_fit_status(status, worst != 0 ? 1 : 0);
}

void ag_fit_tie_periodic(AG_FIT* fit, int block, int direction, int* status) {
    if (fit == nullptr || block < 0 || block >= fit->nblocks || direction < 0 ||
        direction >= fit->blocks[block]->ndir) {
        ag_fit_status(status, 1);
        return;
    }
    // A periodic direction repeats as many layers as its degree: three for a cubic.
    ag_fit_tie_wrap(fit, block, direction, fit->blocks[block]->degree[direction], status);
}

// Ties all points of one end layer together, so that the layer stays a single point. side above 0
// picks the last layer in the direction, any other value the first.
void ag_fit_tie_pole(AG_FIT* fit, int block, int direction, int side, int* status) {
    if (fit == nullptr || block < 0 || block >= fit->nblocks || fit->mark == nullptr ||
        direction < 0 || direction >= fit->blocks[block]->ndir) {
        ag_fit_status(status, 1);
        return;
    }
    const AG_FIT_BLOCK* B = fit->blocks[block];
    int mask[16];
    for (int d = 0; d < B->ndir; ++d)
        mask[d] = d != direction ? 1 : 0;
    int idx[16] = {0};
    idx[direction] = side > 0 ? B->count[direction] - 1 : 0;
    // The layer's first point has its lowest unknowns and so becomes the one the others are tied
    // to. If it is fixed, the others take its value and are fixed too.
    const int first = ag_fit_cp_unknown(fit, block, idx);
    int worst = 0;
    while (ag_fit_index_next(B->ndir, B->count, idx, mask) != 0) {
        const int u = ag_fit_cp_unknown(fit, block, idx);
        for (int c = 0; c < fitUnknownsPerCp(fit, block); ++c) {
            int st = 0;
            ag_fit_tie(first + c, u + c, fit, &st);
            if (st != 0)
                worst = st;
        }
    }
    ag_fit_status(status, worst != 0 ? 1 : 0);
}

// Adds the ties that the surface's own form and pole flags call for. It works only on a block made
// from a surface, because the flags are read from the object behind it.
void ag_fit_tie_surface_form(AG_FIT* fit, int block, int* status) {
    const void* obj = ag_fit_block_object(fit, block);
    if (obj == nullptr || *static_cast<const int*>(obj) != AG_SURFACE_ID) {
        ag_fit_status(status, 1);
        return;
    }
    const auto* srf = static_cast<const AG_SURFACE*>(obj);
    int worst = 0, st = 0;
    auto keep = [&] {
        if (st != 0)
            worst = st;
    };
    // Form 1 joins just the first and last layer, while form 2 joins as many layers as the degree.
    // The v direction below works the same way.
    if (srf->formu == 1) {
        ag_fit_tie_wrap(fit, block, 0, 1, &st);
        keep();
    } else if (srf->formu == 2) {
        ag_fit_tie_periodic(fit, block, 0, &st);
        keep();
    }
    if (srf->formv == 1) {
        ag_fit_tie_wrap(fit, block, 1, 1, &st);
        keep();
    } else if (srf->formv == 2) {
        ag_fit_tie_periodic(fit, block, 1, &st);
        keep();
    }
    // Pole value 1 is the low end, 2 the high end and 3 both, which is why 3 appears in both
    // tests.
    if (srf->poleu == 1 || srf->poleu == 3) {
        ag_fit_tie_pole(fit, block, 0, 0, &st);
        keep();
    }
    if (srf->poleu == 2 || srf->poleu == 3) {
        ag_fit_tie_pole(fit, block, 0, 1, &st);
        keep();
    }
    if (srf->polev == 1 || srf->polev == 3) {
        ag_fit_tie_pole(fit, block, 1, 0, &st);
        keep();
    }
    if (srf->polev == 2 || srf->polev == 3) {
        ag_fit_tie_pole(fit, block, 1, 1, &st);
        keep();
    }
    ag_fit_status(status, worst != 0 ? 1 : 0);
}

// Frees the control points that ag_fit_block_support reports for the parameter t and returns how
// many that range holds. Marks those points had, fixed or tied, are replaced by free.
int ag_fit_free_near(AG_FIT* fit, int block, int side, double t, int most, int* status) {
    if (fit == nullptr || block < 0 || block >= fit->nblocks) {
        ag_fit_status(status, 1);
        return 0;
    }
    int range[3] = {0, 0, 0}, st = 0;
    ag_fit_block_support(fit->blocks[block], t, side, most, range, 0, &st);
    // Only a negative status counts as failure here; a positive one is accepted and the range is
    // used.
    if (st < 0) {
        ag_fit_status(status, 1);
        return 0;
    }
    int idx[16] = {0};
    // The range is inclusive at both ends and runs in direction 0, with the other directions at
    // index 0. A range from 2 to 5 frees four points and returns 4.
    for (int i = range[0]; i <= range[2]; ++i) {
        idx[0] = i;
        ag_fit_free_cp(fit, block, idx, nullptr);
    }
    ag_fit_status(status, 0);
    return range[2] - range[0] + 1;
}
