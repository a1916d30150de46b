#include "Components/Base/OS/ScopedResourceScale.h"

#include "Components/Base/OS/ktResourceManager.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using ktString::IString;

namespace {

// Pictures by name, one pixel wide per entry so that each is told apart by
// its width; every name asked for is kept.
class PictureShelf : public ktResourceManager {
public:
    explicit PictureShelf(std::map<std::string, int> widths) : widths_(std::move(widths)) {}
    ilImageRef loadImage(const IString& name) override {
        const std::string key = IString(name).asUTF8();
        // Noted before the lookup, so that names without a picture are in the list too.
        asked.push_back(key);
        auto it = widths_.find(key);
        if (it == widths_.end())
            return ilImageRef();
        return ilImageRef(new ilDKMemoryImg(ilSize(it->second, 1, 1, 4), DataType::UChar,
                                            DimensionOrder::Interleaved));
    }
    IString loadText(const IString&) override { return IString(); }
    IString localizedString(const IString& key) override { return key; }
    IString localizedString(const IString&, const IString& fallback) override { return fallback; }
    IString localize(const IString& key, const IString&) override { return key; }
    IString localize(const IString&, const IString&, const IString& fallback) override {
        return fallback;
    }
    // In the order of the calls, which is what shows that the double picture is tried first.
    std::vector<std::string> asked;

private:
    std::map<std::string, int> widths_;
};

} // namespace

TEST(ScopedResourceScale, LoadsDoubleResolutionFirstAtOtherScales) {
    struct Case {
        const char* name;
        float scale;
        std::vector<std::string> asked;
        int width; // 0: nothing found
    };
    // Each row lists the exact sequence of names. A scale of 1.5 already takes the double picture,
    // and at 1.0 it is not even asked for.
    const Case cases[] = {
        {"arrow_up.png", 2.0f, {"arrow_up@2x.png"}, 2},
        {"arrow_up.png", 1.0f, {"arrow_up.png"}, 1},
        {"arrow_up.png", 1.5f, {"arrow_up@2x.png"}, 2},
        // The last dot only; the plain picture when no double one exists.
        {"brush.tip.png", 2.0f, {"brush.tip@2x.png", "brush.tip.png"}, 3},
        // No dot: no variant at any scale.
        {"splash", 2.0f, {"splash"}, 4},
        {"missing.png", 2.0f, {"missing@2x.png", "missing.png"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " at " << c.scale);
        // A new shelf for each case, since the list of names would otherwise go on growing.
        PictureShelf shelf(
            {{"arrow_up.png", 1}, {"arrow_up@2x.png", 2}, {"brush.tip.png", 3}, {"splash", 4}});
        // The holder starts with a picture 9 pixels wide, a width not on the shelf. A load that
        // finds nothing must empty the holder and not leave the old picture in it.
        ilImageRef holder(
            new ilDKMemoryImg(ilSize(9, 1, 1, 4), DataType::UChar, DimensionOrder::Interleaved));
        loadResourceImage(shelf, holder, IString(c.name, ktString::UTF8), c.scale);
        EXPECT_EQ(shelf.asked, c.asked);
        if (c.width == 0) {
            EXPECT_FALSE(holder);
        } else {
            ASSERT_TRUE(holder);
            EXPECT_EQ(holder->getWidth(), c.width);
        }
    }
}

TEST(ScopedResourceScale, NestedScopesRestoreInOrder) {
    ktResourceManager* manager = ktResourceManager::instance();
    manager->setImageScaleMode(0);
    {
        ScopedResourceScale outer(true);
        EXPECT_EQ(manager->imageScaleMode(), 1);
        {
            ScopedResourceScale inner(false);
            EXPECT_EQ(manager->imageScaleMode(), 0);
        }
        // The inner scope puts back the mode it found, 1, and not a fixed default. Only the end of
        // the outer scope brings back 0.
        EXPECT_EQ(manager->imageScaleMode(), 1);
    }
    EXPECT_EQ(manager->imageScaleMode(), 0);
}
