#include "Components/Geometry/Kernel/agSplineBlockPrivate.h"
#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

namespace {

struct SplineBlockFixture : ::testing::Test {
    void SetUp() override { agtest::init(); }
};

struct BlockTestCurve {
    int m, n, dim;
    bool rational;
    bool multiple; ///< some interior knots of multiplicity 2 and m
    unsigned seed;
};

// Clamped knots with uneven steps, optionally with repeated interior knots;
// control points (and weights) at random.
AG_SPLINE* blockTestSpline(const BlockTestCurve& c) {
    std::mt19937 rng(c.seed);
    std::uniform_real_distribution<double> step(0.25, 2.0), coord(-5, 5), weight(0.4, 2.5);
    std::vector<double> knots(static_cast<size_t>(c.m - 1), 0.0);
    double t = 0;
    for (int i = 0; i <= c.n; ++i) {
        knots.push_back(t);
        bool repeat = c.multiple && i > 0 && i < c.n - c.m - 1 && i % 7 == 3;
        if (repeat) {
            int extra = i % 2 == 0 ? 1 : c.m - 1;
            for (int k = 0; k < extra && i < c.n; ++k, ++i)
                knots.push_back(t);
        }
        t += step(rng);
    }
    knots.resize(static_cast<size_t>(c.n + c.m));
    for (int i = 0; i < c.m - 1; ++i)
        knots.push_back(knots.back());
    std::vector<double> pts;
    for (int i = 0; i < c.n + c.m; ++i) {
        for (int k = 0; k < c.dim; ++k)
            pts.push_back(coord(rng));
        if (c.rational)
            pts.push_back(weight(rng));
    }
    return agtest::spline(c.m, c.n, knots, pts, c.dim, c.rational);
}

const std::vector<BlockTestCurve>& blockTestCurves() {
    static const std::vector<BlockTestCurve> table = {
        {3, 1, 3, false, false, 1},     {3, 5, 2, false, false, 2},   {3, 97, 3, false, false, 3},
        {3, 97, 3, true, false, 4},     {2, 40, 2, true, true, 5},    {3, 300, 3, false, true, 6},
        {5, 64, 4, false, true, 7},     {1, 120, 3, false, false, 8}, {4, 33, 1, true, true, 9},
        {3, 1000, 2, false, false, 10},
    };
    return table;
}

// Parameters: random ones, every knot, the ends and just beside them.
std::vector<double> blockTestParams(AG_SPLINE* bs, unsigned seed) {
    double d[2];
    ag_domain(bs, d);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(d[0], d[1]);
    std::vector<double> ts;
    for (int i = 0; i < 200; ++i)
        ts.push_back(u(rng));
    for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next) {
        ts.push_back(*nd->t);
        ts.push_back(std::nextafter(*nd->t, d[0] - 1));
        ts.push_back(std::nextafter(*nd->t, d[1] + 1));
        if (nd == bs->noden)
            break;
    }
    return ts;
}

void blockTestHashEvals(agtest::Fnv1a& hash, AG_SPLINE* bs, const std::vector<double>& ts) {
    double P[3][8];
    double* out[3] = {P[0], P[1], P[2]};
    for (double t : ts)
        for (int side : {1, -1})
            for (int nd = 0; nd <= 2; ++nd) {
                hash.add(ag_eval(t, bs, side, nd, out));
                for (int k = 0; k <= nd; ++k)
                    for (int i = 0; i < bs->dim; ++i)
                        hash.add(P[k][i]);
            }
}

void blockTestHashBox(agtest::Fnv1a& hash, AG_SPLINE* bs) {
    AG_BOX* box = ag_box_of(bs);
    hash.add(box != nullptr ? 1 : 0);
    for (int i = 0; box != nullptr && i < bs->dim; ++i) {
        hash.add(box->min[i]);
        hash.add(box->max[i]);
    }
}

void blockTestHashSpline(agtest::Fnv1a& hash, AG_SPLINE* bs) {
    hash.add(bs->n);
    const int width = bs->dim + (bs->rat != 0 ? 1 : 0);
    for (AG_CNODE* nd = ag_spline_first_node(bs); nd != nullptr; nd = nd->next) {
        hash.add(nd->t != nullptr ? *nd->t : -1e300);
        for (int i = 0; nd->Pw != nullptr && i < width; ++i)
            hash.add(nd->Pw[i]);
    }
}

