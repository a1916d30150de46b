#pragma once

#include <cstdint>

class PaintCoreRandom;

/// A randomised self-test of smart images and the page machinery beneath
/// them: random pixels are written into random rectangles of images spread
/// over 5120 x 5120 pixels from (-2157, -2157), copied between images, read
/// through an image made from another, filled around an excluded box, cut
/// to new bounds and written back, and every result is compared with what
/// was written. The last eight iterations run with the store's list checks
/// on. Reports on standard output; nothing in the program runs it.
/// Threads: the calling thread owns the images it makes.

/// Runs the test on 4-byte and on 1-byte pixels; seed 0 takes one from the
/// clock. Prints the seed with each result. Returns the number of failures
/// (a failure also sets consistencyFailure).
int runSmartImageSelfTest(uint32_t seed = 0, int32_t iterations = 100);
int smartImageSelfTest4(uint32_t seed, int32_t iterations = 100);
int smartImageSelfTest1(uint32_t seed, int32_t iterations = 100);

/// Sets every byte to the low byte of the next value of the generator.
void fillRandomBytes(PaintCoreRandom& random, uint8_t* buffer, int64_t length);

/// A rectangle of the test area.
struct SelfTestRect {
    int32_t x = 0, y = 0, w = 0, h = 0;
};
/// x and y in -2157 .. 2960, w and h in 1 .. 2157, inside the test area.
SelfTestRect randomTestRect(PaintCoreRandom& random);
/// A new place for a w x h rectangle inside the test area.
void randomTestPosition(PaintCoreRandom& random, int32_t w, int32_t h, int32_t& x, int32_t& y);
