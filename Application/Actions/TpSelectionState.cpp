/*
 * Defines the virtual destructor through which derived states are deleted.
 */
#include "Application/Actions/TpSelectionState.h"

TpSelectionState::~TpSelectionState() = default;
