/*
 * Asks the TpLocaleManager singleton on each call and keeps no copy.
 */
#include "Application/Online/Win32/TpWinLocaleLanguageManager.h"

#include "Application/Shell/TpLocaleManager.h"

ktString::IString TpWinLocaleLanguageManager::languageCode() {
    return TpLocaleManager::instance()->languageTag();
}
