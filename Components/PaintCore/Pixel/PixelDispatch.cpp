#include "Components/PaintCore/Pixel/PixelDispatch.h"

#include "Components/PaintCore/Pixel/PixelDispatchPrivate.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace Pixel {

namespace {

constexpr PrimitiveTable kScalarTable = {
    Scalar::fillPixels,      Scalar::fillPixelsForBlend, Scalar::fillTile,
    Scalar::isUniformTile32, Scalar::isUniformTile8,     Scalar::addBlendSpan,
    Scalar::addBlendColor,   Scalar::overlayBlendSpan,   Scalar::overlayBlendColor,
    Scalar::bilinearBlock,
};

bool cpuHas(Isa isa) {
    switch (isa) {
    case Isa::Scalar:
    case Isa::Sse2:
        return true; // the x86-64 baseline
    case Isa::Sse41:
        return __builtin_cpu_supports("sse4.1");
    case Isa::Avx2:
        return __builtin_cpu_supports("avx2");
    }
    return false;
}

// One finished table per level, built by installing the levels in order.
struct Tables {
    PrimitiveTable level[4];
    Tables() {
        PrimitiveTable t = kScalarTable;
        level[0] = t;
        installSse2(t);
        level[1] = t;
        installSse41(t);
        level[2] = t;
        installAvx2(t);
        level[3] = t;
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

Isa bestSupported() {
    for (Isa isa : {Isa::Avx2, Isa::Sse41, Isa::Sse2}) {
        if (cpuHas(isa)) {
            return isa;
        }
    }
    return Isa::Scalar;
}

Isa startupChoice() {
    Isa choice = bestSupported();
    if (const char* env = std::getenv("KT_PIXEL_ISA")) {
        for (Isa isa : {Isa::Scalar, Isa::Sse2, Isa::Sse41, Isa::Avx2}) {
            if (std::strcmp(env, isaName(isa)) == 0 && cpuHas(isa)) {
                choice = isa;
            }
        }
    }
    return choice;
}

// Starts at the scalar table so that a primitive called before the start-up
// choice (from another static initialiser) still runs correctly.
std::atomic<const PrimitiveTable*> gActive{&kScalarTable};
std::atomic<Isa> gActiveIsa{Isa::Scalar};
thread_local Isa tLastRun = Isa::Scalar;

void install(Isa isa) {
    gActive.store(&tables().level[static_cast<int>(isa)], std::memory_order_release);
    gActiveIsa.store(isa, std::memory_order_relaxed);
}

// Fills the table once at start-up.
const bool gInstalled = [] {
    install(startupChoice());
    return true;
}();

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
    return cpuHas(isa);
}

Isa activeIsa() {
    return gActiveIsa.load(std::memory_order_relaxed);
}

bool pinIsa(Isa isa) {
    if (!cpuHas(isa)) {
        return false;
    }
    install(isa);
    return true;
}

void unpinIsa() {
    install(startupChoice());
}

Isa lastIsaRun() {
    return tLastRun;
}

void noteIsaRun(Isa isa) {
    tLastRun = isa;
}

const PrimitiveTable& activeTable() {
    (void)gInstalled;
    return *gActive.load(std::memory_order_acquire);
}

} // namespace Pixel
