#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

#include <cstddef>
#include <cstdint>

/// One allocation for the nodes, control points and knot records of a
/// B-spline: the constructors carve them from a block in list order instead
/// of asking the allocation hook for three records per node. Every piece is
/// still given back one by one through `ag_dealloc` (which asks the block
/// registry first), so code that frees, replaces or moves single nodes,
/// points or knots works as before; the block goes when its last piece does.
/// While nothing of a block was given back and the spline still has the
/// shape it was made with, its nodes lie in an array in list order, which
/// lets span searches bisect instead of walking.
///
/// Blocks are used only while the default allocation hooks are installed
/// (installed hooks see every allocation, as before) and for splines whose
/// pieces fill at least a quarter of a block page.
/// Threads: one thread at a time, like the rest of the library.

namespace agPrivate {

struct SplineBlock {
    size_t bytes;    ///< whole allocation, a multiple of kSplineBlockPage
    size_t used;     ///< offset of the next free byte
    long live;       ///< pieces handed out and not given back
    AG_CNODE* nodes; ///< the node list as made, in order
    int count;       ///< nodes made
    int m;           ///< degree the nodes were made for
    int n;           ///< spans the nodes were made for
    bool intact;     ///< no node of the array given back
    /// The books of the spline's node list, kept while no node field is
    /// written behind the block's back: valid while ag_cnode_field_writes
    /// still equals `writesSeen`. Then the list through the array's node0
    /// gives back exactly `listPieces` pieces, all of this block (-1: not
    /// known), and when `laidOut` it is laid out as the copy lays it (the
    /// array in order, no node spliced in, no point before node0, the points
    /// one after another, each knot record the one before or the next) and
    /// holds `knots` knot records.
    uint64_t writesSeen;
    long listPieces;
    long knots;
    bool laidOut;
};

/// Whether b's books of its spline's node list hold (see SplineBlock).
inline bool splineBlockListKnown(const SplineBlock* b) {
    return b != nullptr && b->listPieces >= 0 && b->writesSeen == ag_cnode_field_writes;
}
/// b's books after a change of its list made by code that wrote the nodes'
/// fields directly: `added` more pieces of b on the list, no longer laid out
/// as made, when the books held before the change and `exact` (every piece
/// the change put on the list came from b); else the books are dropped.
void splineBlockListChanged(SplineBlock* b, bool knownBefore, bool exact, long added);

constexpr size_t kSplineBlockPage = 4096;

/// While one lives on the thread, splineBlockNew gives a block to a spline
/// of more than one span however small: for the working splines one
/// operation makes and frees, whose records would otherwise be three heap
/// allocations and releases per node. One-span splines keep their records,
/// which the spline pool reuses.
class SmallSplineBlocks {
public:
    SmallSplineBlocks();
    ~SmallSplineBlocks();
    SmallSplineBlocks(const SmallSplineBlocks&) = delete;
    SmallSplineBlocks& operator=(const SmallSplineBlocks&) = delete;
};

/// A block for a spline of degree m, n spans and control-point width w,
/// with room for its nodes, points and knot records; null when no block is
/// used (small spline, installed hooks, no memory). The nodes are not made.
SplineBlock* splineBlockNew(int m, int n, int width);
/// bytes from the block (8-byte aligned), or null when it is full.
inline void* splineBlockTake(SplineBlock* b, size_t bytes) {
    bytes = (bytes + 7) / 8 * 8;
    if (b == nullptr || bytes == 0 || b->bytes - b->used < bytes)
        return nullptr;
    char* p = reinterpret_cast<char*>(b) + b->used;
    b->used += bytes;
    ++b->live;
    return p;
}
/// count pieces of bytes each (a multiple of 8), one after another, from
/// the block: the first, or null when it is full.
inline void* splineBlockTakeMany(SplineBlock* b, size_t bytes, long count) {
    if (b == nullptr || bytes == 0 || bytes % 8 != 0 || count <= 0 ||
        (b->bytes - b->used) / bytes < static_cast<size_t>(count))
        return nullptr;
    char* p = reinterpret_cast<char*>(b) + b->used;
    b->used += bytes * static_cast<size_t>(count);
    b->live += count;
    return p;
}
/// A block of at least `bytes` bytes for the pieces of some other grid of
/// records (a surface's nodes, points and knots), carved with
/// splineBlockTake and given back piece by piece like a spline's; null when
/// no block is used (as splineBlockNew). It has no node array.
SplineBlock* gridBlockNew(size_t bytes);
/// The node list of a one-span quadratic (a conic arc: nodes, points and
/// knot records) for bs, a new header of degree 2 and one span whose list is
/// not made yet, carved from one block that the arcs made one after another
/// share; the caller writes the two knots and three points. The list is
/// laid out as ag_spline_alloc lays it (one knot-only node before node0,
/// the outer nodes sharing their neighbour's knot record), and every piece
/// is given back one by one like any block's: the block goes when the last
/// piece of every arc it holds has gone. False, with bs unchanged, when no
/// block is used (installed hooks, blocks switched off, no memory).
bool splineBlockConicList(AG_SPLINE* bs, int width);
/// The books of piece p (bytes long) of b given back, without counting it
/// off b's live pieces (splineBlockGiveBackMany does, for many at once):
/// false, with nothing done, when p is not in the room b handed out.
bool blockTakeBackIn(SplineBlock* b, void* p, size_t bytes);
/// Under the address checker, stops the program when the piece at p, in a
/// block's room, was given back already (as giving it back twice would).
void blockPieceCheckNotGiven(const void* p);
/// The room a block has handed out, read once for many pieces of one size:
/// in(p) answers as blockPieceIn(b, p, bytes) does, with one subtraction and
/// one comparison (an address below the room wraps to a large offset).
struct BlockRoom {
    uintptr_t lo = 0;
    uintptr_t last = 0; // the largest offset a piece may start at
    bool any = false;   // room for one piece at all
    bool in(const void* p) const;
};

/// Whether the `bytes` bytes at p lie in the room b handed out (b not null),
/// checked as above under the address checker.
inline bool blockPieceIn(const SplineBlock* b, const void* p, size_t bytes) {
    constexpr size_t header = (sizeof(SplineBlock) + 63) / 64 * 64;
    const uintptr_t lo = reinterpret_cast<uintptr_t>(b) + header;
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    const size_t room = b->used - header;
    const bool in = a >= lo && bytes <= room && a - lo <= room - bytes;
#if defined(__SANITIZE_ADDRESS__)
    if (in)
        blockPieceCheckNotGiven(p);
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    if (in)
        blockPieceCheckNotGiven(p);
#endif
#endif
    return in;
}

/// The room of b (not null) for pieces of `bytes` bytes.
inline BlockRoom blockRoomFor(const SplineBlock* b, size_t bytes) {
    constexpr size_t header = (sizeof(SplineBlock) + 63) / 64 * 64;
    BlockRoom r;
    const size_t room = b->used - header;
    r.lo = reinterpret_cast<uintptr_t>(b) + header;
    r.any = bytes <= room;
    r.last = r.any ? room - bytes : 0;
    return r;
}

inline bool BlockRoom::in(const void* p) const {
    const bool inside = any && reinterpret_cast<uintptr_t>(p) - lo <= last;
#if defined(__SANITIZE_ADDRESS__)
    if (inside)
        blockPieceCheckNotGiven(p);
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    if (inside)
        blockPieceCheckNotGiven(p);
#endif
#endif
    return inside;
}

/// b given back whole when `pieces`, counted by a caller that holds them all
/// (each of them in b's room, none counted twice), are all its live pieces:
/// true, b gone. False, nothing done, when b has others.
bool blockReleaseHolding(SplineBlock* b, long pieces);
/// The block a piece lies in, or null.
SplineBlock* splineBlockOf(const void* p);
/// True while some block exists (ag_dealloc's quick test).
bool splineBlocksExist();
/// Gives back a piece of a block (true), or does nothing for memory of no
/// block (false). The block is freed with its last piece.
bool splineBlockGiveBack(void* p, size_t bytes);
/// Gives back count pieces of block at once (the caller has poisoned
/// them); the block is freed with its last piece.
void splineBlockGiveBackMany(SplineBlock* block, long count);
/// The block's nodes are exactly bs's list: nothing given back, same
/// degree and spans, node0 and noden where they were made.
SplineBlock* splineBlockIntact(const AG_SPLINE* bs);
/// The pieces of src, whose list its block `from` holds as made
/// (splineBlockIntact), copied into `to`, the fresh block of copy (same
/// degree, spans and control-point width, nodes not filled): the handed-out
/// room in one copy, then each link, point and knot moved by the distance
/// between the blocks, and src's box with them when it lies in `from`
/// (else copy->box is left as it is). The copy then reads exactly as src,
/// sharing knot records where src does. While from's books say src's list
/// is laid out as made, the nodes are moved without being checked; else
/// they are read and checked, and a list found laid out as made leaves
/// books in `from`. Either way such a copy leaves books in `to`. False,
/// with only the node array of `to` written, when src's list is not laid
/// out as the block constructors lay it (nodes out of array order, a
/// control point or knot record outside `from`, a point on a node before
/// node0 or none on one after) or, under the address checker, when some
/// piece of `from` was given back. width: the doubles of a control point.
bool splineBlockCopyList(SplineBlock* from, SplineBlock* to, const AG_SPLINE* src, AG_SPLINE* copy,
                         int width);
/// The index of node p in block's node array, or -1 (no block, p elsewhere).
inline int splineBlockIndexOf(const SplineBlock* block, const AG_CNODE* p) {
    if (block == nullptr || p == nullptr)
        return -1;
    const uintptr_t offset =
        reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(block->nodes);
    if (offset % sizeof(AG_CNODE) != 0 ||
        offset / sizeof(AG_CNODE) >= static_cast<uintptr_t>(block->count))
        return -1;
    return static_cast<int>(offset / sizeof(AG_CNODE));
}
/// nd->next, read so that a walk over nodes lying one after another (as in
/// a block) does not wait for each link to load: the node after nd in
/// memory is taken when the link names it, through a branch the processor
/// predicts, so the next steps of the walk start before the link arrives.
inline AG_CNODE* splineBlockNextNode(AG_CNODE* nd) {
    AG_CNODE* next = nd->next;
    AG_CNODE* guess = nd + 1;
    // The guess is hidden from the compiler, which would otherwise take the
    // loaded link in both branches.
    asm("" : "+r"(guess));
    if (__builtin_expect(next != guess, 0)) {
        asm volatile("");
        return next;
    }
    return nd + 1;
}
/// A knot record of value v for node nd from the allocation hook.
double* splineBlockKnotApart(AG_CNODE* nd, double v);
/// A knot record of value v for node nd from the block (or from the
/// allocation hook when there is no block or it is full); null on failure.
inline double* splineBlockKnot(SplineBlock* block, AG_CNODE* nd, double v) {
    auto* t = static_cast<double*>(splineBlockTake(block, sizeof(double)));
    if (t == nullptr)
        return splineBlockKnotApart(nd, v);
    *t = v;
    nd->t = t;
    return t;
}
/// A box of dimension dim from the block (min 1, max -1 as ag_box_new), or
/// from ag_box_new.
AG_BOX* splineBlockBox(SplineBlock* block, int dim);
/// ag_cnode_list_free with the pieces of the first node's block counted
/// back in one step instead of one registry search each; while the block's
/// books hold and say the list holds every live piece of the block, the
/// block goes without the list being read.
void splineBlockListFree(AG_CNODE** node, int width);
/// A node in memory (null: none) with its fields, linked between prev and
/// next as ag_cnode_new links it; null when memory is null. The writes are
/// counted in ag_cnode_field_writes when `counted`; uncounted writes are for
/// code that keeps the books of the block whose list it changes
/// (splineBlockListChanged).
AG_CNODE* cnodeMake(void* memory, AG_CNODE* next, AG_CNODE* prev, double* Pw, double* t,
                    bool counted);
/// Switches block use off (false) or on for tests; returns the old state.
bool splineBlocksEnable(bool on);
/// Blocks alive now (for tests).
long splineBlockCount();
/// The library's own allocation hooks are installed (agLibrary.cpp).
bool allocHooksAreDefault();

} // namespace agPrivate
