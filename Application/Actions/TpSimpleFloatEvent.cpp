/*
 * Saves a pen input or command as three numbers and restores it, using the same keys in getValues
 * and setValues.
 */
#include "Application/Actions/TpSimpleFloatEvent.h"

#include "Components/Base/OS/ktDebugOutput.h"
#include "Components/Base/Values/ktDictionary.h"
#include "Components/Base/Values/ktNumberValue.h"

TpSimpleFloatEvent::TpSimpleFloatEvent(int8_t type, float x, float y) : type_(type), x_(x), y_(y) {}

TpSimpleFloatEvent::~TpSimpleFloatEvent() = default;

void TpSimpleFloatEvent::print(ktDebugTools::ktDebugOutput& output) const {
    output.print("\tTpSimpleFloatEvent{char type = %d, float x = %f, float y = %f}\n", type_,
                 static_cast<double>(x_), static_cast<double>(y_));
}

// The returned dictionary carries a reference taken here, which the caller has to release.
ktDictionary* TpSimpleFloatEvent::getValues() const {
    auto* values = new ktDictionary;
    values->ref();
    values->set(u"type", new ktNumberValue(type_));
    values->set(u"x", new ktNumberValue(x_));
    values->set(u"y", new ktNumberValue(y_));
    return values;
}

// Null changes nothing. Without a "type" key the old type stays, so a default-built event remains
// type 0, a pen down.
void TpSimpleFloatEvent::setValues(ktDictionary* values) {
    if (!values)
        return;
    if (ktNumberValue* n = values->getNumber(u"type"))
        type_ = n->asChar();
    readNumberAsFloat(values->getNumber(u"x"), x_);
    readNumberAsFloat(values->getNumber(u"y"), y_);
}
