/*
 * Stores the puck position in an action's dictionary and reads it back; both directions must keep
 * using the same two key names.
 */
#include "Application/Actions/TpPuckOffsets.h"

#include "Application/Actions/TpActionParameters.h"

void TpPuckOffsets::write(ktDictionary& parameters) const {
    TpActionParameters::writeInt(parameters, u"puckOffsetX", x);
    TpActionParameters::writeInt(parameters, u"puckOffsetY", y);
}

void TpPuckOffsets::read(const ktDictionary& parameters) {
    (void)TpActionParameters::readInt(parameters, u"puckOffsetX", x);
    (void)TpActionParameters::readInt(parameters, u"puckOffsetY", y);
}
