#include "Components/Geometry/Objects/agSurfaceClass.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineBlockPrivate.h"
#include "Components/Geometry/Objects/agSurfaceClassPrivate.h"
#include "Components/Geometry/Objects/agSurfaceGridPrivate.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>

#include <unordered_set>
#include <vector>

namespace {

const char* const kSurfaceCheck[] = {
    "0: 58 (number of valid AG_SURFACE ag_check() messages)",
    "1: The AG_SURFACE object class record is corrupt.",
    "2: ->node0 is NULL.",
    "3: ->noden is NULL.",
    "4: ->dim < 1.",
    "5: ->mu < 1.",
    "6: ->mv < 1.",
    "7: ->nu < 1.",
    "8: ->nv < 1.",
    "9: ->ratu < -1 or ->ratu > 1.",
    "10: ->ratv < -1 or ->ratv > 1.",
    "11: ->formu < 0 or ->formu > 2.",
    "12: ->formv < 0 or ->formv > 2.",
    "13: ->stype < 0 or ->stype > 255.",
    "14: ->poleu < 0 or ->poleu > 3.",
    "15: ->polev < 0 or ->polev > 3.",
    "16: Too few u nodes to the left of node0.",
    "17: Too many u nodes to the left of node0.",
    "18: Too few v nodes below node0.",
    "19: Too many v nodes below node0.",
    "20: Nodes below and left of node0 are a cartesian array.",
    "21: ->node0->u is NULL.",
    "22: ->noden->u is NULL.",
    "23: *->noden->u <= *->node0->u.",
    "24: node in bottom row has non-NULL ->vprev.",
    "25: node in bottom row has NULL ->u.",
    "26: node in bottom row has ->v != ->node0->v.",
    "27: Too few nodes in u direction.",
    "28: Too many nodes in u direction.",
    "29: u knot has multiplicity > ->mu.",
    "30: ->u != ->unext->u but (->unext->u - *->u) <= knot tol.",
    "31: ->node0->v is NULL.",
    "32: ->noden->v is NULL.",
    "33: *->noden->v <= *->node0->v.",
    "34: Node on left side has non-NULL ->uprev.",
    "35: Node on left side has NULL ->u.",
    "36: Node on left side has ->u != ->node0->u.",
    "37: Too few nodes in v direction.",
    "38: Too many nodes in v direction.",
    "39: v knot has multiplicity > ->mv.",
    "40: ->v != ->vnext->v but (->vnext->v - *->v) <= knot tol.",
    "41: ->u != ->vprev->u.",
    "42: ->v != ->uprev->v.",
    "43: nd->uprev->vnext != nd->vnext->uprev.",
    "44: nd->uprev->unext != nd.",
    "45: nd->vprev->vnext != nd.",
    "46: Too many nodes in u direction.",
    "47: Too many nodes in u direction.",
    "48: Node on top row has non->NULL ->vnext.",
    "49: NULL control point.",
    "50: Non-singular edge has coincident control points.",
    "51: Internal control points are coincident.",
    "52: ->stype = AG_POWER.. or AG_BEZIER.. but not a Bezier",
    "53: ->stype = AG_C2_CUBIC but surface is not a cubic",
    "54: ->stype = AG_POWER or AG_POWER01 - convert to bi-Bezier",
    "55: surface is not G1",
    "56: non-NULL node->Pw found left of node0 column",
    "57: non-NULL node->Pw found below node0 row",
    "58: srf->node not Null nor equal to any srf node",
};
const char* const kSurfaceCompare[] = {
    "0: 20 (number of valid AG_SURFACE ag_compare() messages)",
    "1: null snode",
    "2: dim mismatch",
    "3: stype mismatch",
    "4: degree (mu) problem",
    "5: degree (mv) problem",
    "6: number of spans (nu)",
    "7: number of spans (nv)",
    "8: ratu problem",
    "9: ratv problem",
    "10: formu problem",
    "11: formv problem",
    "12: poleu problem",
    "13: polev problem",
    "14: min-max box problem",
    "15: snode mismatch",
    "16: snode u list mismatch",
    "17: snode v list mismatch",
    "18: different control point values",
    "19: different u knot values",
    "20: different v knot values",
};
const char* const* const kSurfaceMessages[] = {kSurfaceCheck, kSurfaceCompare};

AG_CLASS_RECORD gSurfaceRecord = [] {
    using namespace agsrfclass;
    AG_CLASS_RECORD r{};
    r.parent = AG_POB2_ID;
    r.name = "AG_SURFACE";
    r.size = static_cast<int>(sizeof(AG_SURFACE));
    r.messages = kSurfaceMessages;
    r.check = check;
    r.check_report = checkReport;
    r.compare = compare;
    r.copy = copy;
    r.create = create;
    r.free = freeOb;
    r.print = print;
    r.read = read;
    r.write = write;
    r.next = [](void*) -> void* { return nullptr; };
    r.prev = [](void*) -> void* { return nullptr; };
    r.owner = [](void*) -> void* { return nullptr; };
    r.child = [](void*, int) -> void* { return nullptr; };
    r.num_children = [](void*) { return 0; };
    r.size_of = size;
    r.draw = draw;
    r.box_of = box;
    r.box_reset = boxReset;
    r.box_get = boxGet;
    r.box_set = boxSet;
    r.dim = dim;
    r.mirror = mirror;
    r.scale = scale;
    r.transform = transform;
    r.translate = translate;
    r.param_of_point = paramOfPoint;
    r.domain = domain;
    r.num_params = 2;
    r.point_on = pointOn;
    r.param_classify2 = paramClassify;
    r.eval2 = eval;
    r.num_spans2 = numSpans;
    r.knots2 = knots;
    r.iso_curve = isoCurve;
    return r;
}();

} // namespace

