/*
 * Out-of-line virtual destructors let either controller be deleted through its base.
 */
#include "Application/Shell/TpAutoUpdateDialogs.h"

TpAutoUpdateProgressController::~TpAutoUpdateProgressController() = default;
TpAutoUpdateNotifyController::~TpAutoUpdateNotifyController() = default;
