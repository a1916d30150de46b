#pragma once

#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

/// The double-resolution images of the on-canvas controls: their names,
/// whether the display wants them, and their loading (a resource of their
/// own when there is one, else the ordinary image enlarged twice with
/// filtering). UI thread only.

/// The name with "@2x" in front of its last "."; an empty name and a name
/// whose only "." is its first character stay as they are.
ktString::IString highResolutionName(const ktString::IString& name);
/// Whether the application's display scale factor is above 1.
bool isHighResolutionDisplay();
/// The application's display scale factor: 1 on an ordinary display, 2 on
/// a double-resolution one; 1 until start-up measures it.
float applicationDisplayScale();
/// Set once at start-up from the display's measured resolution; a value
/// that is not above 0 counts as 1.
void setApplicationDisplayScale(float scale);
/// The display scale factor for a resolution in dots per inch: 2 from one
/// and a half times the ordinary 96 (144) up, else 1. Only single- and
/// double-resolution pictures exist, so nothing between or above is used.
float displayScaleForDpi(int dpi);
/// The "@2x" resource of the name, else the resource of the name enlarged
/// to twice its width and height; empty when neither exists.
ilImageRef loadHighResolutionImage(const ktString::IString& name);
