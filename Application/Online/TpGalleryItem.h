#pragma once

#include "Application/Shell/TpGalleryItemInfo.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

/// One work of a gallery data provider: its thumbnail (empty until the
/// worker made it) and its information.
/// Threads: a value; copies that leave the provider hold thumbnails of
/// their own (see `TpGalleryDataProvider::itemInfo`).
struct TpGalleryItem {
    ilImageRef thumbnail;
    TpGalleryItemInfo info;
};
