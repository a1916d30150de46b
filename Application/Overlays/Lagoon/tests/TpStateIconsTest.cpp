/*
 * Covers two helpers behind the lagoon's pictures: getting a double-resolution image by name, and
 * TpStateIcons, which keeps an image per state and tells its owner about changes. Tests that load
 * by name first point the resource lookup at the test program; the one for states and checking
 * uses small images made in memory.
 */
#include "Application/Overlays/Lagoon/TpHighResolutionImages.h"
#include "Application/Overlays/Lagoon/TpStateIcons.h"

#include "Components/Base/OS/ktResourceManager.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/Platform/Resources/Resources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts refresh calls, so a test can see how often an icon reports a change.
class CountingOwner : public TpStateIconsOwner {
public:
    void refresh() override { ++refreshes; }
    int refreshes = 0;
};

// The returned reference keeps the image alive. Its pixels are left unset, as the tests only
// compare pointers and reference counts.
ilImageRef smallImage() {
    return ilImageRef(
        new ilDKMemoryImg(ilSize(4, 4, 1, 4), DataType::UChar, DimensionOrder::Interleaved));
}

// The pictures of the tests' stand-in program, whichever test asks first.
void useTestPack() {
    platSetProgramFileName(KT_LAGOON_TEST_PROGRAM);
}

} // namespace

TEST(TpHighResolutionImages, DoubleResolutionNames) {
    useTestPack();
    struct Case {
        const char16_t* name;
        const char16_t* doubled;
    };
    for (const Case& c : {Case{u"undo.png", u"undo@2x.png"}, Case{u"a.b.png", u"a.b@2x.png"},
                          Case{u".png", u".png"}, Case{u"", u""}, Case{u"plain", u"plain"},
                          Case{u"MM_brush_new_disabled.png", u"MM_brush_new_disabled@2x.png"}}) {
        SCOPED_TRACE(ktString::IString(c.name).asUTF8());
        EXPECT_EQ(std::u16string(highResolutionName(c.name).asWChar()), c.doubled);
    }
    EXPECT_FALSE(loadHighResolutionImage(u"no such picture.png"));
}

TEST(TpHighResolutionImages, AMissingDoubleIsTheImageEnlargedTwice) {
    useTestPack();
    ktResourceManager* resources = ktResourceManager::instance();
    ilImageRef plain = resources->loadImage(u"plain.png");
    ASSERT_TRUE(plain);
    ilImageRef doubled = loadHighResolutionImage(u"plain.png");
    ASSERT_TRUE(doubled);
    EXPECT_EQ(doubled->getWidth(), 2 * plain->getWidth());
    EXPECT_EQ(doubled->getHeight(), 2 * plain->getHeight());
    // A double of its own is taken as it is.
    ilImageRef own = resources->loadImage(u"both@2x.png");
    ASSERT_TRUE(own);
    ilImageRef both = loadHighResolutionImage(u"both.png");
    ASSERT_TRUE(both);
    EXPECT_EQ(both->getWidth(), own->getWidth());
    EXPECT_EQ(both->getHeight(), own->getHeight());
}

TEST(TpStateIcons, StatesCheckingAndTheOwner) {
    ilImageRef a = smallImage(), b = smallImage();
    // The images fill the states from 0 upwards in the order given. A state without an image
    // answers null, and so does one out of range, such as 4 or -1.
    TpStateIcons icon(7, 10, 20, a.get(), b.get(), nullptr, nullptr, 1.0f);
    CountingOwner owner;
    icon.setOwner(&owner);
    EXPECT_EQ(icon.image(0), a.get());
    EXPECT_EQ(icon.image(1), b.get());
    EXPECT_EQ(icon.image(2), nullptr);
    EXPECT_EQ(icon.image(4), nullptr);
    EXPECT_EQ(icon.image(-1), nullptr);
    icon.setChecked(true);
    // Checking moves the state from 0 to 3, and unchecking takes it back to 0.
    EXPECT_EQ(icon.state(), 3);
    EXPECT_TRUE(icon.isChecked());
    EXPECT_EQ(owner.refreshes, 1);
    icon.setChecked(false);
    EXPECT_EQ(icon.state(), 0);
    icon.setPosition(3, 4);
    // One refresh each for checking, unchecking and moving.
    EXPECT_EQ(owner.refreshes, 3);
    EXPECT_EQ(icon.x(), 3);
    EXPECT_EQ(icon.id(), 7);
    // The icon shares the images it is given.
    icon.setImage(2, a.get());
    EXPECT_EQ(icon.image(2), a.get());
    // The local reference, state 0 and now state 2 each hold the image, which makes three; the
    // lower bound leaves room for other holders.
    EXPECT_GE(a->refCount, 3);
}

TEST(TpStateIcons, NamedIconsLoadLazily) {
    useTestPack();
    TpStateIcons empty(1, 0, 0, u"", u"", u"", u"", 1.0f);
    // An empty name asks for nothing, so it is no failure, though the image is null.
    EXPECT_TRUE(empty.loadAll());
    EXPECT_EQ(empty.image(0), nullptr);
    // A name that names no picture: no image, and loadAll says so.
    TpStateIcons missing(2, 0, 0, u"no such icon.png", u"", u"", u"", 2.0f);
    EXPECT_EQ(missing.image(0), nullptr);
    // The image is null for an unnamed state and for a missing picture alike; the result of
    // loadAll tells them apart.
    EXPECT_FALSE(missing.loadAll());
}
