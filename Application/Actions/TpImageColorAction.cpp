/*
 * Carries a type and four values from a constructor or a parameter dictionary to adjustImageColor,
 * which does the work.
 */
#include "Application/Actions/TpImageColorAction.h"

#include "Application/Actions/TpActionParameters.h"
#include "Application/Actions/TpAdjustColorCommand.h"

using namespace TpActionParameters;

TpImageColorAction::TpImageColorAction() = default;
TpImageColorAction::TpImageColorAction(int32_t t, float p1, float p2, float p3, bool p4)
    : type(t), parm1(p1), parm2(p2), parm3(p3), parm4(p4) {}
TpImageColorAction::~TpImageColorAction() = default;

// The type is passed on unchecked, and parm4 becomes 1.0 or 0.0 because the callee takes a number
// there. The callee's result is dropped, so a caller cannot tell from the return value whether
// anything was adjusted.
bool TpImageColorAction::perform() {
    (void)adjustImageColor(type, parm1, parm2, parm3, parm4 ? 1.0f : 0.0f);
    return true;
}

// The keys and value kinds must stay the same as in setParameters, or a stored action would not
// come back with the values it was saved with.
ktDictionary* TpImageColorAction::getParameters() {
    ktDictionary* parameters = startDictionary(ktAction::getParameters());
    writeInt(*parameters, u"type", type);
    writeFloat(*parameters, u"parm1", parm1);
    writeFloat(*parameters, u"parm2", parm2);
    writeFloat(*parameters, u"parm3", parm3);
    writeBool(*parameters, u"parm4", parm4);
    return parameters;
}

void TpImageColorAction::setParameters(ktDictionary* parameters) {
    ktAction::setParameters(parameters);
    (void)readInt(*parameters, u"type", type);
    (void)readFloat(*parameters, u"parm1", parm1);
    (void)readFloat(*parameters, u"parm2", parm2);
    (void)readFloat(*parameters, u"parm3", parm3);
    (void)readBool(*parameters, u"parm4", parm4);
}
