/*
 * Supplies the class record for a boundary, a closed ring of trimming edges that bounds a face,
 * and the test of which way the ring runs. Nearly every operation first gathers the edges with
 * boundaryEdges, which also tells whether the ring is intact. The checks verify links, then the
 * meeting of consecutive ends, then orientation, which is estimated from polylines of the
 * parameter curves and judged against btype. Boundaries are themselves linked in a ring under an
 * owner, so freeing one must also repair its neighbours and the owner. The kept box is
 * two-dimensional and lies in parameter space.
 */
#include "Components/Geometry/Objects/agBoundary.h"

#include "Components/Geometry/Kernel/agChecks.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Objects/agObjectsPrivate.h"

#include <initializer_list>

#include <vector>

namespace {

using agobj::CheckSink;

// Positions match the codes passed to s.fail in boundaryChecks; 11, 12 and 13 come from
// boundaryOrientationVerdict.
const char* const kBoundaryCheck[] = {
    "0: 15 (number of valid AG_BOUNDARY ag_check() messages)",
    "1: The AG_BOUNDARY class record is corrupt.",
    "2: The boundary has a bad tedge.",
    "3: The boundary has a tedge with a NULL ->prev.",
    "4: The boundary has a tedge with a NULL ->next.",
    "5: The boundary has a tedge with te->prev->next != te.",
    "6: The boundary has a tedge with te->next->prev != te.",
    "7: The boundary has a tedge with te->owner != boundary.",
    "8: Consecutive parameter space edges do not meet.",
    "9: The boundary's tedge loop is broken.",
    "10: The last parameter space edge does not meet the first.",
    "11: The outer boundary is not counter-clockwise.",
    "12: The inner boundary is not clockwise.",
    "13: ->btype is neither outer nor inner.",
    "14: Consecutive 3D edges do not meet.",
    "15: The last 3D edge does not meet the first.",
};
const char* const kBoundaryCompare[] = {
    "0: 3 (number of valid AG_BOUNDARY ag_compare() messages)",
    "1: Different ->btype values",
    "2: Different numbers of tedges",
    "3: Different tedges",
};
const char* const* const kBoundaryMessages[] = {kBoundaryCheck, kBoundaryCompare};

AG_BOUNDARY* asBoundary(void* ob) {
    return static_cast<AG_BOUNDARY*>(ob);
}

// The trimming edges of the ring from te0, stopping where the ring breaks
// (broken set) or would revisit an edge.
std::vector<AG_TEDGE*> boundaryEdges(AG_BOUNDARY* b, bool* broken = nullptr) {
    std::vector<AG_TEDGE*> edges;
    if (broken != nullptr)
        *broken = false;
    // A boundary without edges yields an empty list and does not count as broken.
    AG_TEDGE* te = b->te0;
    while (te != nullptr) {
        edges.push_back(te);
        te = te->next;
        if (te == b->te0)
            return edges;
        if (te == nullptr) {
            if (broken != nullptr)
                *broken = true;
            return edges;
        }
        // Catches a chain that loops back to an edge other than the first, such as A, B, C, B,
        // which would otherwise never end. The search grows with the square of the edge count.
        for (AG_TEDGE* seen : edges)
            if (seen == te) {
                if (broken != nullptr)
                    *broken = true;
                return edges;
            }
    }
    return edges;
}

// Polyline points of a B-spline for the shoelace sum: with no samples its
// end points around its control points, else its start and samples evenly
// spaced points in each span of positive length.
bool boundarySplinePoints(AG_SPLINE* bs, int samples, std::vector<double>& pts) {
    double d[2], P[2];
    if (bs->dim != 2 || ag_domain(bs, d) != 0)
        return false;
    // The current node is put back at the end, so that the evaluations below leave the spline as
    // they found it.
    AG_CNODE* saved = bs->node;
    bool ok = ag_eval_point(d[0], bs, P) >= 0;
    pts.push_back(P[0]);
    pts.push_back(P[1]);
    if (ok && samples == 0) {
        AG_CNODE* nd = bs->node0;
        for (int i = 0; ok && i < bs->n + bs->m && nd != nullptr; ++i, nd = nd->next) {
            if (nd->Pw == nullptr) {
                ok = false;
                break;
            }
            double w = 1.0;
            if (bs->rat == -1) {
                w = nd->Pw[2];
                // Written this way round so that a NaN weight is rejected along with zero and
                // negative ones.
                if (!(w > 0.0)) {
                    ok = false;
                    break;
                }
            }
            // Homogeneous coordinates are divided out: (2, 4) with weight 2 gives the point (1,
            // 2). Without weights w stays 1.
            pts.push_back(nd->Pw[0] / w);
            pts.push_back(nd->Pw[1] / w);
        }
        ok = ok && ag_eval_point_left(d[1], bs, P) >= 0;
        pts.push_back(P[0]);
        pts.push_back(P[1]);
    } else if (ok) {
        for (AG_CNODE* nd = bs->node0; ok && nd != bs->noden && nd != nullptr; nd = nd->next) {
            const double a = ag_knot(nd), b = ag_knot(nd->next);
            // Repeated knots give spans of no length, which would only add the same point again.
            if (!(b > a))
                continue;
            for (int j = 1; j <= samples && ok; ++j) {
                // The span's start is already in the list from the step before. With 3 samples, a
                // span from 1 to 4 adds points at 2, 3 and 4.
                const double t = a + (b - a) * j / samples;
                // The last sample falls on the next knot, so it is taken from the left to stay on
                // this span.
                ok = (j == samples ? ag_eval_point_left(t, bs, P) : ag_eval_point(t, bs, P)) >= 0;
                pts.push_back(P[0]);
                pts.push_back(P[1]);
            }
        }
    }
    bs->node = saved;
    return ok;
}

// The orientation of the loop from its parameter curves' polylines:
// 1 counter-clockwise, -1 clockwise, 0 undecided or failed.
int boundaryOrientation(AG_BOUNDARY* b, int samples) {
    // Twice the enclosed area builds up edge by edge, and gaps between edges add nothing, so the
    // sum means an area only if the ends meet. A parameter curve of another class, or one whose
    // points cannot be evaluated, makes the whole loop undecided.
    double sum = 0.0;
    bool broken = false;
    for (AG_TEDGE* te : boundaryEdges(b, &broken)) {
        if (ag_class_id(te->pedge) != AG_CURVE_ID)
            return 0;
        auto* pc = static_cast<AG_CURVE*>(te->pedge);
        int spans = 0;
        AG_SPLINE* bs = pc->bs0;
        for (int i = 0; i < pc->nbs && bs != nullptr; ++i, bs = bs->next)
            spans += bs->n;
        // Spreads the samples over the curve's spans so that a curve of many spans does not get
        // the full number in each. With 6 samples, 3 spans get 3 each and 7 spans get 1 each,
        // while a single span keeps 6. A value of 0 passes through unchanged and selects the
        // control polygon.
        const int n = samples > 0 && spans > 0 && samples / spans + 1 < samples
                          ? samples / spans + 1
                          : samples;
        std::vector<double> pts;
        bs = pc->bs0;
        for (int i = 0; i < pc->nbs && bs != nullptr; ++i, bs = bs->next)
            if (!boundarySplinePoints(bs, n, pts))
                return 0;
        // Each segment adds (y0 + y1)(x0 - x1). For the unit square run counter-clockwise from the
        // origin only the top side counts, (1 + 1)(1 - 0) = 2, and halving gives the area 1.
        for (size_t k = 2; k + 1 < pts.size(); k += 2)
            sum += (pts[k - 1] + pts[k + 1]) * (pts[k - 2] - pts[k]);
    }
    if (broken)
        return 0;
    sum *= 0.5;
    // Areas within 1e-10 of zero are too small for their sign to be relied on, so they count as
    // undecided.
    return sum > 1e-10 ? 1 : sum < -1e-10 ? -1 : 0;
}

// The start of a parameter curve and its end taken from below, and the
// edge's own 3-D ends.
struct BoundaryEnds {
    // The arrays below are meaningful only where the matching flag is true.
    bool param = false, space = false;
    double ps[2], pe[2], s[3], e[3];
};

BoundaryEnds boundaryEnds(AG_TEDGE* te) {
    BoundaryEnds r;
    double d[2];
    if (ag_domain(te->pedge, d) != 0)
        return r;
    // The end is evaluated from the left so that it belongs to the curve's last piece.
    r.param =
        ag_eval_point(d[0], te->pedge, r.ps) >= 0 && ag_eval_point_left(d[1], te->pedge, r.pe) >= 0;
    // The 3-D ends are evaluated on the edge itself but at the limits of its parameter curve's
    // domain, so both kinds of end belong to the same parameter values.
    r.space = ag_dim(te) == 3 && ag_eval_point(d[0], te, r.s) >= 0 &&
              ag_eval_point_left(d[1], te, r.e) >= 0;
    return r;
}

// An inner loop made only of slit pairs (continuity class -2, each edge's
// twin in the same loop): the split of a face by a cut free at both ends.
// It encloses no area, so it has no orientation to check (the sampled
// sum is rounding of either sign).
bool boundaryIsSlitLoop(AG_BOUNDARY* b) {
    bool broken = false;
    const std::vector<AG_TEDGE*> edges = boundaryEdges(b, &broken);
    if (broken || edges.empty() || edges.size() % 2 != 0)
        return false;
    // The pairing must hold both ways: the twin lies in this loop, carries the same continuity
    // class and points back to this edge.
    for (AG_TEDGE* te : edges)
        if (te->gcon != -2 || te->twin == nullptr || te->twin->owner != b || te->twin->gcon != -2 ||
            te->twin->twin != te)
            return false;
    return true;
}

// Turns an orientation into 0 for acceptable or the number of the message to report. An outer loop
// (btype 0) must give 1 and an inner loop (btype 1) must give -1.
int boundaryOrientationVerdict(AG_BOUNDARY* b, int orientation, bool lenient) {
    if (b->btype != 0 && b->btype != 1)
        return 13;
    if (b->btype == 1 && boundaryIsSlitLoop(b))
        return 0;
    // A loop enclosing less than the area tolerance (a small circle, a
    // sliver) is typed by the library's probe line where one is installed.
    if (orientation == 0 && ag_services.boundary_orientation != nullptr) {
        const int type = ag_services.boundary_orientation(b);
        // The service answers in btype terms, so 0 for outer becomes counter-clockwise, 1 for
        // inner becomes clockwise, and other answers stay undecided.
        orientation = type == 0 ? 1 : type == 1 ? -1 : 0;
    }
    // An undecided loop passes in lenient mode; otherwise it fails with the message for its type.
    if (orientation == 0)
        return lenient ? 0 : b->btype == 0 ? 11 : 12;
    if (b->btype == 0)
        return orientation == 1 ? 0 : 11;
    return orientation == -1 ? 0 : 12;
}

// Shared by the plain check and the report, which differ in two ways: how closely 3-D ends must
// meet and how orientation is tried. A true result from s.fail ends the checks at once.
int boundaryChecks(AG_BOUNDARY* b, CheckSink& s) {
    const bool report = s.report();
    if (!agobj::recordMatches(AG_BOUNDARY_ID, AG_GOB_ID, "AG_BOUNDARY", sizeof(AG_BOUNDARY)) &&
        s.fail(1))
        return s.result();
    bool broken = false;
    const std::vector<AG_TEDGE*> edges = boundaryEdges(b, &broken);
    // Keeping the first and the previous ends means each edge is evaluated once, and the closing
    // joint can be tested after the loop.
    BoundaryEnds first, previous;
    for (size_t i = 0; i < edges.size(); ++i) {
        AG_TEDGE* te = edges[i];
        if (ag_check(te) != 0 && s.fail(2))
            return s.result();
        // Pairs a fault test with its message number. Null links are tested again inside rows 5
        // and 6, because all rows are evaluated before the first failure is looked at.
        const int links[][2] = {{te->prev == nullptr, 3},
                                {te->next == nullptr, 4},
                                {te->prev != nullptr && te->prev->next != te, 5},
                                {te->next != nullptr && te->next->prev != te, 6},
                                {te->owner != b, 7}};
        for (const auto& l : links)
            if (l[0] != 0 && s.fail(l[1]))
                return s.result();
        const BoundaryEnds here = boundaryEnds(te);
        if (i == 0) {
            first = here;
        } else {
            if (previous.param && here.param && !ag_v_eq_rel(previous.pe, here.ps, 2) && s.fail(8))
                return s.result();
            if (previous.space && here.space) {
                // The report asks for relative equality, while the plain check allows a gap up to
                // the tolerance of the edge that starts at the joint. With e_tol 0.01, ends 0.005
                // apart pass the plain check.
                const bool apart = report ? !ag_v_eq_rel(previous.e, here.s, 3)
                                          : ag_v_dist(previous.e, here.s, 3) > te->e_tol;
                if (apart && s.fail(14))
                    return s.result();
            }
        }
        previous = here;
    }
    // The tests below need a whole loop, so a broken ring ends here.
    if (broken) {
        s.fail(9);
        return s.result();
    }
    if (!edges.empty()) {
        // With a single edge, first and previous are the same, so this tests that the edge closes
        // on itself.
        if (previous.param && first.param && !ag_v_eq_rel(previous.pe, first.ps, 2) && s.fail(10))
            return s.result();
        if (previous.space && first.space) {
            const bool apart = report ? !ag_v_eq_rel(previous.e, first.s, 3)
                                      : ag_v_dist(previous.e, first.s, 3) > edges[0]->e_tol;
            if (apart && s.fail(15))
                return s.result();
        }
    }
    if (report) {
        // The report makes one strict try with 3 samples, without the finer retry, the lenient
        // setting or the off switch used below.
        const int r = boundaryOrientationVerdict(b, boundaryOrientation(b, 3), false);
        if (r != 0)
            s.fail(r);
        return s.result();
    }
    if (ag_chk_bnd_orient_off_on())
        return s.result();
    // Control polygons first, then finer samples: the first try that
    // passes settles it.
    int last = 0;
    // The value 0 uses control points, which can enclose an area of the wrong sign on strongly
    // curved loops; 3 and 6 then follow the curve itself. If all fail, the verdict of the finest
    // try is reported.
    for (int samples : {0, 3, 6}) {
        last = boundaryOrientationVerdict(b, boundaryOrientation(b, samples),
                                          ag_chk_bnd_orient_lenient_on() != 0);
        if (last == 0)
            return s.result();
    }
    s.fail(last);
    return s.result();
}

int boundaryCheck(void* ob) {
    CheckSink s(ob, false, 0);
    return boundaryChecks(asBoundary(ob), s);
}

int boundaryCheckReport(void* ob, int level) {
    CheckSink s(ob, true, level);
    return boundaryChecks(asBoundary(ob), s);
}

int boundaryCompare(void* a, void* b) {
    AG_BOUNDARY* A = asBoundary(a);
    AG_BOUNDARY* B = asBoundary(b);
    if (A->btype != B->btype)
        return 1;
    // Edges are matched by position from te0, so the same loop started at another edge can compare
    // as different.
    const std::vector<AG_TEDGE*> ea = boundaryEdges(A), eb = boundaryEdges(B);
    if (ea.size() != eb.size())
        return 2;
    for (size_t i = 0; i < ea.size(); ++i)
        if (ag_compare(ea[i], eb[i]) != 0)
            return 3;
    return 0;
}

void* boundaryCreate() {
    auto* b = static_cast<AG_BOUNDARY*>(ag_alloc(sizeof(AG_BOUNDARY)));
    if (b == nullptr)
        return nullptr;
    *b = AG_BOUNDARY{};
    b->id = AG_BOUNDARY_ID;
    return b;
}

// Appends a lone trimming edge at the end of the boundary's ring.
void boundaryAppend(AG_BOUNDARY* b, AG_TEDGE* te) {
    te->owner = b;
    if (b->te0 == nullptr) {
        b->te0 = te;
        te->next = te->prev = te;
        return;
    }
    // In a closed ring the edge before te0 is the last one, so appending needs no walk. All four
    // links must be set to keep the ring closed both ways.
    AG_TEDGE* last = b->te0->prev;
    te->prev = last;
    te->next = b->te0;
    last->next = te;
    b->te0->prev = te;
}

int boundaryFree(void** obp) {
    AG_BOUNDARY* b = asBoundary(*obp);
    ag_box_free(&b->box, 2);
    // A boundary alone in its ring points to itself. Clearing the links first makes the successor
    // below null, so the owner is not left pointing at freed memory.
    if (b->next == b)
        b->next = b->prev = nullptr;
    AG_BOUNDARY* after = b->next;
    if (b->next != nullptr && b->prev != nullptr) {
        b->prev->next = b->next;
        b->next->prev = b->prev;
    }
    // An owner that starts at this boundary is moved on to the next one, or to null when this was
    // the only one.
    if (b->owner != nullptr && b->owner->ob == b)
        b->owner->ob = after;
    // Each edge leaves without links or owner, so that a twin takes over a
    // shared 3-D curve.
    for (AG_TEDGE* te : boundaryEdges(b)) {
        te->next = te->prev = nullptr;
        te->owner = nullptr;
        ag_free(&te);
    }
    b->te0 = nullptr;
    ag_dealloc(obp, sizeof(AG_BOUNDARY));
    return 0;
}

void* boundaryCopy(void* ob) {
    AG_BOUNDARY* src = asBoundary(ob);
    const std::vector<AG_TEDGE*> edges = boundaryEdges(src);
    // An empty boundary is not copied and gives null, in line with boundaryRead, which refuses a
    // count of 0.
    if (edges.empty())
        return nullptr;
    auto* b = static_cast<AG_BOUNDARY*>(ag_create(AG_BOUNDARY_ID));
    if (b == nullptr)
        return nullptr;
    b->btype = src->btype;
    // The copy starts as a ring of its own, apart from the source's neighbours and owner.
    b->next = b->prev = b;
    for (AG_TEDGE* te : edges) {
        auto* c = static_cast<AG_TEDGE*>(ag_copy(te));
        if (c == nullptr) {
            // Frees the edges already appended along with the unfinished copy.
            ag_free(&b);
            return nullptr;
        }
        boundaryAppend(b, c);
    }
    if (src->box != nullptr) {
        if ((b->box = ag_box_new(2)) == nullptr) {
            ag_free(&b);
            return nullptr;
        }
        // The box is copied as it stands, without being refreshed first as the assembly's copy
        // does.
        ag_box_copy(src->box, b->box, 2);
    }
    return b;
}

// Kind 0 prints nothing, 1 prints links, type and edge count, and higher values add the box and
// each edge at kind - 2. A failing edge makes the result -1 while the others are still printed.
int boundaryPrint(void* ob, int kind) {
    AG_BOUNDARY* b = asBoundary(ob);
    if (kind == 0)
        return 0;
    ag_printf("->owner %s  ->prev %s  ->next %s\n", agobj::PtrText(b->owner).c_str(),
              agobj::PtrText(b->prev).c_str(), agobj::PtrText(b->next).c_str());
    ag_printf("->btype %d (%s", b->btype,
              b->btype == 0   ? "outer boundary)\n"
              : b->btype == 1 ? "inner boundary)\n"
                              : "illegal value)\n");
    const std::vector<AG_TEDGE*> edges = boundaryEdges(b);
    const int n = static_cast<int>(edges.size());
    ag_printf("Boundary has %d boundary tedge%s", n, n == 1 ? ".\n" : "s.\n");
    if (kind == 1)
        return 0;
    if (b->box != nullptr)
        ag_box_print(b->box, 2);
    int result = 0;
    for (int i = 0; i < n; ++i) {
        ag_printf("\nBoundary Tedge %d of %d: ", i + 1, n);
        if (ag_print(edges[static_cast<size_t>(i)], kind - 2) != 0)
            result = -1;
    }
    return result;
}

// The order is edge count, edges, btype, box, and boundaryRead depends on it. A broken ring is
// refused before the first value goes out.
int boundaryWrite(void* ob, void* stream) {
    AG_BOUNDARY* b = asBoundary(ob);
    bool broken = false;
    const std::vector<AG_TEDGE*> edges = boundaryEdges(b, &broken);
    const int n = static_cast<int>(edges.size());
    if (broken || ag_fwrite_ints(&n, 1, stream) != 1)
        return -1;
    for (AG_TEDGE* te : edges)
        if (ag_write(te, stream) != 0)
            return -1;
    if (ag_fwrite_ints(&b->btype, 1, stream) != 1)
        return -1;
    return ag_box_write(b->box, 2, stream);
}

int boundaryRead(void* stream, void* ob) {
    AG_BOUNDARY* b = asBoundary(ob);
    // Set before anything can fail, so that even a partly read boundary is a proper ring of one.
    // Edges read before a failure stay attached to it.
    b->next = b->prev = b;
    int n = 0;
    if (ag_fread_ints(&n, 1, stream) != 1 || n <= 0)
        return -1;
    for (int i = 0; i < n; ++i) {
        void* te = ag_read(stream);
        // Only trimming edges can join the ring.
        if (ag_class_id(te) != AG_TEDGE_ID) {
            ag_free(&te);
            return -1;
        }
        boundaryAppend(b, static_cast<AG_TEDGE*>(te));
    }
    if (ag_fread_ints(&b->btype, 1, stream) != 1)
        return -1;
    return ag_box_read_owned(stream, 2, &b->box);
}

// Negative indexes walk backwards and the closed ring wraps around: with four edges, -1 gives the
// last edge and 5 the second.
void* boundaryChild(void* ob, int index) {
    AG_BOUNDARY* b = asBoundary(ob);
    AG_TEDGE* te = b->te0;
    for (int i = 0; te != nullptr && i < index; ++i)
        te = te->next;
    for (int i = 0; te != nullptr && i > index; --i)
        te = te->prev;
    return te;
}

size_t boundarySize(void* ob) {
    AG_BOUNDARY* b = asBoundary(ob);
    size_t size = sizeof(AG_BOUNDARY) + ag_box_mem_size(b->box, 2);
    for (AG_TEDGE* te : boundaryEdges(b))
        size += ag_size(te);
    return size;
}

// Returns the kept box while it is valid, else rebuilds it from the boxes of the parameter curves.
// Null means that allocation failed, or that neither an edge nor the owner's surface gave any
// extent.
AG_BOX* boundaryBox(void* ob) {
    AG_BOUNDARY* b = asBoundary(ob);
    if (ag_box_valid(b->box))
        return b->box;
    if (b->box == nullptr && (b->box = ag_box_new(2)) == nullptr)
        return nullptr;
    bool have = false;
    for (AG_TEDGE* te : boundaryEdges(b)) {
        // Asking for the box also adopts edges that have no owner yet, so this call can change the
        // ring's edges.
        if (te->owner == nullptr)
            te->owner = b;
        AG_BOX* pb = ag_box_of(te->pedge);
        if (!ag_box_valid(pb))
            continue;
        // The first valid box replaces the old contents; a union with them would keep stale
        // extents.
        if (!have)
            ag_box_copy(pb, b->box, 2);
        else
            ag_box_union(b->box, pb, b->box, 2);
        have = true;
    }
    // Parameter curves may stray just outside the surface: the box is
    // clipped to the surface's domain.
    double dom[4];
    if (b->owner != nullptr && b->owner->srf != nullptr && ag_domain(b->owner->srf, dom) == 0) {
        for (int k = 0; k < 2; ++k) {
            // The domain holds both minima and then both maxima, hence k + 2 for the upper limit.
            // A box from -0.01 to 0.5 in a domain from 0 to 1 becomes 0 to 0.5. If no edge had a
            // box, the whole domain is taken.
            if (!have || b->box->min[k] < dom[k])
                b->box->min[k] = dom[k];
            if (!have || b->box->max[k] > dom[k + 2])
                b->box->max[k] = dom[k + 2];
        }
        have = true;
    }
    return have ? b->box : nullptr;
}

int boundaryBoxGet(void* ob, double* min, double* max) {
    AG_BOX* box = boundaryBox(ob);
    if (box == nullptr)
        return -1;
    agobj::copyCorners(box, min, max, 2);
    return 0;
}

int boundaryBoxSet(void* ob, const double* min, const double* max) {
    AG_BOUNDARY* b = asBoundary(ob);
    if (b->box == nullptr && (b->box = ag_box_new(2)) == nullptr)
        return -1;
    agobj::storeCorners(b->box, min, max, 2);
    return 0;
}

// Goes on after a failing edge and returns -1 at the end. An empty boundary returns 0, unlike the
// same helper for assemblies.
template <class Op> int boundaryForEach(void* ob, Op op) {
    int result = 0;
    for (AG_TEDGE* te : boundaryEdges(asBoundary(ob)))
        if (op(te) != 0)
            result = -1;
    return result;
}

// Filled in during static initialization and kept for the life of the program, since
// ag_boundary_register passes on its address.
AG_CLASS_RECORD gBoundaryRecord = [] {
    AG_CLASS_RECORD r{};
    r.parent = AG_GOB_ID;
    r.name = "AG_BOUNDARY";
    r.size = static_cast<int>(sizeof(AG_BOUNDARY));
    r.messages = kBoundaryMessages;
    r.check = boundaryCheck;
    r.check_report = boundaryCheckReport;
    r.compare = boundaryCompare;
    r.copy = boundaryCopy;
    r.create = boundaryCreate;
    r.free = boundaryFree;
    r.print = boundaryPrint;
    r.read = boundaryRead;
    r.write = boundaryWrite;
    r.next = [](void* ob) -> void* { return asBoundary(ob)->next; };
    r.prev = [](void* ob) -> void* { return asBoundary(ob)->prev; };
    r.owner = [](void* ob) -> void* { return asBoundary(ob)->owner; };
    r.child = boundaryChild;
    r.num_children = [](void* ob) {
        return static_cast<int>(boundaryEdges(asBoundary(ob)).size());
    };
    r.size_of = boundarySize;
    r.draw = [](void* ob) {
        for (AG_TEDGE* te : boundaryEdges(asBoundary(ob)))
            ag_draw(te);
        return 0;
    };
    r.box_of = boundaryBox;
    r.box_reset = [](void* ob) {
        agobj::markBoxStale(asBoundary(ob)->box);
        return 0;
    };
    r.box_get = boundaryBoxGet;
    r.box_set = boundaryBoxSet;
    r.dim = [](void* ob) {
        // The owner decides the dimension when there is one; a free boundary takes it from its
        // first edge.
        AG_BOUNDARY* b = asBoundary(ob);
        return b->owner != nullptr ? ag_dim(b->owner) : ag_dim(b->te0);
    };
    // This and the three calls after it leave the box alone, as it is built from the parameter
    // curves and the surface's domain, not from the 3-D edges.
    r.mirror = [](void* ob, const double* P, const double* N) {
        return boundaryForEach(ob, [&](AG_TEDGE* te) { return ag_mirror(te, P, N); });
    };
    r.scale = [](void* ob, const double* P, double s) {
        return boundaryForEach(ob, [&](AG_TEDGE* te) { return ag_scale(te, P, s); });
    };
    r.transform = [](void* ob, double* const* rows) {
        return boundaryForEach(ob, [&](AG_TEDGE* te) { return ag_transform(te, rows); });
    };
    r.translate = [](void* ob, const double* V) {
        return boundaryForEach(ob, [&](AG_TEDGE* te) { return ag_translate(te, V); });
    };
    return r;
}();

} // namespace

AG_CLASS_RECORD** ag_boundary_register(AG_CLASS_RECORD** table) {
    return ag_class_register_record(table, AG_BOUNDARY_ID, AG_GOB_ID, &gBoundaryRecord);
}

// Gives the plain estimate from 2 samples: 1 counter-clockwise, -1 clockwise, 0 for null or
// undecided. It looks at neither btype nor the installed orientation service.
int ag_boundary_orientation(AG_BOUNDARY* b) {
    return b != nullptr ? boundaryOrientation(b, 2) : 0;
}
