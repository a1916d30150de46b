/*
 * Gives the base destructor its body, which runs whenever a derived print manager is destroyed.
 */
#include "Application/Shell/TpPrintManager.h"

TpPrintManager::~TpPrintManager() = default;
