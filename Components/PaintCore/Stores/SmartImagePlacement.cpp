/*
 * Puts both resample tables into the same neutral start state and resets them at the end of the
 * placement's life.
 */
#include "Components/PaintCore/Stores/SmartImagePlacement.h"

#include <initializer_list>

SmartImagePlacement::SmartImagePlacement() {
    for (ResampleTable* table : {&resampleX, &resampleY}) {
        table->scale = 1.0f;
        table->minFilter = 1;
        table->magFilter = 1;
    }
}

SmartImagePlacement::~SmartImagePlacement() {
    resampleX.reset();
    resampleY.reset();
}
