#pragma once

#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

/// The short read-out that the navigation and transform tools show on the
/// canvas while a drag runs (the zoom, the turn, the scale): white text on
/// a dark plate, centred across the canvas view, its top 21 pixels (times
/// the display scale) below the view's top edge; a label that yields to the
/// tools sits with its bottom 19 pixels above the view's bottom edge instead
/// while the tool pane or palette is shown in the upper half. One label
/// exists in the process; showing another text replaces it.
/// Threads: UI thread.
namespace TpCanvasLabel {

/// Shows the text (an empty text hides the label); yieldToTools places it at
/// the bottom while the tools sit in the upper half.
void show(const ktString::IString& text, bool yieldToTools = false);
void hide();
/// The text shown, empty when hidden.
const ktString::IString& text();
/// The label's picture while shown, else null.
ilImage* image();

} // namespace TpCanvasLabel
