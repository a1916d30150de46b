#pragma once

#include "Components/Base/Utility/ktString.h"

/// Names the user's interface language for the online services, as a
/// language-country tag (en-US). Computed anew on every call, so a change
/// of the language choice shows in the next request.
/// Ownership: `create` makes the platform's manager; the notification code
/// keeps one for the life of the process.
/// Threads: any thread that may read the locale manager.
class TpLocaleLanguageManager {
public:
    TpLocaleLanguageManager() = default;
    virtual ~TpLocaleLanguageManager() = default;
    TpLocaleLanguageManager(const TpLocaleLanguageManager&) = delete;
    TpLocaleLanguageManager& operator=(const TpLocaleLanguageManager&) = delete;

    /// The tag of the language the program runs in.
    virtual ktString::IString languageCode() = 0;

    /// The platform's manager; the caller owns it.
    static TpLocaleLanguageManager* create();
};
