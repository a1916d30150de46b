/*
 * Exercises the dynamic array at two levels: the free functions that work on a raw ktDynArray
 * through an element table, and the typed wrapper ktDynArrayOf. The raw tests use pointer-sized
 * words that are never dereferenced, so size, capacity and storage can be watched on their own.
 * The typed tests mostly store an element that counts its live instances, which turns a missed or
 * doubled destructor into a wrong number. That counter is shared by the tests here, so each one
 * has to leave it at zero for the next. Single additions grow with slack, while copies, appends
 * and multi-element inserts size the storage exactly.
 */
#include "Components/Base/Utility/ktDynArray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

/// Element that counts its live instances, so that every build and destroy
/// through the element table is accounted for.
struct Tracked {
    // Goes up in both constructors and down in the destructor. Assignment leaves it alone, because
    // it overwrites an existing instance instead of making one.
    static int live;
    int value;
    // The default of -1 marks default-built elements, so a test can tell them from elements copied
    // from a given value.
    explicit Tracked(int v = -1) : value(v) { ++live; }
    Tracked(const Tracked& other) : value(other.value) { ++live; }
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() { --live; }
};
int Tracked::live = 0;

} // namespace

// The specialisation has to sit in the namespace of the primary template, which is why the unnamed
// namespace is closed before it and opened again after. Moving a Tracked as plain bytes keeps the
// count right: it holds one int, does not depend on its own address, and no constructor or
// destructor needs to run for the move.
template <> struct ktIsBitwiseRelocatable<Tracked> : std::true_type {};

namespace {

/// A plain array of pointers handled through the free functions, as most of
/// the system uses it.
struct PointerArray {
    PointerArray() { dynArrayInitEmpty(&a, &ktDynArrayPointerType); }
    ~PointerArray() { dynArrayDestroy(&a); }
    // Reads a.data afresh on each call, so the result follows the storage when it moves. A pointer
    // kept from before a push may be left dangling.
    void** data() const { return static_cast<void**>(a.data); }
    ktDynArray a;
};

// Makes a recognisable pointer value out of a number. It points at no object, so it may be
// compared and copied but not dereferenced or deleted.
void* word(uintptr_t n) {
    return reinterpret_cast<void*>(n);
}

// Copies the values out so that contents and order can be compared with a vector in one assertion.
std::vector<int> values(const ktDynArrayOf<Tracked>& array) {
    std::vector<int> out;
    for (const Tracked& t : array)
        out.push_back(t.value);
    return out;
}

} // namespace

TEST(ktDynArray, GrowsByEightBelowThirtyTwoThenDoubles) {
    PointerArray p;
    std::vector<int32_t> capacities;
    // 129 is one more than 128, so the last append forces the step from 128 to 256.
    for (uintptr_t i = 0; i < 129; ++i) {
        dynArrayPushPointer(&p.a, word(i + 1));
        // Notes a capacity only when it differs from the last one noted, which reduces 129 appends
        // to the list of growth steps.
        if (capacities.empty() || capacities.back() != p.a.capacity)
            capacities.push_back(p.a.capacity);
    }
    // Up to 32 each step adds 8, after that the capacity doubles: 24 + 8 = 32, then 32 * 2 = 64.
    EXPECT_EQ(capacities, (std::vector<int32_t>{8, 16, 24, 32, 64, 128, 256}));
    EXPECT_EQ(p.a.size, 129);
    for (uintptr_t i = 0; i < 129; ++i)
        ASSERT_EQ(p.data()[i], word(i + 1));

    // The 33rd append is the one that doubles.
    PointerArray q;
    for (uintptr_t i = 0; i < 32; ++i)
        dynArrayPushPointer(&q.a, word(i));
    EXPECT_EQ(q.a.capacity, 32);
    // The array is full and the source is its own first element, so the value must be read before
    // the old storage goes away.
    dynArrayPushBack(&q.a, &q.data()[0]);
    EXPECT_EQ(q.a.capacity, 64);
}

