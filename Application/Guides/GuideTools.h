#pragma once

/// Registers the makers of the guide tools (ruler, ellipse, French curve, symmetry) with
/// the tool manager; the program calls it at start-up.
void registerGuideTools();
