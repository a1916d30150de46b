#pragma once

#include "Components/Base/Utility/ktString.h"

#include <map>

/// One save format a gallery's storage accepts: its key ("PNG", "KLV"...),
/// the name the format list shows and its extension text (".png", or
/// several such as ".tif;.tiff": the first four characters are appended to
/// a name).
/// Threads: a value.
struct TpGalleryFormatInfo {
    ktString::IString key;
    ktString::IString displayName;
    ktString::IString extension;
};

/// Format key to format, ordered by key.
using TpGalleryFormatMap = std::map<ktString::IString, TpGalleryFormatInfo>;
