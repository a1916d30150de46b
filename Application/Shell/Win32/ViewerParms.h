#pragma once

#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/Platform/Base/Base.h"
#include "Components/Platform/GDI/DibTypes.h"

#include <cstdint>

class ktDrawDib;

/// What the paint core reaches of the view of one layer stack: the window,
/// the device context it paints on (set before each paint), the off-screen
/// DIB the stack is drawn into, the memory image the stack composites for
/// display, and the client height that turns window rectangles into the
/// paint core's bottom-left boxes. A stack is created with one; the view
/// keeps its own copy (the image reference is shared, each copy holding
/// one reference).
///
/// Ownership: the DIB is the window's; the display image is held by
/// reference. Threads: the UI thread.
struct ViewerParms {
    ViewerParms() = default;
    ViewerParms(const ViewerParms&) = default;
    ViewerParms& operator=(const ViewerParms&) = default;
    /// Releases the display image's reference.
    virtual ~ViewerParms();

    /// The paint core's box of a client rectangle (top-left origin): x =
    /// left, y = height - bottom, width = right - left, height = bottom -
    /// top, depth 1.
    ImageBox boxFromClientRect(int32_t left, int32_t top, int32_t right, int32_t bottom) const;

    HWND window = nullptr;
    HDC deviceContext = nullptr;
    ktDrawDib* displayDib = nullptr;
    int32_t reserved = 0;
    ilImageRef displayImage;
    int32_t height = 0;
};
