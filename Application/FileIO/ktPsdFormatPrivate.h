#pragma once

// The Photoshop writer's switches for comparing its files with and without
// the bytes of one-value channels reused, and with the layers' channels
// encoded on one thread or several.

#include <cstdint>

namespace ktPsd {

/// Whether a layer channel of one value reuses the encoded bytes of an
/// earlier channel of the same size and value in the same save (on by
/// default; off, every channel is encoded).
void shareFlatChannels(bool on);
/// Channels whose bytes were reused since the process started.
uint64_t flatChannelsReused();
/// How many threads encode the layers' channels: 0 (the default) one a
/// processor, 1 every layer on the saving thread. The bytes are the same
/// either way; tests compare the two. Process-wide.
void setChannelThreads(int32_t threads);

} // namespace ktPsd
