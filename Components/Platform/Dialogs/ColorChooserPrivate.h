#pragma once

#include "Components/Platform/Dialogs/ColorDialogs.h"

/// GTK 3's colour chooser on a display.
namespace PlatColorChooser {

enum class Outcome { Chosen, Cancelled, Unavailable };

/// Runs the chooser over the owner (disabled meanwhile) starting at
/// `initial`, with the custom colours as a palette.
Outcome run(HWND owner, COLORREF initial, const COLORREF* custom, COLORREF* chosen);

} // namespace PlatColorChooser
