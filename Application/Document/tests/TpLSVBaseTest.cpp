/*
 * Pins down how a view keeps its overlays: their stacking order, the handles and images that name
 * them, and which boxes each change asks to repaint. The tests drive the base class through a
 * subclass that stores repaint requests instead of drawing, then compare the stored boxes with the
 * expected ones. Requests pile up until a test clears them, so each step clears the list before
 * the change it measures. Most operations can name an overlay by handle or by image, and both ways
 * are tried.
 */
#include "Application/Document/TpLSVBase.h"

#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// No pixels are written, since these tests look only at an image's size and identity.
ilImageRef lsvPicture(int w, int h) {
    return ilImageRef(
        new ilDKMemoryImg(ilSize(w, h, 1, 4), DataType::UChar, DimensionOrder::Interleaved));
}

// Records every repaint request.
class RecordingView : public TpLSVBase {
public:
    // The immediate flag is kept beside the box so that a test can tell an urgent repaint from a
    // lazy one.
    struct Request {
        ImageBox box;
        bool immediate;
    };
    void invalidateBox(const ImageBox& box, bool immediate) override {
        requests.push_back({box, immediate});
    }
    // Leaves out the flag, so a whole series of requests can be compared with a plain list of
    // boxes in order.
    std::vector<ImageBox> boxes() const {
        std::vector<ImageBox> out;
        for (const Request& r : requests)
            out.push_back(r.box);
        return out;
    }
    std::vector<Request> requests;
};

// A flat box: plane 0 and a depth of 1.
ImageBox box(int x, int y, int w, int h) {
    return ImageBox(x, y, 0, w, h, 1);
}

TEST(TpLSVBase, NewElementsGoOnTopAndOrderSortsStably) {
    RecordingView view;
    ilImageRef a = lsvPicture(2, 2), b = lsvPicture(2, 2), c = lsvPicture(2, 2);
    const auto ea = view.addOverlay(a.get(), {0, 0});
    const auto eb = view.addOverlay(b.get(), {5, 5});
    const auto ec = view.addOverlay(c.get(), {9, 9});
    ASSERT_GT(ea, 0);
    EXPECT_NE(ea, eb);
    ASSERT_EQ(view.overlays().size(), 3u);
    EXPECT_EQ(view.overlays()[0].image.get(), a.get());
    EXPECT_EQ(view.overlays()[2].image.get(), c.get());

    // Sending the first to the top, then the middle one to the same order:
    // equal orders keep their sequence.
    ASSERT_TRUE(view.setOverlayOrder(ea, 10));
    EXPECT_EQ(view.overlays()[2].image.get(), a.get());
    // Before this call the sequence is b, c, a. Giving b the order 10 that a already has moves it
    // past c, but it stays below a because it stood before it.
    ASSERT_TRUE(view.setOverlayOrder(eb, 10));
    EXPECT_EQ(view.overlays()[0].image.get(), c.get());
    EXPECT_EQ(view.overlays()[1].image.get(), b.get());
    EXPECT_EQ(view.overlays()[2].image.get(), a.get());
    // A new element still goes above everything.
    ilImageRef d = lsvPicture(1, 1);
    // The highest order is now 10, so an order taken from the number of elements would put this
    // one too low.
    view.addOverlay(d.get(), {0, 0});
    EXPECT_EQ(view.overlays().back().image.get(), d.get());
    int32_t order = 0;
    // Null is accepted for each result the caller does not want. The third element still has the
    // order 2 it got when added.
    ASSERT_TRUE(view.overlayInfo(ec, nullptr, nullptr, nullptr, nullptr, &order));
    EXPECT_EQ(order, 2);

    // An unchanged order repaints nothing.
    view.requests.clear();
    EXPECT_TRUE(view.setOverlayOrder(eb, 10));
    EXPECT_TRUE(view.requests.empty());
}