TEST(ktDynArray, InsertingOneElementFollowsTheGrowthRule) {
    ktDynArrayOf<int32_t> a;
    // begin() is asked for again on each pass because an insert can move the storage. Inserting at
    // the front reverses the order, so the last value, 8, ends up at index 0.
    for (int i = 0; i < 9; ++i)
        a.insert(a.begin(), i);
    EXPECT_EQ(a.capacity(), 16);
    EXPECT_EQ(a[0], 8);
    EXPECT_EQ(a[8], 0);
    // Several elements at once grow to exactly the new size.
    a.insert(a.begin() + 4, 10, 7);
    // 9 + 10 = 19 does not fit in 16, and the capacity becomes 19 rather than the 24 that the
    // single-element rule would give.
    EXPECT_EQ(a.size(), 19);
    EXPECT_EQ(a.capacity(), 19);
    const int32_t more[] = {1, 2, 3};
    a.insert(a.end(), more, more + 3);
    EXPECT_EQ(a.capacity(), 22);
    EXPECT_EQ(a[21], 3);
}

TEST(ktDynArray, CopyAndAssignmentSizeStorageExactly) {
    PointerArray p;
    for (uintptr_t i = 0; i < 5; ++i)
        dynArrayPushPointer(&p.a, word(i));
    ASSERT_EQ(p.a.capacity, 8);

    // A bare struct with no owner to clean it up, hence the explicit dynArrayDestroy at the end of
    // this test.
    ktDynArray copy;
    dynArrayInitCopy(&copy, &p.a);
    EXPECT_EQ(copy.size, 5);
    EXPECT_EQ(copy.capacity, 5);
    EXPECT_EQ(copy.type, &ktDynArrayPointerType);
    dynArrayPushPointer(&copy, word(99));
    // Growth adds 8 to the current capacity, 5 + 8 = 13, and does not round up to a multiple of 8.
    EXPECT_EQ(copy.capacity, 13);

    // Assigning a 3-element array to one of capacity 64 shrinks it to 3.
    PointerArray big;
    // 40 appends pass through 8, 16, 24 and 32 and stop at 64.
    for (uintptr_t i = 0; i < 40; ++i)
        dynArrayPushPointer(&big.a, word(i));
    ASSERT_EQ(big.a.capacity, 64);
    PointerArray three;
    for (uintptr_t i = 0; i < 3; ++i)
        dynArrayPushPointer(&three.a, word(i + 7));
    dynArrayAssign(&big.a, &three.a);
    EXPECT_EQ(big.a.size, 3);
    EXPECT_EQ(big.a.capacity, 3);
    EXPECT_EQ(big.data()[2], word(9));

    // Self-assignment leaves the array as it was.
    dynArrayAssign(&big.a, &big.a);
    EXPECT_EQ(big.a.size, 3);
    EXPECT_EQ(big.data()[0], word(7));

    // Assigning an empty array frees the storage.
    PointerArray empty;
    dynArrayAssign(&copy, &empty.a);
    EXPECT_EQ(copy.data, nullptr);
    EXPECT_EQ(copy.capacity, 0);
    EXPECT_EQ(copy.size, 0);
    // The array holds no storage by now, so this also covers destroying an array whose data is
    // null.
    dynArrayDestroy(&copy);
}

TEST(ktDynArray, AppendReallocatesToTheExactSumEvenWhenRoomRemains) {
    ktDynArrayOf<int32_t> a;
    // Leaves room for 50 so that the append would fit in place. The capacity of 1 + 2 = 3
    // afterwards shows that the storage was replaced all the same.
    a.reserve(50);
    a.pushBack(1);
    ktDynArrayOf<int32_t> b{2, 3};
    a.append(b);
    EXPECT_EQ(a.capacity(), 3);
    EXPECT_EQ(a[2], 3);
    a.append(a); // appending itself doubles the contents
    // Source and target are the same object here, so the three source elements must still be
    // readable while the new storage is filled.
    EXPECT_EQ(a.size(), 6);
    EXPECT_EQ(a[5], 3);
}