// Evaluations of every curve of the table, and copies of each with one knot
// inserted (between knots, at a knot, twice at one place), then evaluated.
uint64_t blockTestFingerprint() {
    agtest::Fnv1a hash;
    for (const BlockTestCurve& c : blockTestCurves()) {
        AG_SPLINE* bs = blockTestSpline(c);
        EXPECT_NE(bs, nullptr);
        if (bs == nullptr)
            continue;
        const std::vector<double> ts = blockTestParams(bs, c.seed + 100);
        blockTestHashEvals(hash, bs, ts);
        blockTestHashBox(hash, bs);
        std::vector<double> at = {ts[0], ts[1], ts[2]};
        AG_CNODE* inner = ag_cnode_step(bs->node0, bs->n / 2);
        if (inner != nullptr && inner != bs->node0 && inner != bs->noden)
            at.push_back(*inner->t);
        for (double t : at)
            for (int k : {1, 2}) {
                AG_SPLINE* copy = ag_spline_dup(bs);
                EXPECT_NE(copy, nullptr);
                hash.add(ag_spline_insert_knot(t, k, copy, AG_TOL_T));
                blockTestHashSpline(hash, copy);
                blockTestHashBox(hash, copy);
                blockTestHashEvals(hash, copy, {ts.begin(), ts.begin() + 40});
                ag_free(&copy);
            }
        ag_free(&bs);
    }
    return hash.h;
}

// The fingerprint was taken from the kernel before splines kept their nodes
// in one block and searched spans by bisection: the same bits since.
TEST_F(SplineBlockFixture, EvaluationsAndInsertedKnotCopiesKeepTheirBits) {
    EXPECT_EQ(blockTestFingerprint(), 0xb1f797105af53a03ULL);
}

// Builds the same spline with blocks on and off, applies an edit to both
// and compares every evaluation (both sides, orders 0..2) bit for bit; the
// block goes with the last piece.
struct BlockTestEdit {
    const char* name;
    void (*apply)(AG_SPLINE*& bs);
};

std::vector<double> blockTestValues(AG_SPLINE* bs, const std::vector<double>& ts) {
    std::vector<double> v;
    double P[3][8];
    double* out[3] = {P[0], P[1], P[2]};
    for (double t : ts)
        for (int side : {1, -1})
            for (int nd = 0; nd <= 2; ++nd) {
                v.push_back(ag_eval(t, bs, side, nd, out));
                for (int k = 0; k <= nd; ++k)
                    for (int i = 0; i < bs->dim; ++i)
                        v.push_back(P[k][i]);
            }
    for (int side : {-1, 0, 1})
        for (double t : ts) {
            const int r = side < 0   ? ag_spline_locate_span_left(t, bs)
                          : side > 0 ? ag_spline_locate_span_right(t, bs)
                                     : ag_spline_locate_span(t, bs);
            v.push_back(r);
            v.push_back(bs->node != nullptr && bs->node->t != nullptr ? *bs->node->t : -1);
            v.push_back(bs->node != nullptr && bs->node->next != nullptr && bs->node->next->t
                            ? *bs->node->next->t
                            : -1);
        }
    return v;
}

