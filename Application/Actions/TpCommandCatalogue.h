#pragma once

class ktActionRegistry;

/// Enters the canvas, view, layer, brush, colour, clipboard and fill
/// actions and the persistent actions of the canvas tools into the
/// registry (part of `registerActionCatalogue`).
void registerCommandCatalogue(ktActionRegistry& registry);
