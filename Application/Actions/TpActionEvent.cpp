/*
 * Holds the out-of-line destructor of TpActionEvent, which adds no cleanup.
 */
#include "Application/Actions/TpActionEvent.h"

TpActionEvent::~TpActionEvent() = default;