bool blockTestSameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST_F(SplineBlockFixture, EditedSplinesEvaluateAsWithSingleRecords) {
    const std::vector<BlockTestEdit> edits = {
        {"none", [](AG_SPLINE*&) {}},
        {"knot inserted", [](AG_SPLINE*& bs) { ag_spline_insert_knot(10.3, 1, bs, AG_TOL_T); }},
        {"knot inserted and removed",
         [](AG_SPLINE*& bs) {
             ag_spline_insert_knot(10.3, 1, bs, AG_TOL_T);
             ag_spline_remove_knot(bs, 1e-9, 0);
         }},
        {"inner knots removed", [](AG_SPLINE*& bs) { ag_spline_remove_knots(bs, 1e-3); }},
        {"reparametrised", [](AG_SPLINE*& bs) { ag_spline_reparam(bs, -3, 250); }},
        {"reversed", [](AG_SPLINE*& bs) { ag_spline_reverse(bs); }},
        {"split, first part kept",
         [](AG_SPLINE*& bs) {
             AG_SPLINE* tail = ag_spline_split(bs, 20.5);
             ag_free(&tail);
         }},
        {"split, second part kept",
         [](AG_SPLINE*& bs) {
             AG_SPLINE* tail = ag_spline_split(bs, 20.5);
             if (tail != nullptr)
                 std::swap(bs, tail);
             ag_free(&tail);
         }},
        {"copied",
         [](AG_SPLINE*& bs) {
             AG_SPLINE* copy = ag_spline_dup(bs);
             ag_free(&bs);
             bs = copy;
         }},
        {"knots inserted, then copied with its box",
         [](AG_SPLINE*& bs) {
             ag_spline_insert_knot(10.3, 1, bs, AG_TOL_T);
             ag_spline_insert_knot(20.7, 2, bs, AG_TOL_T);
             ag_box_of(bs);
             AG_SPLINE* copy = ag_spline_dup(bs);
             ag_free(&bs);
             bs = copy;
         }},
    };
    const long before = agPrivate::splineBlockCount();
    for (const BlockTestCurve& c : blockTestCurves()) {
        if (c.n < 40)
            continue;
        for (const BlockTestEdit& e : edits) {
            SCOPED_TRACE(std::string(e.name) + ", spans " + std::to_string(c.n));
            const bool was = agPrivate::splineBlocksEnable(false);
            AG_SPLINE* plain = blockTestSpline(c);
            agPrivate::splineBlocksEnable(true);
            AG_SPLINE* pooled = blockTestSpline(c);
            agPrivate::splineBlocksEnable(was);
            ASSERT_NE(plain, nullptr);
            ASSERT_NE(pooled, nullptr);
            EXPECT_EQ(agPrivate::splineBlockOf(plain->node0), nullptr);
            EXPECT_NE(agPrivate::splineBlockOf(pooled->node0), nullptr);
            e.apply(plain);
            e.apply(pooled);
            ASSERT_NE(plain, nullptr);
            ASSERT_NE(pooled, nullptr);
            double d[2];
            ag_domain(plain, d);
            const std::vector<double> ts = blockTestParams(plain, c.seed + 7);
            EXPECT_TRUE(blockTestSameBits(blockTestValues(plain, ts), blockTestValues(pooled, ts)));
            ag_free(&plain);
            ag_free(&pooled);
            EXPECT_EQ(agPrivate::splineBlockCount(), before);
        }
    }
}

// Pieces a source case keeps from its spline until the spline is freed.
std::vector<std::pair<void*, size_t>>& blockTestHeld() {
    static std::vector<std::pair<void*, size_t>> held;
    return held;
}

// nd's control point (width doubles) swapped for a copy from the heap by
// writing the node's field directly: the old point, for the caller to free
// or hold.
double* blockTestPointToHeap(AG_CNODE* nd, int width) {
    double* P = ag_dbl_alloc(static_cast<size_t>(width));
    std::memcpy(P, nd->Pw, sizeof(double) * static_cast<size_t>(width));
    double* old = nd->Pw;
    nd->Pw = P;
    return old;
}

