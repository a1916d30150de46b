/*
 * Holds one small hover step and converts it to and from a dictionary. getValues and setValues
 * must use the same three keys, or a saved step would not read back.
 */
#include "Application/Actions/TpPreviewDeltaEvent.h"

#include "Components/Base/OS/ktDebugOutput.h"
#include "Components/Base/Values/ktDictionary.h"
#include "Components/Base/Values/ktNumberValue.h"

TpPreviewDeltaEvent::TpPreviewDeltaEvent(int16_t dx, int16_t dy, uint16_t dt)
    : dx_(dx), dy_(dy), dt_(dt) {}

TpPreviewDeltaEvent::~TpPreviewDeltaEvent() = default;

void TpPreviewDeltaEvent::print(ktDebugTools::ktDebugOutput& output) const {
    // Shown in seconds although stored in milliseconds: a dt of 250 prints as 0.250000.
    output.print("\tTpPreviewDeltaEvent{ dx=%d, dy=%d, dt=%f}\n", dx_, dy_, dt_ / 1000.0);
}

ktDictionary* TpPreviewDeltaEvent::getValues() const {
    auto* values = new ktDictionary;
    // The reference taken here is still held when the dictionary is returned.
    values->ref();
    values->set(u"dx", new ktNumberValue(dx_));
    values->set(u"dy", new ktNumberValue(dy_));
    values->set(u"dt", new ktNumberValue(dt_));
    return values;
}

void TpPreviewDeltaEvent::setValues(ktDictionary* values) {
    if (!values)
        return;
    // A key without a number leaves its field unchanged.
    if (ktNumberValue* n = values->getNumber(u"dx"))
        dx_ = n->asShort();
    if (ktNumberValue* n = values->getNumber(u"dy"))
        dy_ = n->asShort();
    if (ktNumberValue* n = values->getNumber(u"dt"))
        dt_ = n->asUShort();
}