TEST(ktDynArray, ReserveClearAndFilledInitialisation) {
    PointerArray p;
    for (uintptr_t i = 0; i < 17; ++i)
        dynArrayPushPointer(&p.a, word(i));
    ASSERT_EQ(p.a.capacity, 24);
    // A request below the current capacity changes nothing; reserve does not shrink.
    dynArrayReserve(&p.a, 10);
    EXPECT_EQ(p.a.capacity, 24);
    // 30 is taken as it is, without the growth rule that would have given 32.
    dynArrayReserve(&p.a, 30);
    EXPECT_EQ(p.a.capacity, 30);
    // Clearing drops the elements but keeps the storage for reuse, so data stays non-null.
    dynArrayClear(&p.a);
    EXPECT_EQ(p.a.size, 0);
    EXPECT_EQ(p.a.capacity, 30);
    EXPECT_NE(p.a.data, nullptr);

    ktDynArray none;
    // The element type is itself a pointer, so the fill functions below are given the address of
    // this variable, not the word it holds.
    const void* value = word(5);
    // A count of zero allocates nothing, which leaves the same state as an empty array.
    dynArrayInitFilled(&none, 0, &value, &ktDynArrayPointerType);
    EXPECT_EQ(none.data, nullptr);
    EXPECT_EQ(none.capacity, 0);
    dynArrayDestroy(&none);

    ktDynArray filled;
    dynArrayInitFilled(&filled, 4, &value, &ktDynArrayPointerType);
    EXPECT_EQ(filled.capacity, 4);
    EXPECT_EQ(static_cast<void**>(filled.data)[3], word(5));
    dynArrayDestroy(&filled);

    ktDynArray sized;
    // The function that builds the elements is passed separately from the table that later
    // destroys them. The live count checks both halves: 3 after the build, 0 after the destroy.
    dynArrayInitSized(&sized, 3, ktDynArrayTypeOf<Tracked>::constructDefault,
                      ktDynArrayTypeOf<Tracked>::get());
    EXPECT_EQ(Tracked::live, 3);
    EXPECT_EQ(static_cast<Tracked*>(sized.data)[2].value, -1);
    dynArrayDestroy(&sized);
    EXPECT_EQ(Tracked::live, 0);
}

TEST(ktDynArray, EraseReturnsTheNextPositionAndPopBackOfPointersDestroysNothing) {
    PointerArray p;
    for (uintptr_t i = 1; i <= 4; ++i)
        dynArrayPushPointer(&p.a, word(i));
    // {1, 2, 3, 4} becomes {1, 3, 4}. The returned address is the erased slot, which now holds the
    // element that followed.
    void* next = dynArrayErase(&p.a, &p.data()[1]);
    EXPECT_EQ(next, &p.data()[1]);
    EXPECT_EQ(p.data()[1], word(3));
    // Removing the last element leaves nothing behind it, so the returned position is the new end.
    void* end = dynArrayErase(&p.a, &p.data()[2]);
    EXPECT_EQ(end, dynArrayEnd(&p.a));
    EXPECT_EQ(p.a.size, 2);
    // Pointers are not deleted: the values were never heap blocks.
    dynArrayPopBack(&p.a);
    EXPECT_EQ(p.a.size, 1);
    EXPECT_EQ(p.data()[0], word(1));

    ktDynArrayOf<Tracked> t;
    for (int i = 0; i < 6; ++i)
        t.emplaceBack(i);
    // The range is half open: indices 1, 2 and 3 go, index 4 stays and moves down to index 1.
    Tracked* first = t.erase(t.begin() + 1, t.begin() + 4);
    EXPECT_EQ(first, t.begin() + 1);
    EXPECT_EQ(values(t), (std::vector<int>{0, 4, 5}));
    EXPECT_EQ(Tracked::live, 3);
}