// A copy reads as its source, bit for bit, whether the source still lies
// in its block as made (the copy takes the block's room whole) or was
// changed in place first: values, spans, box, knot records shared where the
// source shares them; both give back their blocks.
TEST_F(SplineBlockFixture, CopiesReadAsTheirSource) {
    struct BlockTestSource {
        const char* name;
        void (*prepare)(AG_SPLINE*& bs);
    };
    const std::vector<BlockTestSource> sources = {
        {"as made", [](AG_SPLINE*&) {}},
        {"with its box", [](AG_SPLINE*& bs) { ag_box_of(bs); }},
        {"a copy made with its box",
         [](AG_SPLINE*& bs) {
             ag_box_of(bs);
             AG_SPLINE* copy = ag_spline_dup(bs);
             ag_free(&bs);
             bs = copy;
         }},
        {"a control point moved out of the block",
         [](AG_SPLINE*& bs) {
             AG_CNODE* nd = ag_cnode_step(bs->node0, 5);
             const int width = ag_spline_width(bs);
             std::vector<double> P(nd->Pw.get(), nd->Pw.get() + width);
             P[0] += 0.5;
             ag_cnode_free_point(nd, width);
             ag_cnode_set_point(nd, width, P.data());
         }},
        {"two knot records made one",
         [](AG_SPLINE*& bs) {
             // Two spans further on, where a record is its own.
             AG_CNODE* nd = ag_cnode_step(bs->node0, bs->n / 2);
             while (nd->next != bs->noden &&
                    (nd->next->t == nd->t || nd->next->next->t == nd->next->t))
                 nd = nd->next;
             ag_knot_share_next(nd);
         }},
        {"a knot inserted", [](AG_SPLINE*& bs) { ag_spline_insert_knot(10.3, 1, bs, AG_TOL_T); }},
        // Copied once, so that the next copy follows the block's books.
        {"copied before",
         [](AG_SPLINE*& bs) {
             AG_SPLINE* copy = ag_spline_dup(bs);
             ag_free(&copy);
         }},
        {"copied before, then a control point moved out of the block",
         [](AG_SPLINE*& bs) {
             AG_SPLINE* copy = ag_spline_dup(bs);
             ag_free(&copy);
             // The block's point is held here until the spline is gone,
             // so that no piece is given back before the copy.
             const int width = ag_spline_width(bs);
             blockTestHeld().push_back({blockTestPointToHeap(ag_cnode_step(bs->node0, 3), width),
                                        sizeof(double) * static_cast<size_t>(width)});
         }},
    };
    auto sharing = [](AG_SPLINE* bs) {
        std::vector<bool> shared;
        for (AG_CNODE* nd = ag_spline_first_node(bs); nd != nullptr; nd = nd->next)
            shared.push_back(nd->prev != nullptr && nd->t == nd->prev->t);
        return shared;
    };
    auto fingerprint = [](AG_SPLINE* bs) {
        agtest::Fnv1a hash;
        blockTestHashSpline(hash, bs);
        blockTestHashBox(hash, bs);
        return hash.h;
    };
    const long before = agPrivate::splineBlockCount();
    for (const BlockTestCurve& c : blockTestCurves())
        for (const BlockTestSource& source : sources) {
            SCOPED_TRACE(std::string(source.name) + ", spans " + std::to_string(c.n) + ", degree " +
                         std::to_string(c.m));
            // The small splines of the table have no block: as made only.
            if (c.n < 40 && &source != &sources[0])
                continue;
            AG_SPLINE* bs = blockTestSpline(c);
            ASSERT_NE(bs, nullptr);
            source.prepare(bs);
            AG_SPLINE* copy = ag_spline_dup(bs);
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(sharing(copy), sharing(bs));
            EXPECT_EQ(fingerprint(copy), fingerprint(bs));
            const std::vector<double> ts = blockTestParams(bs, c.seed + 11);
            EXPECT_TRUE(blockTestSameBits(blockTestValues(copy, ts), blockTestValues(bs, ts)));
            ag_free(&bs);
            for (auto [p, bytes] : blockTestHeld())
                ag_dealloc(&p, bytes);
            blockTestHeld().clear();
            // Nodes of the copy given back one by one keep its block alive
            // until the last piece goes.
            if (c.n <= 100)
                ag_spline_remove_knots(copy, 1e6);
            ag_free(&copy);
            EXPECT_EQ(agPrivate::splineBlockCount(), before);
        }
}

// A node of the middle of bs whose knot record is its own.
AG_CNODE* blockTestOwnRecord(AG_SPLINE* bs) {
    AG_CNODE* nd = ag_cnode_step(bs->node0, bs->n / 2);
    while (nd->next != bs->noden &&
           (nd->prev->t == nd->t || nd->next->t == nd->t || nd->next->next->t == nd->next->t))
        nd = nd->next;
    return nd;
}

// A knot inserted into bs, whose block is filled first up to `room` bytes
// and given the filling back afterwards.
void blockTestInsertIntoFullBlock(AG_SPLINE* bs, size_t room) {
    agPrivate::SplineBlock* b = agPrivate::splineBlockIntact(bs);
    ASSERT_NE(b, nullptr);
    std::vector<void*> filling;
    while (b->bytes - b->used > room)
        filling.push_back(agPrivate::splineBlockTake(b, sizeof(double)));
    ASSERT_EQ(b->bytes - b->used, room);
    EXPECT_EQ(ag_spline_insert_knot(10.3, 1, bs, AG_TOL_T), 1);
    for (void* p : filling)
        agPrivate::splineBlockGiveBack(p, sizeof(double));
}

