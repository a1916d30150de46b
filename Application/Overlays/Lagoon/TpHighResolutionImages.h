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
/// Whether the current canvas view's display scale is above 1; false
/// without a canvas view.
bool isHighResolutionDisplay();
/// The "@2x" resource of the name, else the resource of the name enlarged
/// to twice its width and height; empty when neither exists.
ilImageRef loadHighResolutionImage(const ktString::IString& name);