TEST(ktDynArray, PointerAndIntegerTablesStoreWordsAndDestroyNothing) {
    struct Case {
        const char* name;
        const ktDynArrayType* type;
        int32_t size;
    };
    const Case cases[] = {{"pointer", &ktDynArrayPointerType, static_cast<int32_t>(sizeof(void*))},
                          {"int32", &ktDynArrayInt32Type, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.type->elementSize, c.size);
        EXPECT_EQ(c.type->destroyOne, nullptr);
        EXPECT_EQ(c.type->destroyRange, nullptr);
        // The alignment lets a table write a whole pointer into the buffer. 32 bytes hold three
        // 8-byte elements with space left over.
        alignas(8) unsigned char src[32], dst[32] = {};
        // No source byte is zero, so a zero just past the first element in dst proves that the
        // copy did not run on.
        for (int i = 0; i < 32; ++i)
            src[i] = static_cast<unsigned char>(i + 1);
        c.type->copyConstruct(dst, src);
        EXPECT_EQ(std::memcmp(dst, src, c.size), 0);
        EXPECT_EQ(dst[c.size], 0);           // one element only
        c.type->copyConstruct(nullptr, src); // a null destination is ignored
        unsigned char range[32] = {};
        c.type->copyRange(range, src, 3);
        EXPECT_EQ(std::memcmp(range, src, 3 * c.size), 0);
        // The end comes first and the start second, and the answer counts elements, not bytes.
        EXPECT_EQ(c.type->distance(src + 3 * c.size, src), 3);
    }
    EXPECT_EQ(ktDynArrayTypeOf<Tracked*>::get(), &ktDynArrayPointerType);
    EXPECT_EQ(ktDynArrayTypeOf<int32_t>::get(), &ktDynArrayInt32Type);
    // A type with a trivial destructor gets a null destroyOne, just like the two fixed tables.
    EXPECT_EQ(ktDynArrayTypeOf<double>::get()->destroyOne, nullptr);
    EXPECT_NE(ktDynArrayTypeOf<Tracked>::get()->destroyOne, nullptr);
}

TEST(ktDynArray, ResizeBuildsAndDestroysTheTail) {
    ktDynArrayOf<Tracked> t;
    t.resize(5);
    EXPECT_EQ(Tracked::live, 5);
    EXPECT_EQ(t.capacity(), 5);
    // Three elements are destroyed but the storage for five stays, so the next resize has room
    // already.
    t.resize(2);
    EXPECT_EQ(Tracked::live, 2);
    EXPECT_EQ(t.capacity(), 5);
    // The temporary lives until the end of the statement, so it serves as the source for both new
    // elements.
    t.resize(4, Tracked(9));
    EXPECT_EQ(values(t), (std::vector<int>{-1, -1, 9, 9}));

    // Without a construct function the new tail is raw storage that the
    // caller builds.
    ktDynArrayOf<int32_t> raw;
    dynArrayResize(raw.raw(), 3, nullptr);
    EXPECT_EQ(raw.size(), 3);
    for (int32_t& v : raw)
        v = 4;
    // Returns the address of the new last slot without building anything there. It has to be taken
    // from the return value, since the push may have moved the storage.
    void* slot = dynArrayPushDefault(raw.raw());
    *static_cast<int32_t*>(slot) = 5;
    EXPECT_EQ(raw[3], 5);
    // A lambda without captures converts to the plain function pointer expected here. It receives
    // the address of the new slot, which is also what the call returns.
    void* built =
        dynArrayPushConstruct(raw.raw(), [](void* dst) { *static_cast<int32_t*>(dst) = 6; });
    EXPECT_EQ(built, &raw[4]);
    EXPECT_EQ(raw[4], 6);
}

