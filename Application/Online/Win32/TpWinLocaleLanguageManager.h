#pragma once

#include "Application/Online/TpLocaleLanguageManager.h"

/// The language tag of the application's locale manager: its preferred
/// language, or the user's default interface language when none is chosen.
/// Threads: as `TpLocaleLanguageManager`.
class TpWinLocaleLanguageManager : public TpLocaleLanguageManager {
public:
    ktString::IString languageCode() override;
};
