/*
 * Fills from a seed point through the paint manager and records the seed, tolerance, colour and
 * layer choice, so that the fill can be repeated from its parameters alone.
 */
#include "Application/Actions/TpFloodFillAction.h"

#include "Application/Actions/TpActionParameters.h"

#include "Components/PaintCore/Manager/PaintManager.h"

using namespace TpActionParameters;

TpFloodFillAction::TpFloodFillAction() = default;
TpFloodFillAction::TpFloodFillAction(int32_t x, int32_t y, float t, const ktColor& c, bool all)
    : seedX(x), seedY(y), tolerance(t), color(c), allLayers(all) {}
TpFloodFillAction::~TpFloodFillAction() = default;

bool TpFloodFillAction::perform() {
    // Layer and stack are both given as current and are not recorded, so a replayed fill lands on
    // whatever layer is current at that moment.
    thePaintManager().floodFill(seedX, seedY, tolerance, color, allLayers, PaintManager::kCurrent,
                                PaintManager::kCurrent);
    return true;
}

ktDictionary* TpFloodFillAction::getParameters() {
    // The fill's whole input is kept, so that a replayed fill paints where
    // and what the live one did.
    ktDictionary* parameters = startDictionary(ktAction::getParameters());
    writeInt(*parameters, u"seedX", seedX);
    writeInt(*parameters, u"seedY", seedY);
    writeFloat(*parameters, u"tolerance", tolerance);
    writeColor(*parameters, u"color", color);
    writeBool(*parameters, u"allLayers", allLayers);
    return parameters;
}

void TpFloodFillAction::setParameters(ktDictionary* parameters) {
    // Each key is read on its own. A recording with only seedX 40 and seedY 25 gives a fresh
    // action a fill at that point with tolerance 0, judged by the current layer alone.
    ktAction::setParameters(parameters);
    (void)readInt(*parameters, u"seedX", seedX);
    (void)readInt(*parameters, u"seedY", seedY);
    (void)readFloat(*parameters, u"tolerance", tolerance);
    (void)readColor(*parameters, u"color", color);
    (void)readBool(*parameters, u"allLayers", allLayers);
}
