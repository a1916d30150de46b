#include "MagickFill.h"

#include <magick/MagickCore.h>

#include <chrono>

struct MagickFillScene {
    ExceptionInfo* exception = nullptr;
    Image* image = nullptr;
    DrawInfo* draw = nullptr;
};

MagickFillScene* makeMagickFillScene(const uint32_t* pixels, int32_t width, int32_t height) {
    MagickCoreGenesis(nullptr, MagickFalse);
    // The default limits (256 MiB of memory) put a 4096 x 4096 image and its
    // clone in a disk-backed pixel cache, which made ImageMagick's fills
    // slow for reasons other than filling and left files in /tmp.
    (void)SetMagickResourceLimit(MemoryResource, MagickSizeType(8) << 30);
    (void)SetMagickResourceLimit(MapResource, MagickSizeType(8) << 30);
    (void)SetMagickResourceLimit(AreaResource, MagickSizeType(1) << 31);
    auto* scene = new MagickFillScene;
    scene->exception = AcquireExceptionInfo();
    scene->image =
        ConstituteImage(size_t(width), size_t(height), "RGBA", CharPixel, pixels, scene->exception);
    ImageInfo* info = AcquireImageInfo();
    scene->draw = CloneDrawInfo(info, nullptr);
    (void)QueryColorDatabase("red", &scene->draw->fill, scene->exception);
    DestroyImageInfo(info);
    return scene;
}

double timeMagickFill(MagickFillScene* scene, int32_t x, int32_t y, float tolerance) {
    Image* image = CloneImage(scene->image, 0, 0, MagickTrue, scene->exception);
    // The fuzz is a colour distance in quantum units.
    image->fuzz = double(tolerance) * QuantumRange;
    MagickPixelPacket target;
    GetMagickPixelPacket(image, &target);
    (void)GetOneVirtualMagickPixel(image, x, y, &target, scene->exception);
    const auto t0 = std::chrono::steady_clock::now();
    (void)FloodfillPaintImage(image, DefaultChannels, scene->draw, &target, x, y, MagickFalse);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    DestroyImage(image);
    return seconds;
}

void endMagickFill() {
    MagickCoreTerminus();
}
