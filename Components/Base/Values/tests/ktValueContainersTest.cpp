/*
 * Checks the ownership and lookup rules of the value containers: when a value is deleted, what a
 * getter returns for a bad index or the wrong type, and how values print. Tracked values push
 * their id into a log vector when they die, so a test can compare that log with the releases it
 * expects, in order. New values start at a reference count of zero and a container adds its own
 * reference, so values created inline in append or set belong to the container alone. Some
 * containers are locals that release their elements at scope end, while others are on the heap and
 * go away through unref.
 */
#include "Components/Base/Values/ktArray.h"
#include "Components/Base/Values/ktDictionary.h"
#include "Components/Base/Values/ktImageValue.h"
#include "Components/Base/Values/ktNumberValue.h"
#include "Components/Base/Values/ktStringValue.h"

#include "Components/Base/Values/tests/ValuesTestSupport.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ktString::IString;
using valuestest::u8;

/// A value that reports its destruction.
class Tracked : public ktValue {
public:
    // The log is borrowed and must outlive the value. The tests declare the vector before the
    // container, so a container destroyed at scope end can still report into it.
    explicit Tracked(std::vector<int>* log, int id) : log_(log), id_(id) {}
    ~Tracked() override { log_->push_back(id_); }
    IString toString() const override { return IString(u"tracked"); }

private:
    std::vector<int>* log_;
    int id_;
};

} // namespace

TEST(ktValue, UnrefDeletesAtOneOrZero) {
    std::vector<int> log;
    // Never referenced: one unref deletes it.
    (new Tracked(&log, 1))->unref();
    EXPECT_EQ(log, std::vector<int>{1});

    auto* value = new Tracked(&log, 2);
    value->ref();
    value->ref();
    // unref returns the count that is left: two refs give 2, the first unref returns 1 with the
    // value alive, and the second returns 0 and deletes it.
    EXPECT_EQ(value->unref(), 1);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(value->unref(), 0);
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
}

TEST(ktStringValue, CopiesItsText) {
    IString source(u"caf\u00e9");
    ktStringValue value(source);
    // Changing the source after construction proves that the value does not follow the caller's
    // string.
    source.append(u'!');
    EXPECT_EQ(value.toString(), IString(u"caf\u00e9"));
    EXPECT_EQ(value.text(), IString(u"caf\u00e9"));
}

TEST(ktArray, IndicesAtOrBeyondTheCountAreRefused) {
    std::vector<int> log;
    ktArray array;
    array.append(new ktNumberValue(int32_t(1)));
    array.append(nullptr);
    array.append(new ktStringValue(IString(u"two")));
    EXPECT_EQ(array.count(), 3);

    EXPECT_EQ(array.get(3), nullptr);
    EXPECT_EQ(array.get(1), nullptr);
    EXPECT_EQ(u8(array.getString(2)), "two");
    // A stored null (index 1) and an index past the end (7) both read as an empty string, so
    // getString cannot tell them apart.
    EXPECT_EQ(u8(array.getString(1)), "");
    EXPECT_EQ(u8(array.getString(7)), "");
    ASSERT_NE(array.getNumber(0), nullptr);
    EXPECT_EQ(array.getNumber(0)->asInt(), 1);
    // A typed getter returns null on a type mismatch instead of converting: element 2 is a string,
    // so it is no number.
    EXPECT_EQ(array.getNumber(2), nullptr);
    EXPECT_EQ(array.getArray(0), nullptr);
    EXPECT_EQ(array.getDictionary(0), nullptr);

    // set at the count refuses and leaves the value unreferenced.
    auto* spare = new Tracked(&log, 9);
    // The valid indices are 0 to 2, and set does not grow the array. Because a refused value gets
    // no reference, the caller still has to dispose of it, which the single unref below does.
    EXPECT_FALSE(array.set(3, spare));
    EXPECT_EQ(spare->refCount(), 0);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(array.remove(3));
    spare->unref();
    EXPECT_EQ(log, std::vector<int>{9});
}

TEST(ktArray, SetRemoveAndClearReleaseElements) {
    std::vector<int> log;
    ktArray array;
    array.append(new Tracked(&log, 1));
    array.append(new Tracked(&log, 2));
    array.append(new Tracked(&log, 3));

    EXPECT_TRUE(array.set(0, new Tracked(&log, 4)));
    EXPECT_EQ(log, std::vector<int>{1});
    EXPECT_TRUE(array.remove(0)); // element 4; 2 and 3 move down
    EXPECT_EQ(log, (std::vector<int>{1, 4}));
    EXPECT_EQ(array.count(), 2);
    // Index 0 now holds element 2, and the array is its only holder.
    EXPECT_EQ(array.get(0)->refCount(), 1);

    // Setting an element to itself keeps it alive.
    EXPECT_TRUE(array.set(0, array.get(0)));
    // If set released the old element before referencing the new one, element 2 would drop from 1
    // to 0 and die here, adding a third log entry.
    EXPECT_EQ(log.size(), 2u);

    array.clear();
    EXPECT_EQ(array.count(), 0);
    // clear releases from the front, so 2 is logged before 3.
    EXPECT_EQ(log, (std::vector<int>{1, 4, 2, 3}));
}

