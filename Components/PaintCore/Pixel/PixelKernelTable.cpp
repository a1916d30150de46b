// The blend kernels' view of the one variant switch of the pixel library
// (PixelDispatch.cpp): variants by name, with "auto" for the best one.

#include "Components/PaintCore/Pixel/PixelKernelTable.h"

#include "Components/PaintCore/Pixel/PixelDispatchPrivate.h"
#include "Components/PaintCore/Pixel/PixelKernelVariantsPrivate.h"

#include <cstring>

namespace Pixel {

namespace {

// The variant a name stands for when this processor runs it; "auto" is the
// best one.
bool runnableIsa(const char* variant, Isa& isa) {
    if (variant && std::strcmp(variant, "auto") == 0) {
        isa = bestIsa();
        return true;
    }
    return isaFromName(variant, isa) && cpuSupportsIsa(isa);
}

} // namespace

const PixelKernelTable* choosePixelKernels(const char* switchValue) {
    return &kernelsOf(chooseIsa(switchValue));
}

const PixelKernelTable& pixelKernels() {
    return kernelsOf(activeIsa());
}

const PixelKernelTable* findPixelKernels(const char* variant) {
    Isa isa = Isa::Scalar;
    return runnableIsa(variant, isa) ? &kernelsOf(isa) : nullptr;
}

bool pinPixelKernels(const char* variant) {
    Isa isa = Isa::Scalar;
    return runnableIsa(variant, isa) && pinIsa(isa);
}

void unpinPixelKernels() {
    unpinIsa();
}

int pixelKernelVariantCount() {
    return kIsaCount;
}

const char* pixelKernelVariantName(int index) {
    return index >= 0 && index < kIsaCount ? isaName(Isa(index)) : nullptr;
}

bool pixelKernelVariantSupported(const char* variant) {
    Isa isa = Isa::Scalar;
    return isaFromName(variant, isa) && cpuSupportsIsa(isa);
}

} // namespace Pixel
