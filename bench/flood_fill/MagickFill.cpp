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
