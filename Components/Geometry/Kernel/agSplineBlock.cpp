#include "Components/Geometry/Kernel/agSplineBlockPrivate.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agLibrary.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define AG_SPLINE_BLOCK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define AG_SPLINE_BLOCK_ASAN 1
#endif
#endif
#ifdef AG_SPLINE_BLOCK_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

using agPrivate::kSplineBlockPage;
using agPrivate::SplineBlock;

// Registry of the pages of every block: open addressing on the page number
// with linear probing. The block's address is stored scrambled so that the
// leak checker does not count the registry as a reference: a spline that
// is lost is reported as before.
constexpr uintptr_t kSplineBlockScramble = 0x5a3c96e1f00dbeefULL;

struct SplineBlockSlot {
    uintptr_t page; // 0: empty
    uintptr_t block;
};

SplineBlockSlot* gSplineBlockSlots = nullptr;
size_t gSplineBlockCapacity = 0; // a power of two
size_t gSplineBlockPagesUsed = 0;
long gSplineBlockLive = 0;
bool gSplineBlockOn = true;
// The two splines whose blocks were asked for last and those blocks (alive
// while set: a block's release clears its entry). Evaluation asks for the
// same spline's block call after call, and a copy made and changed asks for
// its own block between two asks for its source's; the registry answers the
// rest. A new entry takes an empty place, else replaces the older one.
constexpr int kSplineBlockRecent = 2;
const AG_SPLINE* gSplineBlockRecentSpline[kSplineBlockRecent] = {};
SplineBlock* gSplineBlockRecentBlock[kSplineBlockRecent] = {};
int gSplineBlockRecentNext = 0;
// The blocks freed last, together up to kSplineBlockSpareLimit bytes and
// at most kSplineBlockSpares of them, kept for the next blocks of their
// sizes: copies made and freed one after another, and the few working
// splines of one operation, would otherwise take an aligned allocation from
// the C heap and give it back each time. They stay poisoned while kept, so
// the address checker still sees any use of a freed block. Their pages stay
// in the registry, marked spare so that it does not name them
// (splineBlockFind), and taking one back costs only that mark.
constexpr int kSplineBlockSpares = 8;
SplineBlock* gSplineBlockSpare[kSplineBlockSpares] = {};
size_t gSplineBlockSpareBytes[kSplineBlockSpares] = {};
int gSplineBlockSpareCount = 0; // the oldest first
size_t gSplineBlockSpareTotal = 0;
constexpr size_t kSplineBlockSpareLimit = 64 * 1024;
// The mark of a spare block's pages: the low bit of the stored address,
// which a block's page-aligned address never has.
constexpr uintptr_t kSplineBlockSpareMark = 1;
// The block conic arcs' lists are carved from now, while it holds a live
// piece: its release (the last piece of its arcs given back) clears it.
SplineBlock* gConicBlock = nullptr;

size_t splineBlockHashOf(uintptr_t page) {
    return static_cast<size_t>((page * 0x9E3779B97F4A7C15ULL) >> 20);
}

bool splineBlockInsertPage(uintptr_t page, uintptr_t scrambled);

bool splineBlockGrow() {
    const size_t capacity = gSplineBlockCapacity == 0 ? 1024 : gSplineBlockCapacity * 2;
    auto* slots = static_cast<SplineBlockSlot*>(std::calloc(capacity, sizeof(SplineBlockSlot)));
    if (slots == nullptr)
        return false;
    SplineBlockSlot* old = gSplineBlockSlots;
    const size_t oldCapacity = gSplineBlockCapacity;
    gSplineBlockSlots = slots;
    gSplineBlockCapacity = capacity;
    gSplineBlockPagesUsed = 0;
    for (size_t i = 0; i < oldCapacity; ++i)
        if (old[i].page != 0)
            splineBlockInsertPage(old[i].page, old[i].block);
    std::free(old);
    return true;
}

bool splineBlockInsertPage(uintptr_t page, uintptr_t scrambled) {
    if ((gSplineBlockPagesUsed + 1) * 2 > gSplineBlockCapacity && !splineBlockGrow())
        return false;
    const size_t mask = gSplineBlockCapacity - 1;
    for (size_t i = splineBlockHashOf(page) & mask;; i = (i + 1) & mask)
        if (gSplineBlockSlots[i].page == 0) {
            gSplineBlockSlots[i] = SplineBlockSlot{page, scrambled};
            ++gSplineBlockPagesUsed;
            return true;
        }
}

void splineBlockErasePage(uintptr_t page) {
    const size_t mask = gSplineBlockCapacity - 1;
    size_t i = splineBlockHashOf(page) & mask;
    while (gSplineBlockSlots[i].page != page) {
        if (gSplineBlockSlots[i].page == 0)
            return;
        i = (i + 1) & mask;
    }
    // Backward-shift deletion keeps every probe run unbroken.
    size_t hole = i;
    for (size_t j = (i + 1) & mask; gSplineBlockSlots[j].page != 0; j = (j + 1) & mask) {
        const size_t home = splineBlockHashOf(gSplineBlockSlots[j].page) & mask;
        const bool movable = hole <= j ? (home <= hole || home > j) : (home <= hole && home > j);
        if (movable) {
            gSplineBlockSlots[hole] = gSplineBlockSlots[j];
            hole = j;
        }
    }
    gSplineBlockSlots[hole] = SplineBlockSlot{0, 0};
    --gSplineBlockPagesUsed;
}

SplineBlock* splineBlockFind(uintptr_t address) {
    if (gSplineBlockCapacity == 0)
        return nullptr;
    const uintptr_t page = address / kSplineBlockPage;
    const size_t mask = gSplineBlockCapacity - 1;
    for (size_t i = splineBlockHashOf(page) & mask;; i = (i + 1) & mask) {
        const SplineBlockSlot& s = gSplineBlockSlots[i];
        if (s.page == page) {
            const uintptr_t b = s.block ^ kSplineBlockScramble;
            return (b & kSplineBlockSpareMark) == 0 ? reinterpret_cast<SplineBlock*>(b) : nullptr;
        }
        if (s.page == 0)
            return nullptr;
    }
}

// bs and its block b as the newest of the recent entries: in a place
// cleared by a block's release if there is one, else in the older one's.
void splineBlockRemember(const AG_SPLINE* bs, SplineBlock* b) {
    int k = gSplineBlockRecentNext;
    for (int j = 0; j < kSplineBlockRecent; ++j)
        if (gSplineBlockRecentBlock[j] == nullptr)
            k = j;
    gSplineBlockRecentNext = (k + 1) % kSplineBlockRecent;
    gSplineBlockRecentSpline[k] = bs;
    gSplineBlockRecentBlock[k] = b;
}

void splineBlockErasePages(const void* b, size_t bytes) {
    const uintptr_t first = reinterpret_cast<uintptr_t>(b) / kSplineBlockPage;
    for (size_t k = 0; k < bytes / kSplineBlockPage; ++k)
        splineBlockErasePage(first + k);
}

