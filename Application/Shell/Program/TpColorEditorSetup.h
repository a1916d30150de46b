#pragma once

/// Wires the colour editor window into the program: "DisplayEditors" 4 (and
/// so Window > "Color Editor") shows and hides it, colour changes made
/// anywhere reach it, the eye-dropper tool lights its button and previews
/// in its swatch, a pick returns to the painting tool, and a window left
/// open comes back at start-up. Called once at start-up, after the pads and panes.
void installColorEditor();
