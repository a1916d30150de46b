// The ink document model: point equality and geometry, the bounds that
// regions keep as children arrive, the child walk, and the shared holder.

#include "Application/InkDocuments/EposDocument.h"
#include "Application/InkDocuments/EposSharedPtr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

using Epos::Document;
using Epos::Layer;
using Epos::Point;
using Epos::Property;
using Epos::Stroke;

namespace {

// Builds small points, strokes, layers and documents by hand and checks the values they keep or
// work out. Points carry the geometry; strokes, layers and documents are nested regions whose
// corners widen as children are added at either end. Most corner checks are exact, since the
// corners are copied coordinates and not computed ones. The last test covers the shared holder,
// with several threads copying it at once.
Point at(double x, double y) {
    return Point(x, y, 0, 0, 0, 0, 0);
}

Stroke strokeOf(std::initializer_list<Point> points) {
    Stroke s;
    for (const Point& p : points)
        s.append(p);
    return s;
}

void expectCorners(const Epos::Region<Point>& r, double x0, double y0, double x1, double y1) {
    EXPECT_EQ(r.boundsMin.get().x.get(), x0);
    EXPECT_EQ(r.boundsMin.get().y.get(), y0);
    EXPECT_EQ(r.boundsMax.get().x.get(), x1);
    EXPECT_EQ(r.boundsMax.get().y.get(), y1);
}

// The same check for regions whose children are not points, such as `Layer` and `Document`.
template <class R> void expectCornersOf(const R& r, double x0, double y0, double x1, double y1) {
    EXPECT_EQ(r.boundsMin.get().x.get(), x0);
    EXPECT_EQ(r.boundsMin.get().y.get(), y0);
    EXPECT_EQ(r.boundsMax.get().x.get(), x1);
    EXPECT_EQ(r.boundsMax.get().y.get(), y1);
}

} // namespace

TEST(EposPoint, EqualityIgnoresPressureTiltAndTime) {
    const Point a(1, 2, 3, 100, 4, 5, 6);
    const Point b(1, 2, 3, 900, -4, -5, 60);
    EXPECT_TRUE(a == b);
    // z does count: 3 against 3.5 makes the points differ.
    EXPECT_FALSE(a == Point(1, 2, 3.5, 100, 4, 5, 6));

    // Assigning an equal point through a property leaves the held pressure.
    Property<Point> held(a);
    held = Property<Point>(b);
    EXPECT_EQ(held.get().pressure.get(), 100u);
    // x differs, 9 against 1, so this time the whole point is taken over, its pressure included.
    held = Property<Point>(Point(9, 2, 3, 900, 0, 0, 0));
    EXPECT_EQ(held.get().pressure.get(), 900u);
}