// The spare mark of the registry's entries for b's pages set or cleared.
void splineBlockMarkPages(const void* b, size_t bytes, bool spare) {
    const uintptr_t first = reinterpret_cast<uintptr_t>(b) / kSplineBlockPage;
    const size_t mask = gSplineBlockCapacity - 1;
    for (size_t k = 0; k < bytes / kSplineBlockPage; ++k)
        for (size_t i = splineBlockHashOf(first + k) & mask;; i = (i + 1) & mask) {
            SplineBlockSlot& s = gSplineBlockSlots[i];
            if (s.page == first + k) {
                const uintptr_t block = s.block ^ kSplineBlockScramble;
                s.block = (spare ? block | kSplineBlockSpareMark : block & ~kSplineBlockSpareMark) ^
                          kSplineBlockScramble;
                break;
            }
            if (s.page == 0)
                break;
        }
}

// agSplineBlockPrivate.h's room test (blockPieceIn) reads the same header.
constexpr size_t kSplineBlockHeader = (sizeof(SplineBlock) + 63) / 64 * 64;

// Whether the `bytes` bytes at address a lie in the room b has handed out.
bool splineBlockInRoom(const SplineBlock* b, uintptr_t a, size_t bytes) {
    const uintptr_t lo = reinterpret_cast<uintptr_t>(b) + kSplineBlockHeader;
    const size_t room = b->used - kSplineBlockHeader;
    return a >= lo && bytes <= room && a - lo <= room - bytes;
}

void splineBlockPoison(const void* p, size_t bytes) {
#ifdef AG_SPLINE_BLOCK_ASAN
    ASAN_POISON_MEMORY_REGION(p, bytes);
#else
    (void)p;
    (void)bytes;
#endif
}

void splineBlockUnpoison(const void* p, size_t bytes) {
#ifdef AG_SPLINE_BLOCK_ASAN
    ASAN_UNPOISON_MEMORY_REGION(p, bytes);
#else
    (void)p;
    (void)bytes;
#endif
}

void splineBlockCheckNotGiven(const void* p) {
#ifdef AG_SPLINE_BLOCK_ASAN
    if (__asan_address_is_poisoned(p)) {
        std::fprintf(stderr, "spline block piece %p given back twice\n", p);
        std::abort();
    }
#else
    (void)p;
#endif
}

// The oldest spare block given back to the C heap.
void splineBlockDropOldestSpare() {
    SplineBlock* b = gSplineBlockSpare[0];
    const size_t bytes = gSplineBlockSpareBytes[0];
    for (int k = 1; k < gSplineBlockSpareCount; ++k) {
        gSplineBlockSpare[k - 1] = gSplineBlockSpare[k];
        gSplineBlockSpareBytes[k - 1] = gSplineBlockSpareBytes[k];
    }
    --gSplineBlockSpareCount;
    gSplineBlockSpare[gSplineBlockSpareCount] = nullptr;
    gSplineBlockSpareTotal -= bytes;
    splineBlockErasePages(b, bytes);
    splineBlockUnpoison(b, bytes);
    std::free(b);
}

void splineBlockRelease(SplineBlock* b) {
    for (int k = 0; k < kSplineBlockRecent; ++k)
        if (gSplineBlockRecentBlock[k] == b) {
            gSplineBlockRecentSpline[k] = nullptr;
            gSplineBlockRecentBlock[k] = nullptr;
        }
    if (b == gConicBlock)
        gConicBlock = nullptr;
    --gSplineBlockLive;
    const size_t bytes = b->bytes;
    if (bytes <= kSplineBlockSpareLimit) {
        while (gSplineBlockSpareCount > 0 &&
               (gSplineBlockSpareCount == kSplineBlockSpares ||
                gSplineBlockSpareTotal + bytes > kSplineBlockSpareLimit))
            splineBlockDropOldestSpare();
        splineBlockMarkPages(b, bytes, true);
        splineBlockPoison(b, bytes);
        gSplineBlockSpare[gSplineBlockSpareCount] = b;
        gSplineBlockSpareBytes[gSplineBlockSpareCount] = bytes;
        ++gSplineBlockSpareCount;
        gSplineBlockSpareTotal += bytes;
        return;
    }
    splineBlockErasePages(b, bytes);
    splineBlockUnpoison(b, bytes);
    std::free(b);
}

// The books of one piece p (bytes long) of b given back, without freeing
// anything: a piece given twice stops the program under the address
// checker, and the piece is poisoned (no further than the room handed
// out). A node of b's node array given back, alone or with a list, ends
// the array's standing as its spline's list. The caller counts the piece
// off b's live pieces (one or many at once).
void splineBlockTakeBack(SplineBlock* b, const void* p, size_t bytes) {
    splineBlockCheckNotGiven(p);
    const size_t offset =
        static_cast<size_t>(static_cast<const char*>(p) - reinterpret_cast<const char*>(b));
    const size_t room = b->used > offset ? b->used - offset : 0;
    splineBlockPoison(p, bytes < room ? (bytes > 0 ? bytes : 1) : room);
    if (agPrivate::splineBlockIndexOf(b, static_cast<const AG_CNODE*>(p)) >= 0)
        b->intact = false;
}

// Two machine words, added, subtracted and or-ed lane by lane (two lanes
// of one vector register where the processor has them).
using SplineBlockWords = uintptr_t __attribute__((vector_size(2 * sizeof(uintptr_t))));

