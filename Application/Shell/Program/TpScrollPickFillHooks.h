#pragma once

/// Registers the scroll, eye dropper and flood fill tools and fills what
/// they and the hotkeys ask of the canvas view, the document, the brush and
/// the platform's picker; hands the picking eye dropper the pen presses and
/// drags of the canvas. Called once at start-up with the other hooks.
void installScrollPickFillHooks();
