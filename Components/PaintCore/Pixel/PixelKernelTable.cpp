#include "Components/PaintCore/Pixel/PixelKernelTable.h"

#include "Components/PaintCore/Pixel/PixelKernelVariantsPrivate.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Pixel {

namespace {

struct Variant {
    const char* name;
    const PixelKernelTable* table;
    bool (*supported)();
};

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

// In order of preference, worst first. SSE2 is part of every x86-64
// processor.
const Variant kVariants[] = {
    {"scalar", &pixelKernelsScalar, always},
    {"sse2", &pixelKernelsSse2, always},
    {"sse41", &pixelKernelsSse41, hasSse41},
    {"avx2", &pixelKernelsAvx2, hasAvx2},
};
constexpr int kVariantCount = int(sizeof kVariants / sizeof kVariants[0]);

const char* const kEnvironmentSwitch = "KT_PIXEL_ISA";

std::atomic<const PixelKernelTable*> gActive{nullptr};
std::atomic<const PixelKernelTable*> gStartup{nullptr};

const Variant* findVariant(const char* name) {
    if (!name)
        return nullptr;
    for (const Variant& v : kVariants)
        if (std::strcmp(v.name, name) == 0)
            return &v;
    return nullptr;
}

const PixelKernelTable* best() {
    for (int i = kVariantCount - 1; i >= 0; --i)
        if (kVariants[i].supported())
            return kVariants[i].table;
    return &pixelKernelsScalar;
}

// The start-up choice, made once: the environment's pin, else the best
// variant.
const PixelKernelTable* startupChoice() {
    const PixelKernelTable* chosen = gStartup.load(std::memory_order_acquire);
    if (chosen)
        return chosen;
    chosen = choosePixelKernels(std::getenv(kEnvironmentSwitch));
    const PixelKernelTable* expected = nullptr;
    if (!gStartup.compare_exchange_strong(expected, chosen, std::memory_order_acq_rel))
        chosen = expected; // another thread chose first; keep its choice
    return chosen;
}

} // namespace

const PixelKernelTable* choosePixelKernels(const char* switchValue) {
    const PixelKernelTable* chosen = best();
    if (!switchValue || !*switchValue || std::strcmp(switchValue, "auto") == 0)
        return chosen;
    const Variant* v = findVariant(switchValue);
    if (!v)
        std::fprintf(stderr, "%s: unknown pixel kernel variant \"%s\"; using %s\n",
                     kEnvironmentSwitch, switchValue, chosen->name);
    else if (!v->supported())
        std::fprintf(stderr, "%s: this processor cannot run \"%s\"; using %s\n", kEnvironmentSwitch,
                     switchValue, chosen->name);
    else
        chosen = v->table;
    return chosen;
}

const PixelKernelTable& pixelKernels() {
    const PixelKernelTable* t = gActive.load(std::memory_order_acquire);
    if (!t) {
        t = startupChoice();
        const PixelKernelTable* expected = nullptr;
        if (!gActive.compare_exchange_strong(expected, t, std::memory_order_acq_rel))
            t = expected;
    }
    return *t;
}

const PixelKernelTable* findPixelKernels(const char* variant) {
    if (variant && std::strcmp(variant, "auto") == 0)
        return best();
    const Variant* v = findVariant(variant);
    return v && v->supported() ? v->table : nullptr;
}

bool pinPixelKernels(const char* variant) {
    const PixelKernelTable* t = findPixelKernels(variant);
    if (!t)
        return false;
    gActive.store(t, std::memory_order_release);
    return true;
}

void unpinPixelKernels() {
    gActive.store(startupChoice(), std::memory_order_release);
}

int pixelKernelVariantCount() {
    return kVariantCount;
}

const char* pixelKernelVariantName(int index) {
    return index >= 0 && index < kVariantCount ? kVariants[index].name : nullptr;
}

bool pixelKernelVariantSupported(const char* variant) {
    const Variant* v = findVariant(variant);
    return v && v->supported();
}

} // namespace Pixel