SplineBlockWords splineBlockLoadWords(const void* p) {
    SplineBlockWords w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Two words of a node moved by `shift` (the same in both lanes) and stored
// at `to`: the copy of two link, point or knot pointers that are not null.
void splineBlockStoreShifted(void* to, SplineBlockWords w, SplineBlockWords shift) {
    w += shift;
    std::memcpy(to, &w, sizeof w);
}

// Node `from` copied into `to` with every pointer that is not null moved by
// `shift`.
void splineBlockShiftNode(AG_CNODE& to, const AG_CNODE& from, uintptr_t shift) {
    auto moved = [shift](const void* p) {
        return p != nullptr ? reinterpret_cast<uintptr_t>(p) + shift : 0;
    };
    to.next.ptr = reinterpret_cast<AG_CNODE*>(moved(from.next.ptr));
    to.prev.ptr = reinterpret_cast<AG_CNODE*>(moved(from.prev.ptr));
    to.Pw.ptr = reinterpret_cast<double*>(moved(from.Pw.ptr));
    to.t.ptr = reinterpret_cast<double*>(moved(from.t.ptr));
}

// The pieces a list laid out as made gives back: its nodes, a point on each
// from node0 (index `first`) on, and its knot records.
long splineBlockLaidPieces(int count, int first, long knots) {
    return static_cast<long>(count) + (count - first) + knots;
}

// b's books after a read or copy found its list laid out as made with
// `knots` knot records: b holds the count of nodes it was made with, node0
// at index `first`.
void splineBlockBooksLaidOut(agPrivate::SplineBlock* b, int first, long knots) {
    b->knots = knots;
    b->listPieces = splineBlockLaidPieces(b->count, first, knots);
    b->laidOut = true;
    b->writesSeen = ag_cnode_field_writes;
}

// The state of one read of a list laid out as the block constructors lay
// it (see splineBlockLaidListPieces): the room's bounds and the pieces of
// the runs of nodes spliced in between the array's nodes.
struct SplineBlockLaidRead {
    const SplineBlock* b;
    uintptr_t arrayEnd; ///< one past the node array
    uintptr_t w8;       ///< bytes of a control point
    long spliced;       ///< pieces of the spliced runs and knot changes they add
    long guard;         ///< spliced nodes still allowed
};

// The walk over the run of nodes of b spliced in after array node p up to
// `to` (the next node of the array, or null after the last): each node from
// the room past the array (arrayEnd on), a whole node inside the room,
// linked back to the node before it, no more of them than `guard` allows,
// and accepted by take(x). The run's last node, or p when there are none;
// null for any other run.
template <typename Take>
const AG_CNODE* splineBlockSplicedRun(const SplineBlock* b, uintptr_t arrayEnd, const AG_CNODE* p,
                                      const AG_CNODE* to, long& guard, Take take) {
    const uintptr_t lastNode = reinterpret_cast<uintptr_t>(b) + b->used - sizeof(AG_CNODE);
    for (const AG_CNODE* x = p->next; x != to; x = x->next) {
        const uintptr_t a = reinterpret_cast<uintptr_t>(x);
        if (x == nullptr || a < arrayEnd || a > lastNode || x->prev != p || --guard < 0 || !take(x))
            return nullptr;
        p = x;
    }
    return p;
}

// The run of nodes spliced in between array node q and `to`, the next node
// of the array, as splineBlockSplicedRun walks it, each with a point and a
// knot record of the room. Its pieces go into r.spliced, with the knot
// records it adds (a record is counted once per run of neighbours holding
// it, so the run's changes of record replace the one between q and to).
// The run's last node, or 0 for any other run.
uintptr_t splineBlockLaidRun(SplineBlockLaidRead& r, const AG_CNODE* q, const AG_CNODE* to) {
    if (to == nullptr)
        return 0;
    const double* lastKnot = q->t;
    long changes = 0;
    const AG_CNODE* end =
        splineBlockSplicedRun(r.b, r.arrayEnd, q, to, r.guard, [&](const AG_CNODE* x) {
            if (!splineBlockInRoom(r.b, reinterpret_cast<uintptr_t>(x->Pw.ptr), r.w8) ||
                !splineBlockInRoom(r.b, reinterpret_cast<uintptr_t>(x->t.ptr), sizeof(double)))
                return false;
            r.spliced += 2;
            changes += x->t != lastKnot ? 1 : 0;
            lastKnot = x->t;
            return true;
        });
    if (end == nullptr)
        return 0;
    const uintptr_t before = reinterpret_cast<uintptr_t>(end);
    changes += to->t != lastKnot ? 1 : 0;
    r.spliced += changes - (to->t != q->t ? 1 : 0);
    return before;
}

// The pieces of b that the list through nd gives back when it goes, for a
// list as the block constructors and a copy lay it, nd its node0: b's node
// array in order (runs of nodes from the room past it may be spliced in,
// as knot insertion splices them), no point before node0, the points from
// node0 on one after another, each knot record either the one before it or
// the next one in the room. The points and records are then counted from
// the first and last alone. -1 for any other list (splineBlockArrayListPieces
// reads those). Only the links that the walk giving the list back follows
// are checked: both links of the nodes up to node0 and the next links
// after it, so a list whose later backward links are wrong is given back
// just as the walk would give it back.
long splineBlockLaidListPieces(const SplineBlock* b, const AG_CNODE* nd, int width) {
    const int count = b->count;
    const int first = b->m - 1;
    if (!b->intact || b->nodes == nullptr || width < 1 || first < 0 || first + 2 > count ||
        nd != b->nodes + first)
        return -1;
    const AG_CNODE* const s = b->nodes;
    SplineBlockLaidRead r{b, reinterpret_cast<uintptr_t>(s + count),
                          sizeof(double) * static_cast<uintptr_t>(width), 0, b->live};
    // The nodes up to node0 one by one: no point before it, its own in the
    // room, the knot records from the first node's on, both links.
    const uintptr_t t0 = reinterpret_cast<uintptr_t>(s[0].t.ptr);
    uintptr_t wrong = 0, before = 0;
    for (int i = 0; i <= first && wrong == 0; ++i) {
        const AG_CNODE* q = s + i;
        wrong |= reinterpret_cast<uintptr_t>(q->prev.ptr) ^ before;
        if (i < first)
            wrong |= reinterpret_cast<uintptr_t>(q->Pw.ptr);
        if (i > 0)
            wrong |=
                (reinterpret_cast<uintptr_t>(q->t.ptr) - reinterpret_cast<uintptr_t>(q[-1].t.ptr)) &
                ~uintptr_t{8};
        before =
            q->next == q + 1 ? reinterpret_cast<uintptr_t>(q) : splineBlockLaidRun(r, q, q + 1);
        wrong |= before == 0 ? 1 : 0;
    }
    if (wrong != 0 || !splineBlockInRoom(r.b, t0, sizeof(double)) ||
        !splineBlockInRoom(r.b, reinterpret_cast<uintptr_t>(s[first].Pw.ptr), r.w8))
        return -1;
    // The nodes after node0: each point one point past the one before and
    // each knot record the one before or the next (the steps' lanes or-ed
    // together, two words at a time), the next link to the next node of the
    // array unless a run is spliced in.
    const SplineBlockWords pointStep = {r.w8, 0};
    SplineBlockWords previous = splineBlockLoadWords(&s[first].Pw);
    SplineBlockWords dataSteps = {0, 0};
    for (int i = first + 1; i < count - 1; ++i) {
        const AG_CNODE* q = s + i;
        const SplineBlockWords data = splineBlockLoadWords(&q->Pw);
        dataSteps |= (data - previous) ^ pointStep;
        previous = data;
        if (__builtin_expect(q->next != q + 1, 0) && splineBlockLaidRun(r, q, q + 1) == 0)
            return -1;
    }
    const AG_CNODE* z = s + count - 1;
    const SplineBlockWords data = splineBlockLoadWords(&z->Pw);
    dataSteps |= (data - previous) ^ pointStep;
    const uintptr_t tn = reinterpret_cast<uintptr_t>(z->t.ptr);
    if ((dataSteps[0] | (dataSteps[1] & ~uintptr_t{8})) != 0 || z->next != nullptr ||
        !splineBlockInRoom(r.b, reinterpret_cast<uintptr_t>(z->Pw.ptr), r.w8) ||
        !splineBlockInRoom(r.b, tn, sizeof(double)))
        return -1;
    const long knots = static_cast<long>((tn - t0) / sizeof(double)) + 1;
    return splineBlockLaidPieces(count, first, knots) + r.spliced;
}

// splineBlockCopyList's copy of the node array of a list laid out as
// splineBlockLaidListPieces reads it, with no node spliced in: every link,
// point and knot record moved by the distance between the blocks into the
// array of `to`. The knot records the list holds, or -1 for any other list
// (the array of `to` then partly written). The nodes between node0 and the
// last are read and written two words at a time, their links checked
// against their places in the array, their points and records against the
// node before.
long splineBlockCopyLaidNodes(const SplineBlock* from, SplineBlock* to, int width) {
    const int count = to->count;
    const int first = to->m - 1;
    if (width < 1 || first < 0 || first + 2 > count || from->count != count)
        return -1;
    const AG_CNODE* const s = from->nodes;
    AG_CNODE* const d = to->nodes;
    const uintptr_t base = reinterpret_cast<uintptr_t>(from);
    const uintptr_t w8 = sizeof(double) * static_cast<uintptr_t>(width);
    const uintptr_t shift = reinterpret_cast<uintptr_t>(to) - base;
    constexpr uintptr_t step = sizeof(AG_CNODE);
    // The nodes up to node0 one by one: links to the neighbours in the
    // array, no point before node0, each knot record the one before or the
    // next.
    uintptr_t wrong = 0, before = 0;
    const uintptr_t t0 = reinterpret_cast<uintptr_t>(s[0].t.ptr);
    uintptr_t lastKnot = t0;
    for (int i = 0; i <= first; ++i) {
        const uintptr_t self = reinterpret_cast<uintptr_t>(s + i);
        const uintptr_t next = reinterpret_cast<uintptr_t>(s[i].next.ptr);
        const uintptr_t prev = reinterpret_cast<uintptr_t>(s[i].prev.ptr);
        const uintptr_t Pw = reinterpret_cast<uintptr_t>(s[i].Pw.ptr);
        const uintptr_t t = reinterpret_cast<uintptr_t>(s[i].t.ptr);
        wrong |= (next - self - step) | (prev ^ before) | (i < first ? Pw : 0) |
                 ((t - lastKnot) & ~uintptr_t{8});
        // Null pointers stay null: a list with a link or point that
        // should be null and is not fails the checks, and its copy is not
        // used.
        splineBlockShiftNode(d[i], s[i], shift);
        before = self;
        lastKnot = t;
    }
    if (wrong != 0 || !splineBlockInRoom(from, t0, sizeof(double)) ||
        !splineBlockInRoom(from, reinterpret_cast<uintptr_t>(s[first].Pw.ptr), w8))
        return -1;
    // The nodes between, two words at a time and two nodes a step: the
    // first node's links against its place in the array, the second's one
    // node past the first's.
    const SplineBlockWords stepWords = {step, step}, pointStep = {w8, 0};
    const SplineBlockWords shiftWords = {shift, shift};
    SplineBlockWords expected = {reinterpret_cast<uintptr_t>(s + first + 2),
                                 reinterpret_cast<uintptr_t>(s + first)};
    SplineBlockWords previous = splineBlockLoadWords(&s[first].Pw);
    SplineBlockWords links = {0, 0}, dataSteps = {0, 0};
    int i = first + 1;
    auto store = [&](int k, SplineBlockWords ends, SplineBlockWords data) {
        splineBlockStoreShifted(d + k, ends, shiftWords);
        splineBlockStoreShifted(&d[k].Pw, data, shiftWords);
    };
    for (; i + 2 < count; i += 2) {
        const SplineBlockWords ends = splineBlockLoadWords(s + i);
        const SplineBlockWords data = splineBlockLoadWords(&s[i].Pw);
        const SplineBlockWords ends2 = splineBlockLoadWords(s + i + 1);
        const SplineBlockWords data2 = splineBlockLoadWords(&s[i + 1].Pw);
        links |= (ends - expected) | ((ends2 - ends) ^ stepWords);
        expected += stepWords + stepWords;
        dataSteps |= ((data - previous) ^ pointStep) | ((data2 - data) ^ pointStep);
        previous = data2;
        store(i, ends, data);
        store(i + 1, ends2, data2);
    }
    if (i < count - 1) {
        const SplineBlockWords ends = splineBlockLoadWords(s + i);
        const SplineBlockWords data = splineBlockLoadWords(&s[i].Pw);
        links |= ends - expected;
        dataSteps |= (data - previous) ^ pointStep;
        previous = data;
        store(i, ends, data);
    }
    wrong |= links[0] | links[1];
    // The last node: no next one.
    const AG_CNODE* z = s + count - 1;
    const SplineBlockWords data = splineBlockLoadWords(&z->Pw);
    dataSteps |= (data - previous) ^ pointStep;
    const uintptr_t tn = reinterpret_cast<uintptr_t>(z->t.ptr);
    if ((wrong | dataSteps[0] | (dataSteps[1] & ~uintptr_t{8})) != 0 || z->next != nullptr ||
        z->prev != z - 1 || !splineBlockInRoom(from, reinterpret_cast<uintptr_t>(z->Pw.ptr), w8) ||
        !splineBlockInRoom(from, tn, sizeof(double)))
        return -1;
    splineBlockShiftNode(d[count - 1], *z, shift);
    return static_cast<long>((tn - t0) / sizeof(double)) + 1;
}

// splineBlockCopyList's copy of the node array of a list whose books say it
// is laid out as made (splineBlockListKnown, laidOut): every link, point and
// knot record moved by the distance between the blocks, without reading
// anything but the nodes. The ends keep their null links and the nodes
// before node0 their null points. The nodes between node0 and the last go
// two words at a time, two nodes a step.
void splineBlockShiftLaidNodes(const SplineBlock* from, SplineBlock* to) {
    const int count = to->count;
    const int first = to->m - 1;
    const AG_CNODE* const s = from->nodes;
    AG_CNODE* const d = to->nodes;
    const uintptr_t shift = reinterpret_cast<uintptr_t>(to) - reinterpret_cast<uintptr_t>(from);
    for (int i = 0; i <= first; ++i)
        splineBlockShiftNode(d[i], s[i], shift);
    const SplineBlockWords shiftWords = {shift, shift};
    const char* from8 = reinterpret_cast<const char*>(s + first + 1);
    char* to8 = reinterpret_cast<char*>(d + first + 1);
    constexpr size_t kWords = sizeof(SplineBlockWords);
    auto shiftWordsAt = [&](size_t at) {
        splineBlockStoreShifted(to8 + at, splineBlockLoadWords(from8 + at), shiftWords);
    };
    // Four nodes a step, then one at a time.
    const int between = count - 2 - first;
    int i = 0;
    for (; i + 4 <= between; i += 4, from8 += 4 * sizeof(AG_CNODE), to8 += 4 * sizeof(AG_CNODE))
        for (size_t k = 0; k < 8; ++k)
            shiftWordsAt(k * kWords);
    for (; i < between; ++i, from8 += sizeof(AG_CNODE), to8 += sizeof(AG_CNODE)) {
        shiftWordsAt(0);
        shiftWordsAt(kWords);
    }
    splineBlockShiftNode(d[count - 1], s[count - 1], shift);
}

// splineBlockCopyList's copy of the node array of any list in array order
// (checked as below): the knot records the list holds, or -1.
long splineBlockCopyAnyNodes(const SplineBlock* from, SplineBlock* to) {
    // Every link, point and knot record moves by the distance between the
    // blocks. The source must be laid out as the block constructors lay it:
    // the nodes linked in array order, each with a knot record of from's
    // handed-out room (one piece per run of nodes sharing it), a control
    // point of the room from node0 on and none before. The checks gather
    // without branches, in the sign bit of `outside` (an address below the
    // room or past its last double) and in `links` (a link that is not to
    // the neighbour in the array, a point before node0); the loads of a
    // node come before the stores of its copy.
    const int count = to->count;
    const int first = to->m - 1;
    const uintptr_t shift = reinterpret_cast<uintptr_t>(to) - reinterpret_cast<uintptr_t>(from);
    const uintptr_t lo = reinterpret_cast<uintptr_t>(from) + kSplineBlockHeader;
    const uintptr_t last = reinterpret_cast<uintptr_t>(from) + from->used - sizeof(double);
    const AG_CNODE* const s = from->nodes;
    AG_CNODE* const d = to->nodes;
    const uintptr_t self0 = reinterpret_cast<uintptr_t>(s);
    constexpr uintptr_t step = sizeof(AG_CNODE);
    uintptr_t outside = 0, links = 0, lastKnot = 0;
    long knots = 0;
    auto copyNode = [&](int i, bool point, bool hasPrev, bool hasNext) {
        const uintptr_t self = self0 + static_cast<uintptr_t>(i) * step;
        const uintptr_t next = reinterpret_cast<uintptr_t>(s[i].next.ptr);
        const uintptr_t prev = reinterpret_cast<uintptr_t>(s[i].prev.ptr);
        const uintptr_t Pw = reinterpret_cast<uintptr_t>(s[i].Pw.ptr);
        const uintptr_t t = reinterpret_cast<uintptr_t>(s[i].t.ptr);
        links |= (hasNext ? next - self - step : next) | (hasPrev ? self - prev - step : prev);
        outside |= (t - lo) | (last - t);
        if (point)
            outside |= (Pw - lo) | (last - Pw);
        else
            links |= Pw;
        knots += t != lastKnot ? 1 : 0;
        lastKnot = t;
        // Null pointers stay null: a list with a link or point that
        // should be null and is not fails the checks, and its copy is not
        // used.
        splineBlockShiftNode(d[i], s[i], shift);
    };
    // node0 lies before the last node (count is n + 2m - 1, node0's index
    // m - 1).
    int i = 0;
    for (; i < first; ++i)
        copyNode(i, false, i > 0, true);
    if (i == 0)
        copyNode(i++, true, false, true);
    // The nodes between, two words at a time: the links against the
    // neighbours' addresses, point and knot against the room.
    const SplineBlockWords stepWords = {step, step}, shiftWords = {shift, shift};
    const SplineBlockWords loWords = {lo, lo}, lastWords = {last, last};
    const uintptr_t selfI = self0 + static_cast<uintptr_t>(i) * step;
    SplineBlockWords expected = {selfI + step, selfI - step};
    SplineBlockWords linkWords = {0, 0}, outsideWords = {0, 0};
    for (; i + 1 < count; ++i) {
        SplineBlockWords ends, data;
        std::memcpy(&ends, reinterpret_cast<const char*>(s + i), sizeof ends);
        std::memcpy(&data, reinterpret_cast<const char*>(s + i) + sizeof ends, sizeof data);
        linkWords |= ends - expected;
        outsideWords |= (data - loWords) | (lastWords - data);
        expected += stepWords;
        splineBlockStoreShifted(d + i, ends, shiftWords);
        splineBlockStoreShifted(reinterpret_cast<char*>(d + i) + sizeof ends, data, shiftWords);
        const uintptr_t t = reinterpret_cast<uintptr_t>(s[i].t.ptr);
        knots += t != lastKnot ? 1 : 0;
        lastKnot = t;
    }
    links |= linkWords[0] | linkWords[1];
    outside |= outsideWords[0] | outsideWords[1];
    copyNode(count - 1, true, true, false);
    return links == 0 && (outside >> 63) == 0 ? knots : -1;
}

// The pieces of b that the list through nd gives back when it goes, when
// that list is b's node array in order with nodes of b's room past the
// array spliced in between (as knot insertion splices them), linked both
// ways, every point and knot record in b's room (no point before node0 of
// the array), a knot record shared only along a run of neighbours; -1 for
// any other list, which is then walked piece by piece. The array is read in
// order, so that no step waits on the link it follows; only while no node
// of it was given back.
long splineBlockArrayListPieces(const SplineBlock* b, const AG_CNODE* nd) {
    const int count = b->count;
    const int first = b->m - 1;
    if (!b->intact || b->nodes == nullptr || count < 2 || first < 0 || first + 1 >= count)
        return -1;
    const AG_CNODE* const s = b->nodes;
    const uintptr_t base = reinterpret_cast<uintptr_t>(b);
    const uintptr_t lo = base + kSplineBlockHeader;
    const uintptr_t last = base + b->used - sizeof(double);
    const uintptr_t arrayEnd = reinterpret_cast<uintptr_t>(s + count);
    const uintptr_t ndAt = reinterpret_cast<uintptr_t>(nd);
    bool sawNd = ndAt >= reinterpret_cast<uintptr_t>(s) && ndAt < arrayEnd;
    // Wrong links and points gather in `links`, addresses outside the room
    // in the sign bit of `outside`.
    uintptr_t links = 0, outside = 0, lastKnot = 0;
    long pieces = 0;
    auto takePoint = [&](const double* Pw) {
        const uintptr_t a = reinterpret_cast<uintptr_t>(Pw);
        outside |= (a - lo) | (last - a);
        ++pieces;
    };
    auto takeKnot = [&](const double* t) {
        const uintptr_t a = reinterpret_cast<uintptr_t>(t);
        outside |= (a - lo) | (last - a);
        pieces += a != lastKnot ? 1 : 0;
        lastKnot = a;
    };
    // The nodes spliced in after p up to `to` (the next node of the array,
    // or null after the last): the last of them, or p when there are none.
    auto splicedAfter = [&](const AG_CNODE* p, const AG_CNODE* to) {
        long guard = b->live;
        const AG_CNODE* end =
            splineBlockSplicedRun(b, arrayEnd, p, to, guard, [&](const AG_CNODE* x) {
                if (x->Pw == nullptr)
                    return false;
                sawNd |= x == nd;
                ++pieces;
                takePoint(x->Pw);
                takeKnot(x->t);
                return true;
            });
        if (end != nullptr)
            return end;
        links |= 1;
        return p;
    };
    const AG_CNODE* before = nullptr;
    for (int i = 0; i < count; ++i) {
        const AG_CNODE* q = s + i;
        const AG_CNODE* to = i + 1 < count ? q + 1 : nullptr;
        links |= reinterpret_cast<uintptr_t>(q->prev.ptr) ^ reinterpret_cast<uintptr_t>(before);
        ++pieces;
        if (i < first)
            links |= reinterpret_cast<uintptr_t>(q->Pw.ptr);
        else
            takePoint(q->Pw);
        takeKnot(q->t);
        before = q->next == to ? q : splicedAfter(q, to);
    }
    return sawNd && links == 0 && (outside >> 63) == 0 ? pieces : -1;
}

} // namespace

