/*
 * Supplies the Windows implementation behind the interface; null comes back when allocation fails.
 */
#include "Application/Online/TpLocaleLanguageManager.h"

#include "Application/Online/Win32/TpWinLocaleLanguageManager.h"

#include <new>

TpLocaleLanguageManager* TpLocaleLanguageManager::create() {
    return new (std::nothrow) TpWinLocaleLanguageManager;
}