TEST(ktDynArray, PushingOrInsertingOwnElementSurvivesGrowth) {
    ktDynArrayOf<Tracked> t;
    for (int i = 0; i < 8; ++i)
        t.emplaceBack(i);
    ASSERT_EQ(t.size(), t.capacity());
    t.pushBack(t[3]); // the storage moves while the copy is made
    EXPECT_EQ(t.back().value, 3);
    // Fills the spare slots and stops exactly at capacity, so the insert that follows has to grow.
    for (int i = t.size(); i < t.capacity(); ++i)
        t.emplaceBack(100 + i);
    ASSERT_EQ(t.size(), t.capacity());
    t.insert(t.begin(), t[2]); // grows and shifts the source
    EXPECT_EQ(t[0].value, 2);
    EXPECT_EQ(t[3].value, 2);
    // There is room this time, 17 + 2 = 19 of 24, so the elements shift in place. Index 5 holds 4
    // before the shift and 2 after it; reading the source too late would insert the wrong value.
    t.insert(t.begin() + 1, 2, t[5]); // several copies of a shifted element
    EXPECT_EQ(t[1].value, 4);
    EXPECT_EQ(t[2].value, 4);
    EXPECT_EQ(Tracked::live, t.size());
}

TEST(ktDynArray, RandomOperationsMatchStdVector) {
    // A fixed seed repeats the same sequence on each run, so a failing step number can be
    // reproduced.
    std::mt19937 rng(1234);
    {
        ktDynArrayOf<Tracked> mine;
        std::vector<int> model;
        for (int step = 0; step < 4000; ++step) {
            int op = static_cast<int>(rng() % 9);
            int v = static_cast<int>(rng() % 1000);
            int32_t n = static_cast<int32_t>(model.size());
            // Ranges from 0 to n inclusive. n is a valid place to insert but not to erase, hence
            // the check in case 3.
            int32_t at = n == 0 ? 0 : static_cast<int32_t>(rng() % (n + 1));
            switch (op) {
            case 0:
            case 1:
                mine.pushBack(Tracked(v));
                model.push_back(v);
                break;
            case 2:
                mine.insert(mine.begin() + at, Tracked(v));
                model.insert(model.begin() + at, v);
                break;
            case 3:
                if (at < n) {
                    mine.erase(mine.begin() + at);
                    model.erase(model.begin() + at);
                }
                break;
            case 4:
                if (n > 0) {
                    mine.popBack();
                    model.pop_back();
                }
                break;
            case 5: {
                // Lies between at and n inclusive, so empty ranges come up too. With n = 5 and at
                // = 3 it is 3, 4 or 5.
                int32_t last = at + static_cast<int32_t>(rng() % (n - at + 1));
                mine.erase(mine.begin() + at, mine.begin() + last);
                model.erase(model.begin() + at, model.begin() + last);
                break;
            }
            case 6: {
                // Gives 0 to 3 copies; zero must leave the array unchanged.
                int32_t count = static_cast<int32_t>(rng() % 4);
                mine.insert(mine.begin() + at, count, Tracked(v));
                model.insert(model.begin() + at, count, v);
                break;
            }
            case 7: {
                int32_t size = static_cast<int32_t>(rng() % 40);
                mine.resize(size, Tracked(v));
                model.resize(size, v);
                break;
            }
            case 8: {
                // Goes through copy construction and assignment, after which the capacity must
                // equal the size whatever slack there was before.
                ktDynArrayOf<Tracked> copy(mine);
                mine = copy;
                EXPECT_EQ(mine.capacity(), mine.size());
                break;
            }
            }
            ASSERT_EQ(values(mine), model) << "step " << step;
            // The model stores plain ints and the temporaries of the step are gone, so the only
            // live instances are those in mine.
            ASSERT_EQ(Tracked::live, mine.size());
            ASSERT_LE(mine.size(), mine.capacity());
        }
    }
    // The array has left its scope by now, so a count other than zero means a leaked or doubly
    // destroyed element.
    EXPECT_EQ(Tracked::live, 0);
}
