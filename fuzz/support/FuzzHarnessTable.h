// The harnesses linked into the replay program, by name.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ktFuzz {

struct Harness {
    const char* name;
    int (*testOneInput)(const uint8_t* data, size_t size);
    int (*initialize)(int* argc, char*** argv); // null when the harness has none
};

// Ends with a row whose name is null.
extern const Harness kHarnesses[];

} // namespace ktFuzz