AG_CLASS_RECORD** ag_surface_register(AG_CLASS_RECORD** table) {
    return ag_class_register_record(table, AG_SURFACE_ID, AG_POB2_ID, &gSurfaceRecord);
}

namespace agsrfclass {

void* create() {
    auto* S = static_cast<AG_SURFACE*>(ag_alloc(sizeof(AG_SURFACE)));
    if (S == nullptr)
        return nullptr;
    *S = AG_SURFACE{};
    S->id = AG_SURFACE_ID;
    return S;
}

void* copy(void* ob) {
    return ag_services.srf_copy != nullptr
               ? ag_services.srf_copy(static_cast<AG_SURFACE*>(ob), nullptr)
               : nullptr;
}

namespace {

// The nodes of S's grid, rows from the bottom, when its links make exactly
// the grid its counts say: every link of every node names its neighbour in
// the grid (null on the border), node0 and noden sit where they belong and
// the current node is one of them. Then the grid is every node reachable
// from node0, noden or the current node through any link, and it is read
// without a set of the nodes seen. False otherwise. In the same pass:
// the knot records that change along a line (a record its left or lower
// neighbour holds is that neighbour's, met earlier in row order), and
// whether every node and point lies in the room of the corner's block
// (*block, null when the corner lies in none).
bool freeGridNodes(const AG_SURFACE* S, std::vector<AG_SNODE*>& nodes, std::vector<double*>& knots,
                   agPrivate::SplineBlock** block, bool* held) {
    nodes.clear();
    knots.clear();
    *block = nullptr;
    *held = false;
    if (S->mu < 1 || S->mv < 1 || S->nu < 1 || S->nv < 1 || S->node0 == nullptr)
        return false;
    const size_t nu = static_cast<size_t>(agsgrid::uCount(S));
    const size_t nv = static_cast<size_t>(agsgrid::vCount(S));
    // The rows between a row of nulls below and one above, so that every
    // node has a row below and above it to be checked against; the nulls
    // are taken off before the list is handed back.
    nodes.assign((nv + 2) * nu, nullptr);
    AG_SNODE** const at = nodes.data() + nu;
    // The rows along unext, each ending in a null link, their starts along
    // vnext: every unext link and the starts' vnext links are then known.
    AG_SNODE* start = agsgrid::corner(S);
    for (size_t r = 0; r < nv; ++r, start = start->vnext) {
        if (start == nullptr)
            return false;
        AG_SNODE* nd = start;
        for (size_t c = 0; c < nu; ++c, nd = nd->unext) {
            if (nd == nullptr)
                return false;
            at[r * nu + c] = nd;
        }
        if (nd != nullptr)
            return false;
    }
    if (start != nullptr)
        return false;
    agPrivate::SplineBlock* b = agPrivate::splineBlockOf(at[0]);
    const size_t point = sizeof(double) * static_cast<size_t>(agsgrid::width(S));
    agPrivate::BlockRoom nodeRoom, pointRoom;
    if (b != nullptr) {
        nodeRoom = agPrivate::blockRoomFor(b, sizeof(AG_SNODE));
        pointRoom = agPrivate::blockRoomFor(b, point);
    }
    bool in = b != nullptr;
    // The other links against the neighbours in the grid.
    bool currentSeen = S->node == nullptr;
    const AG_SNODE* const current = S->node;
    for (size_t r = 0; r < nv; ++r) {
        AG_SNODE* const* row = at + r * nu;
        AG_SNODE* const* above = row + nu;
        AG_SNODE* const* below = row - nu;
        const AG_SNODE* left = nullptr;
        for (size_t c = 0; c < nu; ++c) {
            const AG_SNODE* nd = row[c];
            const AG_SNODE* down = below[c];
            if (nd->uprev != left || nd->vnext != above[c] || nd->vprev != down)
                return false;
            currentSeen = currentSeen || nd == current;
            // A u record is mostly the one below's and a v record the one
            // left's: those are asked first.
            double* const ku = nd->u;
            if (ku != nullptr && !(down != nullptr && (down->u == ku || down->v == ku)) &&
                !(left != nullptr && (left->u == ku || left->v == ku)))
                knots.push_back(ku);
            double* const kv = nd->v;
            if (kv != nullptr && !(left != nullptr && (left->v == kv || left->u == kv)) &&
                !(down != nullptr && (down->v == kv || down->u == kv)))
                knots.push_back(kv);
            in = in && nodeRoom.in(nd) && (nd->Pw == nullptr || pointRoom.in(nd->Pw));
            left = nd;
        }
    }
    const size_t first = static_cast<size_t>(S->mv - 1) * nu + static_cast<size_t>(S->mu - 1);
    const size_t last =
        static_cast<size_t>(S->mv - 1 + S->nv) * nu + static_cast<size_t>(S->mu - 1 + S->nu);
    if (!currentSeen || at[first] != S->node0 || at[last] != S->noden)
        return false;
    nodes.erase(nodes.end() - static_cast<std::ptrdiff_t>(nu), nodes.end());
    nodes.erase(nodes.begin(), nodes.begin() + static_cast<std::ptrdiff_t>(nu));
    // Each distinct record once.
    std::sort(knots.begin(), knots.end(), std::less<double*>());
    knots.erase(std::unique(knots.begin(), knots.end()), knots.end());
    if (b != nullptr) {
        const agPrivate::BlockRoom knotRoom = agPrivate::blockRoomFor(b, sizeof(double));
        for (const double* k : knots)
            in = in && knotRoom.in(k);
    }
    *block = b;
    *held = in;
    return true;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCheckEachPiece = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kCheckEachPiece = true;
#else
constexpr bool kCheckEachPiece = false;
#endif
#else
constexpr bool kCheckEachPiece = false;
#endif

// The pieces of S's grid when it is still laid out as a grid from a block
// is made: its nodes one array from the corner, rows from the bottom, each
// linked to its neighbours by place; the points of the nodes past the
// first mu - 1 columns and mv - 1 rows one array in the same order, the
// other nodes without one; every node's u record the one of the node below
// and its v record the one of the node to its left; node0, noden and the
// current node where they belong; every piece in the room of b. Each node
// is read once, reached through links already checked, and the count
// comes from the sizes instead of a list of the nodes; the distinct knot
// records (those of the bottom row and the left column) go to knots. 0
// when any of it does not hold, which the full check then takes apart.
long freeLaidPieces(const AG_SURFACE* S, AG_SNODE* base, agPrivate::SplineBlock* b,
                    std::vector<double*>& knots) {
    knots.clear();
    const long mu = S->mu, mv = S->mv, cols = agsgrid::uCount(S), rows = agsgrid::vCount(S);
    const long count = cols * rows;
    // Addresses are compared as numbers until the links show they are
    // nodes of the grid: a slot of the array may have been given back.
    const uintptr_t origin = reinterpret_cast<uintptr_t>(base);
    auto inRoom = [](const agPrivate::BlockRoom& room, uintptr_t p) {
        return room.any && p - room.lo <= room.last;
    };
    auto slot = [&](long k) { return origin + static_cast<uintptr_t>(k) * sizeof(AG_SNODE); };
    const agPrivate::BlockRoom nodeRoom = agPrivate::blockRoomFor(b, sizeof(AG_SNODE));
    if (!inRoom(nodeRoom, origin) || !inRoom(nodeRoom, slot(count - 1)))
        return 0;
    const uintptr_t node = reinterpret_cast<uintptr_t>(S->node) - origin;
    if (reinterpret_cast<uintptr_t>(S->node0) != slot((mv - 1) * cols + (mu - 1)) ||
        reinterpret_cast<uintptr_t>(S->noden) != slot((mv - 1 + S->nv) * cols + (mu - 1 + S->nu)) ||
        node % sizeof(AG_SNODE) != 0 || node / sizeof(AG_SNODE) >= static_cast<uintptr_t>(count))
        return 0;
    const size_t width = static_cast<size_t>(agsgrid::width(S));
    const double* const first = S->node0->Pw;
    if (first == nullptr)
        return 0;
    const double* P = first;
    const agPrivate::BlockRoom pointRoom = agPrivate::blockRoomFor(b, sizeof(double) * width);
    // One node against the layout: nonzero when it is not as laid out. P
    // is the point it must hold, or null.
    const uintptr_t step = sizeof(AG_SNODE), rowBytes = static_cast<uintptr_t>(cols) * step;
    auto word = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
    auto nodeBad = [&](const AG_SNODE* nd, long r, long c, const double* at) {
        const uintptr_t a = word(nd);
        return (word(nd->unext) ^ (c + 1 < cols ? a + step : 0)) |
               (word(nd->uprev) ^ (c > 0 ? a - step : 0)) |
               (word(nd->vnext) ^ (r + 1 < rows ? a + rowBytes : 0)) |
               (word(nd->vprev) ^ (r > 0 ? a - rowBytes : 0)) | (word(nd->Pw) ^ word(at)) |
               (r > 0 ? word(nd->u) ^ word(nd[-cols].u) : uintptr_t{nd->u == nullptr}) |
               (c > 0 ? word(nd->v) ^ word(nd[-1].v) : uintptr_t{nd->v == nullptr});
    };
    using Words = uintptr_t __attribute__((vector_size(2 * sizeof(uintptr_t))));
    auto load = [](const void* p) {
        Words w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    // The bottom row's nodes are reached along unext: each is checked
    // before the next is read. Every other row is reached through the
    // checked vnext links of the row below, so its inner nodes are checked
    // together, their links two at a time, and judged at the row's end.
    for (long r = 0; r < rows; ++r) {
        const AG_SNODE* const row = base + r * cols;
        const long firstPoint = r >= mv - 1 ? mu - 1 : cols;
        const double* const rowP = P;
        auto pointAt = [&](long c) {
            const double* at = c >= firstPoint ? P : nullptr;
            P += c >= firstPoint ? width : 0;
            return at;
        };
        if (r == 0 || cols < 3) {
            for (long c = 0; c < cols; ++c)
                if (nodeBad(row + c, r, c, pointAt(c)) != 0)
                    return 0;
        } else {
            uintptr_t bad = nodeBad(row, r, 0, pointAt(0));
            const uintptr_t a = word(row + 1), v = word(row->v);
            Words linksU = {a + step, a - step}, linksV = {a + rowBytes, a - rowBytes};
            const Words inc = {step, step},
                        side = {r + 1 < rows ? ~uintptr_t{0} : 0, ~uintptr_t{0}};
            Words badLinks = {0, 0};
            const long split = std::clamp(firstPoint, 1L, cols - 1);
            long c = 1;
            for (; c < split; ++c, linksU += inc, linksV += inc) {
                const AG_SNODE* nd = row + c;
                badLinks |= (load(&nd->unext) ^ linksU) | (load(&nd->vnext) ^ (linksV & side));
                bad |= word(nd->Pw) | (word(nd->u) ^ word(nd[-cols].u)) | (word(nd->v) ^ v);
            }
            for (; c < cols - 1; ++c, linksU += inc, linksV += inc, P += width) {
                const AG_SNODE* nd = row + c;
                badLinks |= (load(&nd->unext) ^ linksU) | (load(&nd->vnext) ^ (linksV & side));
                bad |= (word(nd->Pw) ^ word(P)) | (word(nd->u) ^ word(nd[-cols].u)) |
                       (word(nd->v) ^ v);
            }
            bad |= nodeBad(row + (cols - 1), r, cols - 1, pointAt(cols - 1));
            if ((bad | badLinks[0] | badLinks[1]) != 0)
                return 0;
        }
        if (kCheckEachPiece) {
            const double* at = rowP;
            for (long c = 0; c < cols; ++c) {
                if (!nodeRoom.in(row + c) || (c >= firstPoint && !pointRoom.in(at)))
                    return 0;
                at += c >= firstPoint ? width : 0;
            }
        }
    }
    // A record shared by neighbouring lines is listed once; the list is
    // sorted and made distinct only when it is not already increasing (the
    // records of a grid from a block lie in the order they were made).
    auto gather = [&](double* k) {
        if (knots.empty() || knots.back() != k)
            knots.push_back(k);
    };
    for (long c = 0; c < cols; ++c)
        gather(base[c].u);
    for (long r = 0; r < rows; ++r)
        gather(base[r * cols].v);
    bool increasing = true;
    for (size_t k = 1; k < knots.size() && increasing; ++k)
        increasing = std::less<double*>()(knots[k - 1], knots[k]);
    const long points = (S->nu + mu) * (S->nv + mv);
    if (P != first + static_cast<size_t>(points) * width ||
        !inRoom(pointRoom, reinterpret_cast<uintptr_t>(first)) ||
        !inRoom(pointRoom, reinterpret_cast<uintptr_t>(P - width)))
        return 0;
    if (!increasing) {
        std::sort(knots.begin(), knots.end(), std::less<double*>());
        knots.erase(std::unique(knots.begin(), knots.end()), knots.end());
    }
    const agPrivate::BlockRoom knotRoom = agPrivate::blockRoomFor(b, sizeof(double));
    for (const double* k : knots)
        if (!knotRoom.in(k))
            return 0;
    return count + points + static_cast<long>(knots.size());
}

// Lists kept from one free to the next, so that freeing a surface asks for
// no memory; a free reached while another runs on the thread gets lists of
// its own.
thread_local std::vector<AG_SNODE*> tFreeGrid;
thread_local std::vector<double*> tFreeKnots;

} // namespace

// Every node reachable from node0, noden or the current node through any
// link is freed with its control point, and every distinct knot value once:
// this also takes apart a grid that a failed read left partly linked.
int freeOb(void** obp) {
    auto* S = static_cast<AG_SURFACE*>(*obp);
    ag_box_free(&S->box, S->dim);
    ag_attr_free_all(&S->attr);
    const size_t width = S->dim > 0 ? static_cast<size_t>(agsgrid::width(S)) : 0;
    std::vector<AG_SNODE*> grid;
    std::vector<double*> knots;
    grid.swap(tFreeGrid);
    knots.swap(tFreeKnots);
    struct GiveListsBack {
        std::vector<AG_SNODE*>& grid;
        std::vector<double*>& knots;
        ~GiveListsBack() {
            grid.clear();
            knots.clear();
            tFreeGrid.swap(grid);
            tFreeKnots.swap(knots);
        }
    } giveListsBack{grid, knots};
    // A grid still laid out as made goes with its block after one pass.
    if (AG_SNODE* base = S->nu >= 1 && S->nv >= 1 ? agsgrid::corner(S) : nullptr) {
        agPrivate::SplineBlock* b = agPrivate::splineBlockOf(base);
        const long pieces = b != nullptr ? freeLaidPieces(S, base, b, knots) : 0;
        if (pieces > 0 && agPrivate::blockReleaseHolding(b, pieces)) {
            ag_dealloc(obp, sizeof(AG_SURFACE));
            return 0;
        }
    }
    agPrivate::SplineBlock* block = nullptr;
    bool held = false;
    if (freeGridNodes(S, grid, knots, &block, &held)) {
        // A grid that holds every live piece of its block, and nothing from
        // elsewhere, goes with the block at once.
        if (held) {
            long pieces = static_cast<long>(grid.size() + knots.size());
            for (const AG_SNODE* nd : grid)
                pieces += nd->Pw != nullptr ? 1 : 0;
            if (agPrivate::blockReleaseHolding(block, pieces)) {
                ag_dealloc(obp, sizeof(AG_SURFACE));
                return 0;
            }
        }
        // Records of the corner's block are counted back to it at once
        // instead of searched for one by one; any other goes its own way.
        long given = 0;
        auto giveBack = [&](auto** p, size_t bytes) {
            if (*p == nullptr)
                return;
            if (agPrivate::blockTakeBackIn(block, *p, bytes)) {
                *p = nullptr;
                ++given;
            } else {
                ag_dealloc(p, bytes);
            }
        };
        for (AG_SNODE* nd : grid) {
            giveBack(&nd->Pw, width * sizeof(double));
            giveBack(&nd, sizeof(AG_SNODE));
        }
        for (double* k : knots)
            giveBack(&k, sizeof(double));
        agPrivate::splineBlockGiveBackMany(block, given);
        ag_dealloc(obp, sizeof(AG_SURFACE));
        return 0;
    }
    std::unordered_set<AG_SNODE*> nodes;
    std::unordered_set<double*> knotValues;
    std::vector<AG_SNODE*> todo;
    for (AG_SNODE* start : {S->node0, S->noden, S->node})
        if (start != nullptr && nodes.insert(start).second)
            todo.push_back(start);
    while (!todo.empty()) {
        AG_SNODE* nd = todo.back();
        todo.pop_back();
        for (AG_SNODE* next : {nd->unext, nd->uprev, nd->vnext, nd->vprev})
            if (next != nullptr && nodes.insert(next).second)
                todo.push_back(next);
        if (nd->u != nullptr)
            knotValues.insert(nd->u);
        if (nd->v != nullptr)
            knotValues.insert(nd->v);
    }
    for (AG_SNODE* nd : nodes) {
        ag_dbl_free(&nd->Pw, width);
        ag_dealloc(&nd, sizeof(AG_SNODE));
    }
    for (double* k : knotValues)
        ag_dbl_free(&k, 1);
    ag_dealloc(obp, sizeof(AG_SURFACE));
    return 0;
}

size_t size(void* ob) {
    auto* S = static_cast<AG_SURFACE*>(ob);
    size_t total = sizeof(AG_SURFACE);
    const size_t point = sizeof(double) * static_cast<size_t>(S->dim > 0 ? agsgrid::width(S) : 0);
    agsgrid::Grid g;
    if (agsgrid::gridOf(S, g))
        for (const auto& row : g.rows)
            for (AG_SNODE* nd : row) {
                total += sizeof(AG_SNODE);
                if (nd->uprev != nullptr && nd->uprev->u != nd->u)
                    total += sizeof(double);
                if (nd->vprev != nullptr && nd->vprev->v != nd->v)
                    total += sizeof(double);
                if (nd->Pw != nullptr)
                    total += point;
            }
    return total + ag_box_mem_size(S->box, S->dim);
}

} // namespace agsrfclass
