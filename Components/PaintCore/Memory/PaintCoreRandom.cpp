/*
 * Routes three free functions to one file-local generator, whose single state word determines
 * every later draw.
 */
#include "Components/PaintCore/Memory/PaintCoreRandom.h"

namespace {
PaintCoreRandom shared(1);
} // namespace

int32_t paintCoreRand() {
    return shared.next();
}

void seedPaintCoreRand(uint32_t seed) {
    shared.seed(seed);
}

uint32_t paintCoreRandState() {
    return shared.state();
}
