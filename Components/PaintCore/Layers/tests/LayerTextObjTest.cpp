/*
 * Checks that a LayerTextObj owns its text runs. Both the constructor and the copy constructor
 * copy the strings and styles, so the tests pass in local arrays, change them or delete a copy,
 * and then look at what the other object still holds. Empty objects, bad indices and null input
 * are covered as well.
 */
#include "Components/PaintCore/Layers/LayerTextObj.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

TEST(LayerTextObj, DefaultStyleAndEmptyObject) {
    const TextRunStyle style;
    EXPECT_STREQ(style.fontName, "Arial");
    EXPECT_EQ(style.size, 36.0f);
    EXPECT_EQ(style.color, ktColor(1, 0, 0, 1));
    EXPECT_EQ(style.bold | style.italic | style.underline | style.strikeOut, 0);
    EXPECT_EQ(style.charset, 0);

    const float position[2] = {4, 5};
    LayerTextObj* none = new LayerTextObj(nullptr, nullptr, 0, 2, 3, 0.5f, position);
    // With no runs both arrays stay null, so code that walks them has to go by runCount.
    EXPECT_EQ(none->runCount, 0);
    EXPECT_EQ(none->runTexts, nullptr);
    EXPECT_EQ(none->runStyles, nullptr);
    LayerTextObj copy(*none);
    EXPECT_EQ(copy.runCount, 0);
    EXPECT_EQ(copy.runTexts, nullptr);
    EXPECT_EQ(copy.positionX, 4);
    none->ref();
    none->unref(); // the last release deletes it
}

TEST(LayerTextObj, RunsAreDeepCopiesAndBadIndicesAnswerNull) {
    char first[] = "Hello";
    char second[] = "world";
    char* texts[] = {first, second};
    TextRunStyle styles[2];
    // The font name fills its whole array without an end mark. The object must cut it to 99
    // characters so that its own copy is a proper string.
    std::memset(styles[0].fontName, 'x', sizeof styles[0].fontName); // no NUL at all
    styles[1].bold = 1;
    styles[1].size = 12;
    styles[1].charset = 238;
    const float position[2] = {10, 20};
    LayerTextObj source(texts, styles, 2, 1.5f, 2.5f, 0.25f, position);
    source.setPixelOffset(3, 4);

    ASSERT_EQ(source.runCount, 2);
    EXPECT_EQ(std::string(source.getRunStyle(0)->fontName), std::string(99, 'x'));
    EXPECT_EQ(source.getRunStyle(1)->bold, 1);
    EXPECT_EQ(source.getRunStyle(1)->size, 12);
    EXPECT_EQ(source.getRunStyle(1)->charset, 238);
    // The runs are the object's own strings.
    first[0] = 'J';
    EXPECT_STREQ(source.getText(0), "Hello");
    EXPECT_NE(source.getText(0), first);

    LayerTextObj* copy = new LayerTextObj(source);
    EXPECT_EQ(copy->pixelOffsetX, 3);
    EXPECT_EQ(copy->pixelOffsetY, 4);
    EXPECT_EQ(copy->positionY, 20);
    EXPECT_EQ(copy->rotation, 0.25f);
    float sx = 0, sy = 0;
    copy->getScale(&sx, &sy);
    EXPECT_EQ(sx, 1.5f);
    EXPECT_EQ(sy, 2.5f);
    EXPECT_NE(copy->getText(1), source.getText(1));
    // getText gives the object's own buffer, so this write changes the source. The copy must keep
    // its small "w".
    source.getText(1)[0] = 'W';
    EXPECT_STREQ(copy->getText(1), "world");
    EXPECT_NE(copy->getRunStyle(1), source.getRunStyle(1));

    // With two runs only 0 and 1 are valid; 2 is the first index past the end.
    for (int32_t bad : {-1, 2, 1000}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(copy->getText(bad), nullptr);
        EXPECT_EQ(copy->getRunStyle(bad), nullptr);
    }
    delete copy;
    // The source outlives its copy unchanged.
    EXPECT_STREQ(source.getText(1), "World");

    // The run constructor starts with no pixel offset.
    char* sourceTexts[] = {source.getText(0), source.getText(1)};
    const LayerTextObj rebuilt(sourceTexts, source.runStyles, 2, 1, 1, 0, position);
    EXPECT_EQ(rebuilt.pixelOffsetX, 0);
    EXPECT_EQ(rebuilt.pixelOffsetY, 0);
}

TEST(LayerTextObj, NullTextsAndStylesGiveEmptyRunsWithDefaults) {
    char only[] = "abc";
    char* texts[] = {nullptr, only};
    const float position[2] = {0, 0};
    const LayerTextObj obj(texts, nullptr, 2, 1, 1, 0, position);
    // A null text stays null and does not become an empty string, so callers must test for it. The
    // null style array still gives each run a style with default values.
    EXPECT_EQ(obj.getText(0), nullptr);
    EXPECT_STREQ(obj.getText(1), "abc");
    EXPECT_STREQ(obj.getRunStyle(1)->fontName, "Arial");
}
