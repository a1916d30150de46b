#include "Components/PaintCore/Stores/ilOXRImage.h"

#include <gtest/gtest.h>

#include "Components/PaintCore/Memory/ilConstImg.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <utility>

namespace {

/// The signature and id of a destroyed image, read as a post-mortem check
/// reads them: the record no longer has a dynamic type, which the
/// sanitizer's type check would report at the member access.
__attribute__((no_sanitize("vptr"))) std::pair<uint32_t, int32_t>
oxrImageTestDeadWords(const unsigned char* storage) {
    const ilOXRImage* dead = reinterpret_cast<const ilOXRImage*>(storage);
    return {dead->signature, dead->imageId};
}

/// A paged image without pixels that records its write-backs.
class PagedImage : public ilOXRImage {
public:
    explicit PagedImage(int* writeBacks = nullptr) : writeBacks_(writeBacks) {
        allowedChanges |= ilChange::Sizes;
    }
    int32_t readRegion(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, void*, int32_t,
                       int32_t, int32_t, int32_t, int32_t, int32_t, const PixelLayout*) override {
        return 0;
    }
    int32_t writeRegion(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, void*, int32_t,
                        int32_t, int32_t, int32_t, int32_t, int32_t, const PixelLayout*) override {
        return 0;
    }
    void writeBackToSource() override {
        if (writeBacks_)
            ++*writeBacks_;
    }

private:
    int* writeBacks_;
};

} // namespace

TEST(ilOXRImage, IdsAndSignature) {
    PagedImage a;
    PagedImage b;
    EXPECT_EQ(b.imageId, a.imageId + 1);
    EXPECT_EQ(a.signature, ilOXRImage::AliveSignature);
    EXPECT_EQ(asOXRImage(&a), &a);
    ilConstImg constant;
    EXPECT_EQ(asOXRImage(&constant), nullptr);
    EXPECT_EQ(asOXRImage(nullptr), nullptr);
    // The paged base adds no node to the type chain.
    EXPECT_STREQ(a.getTypeNodeAt(0), "ilImage");

    alignas(PagedImage) unsigned char storage[sizeof(PagedImage)];
    auto* gone = new (storage) PagedImage;
    gone->~PagedImage();
    // The destroyed record keeps its last words for post-mortem checks.
    EXPECT_EQ(oxrImageTestDeadWords(storage), std::make_pair(ilOXRImage::DeadSignature, 0));
}

TEST(ilOXRImage, SourcesAreCounted) {
    ilImageRef a(new PagedImage), b(new PagedImage);
    {
        PagedImage image;
        image.setSource(a.get());
        EXPECT_EQ(a->refCount, 2);
        image.setSource(a.get()); // already the source: no change
        EXPECT_EQ(a->refCount, 2);
        ilConstImg other;
        image.setSource(&other); // not of the family: nothing
        image.setSource(nullptr);
        EXPECT_EQ(image.getSource(), a.get());
        image.setSource(b.get());
        EXPECT_EQ(a->refCount, 1);
        EXPECT_EQ(b->refCount, 2);
    }
    EXPECT_EQ(b->refCount, 1);
}

TEST(ilOXRImage, CollapseSource) {
    int writeBacks = 0;
    ilImageRef top(new PagedImage(&writeBacks));
    ilImageRef middle(new PagedImage(&writeBacks));
    PagedImage image;
    // No second level: false and nothing changes.
    image.setSource(middle.get());
    EXPECT_FALSE(image.collapseSource());
    EXPECT_EQ(image.getSource(), middle.get());
    EXPECT_EQ(middle->refCount, 2);

    static_cast<ilOXRImage*>(middle.get())->setSource(top.get());
    EXPECT_TRUE(image.collapseSource());
    EXPECT_EQ(writeBacks, 1);
    EXPECT_EQ(image.getSource(), top.get());
    EXPECT_EQ(middle->refCount, 1);
    EXPECT_EQ(top->refCount, 3); // held here, by middle and by image
}

TEST(ilOXRImage, Bounds) {
    PagedImage image;
    ASSERT_EQ(image.setSize(ilSize(640, 480, 1, 4)), 0);
    ImageBox box;
    EXPECT_EQ(*image.getBounds(&box), ImageBox(0, 0, 0, 640, 480, 1));
}
