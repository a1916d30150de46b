/*
 * Declares the row layouts of the built-in command and brush tables. Each table comes with a
 * separate count, because an extern array of unknown size carries no length.
 */
#pragma once

#include <cstddef>
#include <cstdint>

namespace TpMMCatalogueTables {

struct CommandRow {
    int32_t id;
    const char16_t* label;
    const char16_t* normalImage;
    const char16_t* rolledOverImage;
    const char16_t* disabledImage;
};

struct BrushRow {
    int32_t id;
    const char16_t* label;
    const char16_t* stem;
    int32_t brushIndex;
};

extern const CommandRow kCommands[];
extern const size_t kCommandCount;
extern const BrushRow kBrushes[];
extern const size_t kBrushCount;

} // namespace TpMMCatalogueTables