TEST(ktArray, SharedValueSurvivesTheFirstArray) {
    std::vector<int> log;
    auto* shared = new Tracked(&log, 1);
    auto* second = new ktArray;
    second->ref();
    {
        auto* first = new ktArray;
        first->ref();
        first->append(shared);
        second->append(shared);
        // Each array holds its own reference. Deleting the first array brings the count from 2 to
        // 1, and only the second array's end deletes the value.
        EXPECT_EQ(shared->refCount(), 2);
        first->unref();
    }
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(shared->refCount(), 1);
    second->unref();
    EXPECT_EQ(log, std::vector<int>{1});
}

TEST(ktArray, Text) {
    ktArray array;
    array.append(nullptr);
    array.append(nullptr);
    char expected[64];
    // The address prints as 16 uppercase hex digits with leading zeros, and null elements count as
    // entries.
    std::snprintf(expected, sizeof expected, "ktArray %016llX {2 entries}",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&array)));
    EXPECT_EQ(u8(array.toString()), expected);
}

TEST(ktDictionary, GettersByKey) {
    ktDictionary dict;
    dict.set(IString(u"n"), new ktNumberValue(2.5));
    dict.set(IString(u"s"), new ktStringValue(IString(u"text")));
    dict.set(IString(u"a"), new ktArray);
    dict.set(IString(u"d"), new ktDictionary);
    // A null value still makes an entry: it counts towards the 5, and contains tells it from a
    // missing key where get returns null for both.
    dict.set(IString(u"z"), nullptr);
    EXPECT_EQ(dict.count(), 5);

    EXPECT_EQ(dict.getNumber(IString(u"n"))->asDouble(), 2.5);
    EXPECT_EQ(dict.getNumber(IString(u"s")), nullptr);
    EXPECT_NE(dict.getArray(IString(u"a")), nullptr);
    EXPECT_EQ(dict.getArray(IString(u"d")), nullptr);
    EXPECT_NE(dict.getDictionary(IString(u"d")), nullptr);
    EXPECT_EQ(u8(dict.getString(IString(u"s"))), "text");
    // Unlike getNumber, getString accepts another type and returns the value's text.
    EXPECT_EQ(u8(dict.getString(IString(u"n"))), "2.5");
    EXPECT_EQ(u8(dict.getString(IString(u"missing"))), "");
    EXPECT_EQ(u8(dict.getString(IString(u"z"))), "");
    EXPECT_TRUE(dict.contains(IString(u"z")));
    EXPECT_EQ(dict.get(IString(u"z")), nullptr);
    // Keys are compared exactly.
    EXPECT_EQ(dict.get(IString(u"N")), nullptr);
}

TEST(ktDictionary, SetTakesTheNewReferenceBeforeDroppingTheOld) {
    std::vector<int> log;
    ktDictionary dict;
    auto* value = new Tracked(&log, 1);
    dict.set(IString(u"k"), value);
    dict.set(IString(u"k"), value); // the only holder sets it again
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(value->refCount(), 1);

    dict.set(IString(u"k"), new Tracked(&log, 2));
    EXPECT_EQ(log, std::vector<int>{1});
    // Storing null releases value 2 but keeps the key, so the count stays 1 and the first remove
    // below still succeeds.
    dict.set(IString(u"k"), nullptr);
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    EXPECT_EQ(dict.count(), 1);

    EXPECT_TRUE(dict.remove(IString(u"k")));
    EXPECT_FALSE(dict.remove(IString(u"k")));
    EXPECT_EQ(dict.count(), 0);
}

TEST(ktDictionary, IteratesInKeyOrderAndClearReleasesAll) {
    std::vector<int> log;
    {
        ktDictionary dict;
        dict.set(IString(u"b"), new Tracked(&log, 2));
        dict.set(IString(u"a"), new Tracked(&log, 1));
        dict.set(IString(u"c"), nullptr);
        dict.set(IString(u"B"), new Tracked(&log, 0));

        ktDictionary::Iterator it(dict);
        IString key;
        ktValue* value = nullptr;
        std::vector<std::string> keys;
        while (it.next(key, value))
            keys.push_back(u8(key) + (value ? "+" : "-"));
        // The order follows character codes, not the alphabet: 'B' (0x42) sorts before 'a' (0x61).
        // The null under "c" is visited too and marked with a minus.
        EXPECT_EQ(keys, (std::vector<std::string>{"B+", "a+", "b+", "c-"}));
        EXPECT_FALSE(it.next(key, value));

        dict.clear();
        EXPECT_EQ(dict.count(), 0);
        EXPECT_EQ(log.size(), 3u);
        // The dictionary stays usable after clear. This value is released by the destructor at the
        // end of the block, which adds the fourth log entry.
        dict.set(IString(u"x"), new Tracked(&log, 7));
    }
    EXPECT_EQ(log.size(), 4u);
    EXPECT_EQ(log.back(), 7);
}

TEST(ktImageValue, HoldsAReferenceOnTheImage) {
    auto* image =
        new ilDKMemoryImg(ilSize(5, 3, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    // The test's own reference keeps the image alive after the value is deleted, so that its count
    // can still be read.
    image->ref();
    {
        auto* value = new ktImageValue(image);
        value->ref();
        EXPECT_EQ(image->refCount, 2);
        char expected[96];
        std::snprintf(expected, sizeof expected, "ktImageValue image=%016llX {width=5 height=3}",
                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(image)));
        EXPECT_EQ(u8(value->toString()), expected);
        value->unref();
    }
    EXPECT_EQ(image->refCount, 1);
    image->unref();

    // A null image is accepted and prints as a zero address with zero sizes.
    ktImageValue empty(nullptr);
    EXPECT_EQ(u8(empty.toString()), "ktImageValue image=0000000000000000 {width=0 height=0}");
}
