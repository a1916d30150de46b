/*
 * Holds the out-of-line destructor of the tool tip interface.
 */
#include "Application/PaneViews/BrushLibrary/TpToolTipController.h"

TpToolTipController::~TpToolTipController() = default;
