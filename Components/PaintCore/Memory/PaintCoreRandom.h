#pragma once

#include <cstdint>

/// The paint core's own pseudo-random generator: the classic linear
/// congruential recurrence x = x * 214013 + 2531011 (mod 2^32), each value
/// being bits 16 to 30 of x (0 .. 32767). It stands in for the C library's
/// rand wherever the paint core wants a sequence that a seed can replay
/// (randomised self-tests, dithering), without sharing state with rand.
/// Threads: one generator per user; no shared state.
class PaintCoreRandom {
public:
    static constexpr int32_t kMax = 0x7fff;

    explicit PaintCoreRandom(uint32_t seed = 1) : state_(seed) {}

    void seed(uint32_t seed) { state_ = seed; }
    /// The next value, 0 .. kMax.
    int32_t next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int32_t>((state_ >> 16) & 0x7fffu);
    }
    uint32_t state() const { return state_; }

private:
    uint32_t state_;
};

/// The paint core's one shared generator (a PaintCoreRandom seeded with 1
/// at start): every random draw of the brushes (spacing noise, jitter, the
/// scatter of timer stamps) and of the paint manager comes from it, so a
/// stroke replayed after the same seed repeats its pixels. 0 .. 32767.
/// Threads: the painting thread only.
int32_t paintCoreRand();
/// Restarts the shared generator (tests and replays).
void seedPaintCoreRand(uint32_t seed);
/// The shared generator's state, which `seedPaintCoreRand` puts back: a
/// drawing that must not disturb the canvas's sequence keeps it aside.
uint32_t paintCoreRandState();
