/*
 * Checks how a Stamp stores its values and announces changes to observers. A setter clamps and
 * perhaps quantises its input, then notifies with a code for the property; CodeLog collects these
 * codes, and is attached after the setup so that only later changes are logged. Batches hold
 * notifications back and replace them with the single code 13. Profiles and sources are reference
 * counted and shared between stamps, and a stamp also observes its sources, so the tests compare
 * counts and observer numbers before and after copying, assigning and destroying.
 */
#include "Components/PaintCore/Brushes/Stamp.h"

#include <functional>

#include <gtest/gtest.h>

#include "Components/PaintCore/Brushes/ImagePaintObj.h"
#include "Components/PaintCore/Brushes/Poly1D.h"
#include "Components/PaintCore/Brushes/tests/BrushesTestSupport.h"
#include "Components/PaintCore/Memory/ilConstImg.h"

namespace {

// Reads the top left pixel of the paint source as four interleaved bytes. A failed read is
// reported as a test failure, but the function still returns a vector of four bytes.
std::vector<uint8_t> colourBytes(const Stamp& stamp) {
    ilImage* image = stamp.paintSource()->image();
    std::vector<uint8_t> bytes(4, 0);
    const PixelLayout layout(DataType::UChar, DimensionOrder::Interleaved, 4);
    EXPECT_EQ(image->readRegion(0, 0, 0, 1, 1, 1, bytes.data(), 0, 0, 0, 1, 1, 1, &layout), 0);
    return bytes;
}

// The result is handed straight to a stamp's setter. A test that wants to look at the source after
// the stamp has let go of it must take its own reference first.
ImagePaintObj* newSource(int w = 1, int h = 1) {
    return new ImagePaintObj(makeImage(w, h, 4, [](int, int, int) { return 9; }));
}

} // namespace

TEST(Stamp, Defaults) {
    Hold<Stamp> s(new Stamp);
    EXPECT_EQ(s->radius(), 5.0f);
    ASSERT_NE(s->profile(), nullptr);
    // Compared by content, since the stamp has its own profile object.
    EXPECT_TRUE(s->profile()->equals(Hold<Poly1D>(new Poly1D(1, 0, 1.42525f, -7.01f, 4.587f)).p));
    ASSERT_NE(s->paintSource(), nullptr);
    EXPECT_EQ(s->paintSource()->image()->getWidth(), 1);
    // The default paint is a single opaque black pixel.
    EXPECT_EQ(colourBytes(*s), (std::vector<uint8_t>{0, 0, 0, 255}));
    EXPECT_EQ(s->textureSource(), nullptr);
    EXPECT_EQ(s->secondarySource(), nullptr);
    EXPECT_EQ(s->sourceMode(), 0);
    EXPECT_EQ(s->aspect(), 1.0f);
    EXPECT_EQ(s->rotation(), 0.0f);
    EXPECT_EQ(s->maxRadius(), 255.0f);
    EXPECT_TRUE(s->transform().isIdentity());
    EXPECT_EQ(s->opacity(), 1.0f);
    EXPECT_EQ(s->pendingOpacity(), 1.0f);
    EXPECT_FALSE(s->pendingOpacityValid());
    EXPECT_TRUE(s->quantized());
    EXPECT_EQ(s->changeCode(), 0);
}

