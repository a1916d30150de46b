#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>

/// The marking-menu command of a brush preset, as the brush preset library
/// hands it to the command catalogue: the command's id (the catalogue's id
/// of a factory brush, else the preset id), its label and its normal and
/// rolled-over image file names.
struct TpMMPresetCommand {
    int32_t commandId = 0;
    ktString::IString label;
    ktString::IString normalImage;
    ktString::IString rolledOverImage;
};