// A copy's list changed after the copy, by the kernel or by hand, goes
// back with nothing lost and nothing given back twice (the address checker
// sees both): whole with its block when it still holds exactly the block's
// pieces, piece by piece otherwise, and the block goes with its last piece.
TEST_F(SplineBlockFixture, ChangedCopiesGiveBackEveryPiece) {
    struct BlockTestChange {
        const char* name;
        void (*apply)(AG_SPLINE* copy, AG_SPLINE** other);
    };
    const std::vector<BlockTestChange> changes = {
        {"as copied", [](AG_SPLINE*, AG_SPLINE**) {}},
        {"a knot inserted",
         [](AG_SPLINE* bs, AG_SPLINE**) { ag_spline_insert_knot(10.3, 1, bs, AG_TOL_T); }},
        {"a knot inserted twice at one place",
         [](AG_SPLINE* bs, AG_SPLINE**) { ag_spline_insert_knot(10.3, 2, bs, AG_TOL_T); }},
        {"knots inserted in the first and the last span",
         [](AG_SPLINE* bs, AG_SPLINE**) {
             ag_spline_insert_knot(0.5 * (*bs->node0->t + *bs->node0->next->t), 1, bs, AG_TOL_T);
             ag_spline_insert_knot(0.5 * (*bs->noden->prev->t + *bs->noden->t), 1, bs, AG_TOL_T);
         }},
        {"a knot inserted at a knot",
         [](AG_SPLINE* bs, AG_SPLINE**) {
             ag_spline_insert_knot(*blockTestOwnRecord(bs)->t, 2, bs, AG_TOL_T);
         }},
        {"a control point from the heap",
         [](AG_SPLINE* bs, AG_SPLINE**) {
             AG_CNODE* nd = blockTestOwnRecord(bs);
             const int width = ag_spline_width(bs);
             std::vector<double> P(nd->Pw.get(), nd->Pw.get() + width);
             ag_cnode_free_point(nd, width);
             ag_cnode_set_point(nd, width, P.data());
         }},
        {"a knot record from the heap",
         [](AG_SPLINE* bs, AG_SPLINE**) {
             AG_CNODE* nd = blockTestOwnRecord(bs);
             const double v = *nd->t;
             ag_cnode_free_knot(nd);
             ag_cnode_set_knot(nd, v);
         }},
        {"a node from the heap spliced in",
         [](AG_SPLINE* bs, AG_SPLINE**) {
             AG_CNODE* nd = blockTestOwnRecord(bs);
             ag_cnode_new_point(nd->next, nd, ag_spline_width(bs), nd->Pw);
             nd->next->t = nd->t;
             ++bs->n;
         }},
        {"a backward link past node0 moved",
         [](AG_SPLINE* bs, AG_SPLINE**) {
             AG_CNODE* nd = blockTestOwnRecord(bs);
             nd->prev = nd->prev->prev;
         }},
        {"a knot removed", [](AG_SPLINE* bs, AG_SPLINE**) { ag_spline_remove_knot(bs, 1e6, 0); }},
        {"its second half split off",
         [](AG_SPLINE* bs, AG_SPLINE** other) { *other = ag_spline_split(bs, 20.5); }},
        {"copied again, a knot inserted into each",
         [](AG_SPLINE* bs, AG_SPLINE** other) {
             *other = ag_spline_dup(bs);
             ag_spline_insert_knot(10.3, 1, bs, AG_TOL_T);
             ag_spline_insert_knot(12.7, 2, *other, AG_TOL_T);
         }},
        {"a knot inserted into a block with room for its knot record alone",
         [](AG_SPLINE* bs, AG_SPLINE**) {
             // The new node and point come from the heap.
             blockTestInsertIntoFullBlock(bs, sizeof(double));
         }},
        {"a knot inserted into a block with room for its knot record and a node",
         [](AG_SPLINE* bs, AG_SPLINE**) {
             // Where a control point is larger than a node, the new node
             // comes from the block and its point from the heap; else the
             // point from the block and the node from the heap.
             blockTestInsertIntoFullBlock(bs, sizeof(double) + sizeof(AG_CNODE));
         }},
        {"a knot inserted, then a control point swapped for one from the heap",
         [](AG_SPLINE* bs, AG_SPLINE**) {
             ag_spline_insert_knot(10.3, 1, bs, AG_TOL_T);
             const int width = ag_spline_width(bs);
             double* old = blockTestPointToHeap(blockTestOwnRecord(bs), width);
             ag_dbl_free(&old, static_cast<size_t>(width));
         }},
    };
    // With a rational curve in four dimensions, whose control points (five
    // doubles) are larger than a node.
    std::vector<BlockTestCurve> curves = blockTestCurves();
    curves.push_back({3, 64, 4, true, false, 11});
    const long before = agPrivate::splineBlockCount();
    for (const BlockTestCurve& c : curves) {
        if (c.n < 40)
            continue;
        AG_SPLINE* bs = blockTestSpline(c);
        ASSERT_NE(bs, nullptr);
        for (const BlockTestChange& change : changes) {
            SCOPED_TRACE(std::string(change.name) + ", spans " + std::to_string(c.n) + ", degree " +
                         std::to_string(c.m));
            AG_SPLINE* copy = ag_spline_dup(bs);
            ASSERT_NE(copy, nullptr);
            EXPECT_NE(agPrivate::splineBlockIntact(copy), nullptr);
            AG_SPLINE* other = nullptr;
            change.apply(copy, &other);
            ag_free(&copy);
            if (other != nullptr) {
                EXPECT_EQ(agPrivate::splineBlockCount(), before + 2);
                ag_free(&other);
            }
            EXPECT_EQ(agPrivate::splineBlockCount(), before + 1);
        }
        ag_free(&bs);
        EXPECT_EQ(agPrivate::splineBlockCount(), before);
    }
}

