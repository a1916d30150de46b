#pragma once

// The Photoshop writer's switch for comparing its files with and without
// the bytes of one-value channels reused.

#include <cstdint>

namespace ktPsd {

/// Whether a layer channel of one value reuses the encoded bytes of an
/// earlier channel of the same size and value in the same save (on by
/// default; off, every channel is encoded).
void shareFlatChannels(bool on);
/// Channels whose bytes were reused since the process started.
uint64_t flatChannelsReused();

} // namespace ktPsd