TEST(TpLSVBase, FalseAnswersForWhatIsNotShown) {
    RecordingView view;
    ilImageRef shown = lsvPicture(3, 3), other = lsvPicture(3, 3);
    // Handle 0 stands for no element, so a caller can test the result of an add directly.
    EXPECT_EQ(view.addOverlay(nullptr, {1, 1}), 0) << "a null image makes no element";
    EXPECT_TRUE(view.overlays().empty());
    const auto element = view.addOverlay(shown.get(), {1, 1});

    EXPECT_FALSE(view.hasOverlay(other.get()));
    EXPECT_FALSE(view.hasOverlay(nullptr));
    EXPECT_FALSE(view.moveOverlay(other.get(), {2, 2}));
    EXPECT_FALSE(view.removeOverlay(other.get()));
    EXPECT_FALSE(view.setOverlayOpacityOf(other.get(), 0.5f));
    EXPECT_FALSE(view.replaceOverlayImage(other.get(), shown.get()));
    // The overlay exists here, so it is the null replacement that is refused; the next line has it
    // the other way round.
    EXPECT_FALSE(view.replaceOverlayImage(shown.get(), nullptr));
    EXPECT_FALSE(view.replaceOverlayImage(nullptr, other.get()));
    EXPECT_FALSE(view.overlayInfoOfImage(other.get(), nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(view.overlayInfo(element + 100, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(view.overlayInfo(0, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(view.moveOverlayElement(0, {0, 0}));
    EXPECT_FALSE(view.setOverlayBox(-1, box(0, 0, 1, 1)));
    EXPECT_FALSE(view.replaceOverlayElementImage(element, nullptr));
    // The handle is passed by reference, so it needs a variable of its own to show whether a
    // refused removal touched it.
    int32_t gone = element + 7;
    EXPECT_FALSE(view.removeOverlayElement(gone));
    EXPECT_EQ(gone, element + 7) << "an unknown handle is left as it was";

    // Removing by handle clears the handle; a second removal is refused.
    int32_t handle = element;
    // Success sets the variable to 0, so the caller's copy can no longer name the removed element.
    EXPECT_TRUE(view.removeOverlayElement(handle));
    EXPECT_EQ(handle, 0);
    EXPECT_FALSE(view.hasOverlay(shown.get()));
    EXPECT_FALSE(view.removeOverlay(shown.get()));
}

TEST(TpLSVBase, OpacityIsClampedAndRepaintsOnlyWhenChangedOrForced) {
    RecordingView view;
    ilImageRef a = lsvPicture(4, 2);
    // The opacity 2.0 is out of range and is stored as 1.0; the last argument turns off the
    // repaint for the add.
    view.addOverlay(a.get(), {10, 20}, true, 2.0f, false);
    EXPECT_TRUE(view.requests.empty()) << "no repaint unless asked";
    float opacity = 0;
    ASSERT_TRUE(view.overlayInfoOfImage(a.get(), nullptr, nullptr, &opacity, nullptr));
    EXPECT_EQ(opacity, 1.0f);

    // The cases run in order on one overlay, each starting from the opacity the one before stored.
    // Setting -3 stores 0 and repaints once, so the final 0 is no change and repaints nothing.
    struct Case {
        float set;
        bool force;
        float stored;
        size_t repaints;
    } cases[] = {{1.0f, false, 1.0f, 0},
                 {1.0f, true, 1.0f, 1},
                 {0.25f, false, 0.25f, 1},
                 {-3.0f, false, 0.0f, 1},
                 {0.0f, false, 0.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.set << (c.force ? " forced" : ""));
        view.requests.clear();
        ASSERT_TRUE(view.setOverlayOpacityOf(a.get(), c.set, c.force));
        ASSERT_TRUE(view.overlayInfoOfImage(a.get(), nullptr, nullptr, &opacity, nullptr));
        EXPECT_EQ(opacity, c.stored);
        ASSERT_EQ(view.requests.size(), c.repaints);
        if (c.repaints) {
            EXPECT_EQ(view.requests[0].box, box(10, 20, 4, 2));
        }
    }
}

TEST(TpLSVBase, ChangesRepaintTheOldAndTheNewBoxes) {
    RecordingView view;
    ilImageRef a = lsvPicture(4, 3), big = lsvPicture(6, 5);
    // The third argument asks for a lazy repaint, which the recorded flag shows below.
    const auto element = view.addOverlay(a.get(), {10, 20}, false);
    ASSERT_EQ(view.requests.size(), 1u);
    EXPECT_EQ(view.requests[0].box, box(10, 20, 4, 3));
    EXPECT_FALSE(view.requests[0].immediate);

    // A move repaints where it was and where it is.
    view.requests.clear();
    ASSERT_TRUE(view.moveOverlay(a.get(), {30, 40}));
    EXPECT_EQ(view.boxes(), (std::vector<ImageBox>{box(10, 20, 4, 3), box(30, 40, 4, 3)}));
    // Not moved: nothing, unless forced.
    view.requests.clear();
    ASSERT_TRUE(view.moveOverlay(a.get(), {30, 40}));
    EXPECT_TRUE(view.requests.empty());
    // A forced move to the same place still sends two requests, one for the old box and one for
    // the new, though they are equal.
    ASSERT_TRUE(view.moveOverlayElement(element, {30, 40}, true));
    EXPECT_EQ(view.requests.size(), 2u);

    // A new image at the same place: both extents.
    view.requests.clear();
    ASSERT_TRUE(view.replaceOverlayImage(a.get(), big.get()));
    // The position stays, so both boxes start at (30, 40) and only the extents differ, 4 by 3 and
    // then 6 by 5. Both are needed, as a smaller new image would leave the rim of the old one on
    // screen.
    EXPECT_EQ(view.boxes(), (std::vector<ImageBox>{box(30, 40, 4, 3), box(30, 40, 6, 5)}));
    EXPECT_TRUE(view.hasOverlay(big.get()));
    EXPECT_FALSE(view.hasOverlay(a.get()));
    view.requests.clear();
    ASSERT_TRUE(view.replaceOverlayImage(big.get(), a.get(), false));
    EXPECT_TRUE(view.requests.empty());

    // A fixed box stands for the element from then on; the union of old and
    // new box is repainted.
    view.requests.clear();
    ASSERT_TRUE(view.setOverlayBox(element, box(28, 38, 10, 10), true));
    // The old box, 4 by 3 at (30, 40), lies inside the new one, which reaches from (28, 38) to
    // (38, 48). The union is therefore the new box, sent as a single request.
    EXPECT_EQ(view.boxes(), (std::vector<ImageBox>{box(28, 38, 10, 10)}));
    ImageBox info;
    TpOverlayPosition where;
    ASSERT_TRUE(view.overlayInfoOfImage(a.get(), &where, &info, nullptr, nullptr));
    EXPECT_EQ(info, box(28, 38, 10, 10));
    // Only the box was fixed; the position the element was given by its last move is kept
    // separately.
    EXPECT_EQ(where, (TpOverlayPosition{30, 40}));

    // Removal repaints its box only when asked.
    view.requests.clear();
    ASSERT_TRUE(view.removeOverlay(a.get(), true, false));
    EXPECT_TRUE(view.requests.empty());
    const auto again = view.addOverlay(a.get(), {1, 2}, true, 1.0f, false);
    int32_t handle = again;
    ASSERT_TRUE(view.removeOverlayElement(handle, false, true));
    // The same image added again gets a box from its position and size, 4 by 3, so the fixed box
    // went with the removed element.
    EXPECT_EQ(view.boxes(), (std::vector<ImageBox>{box(1, 2, 4, 3)}));
    EXPECT_FALSE(view.requests[0].immediate);
}

TEST(TpLSVBase, ElementsHoldTheirImage) {
    RecordingView view;
    // The plain pointer is kept on purpose, to reach the image after the reference made from it
    // below has ended.
    ilImage* raw =
        new ilDKMemoryImg(ilSize(2, 2, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    {
        ilImageRef mine(raw);
        view.addOverlay(raw, {0, 0});
    }
    // The caller's reference is gone; the element's keeps the image.
    EXPECT_EQ(view.overlays()[0].image->getWidth(), 2);
    // The pointer is still valid here because the element holds the image. Removal gives up that
    // reference, so the pointer is not used afterwards.
    EXPECT_TRUE(view.removeOverlay(raw));
}

} // namespace

// A handle names one element in one view for the program's whole run: in
// another view (the canvas of a picture made or opened since) it names
// nothing, so a handle kept too long changes no one else's element.
TEST(TpLSVBase, AHandleNamesNothingInAnotherView) {
    RecordingView first, second;
    ilImageRef a = lsvPicture(2, 2), b = lsvPicture(2, 2);
    const auto kept = first.addOverlay(a.get(), {10, 10});
    const auto other = second.addOverlay(b.get(), {50, 50});
    // Both are the first element of their view, yet the handles differ, so numbering is not
    // restarted for each view.
    EXPECT_NE(kept, other);
    // Lambdas without captures convert to plain function pointers, which lets one loop try each
    // kind of change. Each takes the handle by value, so the removal works on a copy and the kept
    // handle stays as it was for the next case.
    struct Case {
        const char* name;
        bool (*change)(RecordingView& view, TpLSVBase::Element element);
    } cases[] = {
        {"move",
         [](RecordingView& v, TpLSVBase::Element e) {
             return v.moveOverlayElement(e, {0, 0}, true);
         }},
        {"opacity",
         [](RecordingView& v, TpLSVBase::Element e) { return v.setOverlayOpacity(e, 0.0f, true); }},
        {"order", [](RecordingView& v, TpLSVBase::Element e) { return v.setOverlayOrder(e, 5); }},
        {"remove",
         [](RecordingView& v, TpLSVBase::Element e) { return v.removeOverlayElement(e); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.change(second, kept));
        // A refused change must also leave the other view's element in place with its image,
        // position and opacity untouched.
        ASSERT_EQ(second.overlays().size(), 1u);
        const TpLSVBase::Overlay& o = second.overlays()[0];
        EXPECT_EQ(o.image.get(), b.get());
        EXPECT_EQ(o.position.x, 50);
        EXPECT_EQ(o.position.y, 50);
        EXPECT_FLOAT_EQ(o.opacity, 1.0f);
    }
}