// Every way of writing a node's links, point or knot pointer is counted,
// so that a block's books of its list can tell when someone relinked it;
// reading them is not.
TEST(SplineBlockBooks, NodeFieldWritesAreCounted) {
    double values[4] = {1, 2, 3, 4};
    AG_CNODE a{}, b{};
    struct BlockTestWrite {
        const char* name;
        void (*write)(AG_CNODE& a, AG_CNODE& b, double* v);
    };
    const std::vector<BlockTestWrite> writes = {
        {"next", [](AG_CNODE& x, AG_CNODE& y, double*) { x.next = &y; }},
        {"prev", [](AG_CNODE& x, AG_CNODE& y, double*) { y.prev = &x; }},
        {"point", [](AG_CNODE& x, AG_CNODE&, double* v) { x.Pw = v; }},
        {"knot", [](AG_CNODE& x, AG_CNODE&, double* v) { x.t = v + 3; }},
        {"knot shared", [](AG_CNODE& x, AG_CNODE& y, double*) { ag_cnode_share_knot(&y, &x); }},
        {"field from field", [](AG_CNODE& x, AG_CNODE& y, double*) { y.Pw = x.Pw; }},
        {"whole node", [](AG_CNODE& x, AG_CNODE& y, double*) { y = x; }},
        {"cleared", [](AG_CNODE& x, AG_CNODE&, double*) { x.t = nullptr; }},
    };
    for (const BlockTestWrite& w : writes) {
        SCOPED_TRACE(w.name);
        const uint64_t before = ag_cnode_field_writes;
        w.write(a, b, values);
        EXPECT_GT(ag_cnode_field_writes, before);
    }
    const uint64_t before = ag_cnode_field_writes;
    double sum = 0;
    for (const AG_CNODE* nd = &a; nd != nullptr && nd != &b; nd = nd->next)
        sum += nd->Pw != nullptr ? nd->Pw[1] : 0;
    a.Pw[0] = 5; // a value, not a pointer
    EXPECT_EQ(sum, 2);
    EXPECT_EQ(ag_cnode_field_writes, before);
    double* held = ag_dbl_alloc(2);
    b.Pw = held;
    ag_dbl_free(&b.Pw, 2);
    EXPECT_EQ(b.Pw, nullptr);
    EXPECT_GT(ag_cnode_field_writes, before + 1);
}

// Whether a spline is too small to classify is read from as few control
// points as decide it: the same answer as from its computed box, for tiny,
// ordinary and collapsed splines, open and closed, boxed first or not.
TEST_F(SplineBlockFixture, FormClassificationOfSmallSplinesAsFromTheirBox) {
    struct BlockTestShape {
        const char* name;
        double scale;  ///< of the control points
        bool closed;   ///< last point back on the first
        int collapsed; ///< leading points moved onto the first
        int expected;
    };
    const std::vector<BlockTestShape> cases = {
        {"ordinary", 1.0, false, 0, 0},
        {"ordinary closed", 1.0, true, 0, 1},
        {"tiny", 1e-9, false, 0, 0},
        {"tiny closed", 1e-9, true, 0, 0},
        {"closed, all but the last two points on the first", 1.0, true, 98, 1},
    };
    for (const BlockTestShape& c : cases) {
        SCOPED_TRACE(c.name);
        int answers[2];
        for (int boxedFirst : {0, 1}) {
            AG_SPLINE* bs = blockTestSpline(blockTestCurves()[2]);
            ASSERT_NE(bs, nullptr);
            const int width = ag_spline_width(bs);
            AG_CNODE* last = ag_cnode_step(bs->noden, bs->m - 1);
            int index = 0;
            for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next, ++index)
                for (int i = 0; nd->Pw != nullptr && i < width; ++i)
                    nd->Pw[i] = (c.closed && nd == last) || index < c.collapsed
                                    ? bs->node0->Pw[i]
                                    : nd->Pw[i] * c.scale;
            if (boxedFirst != 0) {
                ASSERT_NE(ag_box_of(bs), nullptr);
            }
            answers[boxedFirst] = ag_form_classify(bs, AG_TOL_T, AG_TOL_PT);
            ag_free(&bs);
        }
        EXPECT_EQ(answers[0], answers[1]);
        EXPECT_EQ(answers[0], c.expected);
    }
}