TEST(EposPoint, DirectionUsesItsOwnConstants) {
    struct Case {
        double x, y;
        float direction;
    };
    // With x at 0 the answer is fixed: 1.570795 for y of 0 or more, 4.712385 below. With x
    // negative, 3.14159 is added to or taken from the arctangent, so (-1, -1) gives a negative
    // angle while straight down gives a positive one.
    const Case cases[] = {
        {0, 2, 1.570795f},
        {0, 0, 1.570795f},
        {0, -2, 4.712385f},
        {3, 0, 0.0f},
        {-1, 0, 3.14159f},
        {1, 1, std::atan(1.0f)},
        {-1, -1, std::atan(1.0f) - 3.14159f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        // Compared exactly, so constants with more digits of pi would fail here.
        EXPECT_EQ(at(c.x, c.y).direction(), c.direction);
    }
    EXPECT_NEAR(at(-1, -1).direction(), -2.356192f, 1e-6);
    EXPECT_EQ(at(3, 4).length(), 5.0f);
}

TEST(EposPoint, RotatesAndMoves) {
    Point origin = at(0, 0);
    origin.rotate(1.0f);
    EXPECT_TRUE(origin == at(0, 0));

    Point p = at(2, 0);
    p.rotate(0.0f);
    EXPECT_TRUE(p == at(2, 0));
    // A quarter turn takes (2, 0) to (0, 2). The angle falls about 0.0000013 short of half pi,
    // which leaves x near 0.0000027, hence the wider tolerance.
    p.rotate(1.570795f);
    EXPECT_NEAR(p.x.get(), 0.0, 1e-5);
    EXPECT_NEAR(p.y.get(), 2.0, 1e-5);

    Point q = at(1, 0);
    // The turn comes before the move: (1, 0) becomes (-1, 0) and then (9, 20). Moving first would
    // end at (-11, -20).
    q.rotateAndTranslate(3.14159265f, 10, 20);
    EXPECT_NEAR(q.x.get(), 9.0, 1e-6);
    EXPECT_NEAR(q.y.get(), 20.0, 1e-6);
    q.translate(-9, 1);
    EXPECT_NEAR(q.x.get(), 0.0, 1e-6);
    EXPECT_NEAR(q.y.get(), 21.0, 1e-6);
}

TEST(EposRegion, BoundsFollowTheChildren) {
    Stroke s;
    s.append(Point(3, 4, 7, 9, 0, 0, 0));
    expectCorners(s, 3, 4, 3, 4);
    // The corners need not be points of the stroke: the lower one takes x from this point and y
    // from the first, giving (1, 4).
    s.append(at(1, 9));
    expectCorners(s, 1, 4, 3, 9);
    // A widened corner keeps x and y only.
    EXPECT_EQ(s.boundsMin.get().z.get(), 0.0);
    s.prepend(at(-5, 5));
    expectCorners(s, -5, 4, 3, 9);
    ASSERT_EQ(s.count(), 3u);
    EXPECT_TRUE(s.items.front() == at(-5, 5));

    // A layer takes its first stroke's corners, then widens them.
    Layer layer;
    layer.append(strokeOf({at(10, 10), at(20, 30)}));
    expectCornersOf(layer, 10, 10, 20, 30);
    layer.append(strokeOf({at(15, 5)}));
    expectCornersOf(layer, 10, 5, 20, 30);

    // A stroke without points counts with its all-zero corners.
    Layer empty;
    empty.append(Stroke());
    expectCornersOf(empty, 0, 0, 0, 0);
    // The zero corners pull the lower corner from (10, 5) to (0, 0), while the upper one stays at
    // (20, 30).
    layer.append(Stroke());
    expectCornersOf(layer, 0, 0, 20, 30);

    Document d;
    d.append(layer);
    Layer far;
    far.append(strokeOf({at(-40, 50)}));
    // Adding at the front widens the corners as well: x now starts at -40 and y ends at 50, with
    // the rest coming from the first layer.
    d.prepend(far);
    expectCornersOf(d, -40, 0, 20, 50);
    // `far` holds one stroke and `layer` three, so a count of 1 shows which of them is in front.
    EXPECT_EQ(d.items.front().count(), 1u);
    EXPECT_FALSE(d.loaded.get());
}

TEST(EposRegion, IteratorWalksFrontToBack) {
    Stroke none;
    Epos::Region<Point>::Iterator it;
    it.start(none);
    EXPECT_EQ(it.current(), nullptr);
    EXPECT_FALSE(it.next());

    Stroke s = strokeOf({at(1, 1), at(2, 2)});
    it.start(s);
    std::vector<double> xs;
    // `current` turning null ends the walk, so the result of `next` is not needed here.
    for (const Point* p = it.current(); p; it.next(), p = it.current())
        xs.push_back(p->x.get());
    EXPECT_EQ(xs, (std::vector<double>{1, 2}));
    EXPECT_FALSE(it.next());
}

namespace {
// Counts destructions in a variable outside the object, so the count can still be read after the
// object is gone.
struct CountedObject {
    explicit CountedObject(int& deaths) : deaths_(deaths) {}
    ~CountedObject() { ++deaths_; }
    int& deaths_;
};
} // namespace

TEST(EposSharedPtr, TheLastReleaseDeletesTheObject) {
    { Epos::SharedPtr<CountedObject> empty(nullptr); } // frees count and lock only

    int deaths = 0;
    {
        Epos::SharedPtr<CountedObject> first(new CountedObject(deaths));
        std::vector<std::thread> threads;
        // Four threads each copy and release the holder 1000 times. An update lost between them
        // would leave the count off 1 or delete the object early. `first` is captured by
        // reference, so the threads must be joined before it goes out of scope.
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&first] {
                for (int i = 0; i < 1000; ++i) {
                    Epos::SharedPtr<CountedObject> copy(first);
                    (void)copy.get();
                }
            });
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(first.useCount(), 1);
        Epos::SharedPtr<CountedObject> second(first);
        EXPECT_EQ(second.useCount(), 2);
        EXPECT_EQ(deaths, 0);
    }
    // Exactly one deletion, although two holders went out of scope.
    EXPECT_EQ(deaths, 1);
}