namespace agPrivate {

namespace {

// A block of at least `need` bytes past its header, registered, with no
// piece handed out; null when no block is used (installed hooks, smaller
// than `least` or too large, no memory).
SplineBlock* blockNewBytes(size_t need, size_t least = kSplineBlockPage / 2) {
    if (!gSplineBlockOn || !allocHooksAreDefault())
        return nullptr;
    // Small objects stay with single records: a block page would be mostly
    // empty. Huge ones too: nothing to gain beside their own arithmetic.
    if (need < least || need > (size_t{1} << 26))
        return nullptr;
    const size_t bytes =
        (kSplineBlockHeader + need + kSplineBlockPage - 1) / kSplineBlockPage * kSplineBlockPage;
    SplineBlock* b = nullptr;
    int spare = gSplineBlockSpareCount - 1;
    while (spare >= 0 && gSplineBlockSpareBytes[spare] != bytes)
        --spare;
    if (spare >= 0) {
        // Its pages are still in the registry.
        b = gSplineBlockSpare[spare];
        for (int k = spare + 1; k < gSplineBlockSpareCount; ++k) {
            gSplineBlockSpare[k - 1] = gSplineBlockSpare[k];
            gSplineBlockSpareBytes[k - 1] = gSplineBlockSpareBytes[k];
        }
        --gSplineBlockSpareCount;
        gSplineBlockSpare[gSplineBlockSpareCount] = nullptr;
        gSplineBlockSpareTotal -= bytes;
        splineBlockUnpoison(b, bytes);
        splineBlockMarkPages(b, bytes, false);
    } else {
        b = static_cast<SplineBlock*>(std::aligned_alloc(kSplineBlockPage, bytes));
        if (b == nullptr)
            return nullptr;
        const uintptr_t first = reinterpret_cast<uintptr_t>(b) / kSplineBlockPage;
        const uintptr_t scrambled = reinterpret_cast<uintptr_t>(b) ^ kSplineBlockScramble;
        for (size_t k = 0; k < bytes / kSplineBlockPage; ++k)
            if (!splineBlockInsertPage(first + k, scrambled)) {
                splineBlockErasePages(b, k * kSplineBlockPage);
                std::free(b);
                return nullptr;
            }
    }
    ++gSplineBlockLive;
    b->bytes = bytes;
    b->used = kSplineBlockHeader;
    b->live = 0;
    b->nodes = nullptr;
    b->count = 0;
    b->m = 0;
    b->n = 0;
    b->intact = false;
    b->writesSeen = 0;
    b->listPieces = -1;
    b->knots = 0;
    b->laidOut = false;
    // Pieces are poisoned when given back; the room not yet handed out is
    // left as it is.
    return b;
}

} // namespace

namespace {
thread_local int tSmallSplineBlocks = 0;
} // namespace

SmallSplineBlocks::SmallSplineBlocks() {
    ++tSmallSplineBlocks;
}

SmallSplineBlocks::~SmallSplineBlocks() {
    --tSmallSplineBlocks;
}

SplineBlock* splineBlockNew(int m, int n, int width) {
    if (m < 1 || n < 1 || width < 1)
        return nullptr;
    const size_t nodes = static_cast<size_t>(n) + 2 * static_cast<size_t>(m) - 1;
    const size_t points = static_cast<size_t>(n) + static_cast<size_t>(m);
    const size_t need = nodes * sizeof(AG_CNODE) + points * static_cast<size_t>(width) * 8 +
                        nodes * sizeof(double) + sizeof(AG_BOX) +
                        2 * 8 * static_cast<size_t>(width);
    SplineBlock* b =
        blockNewBytes(need, tSmallSplineBlocks > 0 && n > 1 ? 1 : kSplineBlockPage / 2);
    if (b == nullptr)
        return nullptr;
    b->m = m;
    b->n = n;
    b->intact = true;
    // The nodes first, in list order.
    b->nodes = static_cast<AG_CNODE*>(splineBlockTake(b, nodes * sizeof(AG_CNODE)));
    b->count = static_cast<int>(nodes);
    b->live = static_cast<long>(nodes);
    return b;
}

SplineBlock* gridBlockNew(size_t bytes) {
    // A grid's records are many (a node, a point and a knot each) and are
    // made and freed together: from a quarter of a page one block already
    // costs less than their single allocations (a line revolved, 2 x 9
    // nodes, takes 1.7 KB).
    return blockNewBytes(bytes, kSplineBlockPage / 4);
}

namespace {

// The bytes of a conic arc's list as splineBlockConicList carves it: four
// nodes, then three points of `width` values, then two knot records.
size_t conicListBytes(int width) {
    return 4 * sizeof(AG_CNODE) + 3 * sizeof(double) * static_cast<size_t>(width) +
           2 * sizeof(double);
}

// Whether the list through nd is still the one splineBlockConicList made in
// b, every link, point and knot record where it put them (then its nine
// pieces are the run it carved, none given back: a piece given back and
// replaced would be a record from elsewhere).
bool conicListAsMade(const SplineBlock* b, const AG_CNODE* nd, int width) {
    if (b->nodes != nullptr || width < 1 || width > 16)
        return false;
    const AG_CNODE* s = nd - 1;
    if (!splineBlockInRoom(b, reinterpret_cast<uintptr_t>(s), conicListBytes(width)))
        return false;
#ifdef AG_SPLINE_BLOCK_ASAN
    // A piece of the run given back is not to be read.
    if (__asan_region_is_poisoned(const_cast<AG_CNODE*>(s), conicListBytes(width)) != nullptr)
        return false;
#endif
    const auto* P = reinterpret_cast<const double*>(s + 4);
    const double* K = P + 3 * width;
    bool made = s[0].prev.ptr == nullptr && s[3].next.ptr == nullptr && s[0].Pw.ptr == nullptr;
    for (int i = 0; i < 4; ++i) {
        made = made && (i == 3 || s[i].next.ptr == s + i + 1) &&
               (i == 0 || s[i].prev.ptr == s + i - 1) &&
               (i == 0 || s[i].Pw.ptr == P + (i - 1) * width) && s[i].t.ptr == K + (i < 2 ? 0 : 1);
    }
    return made;
}

} // namespace

bool splineBlockConicList(AG_SPLINE* bs, int width) {
    constexpr size_t kRoom = kSplineBlockPage - kSplineBlockHeader;
    if (bs == nullptr || width < 1 || width > 16)
        return false;
    // Four nodes, three points and two knot records: 9 pieces.
    const size_t pointBytes = sizeof(double) * static_cast<size_t>(width);
    const size_t need = conicListBytes(width);
    SplineBlock* b = gConicBlock;
    if (b == nullptr || b->bytes - b->used < need) {
        // A page holds about a dozen arcs of three coordinates. The full
        // block stays until its arcs are freed; it is no longer carved.
        b = blockNewBytes(kRoom, 0);
        if (b == nullptr)
            return false;
        gConicBlock = b;
    }
    auto* nodes = static_cast<AG_CNODE*>(splineBlockTakeMany(b, sizeof(AG_CNODE), 4));
    auto* points = static_cast<double*>(splineBlockTakeMany(b, pointBytes, 3));
    auto* knots = static_cast<double*>(splineBlockTakeMany(b, sizeof(double), 2));
    // The links are written directly, as the blocks' own code writes them:
    // no other block's books are dropped for this list, which no books
    // describe.
    for (int i = 0; i < 4; ++i) {
        AG_CNODE& nd = nodes[i];
        nd.next.ptr = i < 3 ? nodes + i + 1 : nullptr;
        nd.prev.ptr = i > 0 ? nodes + i - 1 : nullptr;
        nd.Pw.ptr = i > 0 ? points + static_cast<size_t>(i - 1) * width : nullptr;
        nd.t.ptr = knots + (i < 2 ? 0 : 1);
    }
    bs->node0 = bs->node = nodes + 1;
    bs->noden = nodes + 2;
    return true;
}

bool blockTakeBackIn(SplineBlock* b, void* p, size_t bytes) {
    if (b == nullptr || p == nullptr || !splineBlockInRoom(b, reinterpret_cast<uintptr_t>(p), 1))
        return false;
    splineBlockTakeBack(b, p, bytes);
    return true;
}

void blockPieceCheckNotGiven(const void* p) {
    splineBlockCheckNotGiven(p);
}

bool blockReleaseHolding(SplineBlock* b, long pieces) {
    if (b == nullptr || pieces <= 0 || b->live != pieces)
        return false;
    b->live = 0;
    splineBlockRelease(b);
    return true;
}

SplineBlock* splineBlockOf(const void* p) {
    return gSplineBlockLive != 0 ? splineBlockFind(reinterpret_cast<uintptr_t>(p)) : nullptr;
}

bool splineBlocksExist() {
    return gSplineBlockLive != 0;
}

bool splineBlockGiveBack(void* p, size_t bytes) {
    SplineBlock* b = splineBlockFind(reinterpret_cast<uintptr_t>(p));
    if (b == nullptr)
        return false;
    splineBlockTakeBack(b, p, bytes);
    splineBlockGiveBackMany(b, 1);
    return true;
}

void splineBlockGiveBackMany(SplineBlock* b, long count) {
    if (b == nullptr || count <= 0)
        return;
    b->live -= count;
    if (b->live <= 0)
        splineBlockRelease(b);
}

SplineBlock* splineBlockIntact(const AG_SPLINE* bs) {
    // Whether b holds bs's list is read from b and bs alone: node0 where b
    // made it lies in b.
    auto holds = [bs](const SplineBlock* b) {
        return b->intact && bs->m == b->m && bs->n == b->n && bs->node0 == b->nodes + (b->m - 1) &&
               bs->noden == b->nodes + (b->m - 1 + b->n);
    };
    for (int k = 0; k < kSplineBlockRecent; ++k)
        if (bs == gSplineBlockRecentSpline[k] && holds(gSplineBlockRecentBlock[k]))
            return gSplineBlockRecentBlock[k];
    SplineBlock* b = splineBlockOf(bs->node0);
    if (b == nullptr || !holds(b))
        return nullptr;
    splineBlockRemember(bs, b);
    return b;
}

bool splineBlockCopyList(SplineBlock* from, SplineBlock* to, const AG_SPLINE* src, AG_SPLINE* copy,
                         int width) {
    const int count = to != nullptr ? to->count : 0;
    const int first = to != nullptr ? to->m - 1 : 0; // node0's index
    if (from == nullptr || to == nullptr || from->bytes != to->bytes || from->count != count ||
        count < 2 || first < 0 || first >= count ||
        to->used != kSplineBlockHeader + static_cast<size_t>(count) * sizeof(AG_CNODE) ||
        from->used < to->used ||
        from->nodes != reinterpret_cast<const AG_CNODE*>(reinterpret_cast<const char*>(from) +
                                                         kSplineBlockHeader))
        return false;
    const char* const fromBase = reinterpret_cast<const char*>(from);
    char* const toBase = reinterpret_cast<char*>(to);
    const size_t room = from->used - kSplineBlockHeader;
#ifdef AG_SPLINE_BLOCK_ASAN
    // A piece given back is poisoned: its bytes are not to be read.
    if (__asan_region_is_poisoned(const_cast<char*>(fromBase) + kSplineBlockHeader, room) !=
        nullptr)
        return false;
#endif
    // Every link, point and knot record moves by the distance between the
    // blocks.
    const uintptr_t shift =
        reinterpret_cast<uintptr_t>(toBase) - reinterpret_cast<uintptr_t>(fromBase);
    // A list laid out as made, by the books or by reading it, leaves books
    // for both blocks: the copy is laid out as made too.
    long knots = -1;
    bool laid = false;
    if (splineBlockListKnown(from) && from->laidOut && from->count == count) {
        splineBlockShiftLaidNodes(from, to);
        knots = from->knots;
        laid = true;
    } else {
        knots = splineBlockCopyLaidNodes(from, to, width);
        laid = knots >= 0;
        if (laid)
            splineBlockBooksLaidOut(from, first, knots);
    }
    if (knots < 0)
        knots = splineBlockCopyAnyNodes(from, to);
    if (knots < 0)
        return false;
    // The points, knot records and whatever else was handed out after the
    // nodes, in one copy.
    const size_t nodeBytes = static_cast<size_t>(count) * sizeof(AG_CNODE);
    std::memcpy(toBase + kSplineBlockHeader + nodeBytes, fromBase + kSplineBlockHeader + nodeBytes,
                room - nodeBytes);
    long pieces = (count - first) + knots;
    // src's box goes with the rest when it lies in the room too.
    auto inRoom = [from](const void* p) {
        return splineBlockInRoom(from, reinterpret_cast<uintptr_t>(p), sizeof(double));
    };
    const AG_BOX* box = src->box;
    if (box != nullptr && inRoom(box) && inRoom(box->min) && inRoom(box->max)) {
        auto* b = reinterpret_cast<AG_BOX*>(reinterpret_cast<uintptr_t>(box) + shift);
        b->min = reinterpret_cast<double*>(reinterpret_cast<uintptr_t>(box->min) + shift);
        b->max = reinterpret_cast<double*>(reinterpret_cast<uintptr_t>(box->max) + shift);
        copy->box = b;
        pieces += 3;
    }
    to->used = from->used;
    to->live += pieces;
    if (laid)
        splineBlockBooksLaidOut(to, first, knots);
    // The copy is the spline whose block is asked for next.
    splineBlockRemember(copy, to);
    return true;
}

void splineBlockListChanged(SplineBlock* b, bool knownBefore, bool exact, long added) {
    if (b == nullptr)
        return;
    // The change wrote its links directly: the count of writes still stands
    // where the books saw it unless someone else wrote a node meanwhile.
    if (knownBefore && exact && splineBlockListKnown(b)) {
        b->listPieces += added;
        b->laidOut = false;
    } else {
        b->listPieces = -1;
    }
}

double* splineBlockKnotApart(AG_CNODE* nd, double v) {
    return ag_cnode_set_knot(nd, v);
}

AG_BOX* splineBlockBox(SplineBlock* b, int dim) {
    if (b == nullptr || dim <= 0 ||
        b->bytes - b->used < sizeof(AG_BOX) + 2 * sizeof(double) * static_cast<size_t>(dim))
        return ag_box_new(dim);
    auto* box = static_cast<AG_BOX*>(splineBlockTake(b, sizeof(AG_BOX)));
    box->min = static_cast<double*>(splineBlockTake(b, sizeof(double) * static_cast<size_t>(dim)));
    box->max = static_cast<double*>(splineBlockTake(b, sizeof(double) * static_cast<size_t>(dim)));
    for (int i = 0; i < dim; ++i) {
        box->min[i] = 1.0;
        box->max[i] = -1.0;
    }
    return box;
}

void splineBlockListFree(AG_CNODE** node, int width) {
    if (node == nullptr || *node == nullptr)
        return;
    SplineBlock* b = splineBlockOf(*node);
    if (b == nullptr) {
        ag_cnode_list_free(node, width);
        return;
    }
    // A list that holds every live piece of its block, and nothing from
    // elsewhere, goes with the block in one step: known from the block's
    // books while they hold, else from reading the list.
    if (splineBlockListKnown(b) && b->intact && *node == b->nodes + (b->m - 1) &&
        b->listPieces == b->live) {
        *node = nullptr;
        b->live = 0;
        splineBlockRelease(b);
        return;
    }
    // A conic arc's list as it was made goes back in one step: its nine
    // pieces, each checked and poisoned under the address checker.
    if (conicListAsMade(b, *node, width)) {
        AG_CNODE* s = *node - 1;
#ifdef AG_SPLINE_BLOCK_ASAN
        const size_t pw = sizeof(double) * static_cast<size_t>(width);
        // The points and knot records before the nodes that name them.
        for (int i = 1; i < 4; ++i)
            splineBlockTakeBack(b, s[i].Pw.ptr, pw);
        splineBlockTakeBack(b, s[1].t.ptr, sizeof(double));
        splineBlockTakeBack(b, s[2].t.ptr, sizeof(double));
        for (int i = 0; i < 4; ++i)
            splineBlockTakeBack(b, s + i, sizeof(AG_CNODE));
#else
        (void)s;
#endif
        *node = nullptr;
        splineBlockGiveBackMany(b, 9);
        return;
    }
    long pieces = splineBlockLaidListPieces(b, *node, width);
    if (pieces < 0)
        pieces = splineBlockArrayListPieces(b, *node);
    if (pieces == b->live) {
        *node = nullptr;
        b->live = 0;
        splineBlockRelease(b);
        return;
    }
    // The walk and the rule for shared knots are ag_cnode_list_free's and
    // ag_cnode_free's; only a piece of b is counted instead of searched.
    long given = 0;
    auto giveBack = [&](void* p, size_t bytes) {
        if (splineBlockInRoom(b, reinterpret_cast<uintptr_t>(p), 1)) {
            splineBlockTakeBack(b, p, bytes);
            ++given;
        } else {
            ag_dealloc(&p, bytes);
        }
    };
    const size_t pw = width > 0 ? sizeof(double) * static_cast<size_t>(width) : 0;
    auto freePieces = [&](AG_CNODE* nd, double* t) {
        if (nd->Pw != nullptr)
            giveBack(nd->Pw, pw);
        if (t != nullptr)
            giveBack(t, sizeof(double));
        giveBack(nd, sizeof(AG_CNODE));
    };
    // ag_cnode_list_free unlinks the nodes after the first one by one, so
    // each meets the first node as its previous neighbour and its own next
    // one as it was; then the nodes before it, meeting the first node as
    // their next neighbour; the first node last, alone. Its rule keeps a
    // knot record that a neighbour still points at; the same neighbours are
    // read here without relinking each node.
    AG_CNODE* nd = *node;
    double* const ndKnot = nd->t;
    bool ring = false;
    for (AG_CNODE* s = nd->next != nd ? nd->next : nullptr; s != nullptr;) {
        AG_CNODE* following = splineBlockNextNode(s);
        AG_CNODE* next = following != s ? following : nullptr;
        double* t = s->t;
        if (t != nullptr && ((next != nullptr && next->t == t) || ndKnot == t))
            t = nullptr;
        freePieces(s, t);
        if (next == nd) {
            ring = true;
            break;
        }
        s = next;
    }
    for (AG_CNODE* p = !ring && nd->prev != nd ? nd->prev : nullptr; p != nullptr;) {
        AG_CNODE* prev = p->prev != p ? p->prev : nullptr;
        double* t = p->t;
        if (t != nullptr && ((prev != nullptr && prev->t == t) || ndKnot == t))
            t = nullptr;
        freePieces(p, t);
        p = prev;
    }
    freePieces(nd, ndKnot);
    *node = nullptr;
    splineBlockGiveBackMany(b, given);
}

bool splineBlocksEnable(bool on) {
    const bool old = gSplineBlockOn;
    gSplineBlockOn = on;
    return old;
}

long splineBlockCount() {
    return gSplineBlockLive;
}

} // namespace agPrivate