TEST(Stamp, SettersAnnounceTheirCodesOnceAndQuantise) {
    // A code of 0 stands for no notification at all; check then shows whether the value still
    // ended up as it should.
    struct Case {
        const char* what;
        std::function<void(Stamp&)> set;
        int code;
        std::function<bool(const Stamp&)> check;
    };
    // Radii go to sixteenths: 7.3 * 16 = 116.8 becomes 117, or 7.3125, while 5.03 falls back to 5,
    // the default, and so stays silent. Opacity goes to 1/256: 0.3 * 256 = 76.8 becomes 77.
    // Opacity 7 is clamped to the default 1 and is silent as well. Colour parts are clamped and
    // then cut: 0.5 * 255 = 127.5 gives 127, and 0.999 gives 254. A new maximum radius changes
    // nothing that is announced here.
    const Case cases[] = {
        {"radius", [](Stamp& s) { s.setRadius(7.3f); }, 1,
         [](const Stamp& s) { return s.radius() == 7.3125f; }},
        {"radius 5.03 is 5", [](Stamp& s) { s.setRadius(5.03f); }, 0,
         [](const Stamp& s) { return s.radius() == 5.0f; }},
        {"radius 300 is 255", [](Stamp& s) { s.setRadius(300); }, 1,
         [](const Stamp& s) { return s.radius() == 255.0f; }},
        {"radius 0 is 0.01, quantised to 0", [](Stamp& s) { s.setRadius(0); }, 1,
         [](const Stamp& s) { return s.radius() == 0.0f; }},
        {"profile", [](Stamp& s) { s.setProfile(new Poly1D(1)); }, 2,
         [](const Stamp& s) { return s.profile()->value(0.5f) == 1.0f; }},
        {"source mode", [](Stamp& s) { s.setSourceMode(2); }, 7,
         [](const Stamp& s) { return s.sourceMode() == 2; }},
        {"opacity to 1/256", [](Stamp& s) { s.setOpacity(0.3f); }, 8,
         [](const Stamp& s) { return s.opacity() == 77.0f / 256.0f; }},
        {"opacity clamped", [](Stamp& s) { s.setOpacity(7.0f); }, 0,
         [](const Stamp& s) { return s.opacity() == 1.0f; }},
        {"aspect clamped", [](Stamp& s) { s.setAspect(-3); }, 9,
         [](const Stamp& s) { return s.aspect() == -1.0f; }},
        {"rotation unbounded", [](Stamp& s) { s.setRotation(725); }, 10,
         [](const Stamp& s) { return s.rotation() == 725.0f; }},
        {"transform", [](Stamp& s) { s.setTransform(StampMatrix(2, 0, 0, 1)); }, 11,
         [](const Stamp& s) { return s.transform() == StampMatrix(2, 0, 0, 1); }},
        {"source offset", [](Stamp& s) { s.setSourceOffset(3, -4); }, 12,
         [](const Stamp& s) { return s.sourceOffsetX() == 3 && s.sourceOffsetY() == -4; }},
        {"colour", [](Stamp& s) { s.setColor(1.0f, 0.5f, -2.0f, 0.999f); }, 3,
         [](const Stamp& s) { return colourBytes(s) == std::vector<uint8_t>{255, 127, 0, 254}; }},
        {"texture", [](Stamp& s) { s.setTextureSource(newSource()); }, 5,
         [](const Stamp& s) { return s.textureSource() != nullptr; }},
        {"secondary", [](Stamp& s) { s.setSecondarySource(newSource()); }, 4,
         [](const Stamp& s) { return s.secondarySource() != nullptr; }},
        {"max radius", [](Stamp& s) { s.setMaxRadius(40); }, 0,
         [](const Stamp& s) { return s.maxRadius() == 40.0f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new stamp for each case, because whether a setter announces depends on the value it
        // replaces, here the default.
        Hold<Stamp> s(new Stamp);
        CodeLog log(*s);
        c.set(*s);
        EXPECT_TRUE(c.check(*s));
        if (c.code == 0)
            EXPECT_TRUE(log.codes.empty());
        else
            EXPECT_EQ(log.codes, std::vector<int>{c.code});
    }
}

TEST(Stamp, SameValueAgainAnnouncesNothingExceptSourcesAndTransform) {
    Hold<Stamp> s(new Stamp);
    CodeLog log(*s);
    s->setOpacity(0.5f);
    s->setOpacity(0.5f);
    s->setAspect(0.5f);
    s->setAspect(0.5f);
    s->setRotation(10);
    s->setRotation(10);
    // These three pass the values the stamp already has by default, so the log gains nothing.
    s->setSourceMode(0);
    s->setSourceOffset(0, 0);
    s->setProfile(s->profile());
    EXPECT_EQ(log.codes, (std::vector<int>{8, 9, 10}));
    log.codes.clear();
    // The current source again announces again, without touching counts.
    ImagePaintObj* source = s->paintSource();
    // The count must not move when a source replaces itself. Only the announcement, code 3, is
    // repeated.
    const int refs = source->getRefCount();
    s->setPaintSource(source);
    EXPECT_EQ(source->getRefCount(), refs);
    s->setTransform(s->transform());
    // The transform is the identity already, yet both this reset and the assignment before it
    // announce code 11.
    s->resetTransform();
    EXPECT_EQ(log.codes, (std::vector<int>{3, 11, 11}));
}

TEST(Stamp, RadiusWithoutQuantisation) {
    // Without quantisation the lower limit of 0.01 still holds, but 300 passes the default maximum
    // of 255. NaN compares false with everything, so the limit has to be applied in a way that
    // catches it too.
    const struct {
        float in, out;
    } cases[] = {{0, 0.01f}, {-3, 0.01f}, {NAN, 0.01f}, {300, 300}, {5.03f, 5.03f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        Hold<Stamp> s(new Stamp);
        s->setQuantized(false);
        s->setRadius(c.in);
        EXPECT_EQ(s->radius(), c.out);
    }
}

TEST(Stamp, PendingOpacity) {
    Hold<Stamp> s(new Stamp);
    CodeLog log(*s);
    // The first value takes effect now and the second waits. While it waits, currentOpacity
    // returns the waiting 0.25 and opacity still 0.5.
    s->setOpacities(0.5f, 0.25f, true);
    EXPECT_EQ(s->opacity(), 0.5f);
    EXPECT_EQ(s->currentOpacity(), 0.25f);
    s->setOpacities(0.5f, 0.25f, true); // unchanged
    // The next radius change applies the waiting opacity.
    s->setRadius(6);
    EXPECT_EQ(s->opacity(), 0.25f);
    EXPECT_FALSE(s->pendingOpacityValid());
    EXPECT_EQ(s->pendingOpacity(), 0.0f);
    // 8 for the first opacity, nothing for the repeat, then 1 for the radius, followed by 8 for
    // the waiting opacity it applied.
    EXPECT_EQ(log.codes, (std::vector<int>{8, 1, 8}));
}

TEST(Stamp, Batches) {
    Hold<Stamp> s(new Stamp);
    CodeLog log(*s);
    s->beginChanges();
    s->setRadius(8);
    s->setOpacity(0.5f);
    s->setRotation(30);
    EXPECT_TRUE(log.codes.empty());
    // The held back changes are counted one by one, although a single notification follows.
    EXPECT_EQ(s->suppressedChanges(), 3);
    s->endChanges();
    EXPECT_EQ(log.codes, std::vector<int>{13});

    // Nested batches notify when the outermost ends.
    log.codes.clear();
    s->beginChanges();
    s->beginChanges();
    s->setAspect(0.5f);
    s->endChanges();
    EXPECT_TRUE(log.codes.empty());
    s->endChanges();
    EXPECT_EQ(log.codes, std::vector<int>{13});

    // An end without a batch does nothing and stays at depth 0.
    log.codes.clear();
    // If the depth went to -1, the next begin would only bring it back to 0 and its batch would
    // hold nothing back.
    s->endChanges();
    EXPECT_EQ(s->batchDepth(), 0);
    EXPECT_TRUE(log.codes.empty());
    // An immediate code 10 shows that the stamp is still outside any batch.
    s->setRotation(1);
    EXPECT_EQ(log.codes, std::vector<int>{10});
}

TEST(Stamp, ObserverRemovingItselfMidNotification) {
    Hold<Stamp> s(new Stamp);
    // Leaves the observer list from inside its own callback, while the stamp is still going
    // through that list.
    struct Leaver : Observer {
        Stamp* stamp;
        int calls = 0;
        void observableChanged(Observable*) override {
            ++calls;
            stamp->removeObserver(this);
        }
    } leaver;
    leaver.stamp = s.p;
    // One log is registered before the leaver and one after it. The later one would miss the first
    // change if the removal shifted the list under the running loop.
    CodeLog before(*s);
    s->addObserver(&leaver);
    CodeLog after(*s);
    s->setRotation(5);
    // The second change must reach both logs but no longer the leaver, whose count stays at 1.
    s->setRotation(6);
    EXPECT_EQ(leaver.calls, 1);
    EXPECT_EQ(before.codes, (std::vector<int>{10, 10}));
    EXPECT_EQ(after.codes, (std::vector<int>{10, 10}));
}

TEST(Stamp, CopySharesProfileAndSources) {
    Hold<Stamp> s(new Stamp);
    s->setTextureSource(newSource());
    s->setOpacities(0.5f, 0.75f, true);
    // Left open on purpose while the copy is made, to show that the batch depth is not copied.
    s->beginChanges();
    const int profileRefs = s->profile()->getRefCount();
    const int paintRefs = s->paintSource()->getRefCount();
    const int textureRefs = s->textureSource()->getRefCount();
    {
        // The inner block destroys the copy, after which the counts have to be back at the values
        // noted above.
        Hold<Stamp> copy(new Stamp(*s));
        EXPECT_EQ(copy->profile(), s->profile());
        EXPECT_EQ(copy->paintSource(), s->paintSource());
        EXPECT_EQ(copy->textureSource(), s->textureSource());
        EXPECT_EQ(s->profile()->getRefCount(), profileRefs + 1);
        EXPECT_EQ(s->paintSource()->getRefCount(), paintRefs + 1);
        EXPECT_EQ(s->textureSource()->getRefCount(), textureRefs + 1);
        EXPECT_EQ(copy->batchDepth(), 0);
        EXPECT_EQ(copy->opacity(), 0.75f); // the waiting opacity applied
        EXPECT_FALSE(copy->pendingOpacityValid());
        // The copy follows its sources: a new image there is announced.
        CodeLog log(*copy);
        // The original is still in its batch, but that does not silence the copy, which observes
        // the shared source on its own and reports code 3.
        s->paintSource()->setImage(makeImage(2, 2, 4, [](int, int, int) { return 1; }));
        EXPECT_EQ(log.codes, std::vector<int>{3});
    }
    EXPECT_EQ(s->profile()->getRefCount(), profileRefs);
    EXPECT_EQ(s->paintSource()->getRefCount(), paintRefs);
    s->endChanges();
}

TEST(Stamp, SourceInTwoRolesAnnouncesTwice) {
    Hold<Stamp> s(new Stamp);
    ImagePaintObj* source = newSource();
    s->setPaintSource(source);
    s->setTextureSource(source);
    // Attached after both roles are set, so the log holds only what the new image causes: two
    // calls with two codes each.
    CodeLog log(*s);
    source->setImage(makeImage(3, 3, 4, [](int, int, int) { return 0; }));
    // The stamp observes the source once per role, and each call tests
    // every role.
    EXPECT_EQ(log.codes, (std::vector<int>{3, 5, 3, 5}));
}

TEST(Stamp, AssignTakesEverythingAndAnnouncesOnce) {
    Hold<Stamp> a(new Stamp);
    Hold<Stamp> b(new Stamp);
    // Lets b take 7.01 unrounded before quantisation is switched on again. In a it becomes 7.0,
    // since 7.01 * 16 = 112.16 rounds to 112 sixteenths.
    b->setQuantized(false);
    b->setRadius(7.01f);
    b->setRotation(45);
    b->setTextureSource(newSource());
    b->setProfile(new Poly1D(0.5f));
    b->setQuantized(true);
    CodeLog log(*a);
    ImagePaintObj* oldPaint = a->paintSource();
    // Keeps the old source alive after the stamp has dropped it, so that its counts can still be
    // read.
    oldPaint->ref();
    a->assign(*b);
    EXPECT_EQ(log.codes, std::vector<int>{13});
    EXPECT_EQ(a->radius(), 7.0f); // quantised again
    EXPECT_EQ(a->rotation(), 45.0f);
    EXPECT_EQ(a->profile(), b->profile());
    EXPECT_EQ(a->paintSource(), b->paintSource());
    EXPECT_EQ(a->textureSource(), b->textureSource());
    EXPECT_EQ(oldPaint->getRefCount(), 1); // only this test's hold is left
    // Dropping the reference is not enough: the stamp must also stop observing a source it no
    // longer uses.
    EXPECT_EQ(oldPaint->observerCount(), 0);
    oldPaint->unref();
}

TEST(Stamp, DestructionReleasesAndTellsObservers) {
    ImagePaintObj* source = newSource();
    // The test's own reference lets the source outlive the stamp, so that both counts can be
    // checked afterwards.
    source->ref();
    // Declared outside the inner block, so it still exists when the stamp's destruction calls it.
    struct Ending : Observer {
        int ended = 0;
        void observableDestroyed(Observable*) override { ++ended; }
    } ending;
    {
        Hold<Stamp> s(new Stamp);
        s->setPaintSource(source);
        s->addObserver(&ending);
        // One count belongs to this test and one to the stamp, which also observes the source once
        // for its single role.
        EXPECT_EQ(source->getRefCount(), 2);
        EXPECT_EQ(source->observerCount(), 1);
    }
    EXPECT_EQ(ending.ended, 1);
    EXPECT_EQ(source->getRefCount(), 1);
    EXPECT_EQ(source->observerCount(), 0);
    source->unref();
}
