#include "MagickFill.h"

#include <magick/MagickCore.h>

#include <chrono>
#include <cstdlib>

/// The fuzz for a tolerance: a colour distance in quantum units. On the
/// noisy layer at tolerance 0 ImageMagick fills nothing, not even the seed
/// (with any fuzz below one 8-bit step): the benchmark's comparison of the
/// outputs stops that case rather than time a fill that does not happen.
double fuzzOf(float tolerance) {
    return double(tolerance) * QuantumRange;
}

struct MagickFillScene {
    ExceptionInfo* exception = nullptr;
    const uint32_t* pixels = nullptr;
    int32_t width = 0, height = 0;
    DrawInfo* draw = nullptr;
};

MagickFillScene* makeMagickFillScene(const uint32_t* pixels, int32_t width, int32_t height) {
    // The default limits (256 MiB of memory) put a 4096 x 4096 image and its
    // clone in a disk-backed pixel cache, which made ImageMagick's fills
    // slow for reasons other than filling and left files in /tmp. The
    // system policy caps what the calls below may raise, so a policy of our
    // own is read first; each fill also keeps only its own image alive
    // (made from the pixels, not cloned from a kept one).
    (void)setenv("MAGICK_CONFIGURE_PATH", KT_FLOOD_FILL_MAGICK_POLICY, 1);
    MagickCoreGenesis(nullptr, MagickFalse);
    (void)SetMagickResourceLimit(MemoryResource, MagickSizeType(8) << 30);
    (void)SetMagickResourceLimit(MapResource, MagickSizeType(8) << 30);
    (void)SetMagickResourceLimit(AreaResource, MagickSizeType(1) << 31);
    auto* scene = new MagickFillScene;
    scene->exception = AcquireExceptionInfo();
    scene->pixels = pixels;
    scene->width = width;
    scene->height = height;
    ImageInfo* info = AcquireImageInfo();
    scene->draw = CloneDrawInfo(info, nullptr);
    (void)QueryColorDatabase("red", &scene->draw->fill, scene->exception);
    DestroyImageInfo(info);
    return scene;
}

double timeMagickFill(MagickFillScene* scene, int32_t x, int32_t y, float tolerance) {
    Image* image = ConstituteImage(size_t(scene->width), size_t(scene->height), "RGBA", CharPixel,
                                   scene->pixels, scene->exception);
    image->fuzz = fuzzOf(tolerance);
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

void magickFillPixels(MagickFillScene* scene, int32_t x, int32_t y, float tolerance,
                      uint32_t* out) {
    Image* image = ConstituteImage(size_t(scene->width), size_t(scene->height), "RGBA", CharPixel,
                                   scene->pixels, scene->exception);
    image->fuzz = fuzzOf(tolerance);
    MagickPixelPacket target;
    GetMagickPixelPacket(image, &target);
    (void)GetOneVirtualMagickPixel(image, x, y, &target, scene->exception);
    (void)FloodfillPaintImage(image, DefaultChannels, scene->draw, &target, x, y, MagickFalse);
    (void)ExportImagePixels(image, 0, 0, size_t(scene->width), size_t(scene->height), "RGBA",
                            CharPixel, out, scene->exception);
    DestroyImage(image);
}

void endMagickFill() {
    MagickCoreTerminus();
}
