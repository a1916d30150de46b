#include "Components/PaintCore/Pixel/PixelDispatch.h"

#include "Components/PaintCore/Pixel/PixelDispatchPrivate.h"
#include "Components/PaintCore/Pixel/PixelKernelVariantsPrivate.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Pixel {

namespace {

bool always() {
    return true;
}
bool hasSse41() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse4.1");
}
bool hasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

constexpr PrimitiveTable kScalarPrimitives = {
    Scalar::fillPixels,       Scalar::fillPixelsForBlend, Scalar::fillTile,
    Scalar::isUniformTile32,  Scalar::isUniformTile8,     Scalar::addBlendSpan,
    Scalar::addBlendColor,    Scalar::overlayBlendSpan,   Scalar::overlayBlendColor,
    Scalar::bilinearBlock,    Scalar::bilinearHorizontal, Scalar::bilinearHorizontalWindowed,
    Scalar::bilinearVertical, Scalar::bilinearRowPair,
};

// One variant of the whole pixel library: its blend kernels and its
// primitives travel together, so one choice serves both.
struct Variant {
    const char* name;
    bool (*supported)();
    const PixelKernelTable* kernels;
    // Overwrites the primitives this level implements; null for the
    // reference.
    void (*install)(PrimitiveTable& table);
    PrimitiveTable primitives;
};

// Indexed by Isa, in order of preference, worst first. SSE2 is part of every
// x86-64 processor. A level's primitives are the ones of the level below it
// with its own installed over them.
struct Variants {
    Variant at[kIsaCount] = {
        {"scalar", always, &pixelKernelsScalar, nullptr, {}},
        {"sse2", always, &pixelKernelsSse2, installSse2, {}},
        {"sse41", hasSse41, &pixelKernelsSse41, installSse41, {}},
        {"avx2", hasAvx2, &pixelKernelsAvx2, installAvx2, {}},
    };
    Variants() {
        PrimitiveTable t = kScalarPrimitives;
        for (Variant& v : at) {
            if (v.install) {
                v.install(t);
            }
            v.primitives = t;
        }
    }
};

const Variants& variants() {
    static const Variants v;
    return v;
}

const Variant& variantOf(Isa isa) {
    return variants().at[int(isa)];
}

bool isIsa(Isa isa) {
    return int(isa) >= 0 && int(isa) < kIsaCount;
}

const char* const kEnvironmentSwitch = "KT_PIXEL_ISA";

// The variant in use and the start-up choice, as Isa values; -1 until made.
std::atomic<int> gActive{-1};
std::atomic<int> gStartup{-1};

// The start-up choice, made once: the environment's pin, else the best
// variant.
Isa startupIsa() {
    int chosen = gStartup.load(std::memory_order_acquire);
    if (chosen >= 0) {
        return Isa(chosen);
    }
    chosen = int(chooseIsa(std::getenv(kEnvironmentSwitch)));
    int expected = -1;
    if (!gStartup.compare_exchange_strong(expected, chosen, std::memory_order_acq_rel)) {
        chosen = expected; // another thread chose first; keep its choice
    }
    return Isa(chosen);
}

thread_local Isa tLastRun = Isa::Scalar;

} // namespace

const char* isaName(Isa isa) {
    return isIsa(isa) ? variantOf(isa).name : "unknown";
}

bool isaFromName(const char* name, Isa& isa) {
    if (!name) {
        return false;
    }
    for (int i = 0; i < kIsaCount; ++i) {
        if (std::strcmp(variantOf(Isa(i)).name, name) == 0) {
            isa = Isa(i);
            return true;
        }
    }
    return false;
}

bool cpuSupportsIsa(Isa isa) {
    return isIsa(isa) && variantOf(isa).supported();
}

Isa bestIsa() {
    for (int i = kIsaCount - 1; i > 0; --i) {
        if (cpuSupportsIsa(Isa(i))) {
            return Isa(i);
        }
    }
    return Isa::Scalar;
}

Isa chooseIsa(const char* switchValue) {
    Isa chosen = bestIsa();
    if (!switchValue || !*switchValue || std::strcmp(switchValue, "auto") == 0) {
        return chosen;
    }
    Isa named = Isa::Scalar;
    if (!isaFromName(switchValue, named)) {
        std::fprintf(stderr, "%s: unknown pixel kernel variant \"%s\"; using %s\n",
                     kEnvironmentSwitch, switchValue, isaName(chosen));
    } else if (!cpuSupportsIsa(named)) {
        std::fprintf(stderr, "%s: this processor cannot run \"%s\"; using %s\n", kEnvironmentSwitch,
                     switchValue, isaName(chosen));
    } else {
        chosen = named;
    }
    return chosen;
}

Isa activeIsa() {
    int active = gActive.load(std::memory_order_acquire);
    if (active < 0) {
        active = int(startupIsa());
        int expected = -1;
        if (!gActive.compare_exchange_strong(expected, active, std::memory_order_acq_rel)) {
            active = expected;
        }
    }
    return Isa(active);
}

bool pinIsa(Isa isa) {
    if (!cpuSupportsIsa(isa)) {
        return false;
    }
    gActive.store(int(isa), std::memory_order_release);
    return true;
}

void unpinIsa() {
    gActive.store(int(startupIsa()), std::memory_order_release);
}

Isa lastIsaRun() {
    return tLastRun;
}

void noteIsaRun(Isa isa) {
    tLastRun = isa;
}

const PrimitiveTable& activeTable() {
    return variantOf(activeIsa()).primitives;
}

const PixelKernelTable& kernelsOf(Isa isa) {
    return *variantOf(isa).kernels;
}

} // namespace Pixel