// Pieces go back one by one as well as all at once, in any order, and moved
// pieces keep their block alive: the block goes with the last one.
TEST_F(SplineBlockFixture, BlockLivesUntilItsLastPieceGoes) {
    const long before = agPrivate::splineBlockCount();
    AG_SPLINE* bs = blockTestSpline(blockTestCurves()[2]);
    ASSERT_NE(bs, nullptr);
    agPrivate::SplineBlock* block = agPrivate::splineBlockOf(bs->node0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(agPrivate::splineBlockIntact(bs), block);
    EXPECT_EQ(agPrivate::splineBlockCount(), before + 1);
    // The second half moves to a new spline; the first half goes first.
    AG_SPLINE* tail = ag_spline_split(bs, 50.5);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(agPrivate::splineBlockIntact(bs), nullptr);
    double d[2];
    ag_domain(tail, d);
    std::vector<double> ts;
    for (int i = 0; i <= 50; ++i)
        ts.push_back(d[0] + (d[1] - d[0]) * i / 50);
    const std::vector<double> expected = blockTestValues(tail, ts);
    ag_free(&bs);
    EXPECT_EQ(agPrivate::splineBlockCount(), before + 1);
    EXPECT_TRUE(blockTestSameBits(blockTestValues(tail, ts), expected));
    // Single nodes given back through the node calls.
    ag_spline_remove_knots(tail, 1e6);
    EXPECT_LT(tail->n, 40);
    ag_free(&tail);
    EXPECT_EQ(agPrivate::splineBlockCount(), before);
}

// A block's node array stays its spline's list (for the shortcuts that
// read it in place) until a node of the array goes back, one piece at a
// time or with a list; other pieces of the block (points, knot records,
// nodes from its spare room) go back either way without ending that. The
// block lives on a spare piece held until the end of each case.
TEST_F(SplineBlockFixture, OnlyNodesOfTheArrayEndItsStandingAsTheList) {
    struct Row {
        const char* name;
        void (*giveBack)(AG_SPLINE** bs, agPrivate::SplineBlock* b);
        bool arrayNodes; // a node of the array among the pieces
    };
    const Row rows[] = {
        {"a spare point alone",
         [](AG_SPLINE**, agPrivate::SplineBlock* b) {
             void* p = agPrivate::splineBlockTake(b, 4 * sizeof(double));
             ASSERT_NE(p, nullptr);
             EXPECT_TRUE(agPrivate::splineBlockGiveBack(p, 4 * sizeof(double)));
         },
         false},
        {"a list of spare nodes, points and knots",
         [](AG_SPLINE** bs, agPrivate::SplineBlock* b) {
             const int width = (*bs)->dim + ((*bs)->rat != 0 ? 1 : 0);
             const size_t pw = sizeof(double) * static_cast<size_t>(width);
             AG_CNODE* first = nullptr;
             AG_CNODE* last = nullptr;
             for (int k = 0; k < 3; ++k) {
                 void* node = agPrivate::splineBlockTake(b, sizeof(AG_CNODE));
                 auto* P = static_cast<double*>(agPrivate::splineBlockTake(b, pw));
                 auto* t = static_cast<double*>(agPrivate::splineBlockTake(b, sizeof(double)));
                 ASSERT_NE(t, nullptr);
                 *t = k;
                 last = agPrivate::cnodeMake(node, nullptr, last, P, t, true);
                 if (first == nullptr)
                     first = last;
             }
             agPrivate::splineBlockListFree(&first, width);
             EXPECT_EQ(first, nullptr);
         },
         false},
        {"nodes of the array one at a time",
         [](AG_SPLINE** bs, agPrivate::SplineBlock*) {
             const int n = (*bs)->n;
             ag_spline_remove_knots(*bs, 1e6);
             EXPECT_LT((*bs)->n, n);
         },
         true},
        {"the spline's whole list", [](AG_SPLINE** bs, agPrivate::SplineBlock*) { ag_free(bs); },
         true},
    };
    const long before = agPrivate::splineBlockCount();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        AG_SPLINE* bs = blockTestSpline(blockTestCurves()[2]);
        ASSERT_NE(bs, nullptr);
        agPrivate::SplineBlock* b = agPrivate::splineBlockIntact(bs);
        ASSERT_NE(b, nullptr);
        void* spare = agPrivate::splineBlockTake(b, sizeof(double));
        ASSERT_NE(spare, nullptr);
        r.giveBack(&bs, b);
        EXPECT_EQ(b->intact, !r.arrayNodes);
        if (bs != nullptr) {
            EXPECT_EQ(agPrivate::splineBlockIntact(bs), r.arrayNodes ? nullptr : b);
        }
        ag_free(&bs);
        EXPECT_EQ(agPrivate::splineBlockCount(), before + 1);
        agPrivate::splineBlockGiveBack(spare, sizeof(double));
        EXPECT_EQ(agPrivate::splineBlockCount(), before);
    }
}

