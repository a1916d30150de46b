/*
 * Gives the abstract about box controller its out-of-line virtual destructor.
 */
#include "Application/Shell/TpAboutBoxController.h"

TpAboutBoxController::~TpAboutBoxController() = default;
