#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>

namespace ktValueXML {

/// Where the images of one key/value document live: the folder of its side
/// files and the counter that names them (00000001.tif, 00000002.tif, ...).
/// One context per document, shared by every handler that reads a part of
/// it; the action recordings use the folder of the recording file.
struct SideFileContext {
    ktString::IString folder;
    /// Raised before each name is made, so the first image is number 1.
    int32_t count = 0;
};

} // namespace ktValueXML
