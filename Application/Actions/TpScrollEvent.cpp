/*
 * Turns a scroll step into a dictionary of numbers and back, and prints it for debugging. What
 * getValues writes, setValues reads under the same four keys, so a key has to change in both.
 */
#include "Application/Actions/TpScrollEvent.h"

#include "Components/Base/OS/ktDebugOutput.h"
#include "Components/Base/Values/ktDictionary.h"
#include "Components/Base/Values/ktNumberValue.h"

#include <cmath>

TpScrollEvent::TpScrollEvent(int32_t orientation, int32_t hitPart, float position)
    : orientation_(orientation), hitPart_(hitPart), position_(position) {}

TpScrollEvent::~TpScrollEvent() = default;

void TpScrollEvent::print(ktDebugTools::ktDebugOutput& output) const {
    output.print("\tTpScrollEvent{int orientation = %d, int hitPart = %d, float position = %f}\n",
                 orientation_, hitPart_, static_cast<double>(position_));
}

// The dictionary is returned with a reference already taken here, which the caller has to release.
ktDictionary* TpScrollEvent::getValues() const {
    auto* values = new ktDictionary;
    values->ref();
    values->set(u"orientation", new ktNumberValue(orientation_));
    values->set(u"hitPart", new ktNumberValue(hitPart_));
    values->set(u"position", new ktNumberValue(position_));
    values->set(u"timeStamp", new ktNumberValue(timeStamp_));
    return values;
}

// A null dictionary changes nothing, and a missing orientation, hit part or time stamp leaves that
// field as it was. A stored time of 2.5 stays 2.5, while NaN or infinity becomes 0.0.
void TpScrollEvent::setValues(ktDictionary* values) {
    if (!values)
        return;
    if (ktNumberValue* n = values->getNumber(u"orientation"))
        orientation_ = n->asLong();
    if (ktNumberValue* n = values->getNumber(u"hitPart"))
        hitPart_ = n->asLong();
    readNumberAsFloat(values->getNumber(u"position"), position_);
    // Replay waits for the time stamp: one that is not a finite number
    // would make it wait for ever, so it reads as the first moment.
    if (ktNumberValue* n = values->getNumber(u"timeStamp"))
        setTimeStamp(std::isfinite(n->asDouble()) ? n->asDouble() : 0.0);
}
