#include "Components/PaintCore/Pixel/PixelDispatch.h"

#include "Components/PaintCore/Pixel/PixelDispatchPrivate.h"
#include "Components/PaintCore/Pixel/PixelKernelTable.h"

namespace Pixel {

namespace {

constexpr Isa kLevels[] = {Isa::Scalar, Isa::Sse2, Isa::Sse41, Isa::Avx2};

constexpr PrimitiveTable kScalarTable = {
    Scalar::fillPixels,      Scalar::fillPixelsForBlend, Scalar::fillTile,
    Scalar::isUniformTile32, Scalar::isUniformTile8,     Scalar::addBlendSpan,
    Scalar::addBlendColor,   Scalar::overlayBlendSpan,   Scalar::overlayBlendColor,
    Scalar::bilinearBlock,
};

// One finished table per level, built by installing the levels in order, and
// the blend kernels' table of the same level: the kernels' switch chooses the
// variant for both, so there is one choice for the whole pixel library.
struct Tables {
    PrimitiveTable level[4];
    const PixelKernelTable* kernels[4];
    Tables() {
        PrimitiveTable t = kScalarTable;
        level[0] = t;
        installSse2(t);
        level[1] = t;
        installSse41(t);
        level[2] = t;
        installAvx2(t);
        level[3] = t;
        for (int i = 0; i < 4; ++i) {
            kernels[i] = findPixelKernels(isaName(kLevels[i]));
        }
    }
    int levelOf(const PixelKernelTable* active) const {
        for (int i = 3; i > 0; --i) {
            if (kernels[i] == active) {
                return i;
            }
        }
        return 0;
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

thread_local Isa tLastRun = Isa::Scalar;

} // namespace

const char* isaName(Isa isa) {
    switch (isa) {
    case Isa::Scalar:
        return "scalar";
    case Isa::Sse2:
        return "sse2";
    case Isa::Sse41:
        return "sse41";
    case Isa::Avx2:
        return "avx2";
    }
    return "unknown";
}

bool cpuSupportsIsa(Isa isa) {
    return pixelKernelVariantSupported(isaName(isa));
}

Isa activeIsa() {
    return kLevels[tables().levelOf(&pixelKernels())];
}

bool pinIsa(Isa isa) {
    return pinPixelKernels(isaName(isa));
}

void unpinIsa() {
    unpinPixelKernels();
}

Isa lastIsaRun() {
    return tLastRun;
}

void noteIsaRun(Isa isa) {
    tLastRun = isa;
}

const PrimitiveTable& activeTable() {
    const Tables& t = tables();
    return t.level[t.levelOf(&pixelKernels())];
}

} // namespace Pixel