// With installed allocation hooks every record goes through them, as before.
TEST_F(SplineBlockFixture, InstalledHooksSeeEverySplineRecord) {
    const long before = agPrivate::splineBlockCount();
    agtest::CountingAlloc counting;
    AG_SPLINE* bs = blockTestSpline(blockTestCurves()[2]);
    ASSERT_NE(bs, nullptr);
    EXPECT_EQ(agPrivate::splineBlockOf(bs->node0), nullptr);
    EXPECT_EQ(agPrivate::splineBlockCount(), before);
    EXPECT_GT(counting.allocations(), 3 * 100);
    ag_free(&bs);
    EXPECT_EQ(counting.live(), 0);
}

} // namespace

namespace {

// The parameters at which a test spline is compared.
std::vector<double> blockTestParams(AG_SPLINE* bs) {
    double d[2];
    ag_domain(bs, d);
    std::vector<double> ts;
    for (int i = 0; i <= 40; ++i)
        ts.push_back(d[0] + (d[1] - d[0]) * i / 40);
    return ts;
}

} // namespace

// Freed blocks are kept for the next blocks of their sizes: none of them is
// named by the registry while kept, so their memory is not taken for a live
// block's, and each comes back as the block of a new spline that evaluates
// as the first did.
TEST_F(SplineBlockFixture, KeptBlocksAreNamedOnlyOnceTakenAgain) {
    const long before = agPrivate::splineBlockCount();
    const BlockTestCurve& shape = blockTestCurves()[2];
    std::vector<AG_SPLINE*> made;
    std::vector<const void*> nodes;
    for (int k = 0; k < 10; ++k) {
        made.push_back(blockTestSpline(shape));
        ASSERT_NE(made.back(), nullptr);
        ASSERT_NE(agPrivate::splineBlockOf(made.back()->node0), nullptr);
        nodes.push_back(made.back()->node0);
    }
    const std::vector<double> ts = blockTestParams(made[0]);
    const std::vector<double> expected = blockTestValues(made[0], ts);
    for (AG_SPLINE*& bs : made)
        ag_free(&bs);
    EXPECT_EQ(agPrivate::splineBlockCount(), before);
    for (size_t k = 0; k < nodes.size(); ++k)
        EXPECT_EQ(agPrivate::splineBlockOf(nodes[k]), nullptr) << k;
    made.clear();
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        made.push_back(blockTestSpline(shape));
        ASSERT_NE(made.back(), nullptr);
        agPrivate::SplineBlock* b = agPrivate::splineBlockOf(made.back()->node0);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(agPrivate::splineBlockIntact(made.back()), b);
        EXPECT_TRUE(blockTestSameBits(blockTestValues(made.back(), ts), expected));
    }
    EXPECT_EQ(agPrivate::splineBlockCount(), before + 10);
    for (AG_SPLINE*& bs : made)
        ag_free(&bs);
    EXPECT_EQ(agPrivate::splineBlockCount(), before);
}

// Under the working-spline scope a small spline of more than one span takes
// a block and evaluates as one of single records; a one-span spline keeps
// its records, and outside the scope small splines keep theirs.
TEST_F(SplineBlockFixture, WorkingSplinesOfMoreThanOneSpanTakeBlocksInTheirScope) {
    const long before = agPrivate::splineBlockCount();
    for (size_t c : {size_t{0}, size_t{1}}) {
        const BlockTestCurve& shape = blockTestCurves()[c];
        SCOPED_TRACE(testing::Message() << shape.n << " spans");
        AG_SPLINE* plain = blockTestSpline(shape);
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(agPrivate::splineBlockOf(plain->node0), nullptr);
        AG_SPLINE* working = nullptr;
        {
            const agPrivate::SmallSplineBlocks scope;
            working = blockTestSpline(shape);
        }
        ASSERT_NE(working, nullptr);
        EXPECT_EQ(agPrivate::splineBlockOf(working->node0) != nullptr, shape.n > 1);
        const std::vector<double> ts = blockTestParams(plain);
        EXPECT_TRUE(blockTestSameBits(blockTestValues(working, ts), blockTestValues(plain, ts)));
        ag_free(&working);
        ag_free(&plain);
        EXPECT_EQ(agPrivate::splineBlockCount(), before);
    }
}
