/*
 * Checks how colours pack into one ARGB number and how integer arrays round when they are read or
 * written through doubles. The colour tests compare the packed value with the components kept
 * behind it. The array tests cover scaling, the read-only clone and the index check, which acts
 * differently in debug and release builds.
 */
#include "Components/UI/ktUIColor.h"

#include "Components/UI/ktUIValueArray.h"

#include <gtest/gtest.h>

#include <memory>

TEST(ktUIColor, PacksComponentsAsARGB) {
    struct Case {
        int r, g, b, a;
        uint32_t argb;
    };
    // In the last row 263 is 0x107 and 300 is 0x12C, so 07 and 2C are packed. The components still
    // read back as 263 and 300: packing masks a copy and does not clamp what is stored.
    const Case cases[] = {{255, 128, 0, 255, 0xFFFF8000u},
                          {255, 0, 0, 255, 0xFFFF0000u},
                          {1, 2, 3, 4, 0x04010203u},
                          {0, 0, 0, 0, 0u},
                          // Only the low byte of each component counts.
                          {256 + 7, 300, 0, 255, 0xFF072C00u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b << "," << c.a);
        kt::RefPtr<ktUI::Color> color;
        ktUI::makeColor(color, c.r, c.g, c.b, c.a);
        ASSERT_TRUE(color);
        // The RefPtr filled by makeColor must be the only owner, or the colour would leak.
        EXPECT_EQ(color->refCount(), 1);
        EXPECT_EQ(color->toARGB(), c.argb);
        int out[4];
        color->components(out);
        EXPECT_EQ(out[0], c.r);
        EXPECT_EQ(out[1], c.g);
        EXPECT_EQ(out[2], c.b);
        EXPECT_EQ(out[3], c.a);
    }
}

TEST(ktUIColor, WritesComponentsIntoItsIntegers) {
    kt::RefPtr<ktUI::Color> color(new ktUI::Color(0, 0, 0, 0));
    const int rgba[4] = {10, 20, 30, 40};
    color->setComponents(rgba);
    // Alpha leads: 40, 10, 20, 30 are 0x28, 0x0A, 0x14, 0x1E.
    EXPECT_EQ(color->toARGB(), 0x280A141Eu);
}

TEST(ktUIValueArray, ScaledReadsAndWrites) {
    const int source[3] = {10, 255, -3};
    ktUI::IntValueArray values(source, 3);
    int ints[3];
    values.toInts(ints, 0.5);
    EXPECT_EQ(ints[0], 5);
    EXPECT_EQ(ints[1], 128); // 127.5 + 0.5
    EXPECT_EQ(ints[2], -1);  // -1.5 + 0.5, truncated toward zero
    double doubles[3];
    // Reading as doubles does not round: 255 / 255 gives 1.0, not 1.5.
    values.toDoubles(doubles, 1.0 / 255.0);
    EXPECT_DOUBLE_EQ(doubles[1], 1.0);

    struct Case {
        double written;
        int stored;
    };
    const Case cases[] = {{12.5, 13}, {12.4, 12}, {0.0, 0}, {254.6, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        // A write rounds to the nearest integer, halves upward for these values: 12.5 is stored as
        // 13, 12.4 as 12.
        values.setDouble(0, c.written);
        EXPECT_EQ(values.value(0), c.stored);
    }
    values.setInt(2, 99);
    EXPECT_EQ(values.value(2), 99);
}

TEST(ktUIValueArray, ACloneIsReadOnly) {
    const int source[2] = {7, 8};
    ktUI::IntValueArray values(source, 2);
    // The clone comes back as a raw pointer that the caller must delete, hence the unique_ptr.
    std::unique_ptr<ktUI::IValueArray> clone(values.clone());
    clone->setInt(0, 100);
    clone->setDouble(1, 50.0);
    int out[2];
    clone->toInts(out, 1.0);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], 8);
}

TEST(ktUIValueArray, AnIndexOutOfRangeIsACallersBug) {
    const int source[2] = {7, 8};
    ktUI::IntValueArray values(source, 2);
    // In a debug build the statement runs and dies in a child process, so this process keeps its
    // array. In a release build it runs right here, which gives the value checks below their
    // meaning.
    EXPECT_DEBUG_DEATH(values.setInt(2, 1), "out of range");
    EXPECT_DEBUG_DEATH(values.setDouble(-1, 1.0), "out of range");
    // Release builds ignore it and keep every value.
    EXPECT_EQ(values.value(0), 7);
    EXPECT_EQ(values.value(1), 8);
}
